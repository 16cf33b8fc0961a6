#pragma once

#include "modbus/replyjudge.h"
#include "modbus/requestframe.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

class RequestEngine;
struct Outcome;

struct TransactionResult
{
    enum Status { Done, NoAnswer, BadReply, ExceptionReply, PortError, Cancelled };
    Status status = NoAnswer;
    QByteArray reply;  // Done, ExceptionReply: the frame; BadReply cut short: its bytes
    // BadReply: what was wrong with what the last try heard.
    Verdict verdict = Verdict::NoAnswer;
    quint8 exceptionCode = 0;
    int tries = 0;
};

struct TransactionPolicy
{
    int timeoutMs = 500;  // per try, from sending to the reply's last byte
    int retries = 2;      // further tries after a silent or bad one
    int wakeWaitMs = 0;   // silent tries go on this long in all, for a sleeping sensor
};

// One request and its judged reply through the line's engine: a time-out per
// try, bounded retries, and for a sleeping sensor tries until it wakes. The
// port must be open.
class Transaction : public QObject
{
    Q_OBJECT

public:
    explicit Transaction(RequestEngine &engine, QObject *parent = nullptr);

    void setPolicy(const TransactionPolicy &policy);
    const TransactionPolicy &policy() const { return m_policy; }
    // finished comes later, from the event loop, never inside this call; on an
    // engine that waits on its line, from the event loop's call that waits.
    void start(const RequestBytes &bytes);
    void start(const Expectation &expected);
    void cancel();
    bool isRunning() const { return m_running; }
    // On an engine that waits on its line (RequestEngine::setLine): the whole
    // transaction in this call; finished comes inside it.
    TransactionResult run(const Expectation &expected);
    bool waitsOnLine() const;

signals:
    void finished(const TransactionResult &result);

private:
    void begin(const Expectation &expected);
    void firstTry();
    void sendTry();
    void onOutcome(const Outcome &outcome);
    void finish(TransactionResult::Status status, const Outcome &outcome);

    RequestEngine &m_engine;
    TransactionPolicy m_policy;
    Expectation m_expected;
    QTimer m_firstTry;
    QDeadlineTimer m_wakeDeadline;
    int m_tries = 0;
    bool m_running = false;
    TransactionResult m_result;
};

// Runs one transaction to its end for callers that wait: in a local event
// loop, or on an engine that waits on its line, in the engine's own wait.
TransactionResult RunTransaction(Transaction &transaction, const RequestBytes &bytes);
TransactionResult RunTransaction(Transaction &transaction, const Expectation &expected);
