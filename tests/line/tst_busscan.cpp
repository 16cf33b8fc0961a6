/*
 * Runs the bus scan end to end and checks the entries found, the progress figures, the stop and
 * the port's final settings, plus the two functions that work out times from the rate. start()
 * launches the simulator, then stacks a serial port, a request engine and a scan on the device it
 * returns. A test runs RunBusScan on that stack and compares the result as lines of text. Qt Test
 * calls cleanup() after each test and each data row, so one scan's simulator and port do not reach
 * the next.
 */
#include "modbus/requestengine.h"
#include "sensor/busscan.h"
#include "serial/qserialportcontrol.h"
#include "simulator.h"
#include "stopprocess.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The bus scan on the real serial backend and engine against kx4816n-sim with
// several sensors on one pseudo-terminal. Small address ranges keep it quick; a
// time-out longer than the scan's own keeps a loaded machine from losing a reply.
namespace {

constexpr int Patience = 30000;
// Well above the 77 ms and 64 ms that ScanTimeoutMs gives for 9600 and 19200, the rates scanned
// with it.
constexpr int TestTimeoutMs = 200;

// "9600 5 sensor 38.35 3.08 1.00 0 10 360", "9600 5 conflict", "9600 4 exception 4"
QString Described(const ScanEntry &entry)
{
    QStringList words{QString::number(entry.baud), QString::number(entry.address)};
    switch (entry.kind) {
    case ScanEntry::Sensor:
        words << QStringLiteral("sensor") << entry.live;
        break;
    case ScanEntry::Conflict:
        words << QStringLiteral("conflict");
        break;
    case ScanEntry::Refused:
        words << QStringLiteral("exception") << QString::number(entry.exceptionCode);
        break;
    }
    return words.join(QLatin1Char(' '));
}

// Keeps the order of the entries, so a comparison fails on a wrong order as well as on a missing
// or extra entry.
QStringList Described(const QList<ScanEntry> &entries)
{
    QStringList described;
    for (const ScanEntry &entry : entries)
        described << Described(entry);
    return described;
}

} // namespace

class TestBusScan : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void timeoutsByRate_data();
    void timeoutsByRate();
    void scans_data();
    void scans();
    void reportsProgressAndStops();
    void mergesSensorsThatWakeInTurn();

private:
    void start(const QStringList &simulator);

    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<QSerialPortControl> m_port;
    std::unique_ptr<RequestEngine> m_engine;
    std::unique_ptr<BusScan> m_scan;
};

void TestBusScan::cleanup()
{
    // Taken down in the reverse of start(): the scan was given references to the engine and the
    // port, and the engine one to the port, so each goes before what it was built on.
    // timeoutsByRate() does not call start(), hence the null check before m_sim is dereferenced.
    m_scan.reset();
    m_engine.reset();
    m_port.reset();
    if (m_sim)
        StopProcess(*m_sim, Patience);
    m_sim.reset();
}

void TestBusScan::start(const QStringList &simulator)
{
    const QString device = StartSimulator(m_sim, 0, simulator, Patience);
    QVERIFY(!device.isEmpty());
    m_port = std::make_unique<QSerialPortControl>();
    m_port->setDevice(device);
    m_engine = std::make_unique<RequestEngine>(*m_port);
    m_scan = std::make_unique<BusScan>(*m_port, *m_engine);
}

// The time-out: the line time of the 8-byte request and the 17-byte reply, 10 bits a
// byte, plus 50 ms. The settling: the reply's line time, 3.5 characters, 16 ms.
void TestBusScan::timeoutsByRate_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("settleMs");
    QTest::newRow("2400") << 2400 << 155 << 102;
    QTest::newRow("4800") << 4800 << 103 << 59;
    // The 25 bytes are 250 bits, 26.04 ms at this rate, rounded up to 27; 50 more make 77. The
    // settling counts 17 + 3.5 characters, 205 bits or 21.35 ms, rounded up to 22; 16 more make
    // 38.
    QTest::newRow("9600") << 9600 << 77 << 38;
    QTest::newRow("19200") << 19200 << 64 << 27;
}

void TestBusScan::timeoutsByRate()
{
    QFETCH(int, baud);
    QFETCH(int, timeoutMs);
    QFETCH(int, settleMs);
    QCOMPARE(ScanTimeoutMs(baud), timeoutMs);
    QCOMPARE(ScanSettleMs(baud), settleMs);
}

void TestBusScan::scans_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QList<int>>("rates");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("entries");
    // Readings follow a sensor's place in the --addresses list, not its address: the first gives
    // 33.35 and 3.10, the second 38.35 and 3.08, the third 43.35 and 3.06.
    QTest::newRow("three sensors")
        << QStringList{"--addresses", "3,5,9"} << QList<int>{9600} << 12
        << QStringList{"9600 3 sensor 33.35 3.10 1.00 0 10 360", "9600 5 sensor 38.35 3.08 1.00 0 10 360",
                       "9600 9 sensor 43.35 3.06 1.00 0 10 360"};
    QTest::newRow("two at one address")
        << QStringList{"--addresses", "3,5,5"} << QList<int>{9600} << 8
        << QStringList{"9600 3 sensor 33.35 3.10 1.00 0 10 360", "9600 5 conflict"};
    QTest::newRow("at their own rate only")
        << QStringList{"--addresses", "3,5,9", "--own-baud", "19200"} << QList<int>{9600, 19200} << 10
        << QStringList{"19200 3 sensor 33.35 3.10 1.00 0 10 360", "19200 5 sensor 38.35 3.08 1.00 0 10 360",
                       "19200 9 sensor 43.35 3.06 1.00 0 10 360"};
    QTest::newRow("a device that refuses")
        << QStringList{"--address", "4", "--fault", "exception"} << QList<int>{9600} << 6
        << QStringList{"9600 4 exception 4"};
    // A reply with a wrong checksum is listed as a conflict, just as when two sensors share an
    // address.
    QTest::newRow("a garbled reply")
        << QStringList{"--addresses", "2,4", "--fault", "bad-crc", "--fault-at", "0"} << QList<int>{9600} << 5
        << QStringList{"9600 2 conflict", "9600 4 conflict"};
}

void TestBusScan::scans()
{
    QFETCH(QStringList, simulator);
    QFETCH(QList<int>, rates);
    QFETCH(int, to);
    QFETCH(QStringList, entries);
    start(simulator);
    QSignalSpy changed(m_scan.get(), &BusScan::entryChanged);
    const ScanResult result = RunBusScan(*m_scan, {rates, 1, to, 0, TestTimeoutMs});
    QCOMPARE(result.status, ScanResult::Done);
    QCOMPARE(Described(result.entries), entries);
    // One signal per entry: an address that stays silent announces nothing.
    QCOMPARE(changed.count(), entries.size());
    // The scan leaves the port at the last rate it tried; putting back an earlier rate is up to
    // the caller.
    QCOMPARE(m_port->Settings(), QStringLiteral("%1,N,8,1").arg(rates.last()));
}

void TestBusScan::reportsProgressAndStops()
{
    start({QStringLiteral("--addresses"), QStringLiteral("1,2")});
    QList<ScanProgress> progress;
    // Stops from inside the progress signal. The first two addresses done are 1 and 2 at 9600, so
    // both sensors are in the result before 19200 is tried, and the reports are those for 0, 1 and
    // 2 done.
    connect(m_scan.get(), &BusScan::progress, this, [&](const ScanProgress &p) {
        progress << p;
        if (p.done == 2)
            m_scan->stop();
    });
    const ScanResult result = RunBusScan(*m_scan, {{9600, 19200}, 1, LastScanAddress, 0, 0});
    QCOMPARE(result.status, ScanResult::Stopped);
    QCOMPARE(Described(result.entries),
             QStringList({"9600 1 sensor 33.35 3.10 1.00 0 10 360", "9600 2 sensor 38.35 3.08 1.00 0 10 360"}));
    QCOMPARE(progress.size(), 3);
    // Before any answer, as if all 2 x 247 addresses were absent.
    QCOMPARE(progress.first().done, 0);
    QCOMPARE(progress.first().total, 2 * 247);
    // With no time-out given, the estimate uses the scan's own: 247 x 141 = 34827 ms.
    QCOMPARE(progress.first().msLeft, qint64(247 * (77 + 64)));
    QCOMPARE(progress.last().done, 2);
    QCOMPARE(progress.last().baud, 9600);
    QVERIFY(progress.last().msLeft > 0);
    QVERIFY(!m_scan->isRunning());
    QVERIFY(!m_engine->busy());
}

// The first sensor is awake for 4 s of real time, then the second for 4 s: a
// scan of 6 s finds the first in its first pass and the second once it wakes,
// and keeps both.
void TestBusScan::mergesSensorsThatWakeInTurn()
{
    start({QStringLiteral("--addresses"), QStringLiteral("3,5"), QStringLiteral("--sleep"),
           QStringLiteral("--clock-factor"), QStringLiteral("2.5")});
    QStringList seen;
    connect(m_scan.get(), &BusScan::entryChanged, this,
            [&](const ScanEntry &entry) { seen << QString::number(entry.address); });
    int passes = 0;
    connect(m_scan.get(), &BusScan::progress, this, [&](const ScanProgress &p) { passes = p.pass; });
    const ScanResult result = RunBusScan(*m_scan, {{9600}, 1, 6, 6000, TestTimeoutMs});
    QCOMPARE(result.status, ScanResult::Done);
    QCOMPARE(Described(result.entries),
             QStringList({"9600 3 sensor 33.35 3.10 1.00 0 10 360", "9600 5 sensor 38.35 3.08 1.00 0 10 360"}));
    // Later passes meet sensors already listed, yet each address is announced once, and the first
    // stays listed after it falls asleep.
    QCOMPARE(seen, QStringList({"3", "5"}));
    QVERIFY(passes > 1);
}

QTEST_GUILESS_MAIN(TestBusScan)
#include "tst_busscan.moc"
