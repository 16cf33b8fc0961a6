#pragma once

#include "modbus/transaction.h"
#include "sensor/livereading.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

class RequestEngine;
class SerialControl;

// One sensor of the list as its polls left it.
struct FleetSensor
{
    quint8 address = 0;
    // How its last poll ended: answered, no answer, or what the judge found wrong.
    std::optional<TransactionResult> last;
    // Its last answered poll, and when that was.
    std::optional<TransactionResult> lastGood;
    QDateTime lastSeen;

    std::optional<LiveReading> reading() const;
};

// Polls a list of sensors on one line in turn, once a round, a round every
// interval: the live block of each address, one request at a time through the
// line's engine, one try each (a sensor asleep now is asked again next round).
// A round that overruns its interval is followed at once by the next. The
// port is opened again at a poll when it has closed (an adapter pulled).
class FleetPoller : public QObject
{
    Q_OBJECT

public:
    // Every try awaits the live block's reply for the line's time-out (ReplyTimeoutMs).
    static constexpr TransactionPolicy DefaultPolicy{-1, 0, 0};

    FleetPoller(SerialControl &port, RequestEngine &engine, QObject *parent = nullptr);

    // Addresses kept keep what they had; a poll under way for one taken out is dropped.
    void setAddresses(const QList<quint8> &addresses);
    QList<quint8> addresses() const;
    const QList<FleetSensor> &sensors() const { return m_sensors; }
    const FleetSensor *sensor(quint8 address) const;

    void setIntervalMs(int ms);
    int intervalMs() const { return m_intervalMs; }
    void setPolicy(const TransactionPolicy &policy);

    // The first poll comes from the event loop, never inside this call.
    void start();
    // Ends the poll under way; nothing is polled after this returns.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void polled(const FleetSensor &sensor);

private:
    void startRound();
    void pollNext();
    void onFinished(const TransactionResult &result);
    void take(quint8 address, const TransactionResult &result);
    int indexOf(quint8 address) const;
    bool lineReady();

    SerialControl &m_port;
    Transaction m_transaction;
    QList<FleetSensor> m_sensors;
    int m_intervalMs = 1000;
    QTimer m_nextRound;
    QElapsedTimer m_clock;
    qint64 m_roundIndex = 0;
    int m_next = 0;
    std::optional<quint8> m_asking;
    bool m_running = false;
};
