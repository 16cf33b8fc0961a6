#include "serial/portfolder.h"
#include "startprocess.h"
#include "stopprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// kx4816n-cli as a script runs it, against kx4816n-sim and against pymodbus's
// RTU server, each on a pseudo-terminal linked as COM1. Short time-outs keep the
// silent cases quick; nothing waits for a time to pass.
namespace {

constexpr int Patience = 30000;

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void portsNamesTheDeviceBehindCom1();
    void readOnceAndRepeated();
    void readFormats_data();
    void readFormats();
    void setStoresAndReadsBack();
    void addressChangeIsVerified();
    void findsTheSensorAtItsOwnRate();
    void waitAwakeOutlastsTheSleep();
    void failures_data();
    void failures();
    void fiftyAddressChanges();

    void pymodbusRead();
    void pymodbusFindAndSet();
    void pymodbusReadBackDiffers();
    void pymodbusRefusesAnAddressChange();

private:
    void startSimulator(const QStringList &arguments = {});
    void startPymodbus(const QStringList &arguments = {});
    bool start(std::unique_ptr<QProcess> &process, const QString &program, const QStringList &arguments,
               QProcess::ProcessChannel channel, const QByteArray &marker);
    static Run cli(const QStringList &arguments);
    static void stop(std::unique_ptr<QProcess> &process);
    QString simLog() const;

    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<QProcess> m_pty;
    std::unique_ptr<QProcess> m_slave;
    QString m_simDevice;
};

void TestCli::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // The CLI and the peers meet at the COM1 link in this folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY(QDir().mkpath(PortFolder()));
}

void TestCli::cleanup()
{
    stop(m_sim);
    stop(m_slave);
    stop(m_pty);
    QFile::remove(m_runtime.filePath(QStringLiteral("sim.log")));
}

void TestCli::stop(std::unique_ptr<QProcess> &process)
{
    if (process)
        StopProcess(*process, Patience);
    process.reset();
}

// Notes the pty the helper names, as the simulator does on its way up.
bool TestCli::start(std::unique_ptr<QProcess> &process, const QString &program, const QStringList &arguments,
                    QProcess::ProcessChannel channel, const QByteArray &marker)
{
    QByteArray said;
    const bool started = StartProcess(process, program, arguments, channel, marker, Patience, &said);
    const QRegularExpressionMatch pty = QRegularExpression(QStringLiteral("(/dev/pts/[0-9]+)")).match(QString::fromUtf8(said));
    m_simDevice = pty.captured(1);
    return started;
}

void TestCli::startSimulator(const QStringList &arguments)
{
    QVERIFY(start(m_sim, QStringLiteral(SIM_BINARY),
                  QStringList{QStringLiteral("--com"), QStringLiteral("1"), QStringLiteral("--log"),
                              m_runtime.filePath(QStringLiteral("sim.log"))}
                      + arguments,
                  QProcess::StandardOutput, "linked as COM1"));
}

void TestCli::startPymodbus(const QStringList &arguments)
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty())
        QSKIP("socat is missing: scripts/install-deps installs it");
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import pymodbus.server, serial_asyncio")})
        != 0)
        QSKIP("/usr/bin/python3 cannot import pymodbus: scripts/install-deps installs it");
    const QString slaveEnd = m_runtime.filePath(QStringLiteral("slave"));
    QVERIFY(start(m_pty, socat,
                  {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=") + slaveEnd,
                   QStringLiteral("pty,raw,echo=0,link=") + PortLinkPath(1)},
                  QProcess::StandardError, "starting data transfer loop"));
    QVERIFY(start(m_slave, QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(PYMODBUS_SLAVE), slaveEnd} + arguments, QProcess::StandardOutput,
                  "ready\n"));
}

Run TestCli::cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(CLI_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(Patience) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString TestCli::simLog() const
{
    QFile log(m_runtime.filePath(QStringLiteral("sim.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
}

void TestCli::portsNamesTheDeviceBehindCom1()
{
    startSimulator();
    const Run run = cli({"ports"});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.startsWith(QStringLiteral("port=COM1 device=%1 ").arg(m_simDevice)), qPrintable(run.out));
    QCOMPARE(run.err, QString());
}

void TestCli::readOnceAndRepeated()
{
    startSimulator();
    const QRegularExpression record(QStringLiteral(
        R"(^time=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z address=1 moisture=33\.\d\d voltage=3\.10 range=1\.00 mode=0 wake=10 sleep=360$)"));
    Run run = cli({"read"});
    QCOMPARE(run.code, 0);
    QVERIFY2(record.match(run.out.trimmed()).hasMatch(), qPrintable(run.out));
    run = cli({"read", "--count", "5", "--interval", "1", "--address", "1"});
    QCOMPARE(run.code, 0);
    const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5);
    for (const QString &line : lines)
        QVERIFY2(record.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(simLog().count(QStringLiteral("IN  01 03 00 00 00 06 C5 C8")), 5);
}

void TestCli::readFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("csv") << "csv"
                         << R"(^time,address,moisture,voltage,range,mode,wake,sleep\n[-0-9T:.Z]+,1,33\.\d\d,3\.10,1\.00,0,10,360\n$)";
    QTest::newRow("json") << "json"
                          << R"(^\{"time":"[-0-9T:.Z]+","address":1,"moisture":33\.\d\d,"voltage":3\.10,"range":1\.00,"mode":0,"wake":10,"sleep":360\}\n$)";
}

void TestCli::readFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, pattern);
    startSimulator();
    const Run run = cli({"read", "--format", format});
    QCOMPARE(run.code, 0);
    QVERIFY2(QRegularExpression(pattern).match(run.out).hasMatch(), qPrintable(run.out));
}

void TestCli::setStoresAndReadsBack()
{
    startSimulator();
    Run run = cli({"set", "--wake", "20", "--sleep", "30.5", "--item", "5=65535"});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringLiteral("wake=20 sleep=30 item5=65535\n"));
    const QString log = simLog();
    QVERIFY(log.contains(QStringLiteral("IN  FA 06 0A 02 00 14")));
    QVERIFY(log.contains(QStringLiteral("IN  FA 06 0A 03 00 1E")));
    QVERIFY(log.contains(QStringLiteral("IN  FA 06 0A 08 FF FF")));
    run = cli({"read", "--format", "csv"});
    QVERIFY2(run.out.endsWith(QStringLiteral(",0,20,30\n")), qPrintable(run.out));

    // Given its address, a store goes to that sensor alone, not to every sensor on the line.
    run = cli({"set", "--address", "1", "--wake", "21"});
    QCOMPARE(run.code, 0);
    QVERIFY(simLog().contains(QStringLiteral("IN  01 06 0A 02 00 15")));
    run = cli({"set", "--address", "9", "--wake", "22", "--timeout", "40", "--retries", "0"});
    QCOMPARE(run.code, 3);
}

void TestCli::addressChangeIsVerified()
{
    startSimulator({QStringLiteral("--address"), QStringLiteral("7")});
    Run run = cli({"address", "--to", "9"});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringLiteral("address=9 previous=7\n"));
    QVERIFY(simLog().contains(QStringLiteral("IN  09 03 00 00 00 01")));
    run = cli({"address", "--from", "9", "--to", "12", "--format", "json"});
    QCOMPARE(run.out, QStringLiteral("{\"address\":12,\"previous\":9}\n"));
    run = cli({"read", "--address", "9", "--timeout", "30", "--retries", "0"});
    QCOMPARE(run.code, 3);
    QVERIFY2(run.err.contains(QStringLiteral("read at address 9: no answer")), qPrintable(run.err));
}

void TestCli::findsTheSensorAtItsOwnRate()
{
    startSimulator({QStringLiteral("--own-baud"), QStringLiteral("4800"), QStringLiteral("--address"),
                    QStringLiteral("33")});
    // One try a rate: the silent one costs its time-out once, and the sensor has the default time to answer.
    Run run = cli({"find", "--retries", "0"});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringLiteral("baud=4800 address=33\n"));
    // At 2400 it heard noise and kept silent; at 4800 it answered.
    QCOMPARE(simLog().count(QStringLiteral("IN  FA 03 00 00 00 01 91 81")), 1);
    run = cli({"read", "--timeout", "30", "--retries", "0"});
    QCOMPARE(run.code, 3);
    run = cli({"read", "--baud", "4800", "--format", "csv"});
    QCOMPARE(run.code, 0);
}

void TestCli::waitAwakeOutlastsTheSleep()
{
    // Awake 10 s of every 3610 s of sensor time, a thousand times faster: 10 ms
    // awake, 3.6 s asleep.
    startSimulator({QStringLiteral("--sleep"), QStringLiteral("--clock-factor"), QStringLiteral("1000")});
    // Past its first 10 ms awake: a read without waiting finds it asleep.
    Run run;
    for (int i = 0; i < 20 && run.code != 3; ++i)
        run = cli({"read", "--timeout", "5", "--retries", "0"});
    QCOMPARE(run.code, 3);
    run = cli({"read", "--timeout", "3", "--retries", "0", "--wait-awake", "20"});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.contains(QStringLiteral(" wake=10 sleep=360")), qPrintable(run.out));
}

void TestCli::failures_data()
{
    QTest::addColumn<QStringList>("simulator");  // empty: none started
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");

    const QStringList none;
    const QStringList quick{"--timeout", "40"};
    QTest::newRow("silent sensor: 3") << QStringList{"--fault", "no-answer"} << QStringList{"read"} + quick << 3
                                      << "read at address 250: no answer (3 tries, 40 ms each)";
    QTest::newRow("silent at every rate: 3")
        << QStringList{"--fault", "no-answer"} << QStringList{"find"} + quick << 3
        << "no sensor answers on COM1 at 2400, 4800, 9600 or 19200 baud (2400: no answer";
    // A bad reply is heard out to the try's end, so the sensor has the default time to send it.
    QTest::newRow("bad CRC: 4") << QStringList{"--fault", "bad-crc"} << QStringList{"read", "--retries", "0"} << 4
                                << "read at address 250: a reply whose CRC does not hold: 01 03 0C";
    QTest::newRow("exception: 4") << QStringList{"--fault", "exception"} << QStringList{"set", "--mode", "1"} << 4
                                  << "store of mode: exception reply, code 4";
    QTest::newRow("no device: 2") << none << QStringList{"read", "--port", "COM7"} << 2
                                  << "COM7 names no device";
    QTest::newRow("missing path: 2") << none << QStringList{"find", "--port", "/dev/kx4816n-none"} << 2
                                     << "/dev/kx4816n-none: the port does not open";
    QTest::newRow("bad argument: 1") << QStringList{} << QStringList{"set", "--wake", "65001"} << 1
                                     << "wake 65001: above 65000";
    // Two's complement would make -1 a 65535 in every sensor on the line.
    QTest::newRow("negative mode: 1") << QStringList{} << QStringList{"set", "--mode", "-1"} << 1
                                      << "mode -1: negative";
    QTest::newRow("negative item: 1") << QStringList{} << QStringList{"set", "--item", "1=-1"} << 1
                                      << "item1 -1: negative";
    QTest::newRow("universal address as new: 1") << QStringList{} << QStringList{"address", "--from", "1", "--to", "250"}
                                                 << 1 << "--to 250: the new address must be 1 to 247";
}

void TestCli::failures()
{
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, reason);
    if (!simulator.isEmpty())
        startSimulator(simulator);
    const Run run = cli(arguments);
    QCOMPARE(run.code, code);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith(QStringLiteral("kx4816n-cli: ")), qPrintable(run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
}

void TestCli::fiftyAddressChanges()
{
    startSimulator();
    int present = 1;
    for (int i = 0; i < 50; ++i) {
        const int next = 2 + (i * 37) % 248;
        const Run run = cli({"address", "--from", QString::number(present), "--to", QString::number(next)});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QStringLiteral("address=%1 previous=%2\n").arg(next).arg(present));
        present = next;
    }
    QCOMPARE(cli({"find"}).out, QStringLiteral("baud=2400 address=%1\n").arg(present));
}

void TestCli::pymodbusRead()
{
    startPymodbus();
    const Run run = cli({"read", "--address", "1", "--format", "csv"});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.endsWith(QStringLiteral(",1,33.33,3.10,1.00,0,10,360\n")), qPrintable(run.out));
}

void TestCli::pymodbusFindAndSet()
{
    startPymodbus();
    // pymodbus answers 250 as 250, and at any rate: the pty carries no rate.
    Run run = cli({"find"});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringLiteral("baud=2400 address=250\n"));
    run = cli({"set", "--mode", "1", "--item", "8=2400"});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringLiteral("mode=1 item8=2400\n"));
}

void TestCli::pymodbusReadBackDiffers()
{
    startPymodbus({QStringLiteral("1")});
    const Run run = cli({"set", "--wake", "20", "--sleep", "30"});
    QCOMPARE(run.code, 5);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(QStringLiteral("read-back differs: wake stored 20, the sensor holds 10")),
             qPrintable(run.err));
    QVERIFY(!run.err.contains(QStringLiteral("sleep")));
}

// pymodbus holds no register 0x0B00 and says so.
void TestCli::pymodbusRefusesAnAddressChange()
{
    startPymodbus();
    const Run run = cli({"address", "--from", "1", "--to", "5"});
    QCOMPARE(run.code, 4);
    QVERIFY2(run.err.contains(QStringLiteral("address change at address 1: exception reply, code 2")),
             qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
