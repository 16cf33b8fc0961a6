#pragma once

#include "modbus/transaction.h"
#include "serial/openfailure.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

class RequestEngine;
class SerialControl;

// What one rate gave.
struct RateTry
{
    int baud = 0;
    TransactionResult result;
};

struct FinderResult
{
    enum Status { Found, NotFound, PortError, Cancelled };
    Status status = NotFound;
    int baud = 0;
    int address = 0;
    // NotFound: what each rate of the last round gave.
    QList<RateTry> tries;
    // PortError: the rate at which the port failed, and why it did not open (empty: it failed while open).
    int failedBaud = 0;
    std::optional<OpenFailureCause> openFailure;
};

// Looks for a sensor of unknown baud rate and address: the address read at 250,
// which every sensor answers under its own address, at each rate in turn, one
// checked transaction per rate, until a good frame comes. Reopens the port at
// each rate and leaves it at the last one tried. With a wake wait in the policy
// the whole round of rates is repeated until the wait is over.
class SensorFinder : public QObject
{
    Q_OBJECT

public:
    SensorFinder(SerialControl &port, RequestEngine &engine, QObject *parent = nullptr);

    void setPolicy(const TransactionPolicy &policy);
    // finished comes later, from the event loop, never inside this call.
    void start(const QList<int> &rates);
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void trying(int baud, int index, int count);
    void finished(const FinderResult &result);

private:
    void tryRate();
    void onTransaction(const TransactionResult &result);
    void finish(FinderResult result);

    SerialControl &m_port;
    Transaction m_transaction;
    TransactionPolicy m_policy;
    QList<int> m_rates;
    QList<RateTry> m_tries;
    QDeadlineTimer m_wakeDeadline;
    QTimer m_firstRate;
    int m_index = 0;
    bool m_running = false;
};

// The rates the finder tries by default: those of the window's baud list.
QList<int> FinderRates();

// Runs one search to its end in a local event loop, for callers that wait.
FinderResult RunFinder(SensorFinder &finder, const QList<int> &rates);
