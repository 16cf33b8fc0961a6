#pragma once

#include "modbus/replyjudge.h"
#include "modbus/transaction.h"
#include "serial/openfailure.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <map>
#include <utility>

class RequestEngine;
class SerialControl;
struct Reception;

// 248 to 255 are reserved, and 250 is answered by every sensor: no sensor owns them.
constexpr int LastScanAddress = 247;

// What answered at one address and rate.
struct ScanEntry
{
    enum Kind {
        Sensor,   // a good reply of the live block, and nothing else
        Conflict, // garbled or doubled replies: more than one device at the address, or a bad line
        Refused,  // a sound exception reply: a device is there, but gives no live values
    };
    Kind kind = Sensor;
    int address = 0;
    int baud = 0;
    // Sensor: moisture (%), voltage (V), range coefficient, mode, wake, sleep, as the boxes show them.
    QStringList live;
    // Conflict: what gave it away; Refused: the exception code.
    Verdict sign = Verdict::NoAnswer;
    quint8 exceptionCode = 0;

    bool operator==(const ScanEntry &other) const;
};

struct ScanPlan
{
    QList<int> rates;
    int from = 1;
    int to = LastScanAddress;
    // 0: one pass. Else passes follow each other for this long, the first always whole.
    qint64 forMs = 0;
    // 0: ScanTimeoutMs of each rate.
    int timeoutMs = 0;
};

struct ScanProgress
{
    int done = 0;  // addresses asked in this pass, over all rates
    int total = 0; // addresses a pass asks
    int pass = 1;
    int baud = 0;
    qint64 msLeft = 0;
};

struct ScanResult
{
    enum Status { Done, Stopped, PortError };
    Status status = Done;
    // In order of rate, then address.
    QList<ScanEntry> entries;
    // PortError: the rate at which the port failed, and why it did not open (empty: it failed while open).
    int failedBaud = 0;
    std::optional<OpenFailureCause> openFailure;
};

// Asks every address of a range for the live block at each chosen rate, one
// request at a time through the line's engine: a short time-out and no retry,
// so that an absent address costs little. What answers is merged over passes
// (sleeping sensors answer when they wake); an address heard with garbled or
// doubled replies is a conflict, and stays one. Reopens the port at each rate
// and leaves it at the last one.
class BusScan : public QObject
{
    Q_OBJECT

public:
    BusScan(SerialControl &port, RequestEngine &engine, QObject *parent = nullptr);

    // finished comes later, from the event loop, never inside this call.
    void start(const ScanPlan &plan);
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void progress(const ScanProgress &progress);
    // A new entry, or one whose values or kind changed.
    void entryChanged(const ScanEntry &entry);
    void finished(const ScanResult &result);

private:
    struct Slot
    {
        QByteArray reply;
        quint8 exceptionCode = 0;
        bool refused = false;
        Verdict garbled = Verdict::NoAnswer;
    };

    void askNext();
    bool openAtRate();
    void onTransaction(const TransactionResult &result);
    void onJudged(const Reception &reception);
    void heardFrom(int address, const Reception &reception);
    void conclude();
    void merge(const ScanEntry &entry);
    ScanProgress progressNow() const;
    int rate() const { return m_plan.rates.at(m_rateIndex); }
    void finish(ScanResult::Status status, const std::optional<OpenFailureCause> &openFailure = std::nullopt);

    SerialControl &m_port;
    Transaction m_transaction;
    ScanPlan m_plan;
    std::map<std::pair<int, int>, ScanEntry> m_entries;
    QTimer m_firstAsk;
    QTimer m_settle;
    QDeadlineTimer m_deadline;
    QElapsedTimer m_passClock;
    int m_pass = 1;
    int m_rateIndex = 0;
    int m_address = 0;
    int m_done = 0;
    bool m_slotOpen = false;
    Slot m_slot;
    bool m_running = false;
};

// The time-out of one address at a rate: the line time of the request and of
// the live block's reply, plus ScanTurnaroundMs. 77 ms at 9600 baud.
int ScanTimeoutMs(int baud);
constexpr int ScanTurnaroundMs = 50;

// After a good reply the line is heard this much longer, for a second reply
// behind it: its line time, the silence before it and a USB adapter's latency.
int ScanSettleMs(int baud);

// Runs one scan to its end in a local event loop, for callers that wait.
ScanResult RunBusScan(BusScan &scan, const ScanPlan &plan);
