#pragma once

#include "modbus/requestframe.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class SerialControl;

// What the bytes received so far make of the reply to one request.
struct ReplyVerdict
{
    enum Kind { Incomplete, Good, Exception, Bad };
    Kind kind = Incomplete;
    QString reason;         // Bad and Exception: what is wrong, in words
    quint8 exceptionCode = 0;
    int due = 0;            // Incomplete: the length the reply has at least, as far as its bytes tell
};

// Checks the reply to a function-03 or -06 request byte by byte as it grows:
// address, function or exception, byte count, length, CRC, and for 06 the echo.
// The sensor answers a request to 250 under its own address, so such a request
// takes a reply from any device address.
ReplyVerdict JudgeReply(const RequestFrame &request, const QByteArray &received);

// The register values of a good function-03 reply, as the sensor holds them.
QList<quint16> ReplyWords(const QByteArray &reply);

struct TransactionResult
{
    enum Status { Done, NoAnswer, BadReply, ExceptionReply, PortError, Cancelled };
    Status status = NoAnswer;
    QByteArray reply;  // Done: the good frame; otherwise the last try's bytes
    QString detail;    // not Done: what went wrong, in words
    quint8 exceptionCode = 0;
    int tries = 0;
};

struct TransactionPolicy
{
    int timeoutMs = 500;  // per try, from sending to the reply's last byte
    int retries = 2;      // further tries after a silent or bad one
    int wakeWaitMs = 0;   // silent tries go on this long in all, for a sleeping sensor
};

// One request and its checked reply over a serial control: a time-out per try,
// bounded retries, every reply checked. Takes what the port receives only while
// it runs, setting the receive threshold to what the reply still lacks; the
// port must be open.
class Transaction : public QObject
{
    Q_OBJECT

public:
    explicit Transaction(SerialControl &port, QObject *parent = nullptr);

    void setPolicy(const TransactionPolicy &policy);
    // finished comes later, from the event loop, never inside this call.
    void start(const RequestBytes &bytes);
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void finished(const TransactionResult &result);

private:
    void sendTry();
    void onComm();
    void onTryOver();
    void judge();
    void finish(TransactionResult::Status status, const QString &detail);

    SerialControl &m_port;
    TransactionPolicy m_policy;
    RequestFrame m_frame;
    QByteArray m_received;
    ReplyVerdict m_verdict;
    QTimer m_tryTimer;
    QTimer m_firstTry;
    QDeadlineTimer m_wakeDeadline;
    int m_tries = 0;
    bool m_running = false;
};

// Runs one transaction to its end in a local event loop, for callers that wait.
TransactionResult RunTransaction(Transaction &transaction, const RequestBytes &bytes);
