/*
 * Drives FleetPoller over a simulated serial line and checks it from both ends: the polls it
 * reports and the requests the simulator logged. start() brings up the simulator, then the port,
 * the engine and the poller, each built on the one before, and has every reported poll appended to
 * m_polled; cleanup() takes them down again. A test sets the addresses, starts polling, waits in
 * the event loop until enough polls have come in, and then compares m_polled, the poller's own
 * table and the log.
 */
#include "modbus/requestengine.h"
#include "record/readingline.h"
#include "sensor/fleetpoller.h"
#include "serial/qserialportcontrol.h"
#include "simulator.h"
#include "stopprocess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The round-robin poller on the real serial backend and engine against
// kx4816n-sim answering at several addresses on one pseudo-terminal, with the
// line's own time-outs.
namespace {

// Milliseconds a wait may last before it fails. A wait ends as soon as its condition holds, so a
// large value costs a passing test nothing.
constexpr int Patience = 30000;

// "3 ok 33.35 3.10 1.00 0": a sensor's last poll, as the log would have it.
QString Described(const FleetSensor &sensor)
{
    if (!sensor.last)
        return QStringLiteral("%1 unpolled").arg(sensor.address);
    QStringList words{QString::number(sensor.address), ReadingStatus(*sensor.last)};
    // Only a good reply has values to show, so a silent address gives just "4 no-answer".
    if (sensor.last->status == TransactionResult::Done)
        words << ReadingValues(*sensor.last);
    return words.join(QLatin1Char(' '));
}

} // namespace

class TestFleetPoller : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pollsEachSensorInTurn();
    void showsASleepingSensorUntilItWakes();
    void stopEndsThePollUnderWay();
    void keepsWhatAnAddressHadWhenTheListChanges();

private:
    void start(const QStringList &simulator);
    // The device addresses of the requests the simulator heard, in order, and whether
    // each reply went out before the next request came.
    QStringList heardInOrder(bool *oneAtATime) const;
    int pollsOf(quint8 address) const;

    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<QSerialPortControl> m_port;
    std::unique_ptr<RequestEngine> m_engine;
    std::unique_ptr<FleetPoller> m_poller;
    QList<FleetSensor> m_polled;
};

void TestFleetPoller::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

void TestFleetPoller::cleanup()
{
    // The poller was built on the engine and the port, and the engine on the port, so they go in
    // the reverse order of their making.
    m_poller.reset();
    m_engine.reset();
    m_port.reset();
    if (m_sim)
        StopProcess(*m_sim, Patience);
    m_sim.reset();
    m_polled.clear();
    QFile::remove(m_folder.filePath(QStringLiteral("sim.log")));
}

void TestFleetPoller::start(const QStringList &simulator)
{
    const QStringList log{QStringLiteral("--log"), m_folder.filePath(QStringLiteral("sim.log"))};
    const QString device = StartSimulator(m_sim, 0, log + simulator, Patience);
    QVERIFY(!device.isEmpty());
    m_port = std::make_unique<QSerialPortControl>();
    m_port->setDevice(device);
    QVERIFY(m_port->setPortOpen(true));
    m_engine = std::make_unique<RequestEngine>(*m_port);
    m_poller = std::make_unique<FleetPoller>(*m_port, *m_engine);
    // The sensor is stored by value as it stood at the signal, so a later poll of the same address
    // adds an entry and leaves the earlier one alone.
    connect(m_poller.get(), &FleetPoller::polled, this, [this](const FleetSensor &sensor) { m_polled << sensor; });
}

QStringList TestFleetPoller::heardInOrder(bool *oneAtATime) const
{
    QFile log(m_folder.filePath(QStringLiteral("sim.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList addresses;
    *oneAtATime = true;
    // Set from a request until its reply. IN 03, OUT 03, IN 05 passes; IN 03, IN 05 finds it still
    // set, and the verdict then stays false.
    bool awaiting = false;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        if (fields.at(1) == "IN") {
            *oneAtATime = *oneAtATime && !awaiting;
            awaiting = fields.at(2) != "04";  // nobody answers there
            // The log writes bytes in hex, so an address logged as "0A" becomes "10" here.
            addresses << QString::number(fields.at(2).toInt(nullptr, 16));
        } else if (fields.at(1) == "OUT") {
            awaiting = false;
        }
    }
    return addresses;
}

int TestFleetPoller::pollsOf(quint8 address) const
{
    return int(std::count_if(m_polled.cbegin(), m_polled.cend(),
                             [address](const FleetSensor &sensor) { return sensor.address == address; }));
}

// Three sensors and an address nobody answers: each round asks 3, 5, 9 and 4 in
// that order, one request at a time, and each row shows its own values or no answer.
void TestFleetPoller::pollsEachSensorInTurn()
{
    start({QStringLiteral("--addresses"), QStringLiteral("3,5,9")});
    m_poller->setAddresses({3, 5, 9, 4});
    m_poller->setIntervalMs(100);
    m_poller->start();
    QVERIFY(m_polled.isEmpty());
    // Address 4 closes each round, so its second poll means that eight polls are in, as many as
    // are compared below.
    QTRY_VERIFY_WITH_TIMEOUT(pollsOf(4) >= 2, Patience);
    m_poller->stop();

    QStringList rows;
    for (const FleetSensor &sensor : m_poller->sensors())
        rows << Described(sensor);
    QCOMPARE(rows, QStringList({"3 ok 33.35 3.10 1.00 0", "5 ok 38.35 3.08 1.00 0", "9 ok 43.35 3.06 1.00 0",
                                "4 no-answer"}));
    QVERIFY(m_poller->sensor(3)->lastSeen.isValid());
    QVERIFY(!m_poller->sensor(4)->lastSeen.isValid());
    // The reading holds moisture in hundredths: 3835 is the 38.35 of the row above.
    QCOMPARE(m_poller->sensor(5)->reading()->moisture, 3835);
    QVERIFY(!m_poller->sensor(4)->reading());

    QStringList order;
    for (const FleetSensor &sensor : m_polled)
        order << QString::number(sensor.address);
    QCOMPARE(order.mid(0, 8), QStringList({"3", "5", "9", "4", "3", "5", "9", "4"}));
    bool oneAtATime = false;
    // Cut to eight because the simulator may already have heard a ninth request when the poller
    // was stopped.
    QCOMPARE(heardInOrder(&oneAtATime).mid(0, 8), order.mid(0, 8));
    QVERIFY(oneAtATime);
}

// The simulator's sensors take turns awake, 4 s of real time each: 5 does not
// answer while 3 does, then answers once it wakes, as 3 falls asleep.
void TestFleetPoller::showsASleepingSensorUntilItWakes()
{
    start({QStringLiteral("--addresses"), QStringLiteral("3,5"), QStringLiteral("--sleep"),
           QStringLiteral("--clock-factor"), QStringLiteral("2.5")});
    m_poller->setAddresses({3, 5});
    m_poller->setIntervalMs(200);
    m_poller->start();
    // Gives an empty string until the address has been polled, so the waits below can start before
    // the first round is done.
    const auto statusOf = [this](quint8 address) {
        const FleetSensor *sensor = m_poller->sensor(address);
        return sensor->last ? ReadingStatus(*sensor->last) : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(5), QStringLiteral("no-answer"), Patience);
    // 3 comes before 5 in the round, so it already has a status once 5 has one.
    QCOMPARE(statusOf(3), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(5), QStringLiteral("ok"), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(3), QStringLiteral("no-answer"), Patience);
    m_poller->stop();
    // Asleep, 3 still shows what it last said.
    QCOMPARE(ReadingValues(*m_poller->sensor(3)->lastGood), QStringList({"33.35", "3.10", "1.00", "0"}));
}

void TestFleetPoller::stopEndsThePollUnderWay()
{
    start({QStringLiteral("--addresses"), QStringLiteral("3")});
    m_poller->setAddresses({3, 4});
    m_poller->start();
    // With 3 polled once, the request under way is the one to 4. Nobody answers it, so the engine
    // stays busy until the time-out, long enough for this wait to catch it.
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->busy() && pollsOf(3) == 1, Patience);
    m_poller->stop();
    QVERIFY(!m_poller->isRunning());
    QVERIFY(!m_engine->busy());
    // The poll that was cut off is not reported: the one entry is 3's.
    QCOMPARE(m_polled.size(), 1);
}

void TestFleetPoller::keepsWhatAnAddressHadWhenTheListChanges()
{
    start({QStringLiteral("--addresses"), QStringLiteral("3,5")});
    m_poller->setAddresses({3, 5});
    m_poller->setIntervalMs(100);
    m_poller->start();
    QTRY_VERIFY_WITH_TIMEOUT(pollsOf(5) >= 1, Patience);
    m_poller->setAddresses({5, 7});
    QCOMPARE(Described(*m_poller->sensor(5)), QStringLiteral("5 ok 38.35 3.08 1.00 0"));
    QCOMPARE(Described(*m_poller->sensor(7)), QStringLiteral("7 unpolled"));
    QVERIFY(!m_poller->sensor(3));
    // Marks where the polls of the new list begin; a request to 3 still under way at the change
    // must not turn up behind it.
    const int before = int(m_polled.size());
    QTRY_VERIFY_WITH_TIMEOUT(pollsOf(7) >= 1, Patience);
    m_poller->stop();
    for (const FleetSensor &sensor : m_polled.mid(before))
        QVERIFY(sensor.address != 3);
}

QTEST_GUILESS_MAIN(TestFleetPoller)
#include "tst_fleetpoller.moc"
