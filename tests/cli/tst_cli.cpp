/*
 * Runs the command-line tool as a child process and checks its exit code, its two output streams
 * and, in many tests, the simulator's log of the frames received. A test starts the peer it needs,
 * then cli() runs the tool to its end and hands back a Run; provision() instead feeds one running
 * process a line per sensor. The shared peers and the tool meet at the COM1 link under the runtime
 * folder set in initTestCase(). cleanup() stops the peers and deletes the log, so frames counted
 * in one test never reach the next.
 */
#include "modbus/requestframe.h"
#include "freeport.h"
#include "profiletexts.h"
#include "serial/portfolder.h"
#include "startprocess.h"
#include "stopprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// kx4816n-cli as a script runs it, against kx4816n-sim and against pymodbus's
// RTU server, each on a pseudo-terminal linked as COM1. Short time-outs keep the
// silent cases quick; nothing waits for a time to pass.
namespace {

// In milliseconds, the longest wait for a peer or for the tool. It is an upper bound: a wait ends
// as soon as its condition holds, so a large value slows only the runs that fail.
constexpr int Patience = 30000;

// The simulator's first sensor, read at the start of its time.
QRegularExpression LiveRecord()
{
    // Anchored at both ends, so an additional field fails the match. Only the time and the
    // decimals of the moisture may vary, as the moisture drifts with the simulator's clock.
    return QRegularExpression(QStringLiteral(
        R"(^time=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z address=1 moisture=33\.\d\d voltage=3\.10 range=1\.00 mode=0 wake=10 sleep=360$)"));
}

// One finished run of the tool. When the run timed out or crashed, the code stays -1 and both
// texts stay empty, so it cannot pass for one of the tool's exit codes.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

} // namespace

// Qt Test runs the private slots in the order declared, a test with a _data slot once per row, and
// cleanup() after each run. The slots' helpers stand under plain private, or they would be run as
// tests too.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void portsNamesTheDeviceBehindCom1();
    void readOnceAndRepeated();
    void readThroughASerialServer();
    void readingsReachAPipeWhileTheRunGoesOn_data();
    void readingsReachAPipeWhileTheRunGoesOn();
    void readFormats_data();
    void readFormats();
    void setStoresAndReadsBack();
    void addressChangeIsVerified();
    void findsTheSensorAtItsOwnRate();
    void waitAwakeOutlastsTheSleep();
    void failures_data();
    void failures();
    void fiftyAddressChanges();
    void profileCarriesASetUpToAFreshSensor();
    void applySendsNothingOfABadFile_data();
    void applySendsNothingOfABadFile();
    void portFolderWithoutRuntimeDirectory_data();
    void portFolderWithoutRuntimeDirectory();
    void scans_data();
    void scans();
    void provisionRefusesBeforeSending_data();
    void provisionRefusesBeforeSending();
    void provisionsOneSensorAfterAnother();
    void provisionResumesABatch();

    void pymodbusRead();
    void pymodbusFindAndSet();
    void pymodbusReadBackDiffers();
    void pymodbusRefusesAnAddressChange();
    void pymodbusHoldsWhatNoProfileMay();

private:
    void startSimulator(const QStringList &arguments = {});
    // provision with one simulator per sensor, each started for its line of input
    // and stopped once the sensor's outcome is told; the addresses each held.
    Run provision(const QStringList &arguments, const QList<QStringList> &sensors, QStringList *held);
    void startPymodbus(const QStringList &arguments = {});
    void startSerialServer(quint16 port);
    bool start(std::unique_ptr<QProcess> &process, const QString &program, const QStringList &arguments,
               QProcess::ProcessChannel channel, const QByteArray &marker);
    static Run cli(const QStringList &arguments);
    static void stop(std::unique_ptr<QProcess> &process);
    QString simLog() const;

    // Declared before the processes, so it is destroyed after them: the folder with the log and
    // the COM1 link goes only once they are gone.
    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_sim;
    // socat, either as the pair of pseudo-terminals for pymodbus or as the TCP relay of
    // startSerialServer(); one test has room for one of the two.
    std::unique_ptr<QProcess> m_pty;
    std::unique_ptr<QProcess> m_slave;
    QString m_simDevice;
};

void TestCli::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // The CLI and the peers meet at the COM1 link in this folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    // Made here, after the variable is set, so that socat can create the COM1 link in it even when
    // no simulator has run before.
    QVERIFY(QDir().mkpath(PortFolder()));
}

// Runs after each test and each data row, also after a failed one. The pymodbus server goes before
// socat, whose pseudo-terminal it uses. The log is deleted because tests count its frames from
// zero.
void TestCli::cleanup()
{
    stop(m_sim);
    stop(m_slave);
    stop(m_pty);
    QFile::remove(m_runtime.filePath(QStringLiteral("sim.log")));
}

// Takes a null pointer, since a test need not start every peer, and leaves the pointer null for
// the next start.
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
    // Overwrites m_simDevice at each start: output that names no /dev/pts device leaves it empty.
    // That is why startSerialServer() saves the simulator's device before it starts socat and puts
    // it back afterwards.
    const QRegularExpressionMatch pty = QRegularExpression(QStringLiteral("(/dev/pts/[0-9]+)")).match(QString::fromUtf8(said));
    m_simDevice = pty.captured(1);
    return started;
}

void TestCli::startSimulator(const QStringList &arguments)
{
    // Returns once the simulator reports its link, so a run of the tool started next finds COM1.
    // The frames it receives are logged on lines with IN, which the tests search and count.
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
    // socat joins two pseudo-terminals: pymodbus opens the end linked as slave, the tool the end
    // linked as COM1. The doubled -d makes socat log its notices, without which the awaited line
    // would not appear. The server starts second, as it needs the slave link.
    QVERIFY(start(m_pty, socat,
                  {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=") + slaveEnd,
                   QStringLiteral("pty,raw,echo=0,link=") + PortLinkPath(1)},
                  QProcess::StandardError, "starting data transfer loop"));
    QVERIFY(start(m_slave, QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(PYMODBUS_SLAVE), slaveEnd} + arguments, QProcess::StandardOutput,
                  "ready\n"));
}

// The simulator's pty behind a TCP port on loopback, as an RS-485-to-Ethernet converter passes the line.
void TestCli::startSerialServer(quint16 port)
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty())
        QSKIP("socat is missing: scripts/install-deps installs it");
    const QString simDevice = m_simDevice;
    // Without the fork option socat takes one connection and ends with it, so one start serves a
    // single run of the tool. Waiting for its notice makes sure that the port accepts before the
    // tool connects.
    QVERIFY(start(m_pty, socat,
                  {QStringLiteral("-d"), QStringLiteral("-d"),
                   QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                   QStringLiteral("FILE:%1,raw,echo=0").arg(simDevice)},
                  QProcess::StandardError, "listening on"));
    m_simDevice = simDevice;
}

Run TestCli::cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(CLI_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(Patience) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.code = process.exitCode();
    // With its byte order mark, where csv starts with one.
    run.out = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Read anew at each call, so a check that retries sees lines added meanwhile; empty when there is
// no log file.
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
    const QRegularExpression record = LiveRecord();
    Run run = cli({"read"});
    QCOMPARE(run.code, 0);
    QVERIFY2(record.match(run.out.trimmed()).hasMatch(), qPrintable(run.out));
    run = cli({"read", "--count", "5", "--interval", "1", "--address", "1"});
    QCOMPARE(run.code, 0);
    const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5);
    for (const QString &line : lines)
        QVERIFY2(record.match(line).hasMatch(), qPrintable(line));
    // The first run asked the default address 250, which goes out as FA, so only the five readings
    // of the second run start with 01. The frame is address 1, function 3, first register 0, six
    // registers and the CRC.
    QCOMPARE(simLog().count(QStringLiteral("IN  01 03 00 00 00 06 C5 C8")), 5);
}

void TestCli::readThroughASerialServer()
{
    startSimulator();
    const quint16 port = FreePort();
    // The time, and the moisture that drifts with the sensor's time, aside: the pty's record.
    const QRegularExpression varying(QStringLiteral("^time=\\S+ |moisture=\\S+ "));
    const QRegularExpression record = LiveRecord();
    // Over the pty first: the relay holds the pty from its first connection on.
    const Run direct = cli({"read"});
    QCOMPARE(direct.code, 0);
    startSerialServer(port);
    const Run served = cli({"read", "--port", QStringLiteral("tcp://127.0.0.1:%1").arg(port)});
    QCOMPARE(served.err, QString());
    QCOMPARE(served.code, 0);
    QVERIFY2(record.match(served.out.trimmed()).hasMatch(), qPrintable(served.out));
    // With time and moisture cut out, address, voltage, range, mode, wake and sleep must agree.
    // The log then has to show two requests, one from each run, both to 250 (FA).
    QCOMPARE(served.out.trimmed().remove(varying), direct.out.trimmed().remove(varying));
    QCOMPARE(simLog().count(QStringLiteral("IN  FA 03 00 00 00 06")), 2);
}

// Into a pipe the records leave in blocks, not a write each: a script still
// sees the first reading at once and the next ones while the run goes on, and
// SIGTERM loses none that the sensor answered.
void TestCli::readingsReachAPipeWhileTheRunGoesOn_data()
{
    QTest::addColumn<QStringList>("pace");
    QTest::addColumn<int>("seen");
    QTest::newRow("back to back") << QStringList{} << 200;
    // Lines 2 ms apart are gathered; they leave within 50 ms of the first held.
    QTest::newRow("2 ms apart") << QStringList{"--interval", "2"} << 40;
}

void TestCli::readingsReachAPipeWhileTheRunGoesOn()
{
    QFETCH(QStringList, pace);
    QFETCH(int, seen);
    startSimulator();
    QProcess read;
    read.start(QStringLiteral(CLI_BINARY), QStringList{"read", "--address", "1", "--count", "1000000"} + pace);
    QByteArray out;
    // waitForReadyRead() gives false on a time-out or when the process ends; the loop then stops,
    // and the state and the line count below tell the two apart.
    while (out.count('\n') < seen && read.waitForReadyRead(Patience))
        out += read.readAllStandardOutput();
    QCOMPARE(read.state(), QProcess::Running);
    QVERIFY2(out.count('\n') >= seen, out.constData());
    read.terminate();
    QVERIFY(read.waitForFinished(Patience));
    // QProcess calls an end by a signal a crash, so this asserts that the tool still dies of
    // SIGTERM and does not exit with a code of its own. What it wrote on the way out is read next.
    QCOMPARE(read.exitStatus(), QProcess::CrashExit);
    out += read.readAllStandardOutput();
    QVERIFY(out.endsWith('\n'));
    const QList<QByteArray> lines = out.trimmed().split('\n');
    const QRegularExpression record = LiveRecord();
    for (const QByteArray &line : lines)
        QVERIFY2(record.match(QString::fromUtf8(line)).hasMatch(), line.constData());
    // The request in flight when the signal came may have no record.
    const auto asked = [this] { return int(simLog().count(QStringLiteral("IN  01 03 00 00 00 06 C5 C8"))); };
    // With 200 records, 200 or 201 requests are right. More would mean answered readings that were
    // lost, fewer would mean records without a request. The check repeats, as the log may lag
    // behind the output.
    QTRY_VERIFY2_WITH_TIMEOUT(asked() == lines.size() || asked() == lines.size() + 1,
                              qPrintable(QStringLiteral("%1 records, %2 requests").arg(lines.size()).arg(asked())),
                              Patience);
}

void TestCli::readFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("csv") << "csv"
                         << "^\uFEFF" R"(time,address,moisture,voltage,range,mode,wake,sleep,zone\r\n)"
                            R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3},1,33\.\d\d,3\.10,1\.00,0,10,360,UTC[+-]\d\d:\d\d\r\n$)";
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
    // Function 06 writes one register: 0A 02 takes wake (20 = 00 14), 0A 03 sleep (30 = 00 1E,
    // from the 30.5 given) and 0A 08 item 5 (65535 = FF FF). Without --address the stores go to
    // 250, which is FA.
    const QString log = simLog();
    QVERIFY(log.contains(QStringLiteral("IN  FA 06 0A 02 00 14")));
    QVERIFY(log.contains(QStringLiteral("IN  FA 06 0A 03 00 1E")));
    QVERIFY(log.contains(QStringLiteral("IN  FA 06 0A 08 FF FF")));
    run = cli({"read", "--format", "csv"});
    QVERIFY2(QRegularExpression(QStringLiteral(R"(,0,20,30,UTC[+-]\d\d:\d\d\r\n$)")).match(run.out).hasMatch(),
             qPrintable(run.out));

    // Given its address, a store goes to that sensor alone, not to every sensor on the line.
    run = cli({"set", "--address", "1", "--wake", "21"});
    QCOMPARE(run.code, 0);
    QVERIFY(simLog().contains(QStringLiteral("IN  01 06 0A 02 00 15")));
    // No sensor has address 9, so the store gets no answer; a single try of 40 ms brings exit code
    // 3 quickly.
    run = cli({"set", "--address", "9", "--wake", "22", "--timeout", "40", "--retries", "0"});
    QCOMPARE(run.code, 3);
}

void TestCli::addressChangeIsVerified()
{
    // Given no --from, the tool has to learn the present address itself and report it as previous;
    // 7 keeps that apart from the simulator's usual 1.
    startSimulator({QStringLiteral("--address"), QStringLiteral("7")});
    Run run = cli({"address", "--to", "9"});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringLiteral("address=9 previous=7\n"));
    // A read of one register sent to 9: the tool asks the sensor at its new address and does not
    // rely on the reply to the change.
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
    // The tool reads at 9600 baud unless told otherwise, a rate this sensor does not follow; the
    // next run names 4800 and succeeds.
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
    // Whether a read falls into the 10 ms awake is chance, so up to 20 reads are made until one
    // ends in 3. The code starts at -1, so the loop runs at least once.
    for (int i = 0; i < 20 && run.code != 3; ++i)
        run = cli({"read", "--timeout", "5", "--retries", "0"});
    QCOMPARE(run.code, 3);
    // One try waits 3 ms, far less than the 3.6 s of sleep, so success here comes from
    // --wait-awake bridging the sleep.
    run = cli({"read", "--timeout", "3", "--retries", "0", "--wait-awake", "20"});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.contains(QStringLiteral(" wake=10 sleep=360")), qPrintable(run.out));
}

// Each row's name ends in the exit code expected: 1 for arguments refused, 2 for a port that does
// not open, 3 for no answer, 4 for a reply that is damaged or an exception.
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
    // Nothing listens on the port FreePort() gives, so the connection is refused. The number is
    // known only at run time, which is why the expected reason is built from it.
    const QString refusing = QStringLiteral("tcp://127.0.0.1:%1").arg(FreePort());
    QTest::newRow("serial server refuses: 2") << none << QStringList{"read", "--port", refusing} << 2
                                              << QStringLiteral("cannot open %1 at 9600 baud: %1: the serial server "
                                                                "refused the connection").arg(refusing);
    QTest::newRow("bad argument: 1") << QStringList{} << QStringList{"set", "--wake", "65001"} << 1
                                     << "wake 65001: above 65000";
    // Two's complement would make -1 a 65535 in every sensor on the line.
    QTest::newRow("negative mode: 1") << QStringList{} << QStringList{"set", "--mode", "-1"} << 1
                                      << "mode -1: negative";
    QTest::newRow("negative item: 1") << QStringList{} << QStringList{"set", "--item", "1=-1"} << 1
                                      << "item1 -1: negative";
    // The one simulated sensor is at 3, just outside the range scanned: a sensor is on the line,
    // and still none may be reported.
    QTest::newRow("scan, nothing answers: 3")
        << QStringList{"--addresses", "3"} << QStringList{"scan", "--baud", "9600", "--from", "4", "--to", "6"} << 3
        << "no sensor answers on COM1 at 9600 baud, addresses 4 to 6";
    QTest::newRow("scan, no device: 2") << none << QStringList{"scan", "--port", "COM7"} << 2
                                        << "COM7: the port does not open at 2400 baud";
    QTest::newRow("scan, bad duration: 1") << none << QStringList{"scan", "--for", "5 min"} << 1
                                           << "--for 5 min: must be a time";
    QTest::newRow("universal address as new: 1") << QStringList{} << QStringList{"address", "--from", "1", "--to", "250"}
                                                 << 1 << "--to 250: the new address must be 1 to 247";
}

void TestCli::failures()
{
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, reason);
    // An empty list starts no simulator, so those rows must fail on their arguments or on the port
    // alone.
    if (!simulator.isEmpty())
        startSimulator(simulator);
    const Run run = cli(arguments);
    QCOMPARE(run.code, code);
    // A failed run leaves standard output empty, so a script never takes part of a result for a
    // whole one; the reason goes to standard error behind the tool's name.
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith(QStringLiteral("kx4816n-cli: ")), qPrintable(run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
}

void TestCli::fiftyAddressChanges()
{
    startSimulator();
    int present = 1;
    for (int i = 0; i < 50; ++i) {
        // 37 and 248 have no common factor, so the 50 addresses all differ, and none is the first
        // address, 1, as the smallest is 2. They begin 2, 39, 76; i = 7 gives 259 % 248 + 2 = 13.
        // The highest is 246, at i = 20, within the 1 to 247 that the tool accepts as a new
        // address.
        const int next = 2 + (i * 37) % 248;
        const Run run = cli({"address", "--from", QString::number(present), "--to", QString::number(next)});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QStringLiteral("address=%1 previous=%2\n").arg(next).arg(present));
        present = next;
    }
    // The last change, i = 49, gives 1813 % 248 + 2 = 79. Started without --own-baud, the
    // simulator already answers at 2400, the first rate in the list.
    QCOMPARE(cli({"find"}).out, QStringLiteral("baud=2400 address=%1\n").arg(present));
}

void TestCli::profileCarriesASetUpToAFreshSensor()
{
    startSimulator();
    // These values differ from the simulator's own, so the profile must carry what the sensor
    // holds and not what a fresh one has.
    QCOMPARE(cli({"set", "--address", "1", "--wake", "20", "--sleep", "30", "--item", "3=123", "--item", "8=2400"}).code,
             0);
    const QString file = m_runtime.filePath(QStringLiteral("set-up.kxprofile"));
    Run run = cli({"profile", "--address", "1", "--output", file});
    QCOMPARE(run.code, 0);
    const QString held = QStringLiteral("mode=0 wake=20 sleep=30 item1=200 item2=2200 item3=123 item4=10000 item5=11619 "
                                        "item6=9590 item7=352 item8=2400\n");
    QCOMPARE(run.out, held);
    Profile expected = SimulatedProfile();
    // Rows 1 and 2 are wake and sleep, and item n is row n + 2: item 3 is row 5, item 8 is row 10.
    expected.rows.at(1) = QStringLiteral("20");
    expected.rows.at(2) = QStringLiteral("30");
    expected.rows.at(5) = QStringLiteral("123");
    expected.rows.at(10) = QStringLiteral("2400");
    const ProfileRead written = ReadProfile(file);
    QVERIFY(written.profile);
    QVERIFY(*written.profile == expected);

    // A sensor as it comes from the factory.
    stop(m_sim);
    // The first simulator's log goes too, so the count below covers only what apply sends to the
    // fresh sensor.
    QFile::remove(m_runtime.filePath(QStringLiteral("sim.log")));
    startSimulator();
    run = cli({"apply", file, "--address", "1"});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, held);
    const QString log = simLog();
    // One store for each row of the profile, also where the fresh sensor already has the value.
    // Item n lies at register 0x0A03 + n: item 3 at 0A 06 with 123 = 00 7B, item 8 at 0A 0B with
    // 2400 = 09 60.
    QCOMPARE(log.count(QStringLiteral("IN  01 06 0A ")), ProfileRows);
    for (const char *store : {"IN  01 06 0A 02 00 14", "IN  01 06 0A 03 00 1E", "IN  01 06 0A 06 00 7B",
                              "IN  01 06 0A 0B 09 60"})
        QVERIFY2(log.contains(QLatin1String(store)), store);
    const QString again = m_runtime.filePath(QStringLiteral("again.kxprofile"));
    QCOMPARE(cli({"profile", "--address", "1", "--output", again}).code, 0);
    QVERIFY(*ReadProfile(again).profile == expected);
}

void TestCli::applySendsNothingOfABadFile_data()
{
    QTest::addColumn<QByteArray>("text"); // empty: no such file
    QTest::addColumn<QString>("reason");
    const Profile simulated = SimulatedProfile();
    QTest::newRow("no such file") << QByteArray() << "cannot read it: ";
    QTest::newRow("not JSON") << QByteArray("mode=0\n") << "not JSON";
    // From here on each row changes one piece of a good profile, so the reason must come from that
    // piece.
    QTest::newRow("version 2") << EditedProfileText(simulated, "\"kx4816n-profile\": 1", "\"kx4816n-profile\": 2")
                               << "profile version 2; this kx4816n-cli reads version 1";
    QTest::newRow("item 8 missing, the rest fine") << EditedProfileText(simulated, "\"item8\"", "\"item9\"")
                                                   << "sensor.item8 is missing";
    QTest::newRow("wake as a number") << EditedProfileText(simulated, "\"wake\": \"10\"", "\"wake\": 10")
                                      << "sensor.wake has the wrong type (10)";
    QTest::newRow("mode 2") << EditedProfileText(simulated, "\"mode\": \"0\"", "\"mode\": \"2\"")
                                               << "mode 2: above 1, the limit of the mode";
    QTest::newRow("item 8 negative") << EditedProfileText(simulated, "\"item8\": \"2352\"", "\"item8\": \"-1\"")
                                     << "item8 -1: negative";
    QTest::newRow("even parity") << EditedProfileText(simulated, "\"none\"", "\"even\"")
                                 << "line.parity even: the sensor's line is 2400, 4800, 9600 or 19200 baud";
}

void TestCli::applySendsNothingOfABadFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    startSimulator();
    const QString file = m_runtime.filePath(QStringLiteral("bad.kxprofile"));
    // The rows share the runtime folder, so a file left by another row is removed first; for an
    // empty text its absence is the case under test.
    QFile::remove(file);
    if (!text.isEmpty()) {
        QFile bad(file);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        QCOMPARE(bad.write(text), text.size());
    }
    const Run run = cli({"apply", file, "--address", "1"});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith(QStringLiteral("kx4816n-cli: %1: ").arg(file)), qPrintable(run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    // No IN line means that the whole file is judged before the first request, so a bad last item
    // cannot leave a sensor half set.
    QVERIFY2(!simLog().contains(QLatin1String("IN ")), qPrintable(simLog()));
}

void TestCli::portFolderWithoutRuntimeDirectory_data()
{
    QTest::addColumn<QString>("before"); // what the private folder's name holds before the simulator starts
    QTest::addColumn<bool>("trusted");
    QTest::newRow("nothing: made for this user") << "" << true;
    QTest::newRow("this user's folder") << "0700" << true;
    QTest::newRow("a planted link") << "link" << false;
    QTest::newRow("a folder open to others") << "0777" << false;
}

// As root or over ssh: no XDG_RUNTIME_DIR. The simulator and kx4816n-cli meet in
// <temp>/kx4816n-tool-<uid>/ports without a word from Qt, or refuse a folder
// that others could have put links in.
void TestCli::portFolderWithoutRuntimeDirectory()
{
    QFETCH(QString, before);
    QFETCH(bool, trusted);
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("kx4816n-tool-%1").arg(::getuid()));
    const QString elsewhere = temp.filePath(QStringLiteral("elsewhere"));
    // The link leads to an ordinary empty folder. The simulator has to refuse it for being a link,
    // and the folder must still be empty afterwards.
    if (before == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, folder));
    } else if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        // The text is read as octal, 0700 or 0777. chmod() sets the mode once the folder exists,
        // since the umask would take bits from a mode given at creation.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(before.toUInt(nullptr, 8))), 0);
    }
    // Only the children started below get this environment; the XDG_RUNTIME_DIR of the test
    // process stays, as the other tests depend on it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), temp.path());

    QProcess sim;
    sim.setProcessEnvironment(environment);
    sim.start(QStringLiteral(SIM_BINARY), {QStringLiteral("--com"), QStringLiteral("1")});
    QByteArray said;
    while (!said.contains("linked as COM1") && sim.waitForReadyRead(Patience))
        said += sim.readAllStandardOutput();
    if (!trusted) {
        sim.waitForFinished(Patience); // false when it ended already
        QCOMPARE(sim.state(), QProcess::NotRunning);
        QCOMPARE(sim.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("%1 is not a folder of this user's alone").arg(folder)), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("no port folder")), qPrintable(err));
        QVERIFY(QDir(elsewhere).isEmpty());
        return;
    }
    QVERIFY2(said.contains("linked as COM1"), said.constData());
    const QString link = folder + QStringLiteral("/ports/COM1");
    QVERIFY(QFileInfo(link).isSymLink());
    // Any right for group or others fails the check. Qt reports the current user's rights in the
    // User bits beside the Owner bits, so both sets are masked out.
    QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                 | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::Permissions());

    QProcess read;
    read.setProcessEnvironment(environment);
    read.start(QStringLiteral(CLI_BINARY), {QStringLiteral("read"), QStringLiteral("--port"), QStringLiteral("COM1")});
    QVERIFY(read.waitForFinished(Patience));
    QCOMPARE(read.exitCode(), 0);
    QVERIFY(read.readAllStandardOutput().contains(" address=1 moisture="));
    QCOMPARE(QString::fromLocal8Bit(read.readAllStandardError()), QString());
    StopProcess(sim, Patience);
    QCOMPARE(QString::fromLocal8Bit(sim.readAllStandardError()), QString());
    // isSymLink() looks at the link itself. exists() would follow it and also give false for a
    // link left behind whose pseudo-terminal is gone.
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestCli::scans_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("throughServer");
    const QStringList quick{"--timeout", "200"};
    // A sensor's place in --addresses, not its address, sets its reading: each further one has
    // 5.00 more moisture and 0.02 less voltage. So 9 reads 43.35 and 3.06 here as the third
    // sensor, but 38.35 and 3.08 in the csv row, where it is the second.
    QTest::newRow("three sensors") << QStringList{"--addresses", "3,5,9"}
                                   << QStringList{"scan", "--baud", "9600", "--from", "1", "--to", "10"} + quick
                                   << "address=3 baud=9600 status=sensor moisture=33.35 voltage=3.10 mode=0 wake=10 sleep=360\n"
                                      "address=5 baud=9600 status=sensor moisture=38.35 voltage=3.08 mode=0 wake=10 sleep=360\n"
                                      "address=9 baud=9600 status=sensor moisture=43.35 voltage=3.06 mode=0 wake=10 sleep=360\n"
                                   << false;
    // Two sensors at 5 answer the same request, which the scan reports as a conflict with its
    // reading fields kept as empty strings. The single sensor at 3 is reported as usual.
    const QString conflict =
        "{\"address\":3,\"baud\":9600,\"status\":\"sensor\",\"moisture\":33.35,\"voltage\":3.10,\"mode\":0,"
        "\"wake\":10,\"sleep\":360}\n"
        "{\"address\":5,\"baud\":9600,\"status\":\"conflict\",\"moisture\":\"\",\"voltage\":\"\",\"mode\":\"\","
        "\"wake\":\"\",\"sleep\":\"\"}\n";
    const QStringList conflictScan = QStringList{"scan", "--baud", "9600", "--to", "6", "--json"} + quick;
    QTest::newRow("a conflict, json") << QStringList{"--addresses", "3,5,5"} << conflictScan << conflict << false;
    // The event loop's scan on a serial server's socket hears the second reply as it does on a line.
    QTest::newRow("a conflict through a serial server")
        << QStringList{"--addresses", "3,5,5"} << conflictScan << conflict << true;
    // The sensors follow 19200 only, so the pass at 9600 adds no row and each sensor is listed
    // once, with the rate it answered at.
    QTest::newRow("at their own rate, csv")
        << QStringList{"--addresses", "3,9", "--own-baud", "19200"}
        << QStringList{"scan", "--baud", "9600", "--baud", "19200", "--from", "2", "--to", "9", "--format", "csv"} + quick
        << QStringLiteral("\uFEFF") + "address,baud,status,moisture,voltage,mode,wake,sleep\r\n"
                                   "3,19200,sensor,33.35,3.10,0,10,360\r\n"
                                   "9,19200,sensor,38.35,3.08,0,10,360\r\n"
        << false;
}

void TestCli::scans()
{
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    QFETCH(bool, throughServer);
    startSimulator(simulator);
    QStringList served = arguments;
    if (throughServer) {
        const quint16 port = FreePort();
        startSerialServer(port);
        served << QStringLiteral("--port") << QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    }
    const Run run = cli(served);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, out);
}

void TestCli::pymodbusRead()
{
    startPymodbus();
    const Run run = cli({"read", "--address", "1", "--format", "csv"});
    QCOMPARE(run.code, 0);
    // There is no anchor at the start, so the byte order mark, the header and the time stay out of
    // this match. The moisture is compared exactly, as this server's value does not drift.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(,1,33\.33,3\.10,1\.00,0,10,360,UTC[+-]\d\d:\d\d\r\n$)"))
                 .match(run.out)
                 .hasMatch(),
             qPrintable(run.out));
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
    // Exit code 5 means that the store went through but the value read back is another. The
    // message has to name wake, and must not mention sleep, which was stored in the same run.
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
    // Exception code 2 is Modbus's illegal data address. It ends in the same exit code 4 as the
    // exception code 4 in failures_data(): the sensor answered, but refused.
    QCOMPARE(run.code, 4);
    QVERIFY2(run.err.contains(QStringLiteral("address change at address 1: exception reply, code 2")),
             qPrintable(run.err));
}

// A wake time no store could have given, written straight into pymodbus's register 4.
void TestCli::pymodbusHoldsWhatNoProfileMay()
{
    startPymodbus();
    // The tool itself refuses a wake above 65000, so the test speaks Modbus directly, on the
    // device behind the COM1 link.
    QSerialPort line(QFileInfo(PortLinkPath(1)).symLinkTarget());
    QVERIFY(line.open(QIODevice::ReadWrite));
    // Address 1, function 06, register 4, value FF FF, which is 65535.
    const RequestFrame write = BuildRequestFrame({0x01, 0x06, 0x00, 0x04, 0xFF, 0xFF});
    const QByteArray frame(reinterpret_cast<const char *>(write.bytes.data()), qsizetype(write.bytes.size()));
    line.write(frame);
    QByteArray echo;
    // A write of one register is answered with a copy of the request. Each round of the retry
    // appends what has arrived, as the reply may come in pieces.
    QTRY_VERIFY_WITH_TIMEOUT((echo += line.readAll()).size() >= frame.size(), Patience);
    QCOMPARE(echo, frame);
    // Closed before the tool opens the same device: two readers would take bytes of a reply from
    // each other.
    line.close();

    const QString file = m_runtime.filePath(QStringLiteral("never.kxprofile"));
    const Run run = cli({"profile", "--address", "1", "--output", file});
    QCOMPARE(run.code, 5);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(QStringLiteral("not written; the sensor holds: wake 65535: above 65000")), qPrintable(run.err));
    QVERIFY(!QFile::exists(file));
}

Run TestCli::provision(const QStringList &arguments, const QList<QStringList> &sensors, QStringList *held)
{
    QProcess process;
    // waitForReadyRead() watches only the current read channel, and the outcomes awaited below are
    // told on standard error.
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(CLI_BINARY), QStringList{QStringLiteral("provision")} + arguments);
    Run run;
    QByteArray err;
    for (int i = 0; i < int(sensors.size()); ++i) {
        // The sensor is on the line before the Enter is sent, as the prompt asks of an operator;
        // the other way round the tool could ask an empty line.
        startSimulator(sensors.at(i));
        process.write("\n");
        // The capital S and the closing space matter: the prompt's "Connect sensor 1" does not
        // match, nor does "Sensor 10" when sensor 1 is awaited.
        const QByteArray told = QStringLiteral("Sensor %1 ").arg(i + 1).toUtf8();
        while (!err.contains(told) && process.waitForReadyRead(Patience))
            err += process.readAllStandardError();
        // Not stop(), which would drop the process together with its output: the addresses the
        // sensor held are told as the simulator ends.
        StopProcess(*m_sim, Patience);
        *held << QRegularExpression(QStringLiteral("stopped at addresses ([0-9,]+)"))
                     .match(QString::fromUtf8(m_sim->readAllStandardOutput()))
                     .captured(1);
        m_sim.reset();
    }
    // End of input, so the tool cannot wait for another Enter once the sensors are used up.
    process.closeWriteChannel();
    // Done with its --count, it may have ended already.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(Patience);
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    // The loop has already taken part of standard error, so the rest is added behind it.
    run.err = QString::fromUtf8(err + process.readAllStandardError());
    return run;
}

void TestCli::provisionRefusesBeforeSending_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no --next") << QStringList{"--count", "3"}
                               << "provision needs --next A, the first address to give, or --resume FILE";
    QTest::newRow("--next 0") << QStringList{"--next", "0"} << "--next 0: the first address must be 1 to 247";
    QTest::newRow("--next 248") << QStringList{"--next", "248"} << "--next 248: the first address must be 1 to 247";
    QTest::newRow("--next 250") << QStringList{"--next", "250"} << "250 is the address every sensor answers";
    QTest::newRow("--next ten") << QStringList{"--next", "ten"} << "--next ten: the first address must be 1 to 247";
    QTest::newRow("--count 0") << QStringList{"--next", "10", "--count", "0"}
                               << "--count 0: must be a whole number, 1 to 247";
    QTest::newRow("--count 2.5") << QStringList{"--next", "10", "--count", "2.5"}
                                 << "--count 2.5: must be a whole number, 1 to 247";
    QTest::newRow("--address") << QStringList{"--next", "10", "--address", "3"} << "--address does not apply to provision";
    QTest::newRow("missing profile") << QStringList{"--next", "10", "--profile", "missing.kxprofile"}
                                     << "missing.kxprofile: cannot read it: ";
    QTest::newRow("table in no folder") << QStringList{"--next", "10", "--csv", "/nonexistent/batch.csv"}
                                        << "cannot write /nonexistent/batch.csv: ";
    QTest::newRow("resume a profile") << QStringList{"--resume", "not-a-table.csv"}
                                      << "not-a-table.csv: not a batch table of provision";
}

void TestCli::provisionRefusesBeforeSending()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    startSimulator();
    QFile notATable(m_runtime.filePath(QStringLiteral("not-a-table.csv")));
    QVERIFY(notATable.open(QIODevice::WriteOnly));
    notATable.write("time,address,moisture\r\n");
    notATable.close();
    for (QString &argument : arguments)
        if ((argument.endsWith(QLatin1String(".kxprofile")) || argument.endsWith(QLatin1String(".csv")))
            && QDir::isRelativePath(argument))
            argument = m_runtime.filePath(argument);
    // A line of input is there, as an operator's Enter: it must not be taken.
    QProcess process;
    process.start(QStringLiteral(CLI_BINARY), QStringList{QStringLiteral("provision")} + arguments);
    process.write("\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.startsWith(QLatin1String("kx4816n-cli: ")) && err.contains(reason), qPrintable(err));
    // Without a prompt the refusal came before the operator's part, and without an IN line in the
    // log it came before any request.
    QVERIFY2(!err.contains(QLatin1String("Connect sensor")), qPrintable(err));
    QVERIFY2(!simLog().contains(QLatin1String("IN ")), qPrintable(simLog()));
}

// The second sensor answers the change but keeps its address: it is not counted,
// and the third is given the same address.
void TestCli::provisionsOneSensorAfterAnother()
{
    const QString table = m_runtime.filePath(QStringLiteral("batch.csv"));
    QFile::remove(table);
    QStringList held;
    // Three sensors for --count 2, because the second does not count: it still holds 1 at the end,
    // and the others hold 10 and 11.
    const Run run = provision({"--next", "10", "--count", "2", "--csv", table, "--timeout", "200", "--retries", "1"},
                              {{}, {"--fault", "keep-address"}, {}}, &held);
    QCOMPARE(run.code, 0);
    QCOMPARE(held, (QStringList{"10", "1", "11"}));
    const QString time = QStringLiteral("time=[0-9-]{10}T[0-9:.]{12}Z ");
    const QStringList records = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(records.size(), 3);
    const QString expected[] = {
        time + "old_address=1 new_address=10 result=verified reason=\"\"",
        time + "old_address=1 new_address=11 result=not-taken reason=\"no answer at the new address 11 \\(no answer "
               "\\(2 tries, 200 ms each\\)\\); the sensor still answers at 1\"",
        time + "old_address=1 new_address=11 result=verified reason=\"\"",
    };
    for (int i = 0; i < 3; ++i)
        QVERIFY2(QRegularExpression(QLatin1Char('^') + expected[i] + QLatin1Char('$')).match(records.at(i)).hasMatch(),
                 qPrintable(records.at(i)));
    QVERIFY2(run.err.contains(QLatin1String("Connect sensor 3 alone for address 11, then press Enter")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QLatin1String("Sensor 2 not counted: ")), qPrintable(run.err));
    QFile file(table);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("\xEF\xBB\xBF"));
    // The byte order mark takes three bytes. Splitting at CR LF gives five parts: the header,
    // three rows and the empty text after the last line end.
    const QStringList lines = QString::fromUtf8(text.mid(3)).split(QStringLiteral("\r\n"));
    const QString when = QStringLiteral("^[0-9-]{10} [0-9:.]{12},UTC[+-][0-9]{2}:[0-9]{2},");
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QStringLiteral("time,utc_offset,old_address,new_address,result"));
    QVERIFY2(QRegularExpression(when + "1,10,verified$").match(lines.at(1)).hasMatch(), qPrintable(lines.at(1)));
    QVERIFY2(QRegularExpression(when + "1,11,not-taken$").match(lines.at(2)).hasMatch(), qPrintable(lines.at(2)));
    QVERIFY2(QRegularExpression(when + "1,11,verified$").match(lines.at(3)).hasMatch(), qPrintable(lines.at(3)));
    QCOMPARE(lines.at(4), QString());
}

// Taken up again from its table: after the last verified sensor, the failed row kept.
void TestCli::provisionResumesABatch()
{
    const QString table = m_runtime.filePath(QStringLiteral("resumed.csv"));
    // The text can follow \xBF directly because t is no hexadecimal digit; a letter from a to f
    // there would be read as part of the escape.
    const QByteArray before = "\xEF\xBB\xBFtime,utc_offset,old_address,new_address,result\r\n"
                              "2026-12-31 09:00:00.000,UTC+08:00,1,20,verified\r\n"
                              "2026-12-31 09:01:00.000,UTC+08:00,1,21,verified\r\n"
                              "2026-12-31 09:02:00.000,UTC+08:00,1,22,vanished\r\n";
    QFile file(table);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();
    QStringList held;
    // No --next is given: the last verified row has 21, so the next address is 22, which the
    // failed row did not use up.
    const Run run = provision({"--resume", table, "--count", "1", "--json"}, {{}}, &held);
    QCOMPARE(run.code, 0);
    QCOMPARE(held, QStringList{"22"});
    QVERIFY2(run.out.contains(QLatin1String("\"old_address\":1,\"new_address\":22,\"result\":\"verified\"")),
             qPrintable(run.out));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    // The earlier rows must stay byte for byte, and what follows them must be exactly one new row.
    QVERIFY2(after.startsWith(before), after.constData());
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9-]{10} [0-9:.]{12},UTC[+-][0-9]{2}:[0-9]{2},1,22,verified\r\n$"))
                 .match(QString::fromUtf8(after.mid(before.size())))
                 .hasMatch(),
             after.constData());
}

// QProcess and the retrying checks rely on an application object; this makes one without a GUI, so
// the tests need no display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
