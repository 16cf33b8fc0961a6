/*
 * Starts the simulator as a child process, learns its pty from the first line it prints and
 * exchanges request and reply frames with it through QSerialPort. A test calls Start, then
 * OpenPort on the path returned or on the COM link, and then Exchange or a read loop of its own.
 * Process, port and runtime folder are members, made anew for each test row and torn down in
 * cleanup. Other tests look at what the simulator leaves outside the line: its link, its log and
 * its exit code.
 */
#include "rtu.h"

#include "modbus/requestframe.h"

#include <QtTest>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

// Runs the real kx4816n-sim with its runtime folder inside a temporary
// directory and talks to it over its pty, as the tool does.
class TestSimProcess : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every data row, so no row sees a link or log left by
    // another.
    void init();
    void cleanup();
    void answersAndRemovesLinkOnSignal_data();
    void answersAndRemovesLinkOnSignal();
    void uploadsUnaskedInModeOne();
    void logsEveryFrame();
    void pacesAtTheGivenBaudRate();
    void lineFaults_data();
    void lineFaults();
    void sharedLine_data();
    void sharedLine();
    void noiseBurst_data();
    void noiseBurst();
    void existingLink_data();
    void existingLink();

private:
    // Starts the simulator and returns the pty path from its first line.
    QString Start(const QStringList &arguments);
    bool OpenPort(const QString &path);
    QByteArray Exchange(const QByteArray &request, int replyLength);
    QString LinkPath() const;

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<QSerialPort> m_port;
};

static const QByteArray ReadLive = QByteArray::fromHex("010300000006C5C8");

void TestSimProcess::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
}

void TestSimProcess::cleanup()
{
    // The port goes first, then the process, and the folder last, since the simulator may have its
    // link and log in there. Killing is enough here; the test that cares about an orderly exit
    // waits for it itself.
    m_port.reset();
    if (m_sim && m_sim->state() != QProcess::NotRunning) {
        m_sim->kill();
        m_sim->waitForFinished(10000);
    }
    m_sim.reset();
    m_runtime.reset();
}

// Returns an empty string when the process does not start, prints no line in time, or prints a
// first line of another form. Callers rely on this: OpenPort fails on an empty path, and
// existingLink expects one when the simulator refuses.
QString TestSimProcess::Start(const QStringList &arguments)
{
    m_sim = std::make_unique<QProcess>();
    // Setting an environment replaces the inherited one as a whole, so it starts as a copy and
    // only the runtime folder is changed. Without that the link would land in the real folder of
    // whoever runs the tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    m_sim->setProcessEnvironment(environment);
    // Error output goes straight to the test's own, and only standard output is left to be read
    // for the path.
    m_sim->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sim->start(QStringLiteral(SIM_BINARY), arguments);
    if (!m_sim->waitForStarted(10000))
        return {};
    // A read may bring only part of a line, so this waits on until a full one is there. It gives
    // up when the process ends or when nothing comes for ten seconds.
    while (!m_sim->canReadLine() && m_sim->waitForReadyRead(10000)) {
    }
    const QString line = QString::fromLocal8Bit(m_sim->readLine());
    // The path runs up to the first blank: "kx4816n-sim: /dev/pts/5 ..." gives "/dev/pts/5".
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^kx4816n-sim: (/dev/\\S+) ")).match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool TestSimProcess::OpenPort(const QString &path)
{
    m_port = std::make_unique<QSerialPort>(path);
    m_port->setBaudRate(9600);
    return m_port->open(QIODevice::ReadWrite);
}

// Sends the request and collects until replyLength bytes are there or 50 rounds of at most 200 ms,
// about ten seconds, have passed. The result can be shorter on a timeout, or longer if more had
// arrived, so callers check its size. The written bytes leave during the wait.
QByteArray TestSimProcess::Exchange(const QByteArray &request, int replyLength)
{
    m_port->write(request);
    QByteArray reply;
    for (int waits = 0; reply.size() < replyLength && waits < 50; ++waits) {
        // Waits only when nothing is buffered, because waitForReadyRead reports new data and not
        // what is already there.
        if (m_port->bytesAvailable() == 0)
            m_port->waitForReadyRead(200);
        reply += m_port->readAll();
    }
    return reply;
}

QString TestSimProcess::LinkPath() const
{
    // The number must agree with the "--com 3" given to Start by the tests that use this path.
    return m_runtime->path() + QStringLiteral("/kx4816n-tool/ports/COM3");
}

void TestSimProcess::answersAndRemovesLinkOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestSimProcess::answersAndRemovesLinkOnSignal()
{
    QFETCH(int, signal);
    const QString pty = Start({QStringLiteral("--com"), QStringLiteral("3")});
    QVERIFY(!pty.isEmpty());
    QCOMPARE(QFileInfo(LinkPath()).symLinkTarget(), pty);

    QVERIFY2(OpenPort(LinkPath()), qPrintable(m_port->errorString()));
    // Three bytes of header, six registers of two bytes and two of CRC make 17; the 0c checked
    // below is the 12 data bytes.
    const QByteArray reply = Exchange(ReadLive, 17);
    QCOMPARE(reply.size(), 17);
    QCOMPARE(reply.left(3).toHex(' '), QByteArray("01 03 0c"));
    QVERIFY(HasValidCrc(reply));

    ::kill(pid_t(m_sim->processId()), signal);
    QVERIFY(m_sim->waitForFinished(10000));
    // A process ended by the signal itself would report CrashExit, so this shows that the
    // simulator caught it and left on its own.
    QCOMPARE(m_sim->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_sim->exitCode(), 0);
    // Asks for the link itself, since exists() follows it and would also say no for a link left
    // dangling.
    QVERIFY(!QFileInfo(LinkPath()).isSymLink());
}

void TestSimProcess::uploadsUnaskedInModeOne()
{
    const QString pty = Start({QStringLiteral("--no-link"), QStringLiteral("--mode"), QStringLiteral("1"),
                               QStringLiteral("--address"), QStringLiteral("9"),
                               QStringLiteral("--upload-interval"), QStringLiteral("50")});
    QVERIFY(!pty.isEmpty());
    QVERIFY(!QFileInfo::exists(m_runtime->path() + QStringLiteral("/kx4816n-tool/ports/COM1")));
    QVERIFY(OpenPort(pty));
    // Discards what was sent before the test began to listen.
    m_port->clear();
    QByteArray bytes;
    // Every check of the condition also reads and appends. An upload has 11 bytes, 3 of header, 6
    // of data and 2 of CRC, so 22 make two. Only the last 11 are examined, and a first frame cut
    // short by the clear does no harm.
    QTRY_VERIFY_WITH_TIMEOUT((bytes += m_port->readAll()).size() >= 22, 10000);
    const QByteArray frame = bytes.right(11);
    QCOMPARE(frame.left(3).toHex(' '), QByteArray("09 03 06"));
    QVERIFY(HasValidCrc(frame));
}

void TestSimProcess::logsEveryFrame()
{
    const QString logPath = m_runtime->filePath(QStringLiteral("frames.log"));
    const QString pty = Start({QStringLiteral("--no-link"), QStringLiteral("--log"), logPath});
    QVERIFY(OpenPort(pty));
    // The stray 55 in front must not cost the reply; it shows up as the BAD line in the log.
    QCOMPARE(Exchange(QByteArray::fromHex("55") + ReadLive, 17).size(), 17);
    QCOMPARE(Exchange(QByteArray::fromHex("010300100001 85CF"), 5).toHex(' '), QByteArray("01 83 02 c0 f1"));

    // The simulator is still running, so its lines must reach the file as it goes and not only at
    // its exit.
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString stamp = QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
    const QStringList expected = {
        QStringLiteral("BAD 55$"),
        QStringLiteral("IN  01 03 00 00 00 06 C5 C8$"),
        QStringLiteral("OUT 01 03 0C( [0-9A-F]{2}){14}$"),
        QStringLiteral("IN  01 03 00 10 00 01 85 CF$"),
        QStringLiteral("OUT 01 83 02 C0 F1$"),
    };
    // Comes before the loop, which reads one expected entry for each line.
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression(stamp + expected.at(i)).match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
}

// 17 bytes at 1200 baud, 10 bits each, take 142 ms on the line; unpaced they take none.
void TestSimProcess::pacesAtTheGivenBaudRate()
{
    const QString pty = Start({QStringLiteral("--no-link"), QStringLiteral("--baud"), QStringLiteral("1200")});
    QVERIFY(OpenPort(pty));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(Exchange(ReadLive, 17).size(), 17);
    // The limit lies a little under the 142 ms worked out above and still far from an unpaced
    // reply.
    QVERIFY2(clock.elapsed() >= 130, qPrintable(QString::number(clock.elapsed())));
}

void TestSimProcess::noiseBurst_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("less than a write") << 100;
    QTest::newRow("more than the line holds at once") << 100000;
}

// All of it comes, none dropped while the reader lags.
void TestSimProcess::noiseBurst()
{
    QFETCH(int, bytes);
    QVERIFY(OpenPort(Start({QStringLiteral("--no-link"), QStringLiteral("--noise-burst"), QString::number(bytes),
                            QStringLiteral("--noise-after"), QStringLiteral("0")})));
    QByteArray noise;
    QTRY_VERIFY_WITH_TIMEOUT((noise += m_port->readAll()).size() >= bytes, 10000);
    // The wait ends at this many bytes or more, so the exact comparison also catches a surplus.
    QCOMPARE(noise.size(), bytes);
}

void TestSimProcess::lineFaults_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("length");     // bytes that come
    QTest::addColumn<int>("minimumMs");  // the least time they take
    QTest::addColumn<int>("minimumReads");
    // The four extra bytes follow the reply, which is why lineFaults checks the CRC of the first
    // 17 only.
    QTest::newRow("noise") << QStringList{"--fault", "noise"} << 17 + 4 << 0 << 1;
    // The pause of 150 ms falls inside the reply, so it takes at least that long and two reads.
    QTest::newRow("split") << QStringList{"--fault", "split", "--gap", "150"} << 17 << 150 << 2;
    // 17 bytes at 300 baud take 567 ms, each its own write; 33 ms apart, a busy reader still takes most alone.
    QTest::newRow("bytewise") << QStringList{"--fault", "bytewise", "--baud", "300"} << 17 << 550 << 10;
}

void TestSimProcess::lineFaults()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, length);
    QFETCH(int, minimumMs);
    QFETCH(int, minimumReads);
    QVERIFY(OpenPort(Start(QStringList{QStringLiteral("--no-link")} + arguments)));
    QElapsedTimer clock;
    // Started before the request is written, so the measured time covers every pause in the reply.
    clock.start();
    m_port->write(ReadLive);
    QByteArray reply;
    int reads = 0;
    while (reply.size() < length && clock.elapsed() < 10000) {
        // A quiet half second is no failure; the loop tries again until ten seconds are over.
        if (m_port->bytesAvailable() == 0 && !m_port->waitForReadyRead(500))
            continue;
        reply += m_port->readAll();
        // Bytes that arrive close together are taken in one read, so this count can only be held
        // to a minimum.
        ++reads;
    }
    QCOMPARE(reply.size(), length);
    QVERIFY(HasValidCrc(reply.left(17)));
    QVERIFY2(clock.elapsed() >= minimumMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(reads >= minimumReads, qPrintable(QString::number(reads)));
}

void TestSimProcess::sharedLine_data()
{
    QTest::addColumn<QString>("addresses");
    QTest::addColumn<int>("to");
    // The replies, in the order they come: each sensor's address and its moisture register.
    QTest::addColumn<QList<int>>("replyAddresses");
    QTest::addColumn<QList<int>>("moistures");
    // The moisture goes by the place in the list and not by the address: 3335 for the first sensor
    // and 500 more for each one after it. That is how the two sensors sharing address 5 can be
    // told apart.
    QTest::newRow("one of three") << "3,5,9" << 5 << QList<int>{5} << QList<int>{3835};
    // Address 250 is answered by every sensor on the line, each reply carrying the sensor's own
    // address.
    QTest::newRow("250, all three") << "3,5,9" << 250 << QList<int>{3, 5, 9} << QList<int>{3335, 3835, 4335};
    QTest::newRow("two at one address") << "3,5,5" << 5 << QList<int>{5, 5} << QList<int>{3835, 4335};
}

// Several sensors on one pty: whoever a request is for answers, back to back.
void TestSimProcess::sharedLine()
{
    QFETCH(QString, addresses);
    QFETCH(int, to);
    QFETCH(QList<int>, replyAddresses);
    QFETCH(QList<int>, moistures);
    QVERIFY(OpenPort(Start({QStringLiteral("--no-link"), QStringLiteral("--addresses"), addresses})));
    const int length = 17 * int(replyAddresses.size());
    // Reads six registers from 0, which gives 17 bytes from each sensor that answers.
    const QByteArray replies = Exchange(BuildRequestFrame({quint8(to), 3, 0, 0, 0, 6}).toByteArray(), length);
    QCOMPARE(replies.size(), length);
    for (int i = 0; i < replyAddresses.size(); ++i) {
        const QByteArray reply = replies.mid(17 * i, 17);
        QVERIFY(HasValidCrc(reply));
        QCOMPARE(int(quint8(reply.at(0))), replyAddresses.at(i));
        // Register 0 follows the three header bytes, high byte first: 0D 07 is 13 * 256 + 7 =
        // 3335.
        QCOMPARE(quint8(reply.at(3)) << 8 | quint8(reply.at(4)), moistures.at(i));
    }
}

void TestSimProcess::existingLink_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("dangling") << QStringLiteral("/nonexistent/tty") << true;
    // This target exists, unlike the dangling one, but lies under /dev/pts, where the simulator's
    // own links point.
    QTest::newRow("old pty") << QStringLiteral("/dev/pts/ptmx") << true;
    QTest::newRow("user's device") << QStringLiteral("/dev/null") << false;
}

void TestSimProcess::existingLink()
{
    QFETCH(QString, target);
    QFETCH(bool, replaced);
    // The simulator has not run yet, so the test must make the folder before it can place a link
    // there.
    QVERIFY(QDir().mkpath(QFileInfo(LinkPath()).path()));
    QVERIFY(QFile::link(target, LinkPath()));
    const QString pty = Start({QStringLiteral("--com"), QStringLiteral("3")});
    if (replaced) {
        QCOMPARE(QFileInfo(LinkPath()).symLinkTarget(), pty);
    } else {
        QVERIFY(pty.isEmpty());
        // Start returns once no first line can be had, which may be before the process is seen to
        // end. The exit code means something only after that.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->state(), QProcess::NotRunning, 10000);
        QCOMPARE(m_sim->exitCode(), 1);
        // A refusal must leave the user's link as it was.
        QCOMPARE(QFileInfo(LinkPath()).symLinkTarget(), target);
    }
}

QTEST_GUILESS_MAIN(TestSimProcess)
#include "tst_simprocess.moc"
