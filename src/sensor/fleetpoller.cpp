/*
 * Asks each sensor of a list for its live block, one at a time, round after round. A timer starts
 * a round; pollNext hands one address to the transaction and returns; the finish signal brings the
 * result, which is stored and announced before the cursor moves on. The running flag and the
 * address being asked tie these steps together: stop clears both, and a result that comes without
 * them is dropped.
 */
#include "sensor/fleetpoller.h"

#include "sensor/registermap.h"
#include "serial/serialcontrol.h"

#include <algorithm>

std::optional<LiveReading> FleetSensor::reading() const
{
    // A failed poll leaves lastGood alone, so this reading may be older than last; lastSeen dates
    // it.
    return lastGood ? DecodeLiveReading(lastGood->reply) : std::nullopt;
}

FleetPoller::FleetPoller(SerialControl &port, RequestEngine &engine, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_transaction(engine)
{
    m_transaction.setPolicy(DefaultPolicy);
    m_nextRound.setSingleShot(true);
    m_nextRound.setTimerType(Qt::PreciseTimer);
    connect(&m_nextRound, &QTimer::timeout, this, &FleetPoller::startRound);
    connect(&m_transaction, &Transaction::finished, this, &FleetPoller::onFinished);
}

void FleetPoller::setAddresses(const QList<quint8> &addresses)
{
    QList<FleetSensor> sensors;
    for (const quint8 address : addresses) {
        // Looked up in the old list, so m_sensors may be replaced only after the loop.
        const int kept = indexOf(address);
        sensors << (kept >= 0 ? m_sensors.at(kept) : FleetSensor{address, {}, {}, {}});
    }
    m_sensors = sensors;
}

QList<quint8> FleetPoller::addresses() const
{
    QList<quint8> addresses;
    for (const FleetSensor &sensor : m_sensors)
        addresses << sensor.address;
    return addresses;
}

const FleetSensor *FleetPoller::sensor(quint8 address) const
{
    const int index = indexOf(address);
    return index >= 0 ? &m_sensors.at(index) : nullptr;
}

void FleetPoller::setIntervalMs(int ms)
{
    // startRound divides by the interval, so zero must not get in.
    m_intervalMs = std::max(1, ms);
}

void FleetPoller::setPolicy(const TransactionPolicy &policy)
{
    m_transaction.setPolicy(policy);
}

void FleetPoller::start()
{
    if (m_running)
        return;
    m_running = true;
    m_clock.start();
    m_roundIndex = 0;
    m_nextRound.start(0);
}

void FleetPoller::stop()
{
    m_running = false;
    m_nextRound.stop();
    // Cleared before the cancel, so that onFinished ignores any finish it might report.
    m_asking.reset();
    m_transaction.cancel();
}

void FleetPoller::startRound()
{
    m_roundIndex = m_clock.elapsed() / m_intervalMs;
    m_next = 0;
    pollNext();
}

void FleetPoller::pollNext()
{
    while (m_running && m_next < m_sensors.size()) {
        const quint8 address = m_sensors.at(m_next).address;
        if (lineReady()) {
            m_asking = address;
            m_transaction.start(LiveReadRequest(address));
            return;
        }
        TransactionResult closed;
        closed.status = TransactionResult::PortError;
        take(address, closed);
        ++m_next;
    }
    if (!m_running)
        return;
    // The next interval's start; one that this round overran is skipped.
    const qint64 due = (m_roundIndex + 1) * m_intervalMs;
    // At 1000 ms, a round begun at 3000 has index 3 and is due at 4000: done at 3400 it waits 600,
    // done at 5200 it waits 0 and the next round takes index 5.
    m_nextRound.start(int(std::max<qint64>(0, due - m_clock.elapsed())));
}

void FleetPoller::onFinished(const TransactionResult &result)
{
    if (!m_running || !m_asking)
        return;
    const quint8 address = *m_asking;
    m_asking.reset();
    take(address, result);
    // In turn from where the address now stands; one taken out leaves the cursor where it was.
    const int index = indexOf(address);
    // While 2 is asked in the list 1, 2, 3 the cursor is 1. If the list becomes 2, 3 or 1, 3
    // meanwhile, the cursor is 1 again, and 3 comes next.
    m_next = index >= 0 ? index + 1 : m_next;
    pollNext();
}

void FleetPoller::take(quint8 address, const TransactionResult &result)
{
    const int index = indexOf(address);
    if (index < 0)
        return;
    FleetSensor &sensor = m_sensors[index];
    sensor.last = result;
    if (result.status == TransactionResult::Done) {
        sensor.lastGood = result;
        sensor.lastSeen = QDateTime::currentDateTime();
    }
    // A copy: a listener may change the list.
    const FleetSensor polledNow = sensor;
    emit polled(polledNow);
}

int FleetPoller::indexOf(quint8 address) const
{
    for (int i = 0; i < m_sensors.size(); ++i)
        if (m_sensors.at(i).address == address)
            return i;
    return -1;
}

bool FleetPoller::lineReady()
{
    return m_port.PortOpen() || m_port.setPortOpen(true);
}
