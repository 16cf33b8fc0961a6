/*
 * Drives a QSerialPortControl through real opens, transfers and failures, with a pseudo-terminal
 * in place of a serial device. A test builds a Line, which points COM7 at a new terminal and
 * records the control's events; it then acts on the far end or the control and compares the
 * record. Events are expected from the event loop, so a test waits for one with a QTRY macro, and
 * proves that none came by first waiting until the bytes sent are accounted for. The link
 * directory is shared by the whole test object: building a Line repoints COM7, so a test that
 * wants a broken link must break it afterwards.
 */
#include "failurewords.h"
#include "portlinks.h"
#include "pseudoterminal.h"
#include "serial/qserialportcontrol.h"

#include <QSerialPort>
#include <QtTest>

#include <sys/ioctl.h>
#include <termios.h>

namespace {

const int Timeout = 5000;
const int LinePort = 7;

// A control on COM7, linked to a fresh pseudo-terminal, with a record
// of every OnComm: its event and, like the program's handler, what it read.
struct Line
{
    // Declared before the control so that it is destroyed after it: the terminal still exists
    // while the control is torn down.
    PseudoTerminal far;
    QSerialPortControl control;
    QList<int> events;
    QList<QByteArray> reads;
    // While this is false nothing takes the bytes out, so waiting() keeps growing with each chunk
    // sent. Tests that need the count to start again after an event set it to true.
    bool readInHandler = false;

    explicit Line(PortLinks &links)
    {
        links.link(LinePort, far.slavePath());
        control.setCommPort(LinePort);
        control.setSettings(QStringLiteral("9600,N,8,1"));
        QObject::connect(&control, &SerialControl::OnComm, &control, [this] {
            events << control.CommEvent();
            if (readInHandler)
                reads << control.Input();
        });
    }

    // Bytes from the far end taken in: Qt's buffer and what the driver holds
    // back below the threshold. Bytes the driver would already report readable
    // are still on their way in: -1 until Qt has them.
    qint64 waiting() const
    {
        // The port is found as a child object of the control, so these tests depend on the control
        // keeping its QSerialPort parented to itself.
        const QSerialPort *port = control.findChild<QSerialPort *>();
        int held = 0;
        termios tio{};
        // FIONREAD gives the bytes queued in the driver, and VMIN is the count at which it reports
        // them readable. With VMIN 7 and 6 bytes queued, the 6 are added to Qt's own count; with 7
        // queued the result is -1 until Qt has read them. The qMax matters when VMIN is 0: without
        // it an empty queue would satisfy held >= 0 and the result would stay at -1. On a closed
        // port held remains 0.
        if (port->isOpen() && ::ioctl(int(port->handle()), FIONREAD, &held) == 0
            && ::tcgetattr(int(port->handle()), &tio) == 0 && held >= qMax(1, int(tio.c_cc[VMIN])))
            return -1;
        return port->bytesAvailable() + held;
    }
};

} // namespace

class TestQSerialPortControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bytesOut();
    void bytesInCountAfreshAfterEachRead();
    void receiveThreshold_data();
    void receiveThreshold();
    void thresholdSetWhileBytesWait();
    void inBufferCountDiscardsWaitingBytes();
    void openFails_data();
    void openFails();
    void secondOpenFails();
    void openFailureSaysWhy_data();
    void openFailureSaysWhy();
    void closedPortIsHarmless();
    void farEndVanishes_data();
    void farEndVanishes();
    void transientResourceErrorKeepsTheLine();

private:
    // Outlives every Line of the run, so a link changed by one test stays changed until the next
    // Line, or a later test, replaces it.
    PortLinks m_links;
};

void TestQSerialPortControl::initTestCase()
{
    PseudoTerminal probe;
    // A skip inside initTestCase makes Qt Test skip all the test functions, so none of them runs
    // without a terminal to open.
    if (probe.slavePath().isEmpty())
        QSKIP("no pseudo-terminals here");
}

void TestQSerialPortControl::bytesOut()
{
    Line line(m_links);
    QVERIFY(line.control.setPortOpen(true));
    // The frame contains zero bytes, which would cut it short if it were handled as a C string
    // anywhere on the way. The two writes must arrive joined and in order.
    const QByteArray frame = QByteArray::fromHex("0103000000064408");
    QVERIFY(line.control.setOutput(frame));
    QVERIFY(line.control.setOutput(QByteArray::fromHex("ff00")));
    QTRY_COMPARE_WITH_TIMEOUT(line.far.received(), frame + QByteArray::fromHex("ff00"), Timeout);
}

void TestQSerialPortControl::bytesInCountAfreshAfterEachRead()
{
    Line line(m_links);
    line.readInHandler = true;
    QVERIFY(line.control.setPortOpen(true));
    line.control.setRThreshold(3);

    // 0x0d would arrive as 0x0a if the terminal translated carriage returns, so this read also
    // shows that the line passes bytes through unchanged.
    QVERIFY(line.far.send(QByteArray::fromHex("00ff0d")));
    QTRY_COMPARE_WITH_TIMEOUT(line.events.size(), 1, Timeout);
    QCOMPARE(line.events.first(), int(SerialControl::EventReceive));
    QCOMPARE(line.reads.first(), QByteArray::fromHex("00ff0d"));

    QVERIFY(line.far.send(QByteArray::fromHex("0a0b")));
    // Two bytes are below the threshold of 3. Waiting until both are accounted for gives the next
    // line its meaning: the second event is absent although the bytes are there, not because they
    // are still travelling.
    QTRY_COMPARE_WITH_TIMEOUT(line.waiting(), 2, Timeout);
    QCOMPARE(line.events.size(), 1);

    // The third byte completes a new group of three. The handler emptied the buffer at the first
    // event, so this read returns 0a0b0c and nothing of the earlier bytes.
    QVERIFY(line.far.send(QByteArray::fromHex("0c")));
    QTRY_COMPARE_WITH_TIMEOUT(line.events.size(), 2, Timeout);
    QCOMPARE(line.reads.last(), QByteArray::fromHex("0a0b0c"));
}

void TestQSerialPortControl::receiveThreshold_data()
{
    // Bytes arrive in chunks; after each, the events raised so far.
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<int>>("eventsAfter");

    QTest::newRow("one byte reaches 1") << 1 << QList<QByteArray>{"\x01"} << QList<int>{1};
    QTest::newRow("7 bytes at once reach 7") << 7 << QList<QByteArray>{"1234567"} << QList<int>{1};
    QTest::newRow("6 stay below 7, the 7th reaches it")
        << 7 << QList<QByteArray>{"123456", "7"} << QList<int>{0, 1};
    // Nothing reads between the chunks, so the buffer holds 2 bytes and then 3. Both counts are at
    // or above 2, and each arrival adds an event.
    QTest::newRow("each arrival above the threshold raises")
        << 2 << QList<QByteArray>{"12", "3"} << QList<int>{1, 2};
    QTest::newRow("0 raises nothing") << 0 << QList<QByteArray>{"1234567", "8"} << QList<int>{0, 0};
}

void TestQSerialPortControl::receiveThreshold()
{
    QFETCH(int, threshold);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<int>, eventsAfter);

    Line line(m_links);
    QVERIFY(line.control.setPortOpen(true));
    line.control.setRThreshold(threshold);
    QByteArray sent;
    for (int i = 0; i < chunks.size(); ++i) {
        QVERIFY(line.far.send(chunks.at(i)));
        sent += chunks.at(i);
        // sent is the running total, which waiting() can match only because readInHandler is false
        // here. The event count is then compared once, without retrying, so an event must already
        // have been raised by the time its bytes are counted.
        QTRY_COMPARE_WITH_TIMEOUT(line.waiting(), sent.size(), Timeout);
        QCOMPARE(line.events.size(), eventsAfter.at(i));
    }
    QCOMPARE(line.control.Input(), sent);
}

void TestQSerialPortControl::thresholdSetWhileBytesWait()
{
    Line line(m_links);
    QVERIFY(line.control.setPortOpen(true));
    QVERIFY(line.far.send("12345"));
    QTRY_COMPARE_WITH_TIMEOUT(line.waiting(), 5, Timeout);

    // Five bytes wait, so 6 is not reached, while 5 is reached without another byte arriving. The
    // event must still come, but only once control is back in the event loop, hence 0 events
    // straight after the calls.
    line.control.setRThreshold(6);
    line.control.setRThreshold(5);
    QCOMPARE(line.events.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(line.events.size(), 1, Timeout);
    QCOMPARE(line.control.Input(), QByteArray("12345"));
}

void TestQSerialPortControl::inBufferCountDiscardsWaitingBytes()
{
    Line line(m_links);
    line.readInHandler = true;
    QVERIFY(line.control.setPortOpen(true));
    QVERIFY(line.far.send("stale"));
    QTRY_COMPARE_WITH_TIMEOUT(line.waiting(), 5, Timeout);

    line.control.setInBufferCount(0);
    // Checked before the threshold is set: five leftover bytes would already satisfy 3 and raise
    // an event of their own, and the read would then contain part of "stale".
    QCOMPARE(line.control.Input(), QByteArray());
    line.control.setRThreshold(3);
    QVERIFY(line.far.send("new"));
    QTRY_COMPARE_WITH_TIMEOUT(line.reads, QList<QByteArray>{"new"}, Timeout);
}

void TestQSerialPortControl::openFails_data()
{
    QTest::addColumn<bool>("deviceExists");
    QTest::addColumn<QString>("settings");

    QTest::newRow("link to a missing device") << false << QStringLiteral("9600,N,8,1");
    QTest::newRow("settings that do not parse") << true << QStringLiteral("9600,X,8,1");
}

void TestQSerialPortControl::openFails()
{
    QFETCH(bool, deviceExists);
    QFETCH(QString, settings);

    Line line(m_links);
    // Must follow the construction of line, whose constructor has just linked COM7 to a working
    // terminal.
    if (!deviceExists)
        m_links.link(LinePort, m_links.runtimePath() + QStringLiteral("/no-such-device"));
    line.control.setSettings(settings);
    QVERIFY(!line.control.setPortOpen(true));
    QVERIFY(!line.control.PortOpen());
    // Settings that cannot be parsed are still returned as they were given; the error shows at
    // open, not when they are set.
    QCOMPARE(line.control.Settings(), settings);
    // Gives an event queued by the failed open the chance to arrive before the record is checked.
    QCoreApplication::processEvents();
    QCOMPARE(line.events, QList<int>());
}

void TestQSerialPortControl::secondOpenFails()
{
    Line line(m_links);
    QVERIFY(line.control.setPortOpen(true));
    // Two refusals are tested: the same control opening twice, and another control opening the
    // same port number. Neither may disturb the first connection, which is why the test ends by
    // sending through it.
    QVERIFY(!line.control.setPortOpen(true));
    QVERIFY(line.control.PortOpen());

    QSerialPortControl other;
    other.setCommPort(LinePort);
    QVERIFY(!other.setPortOpen(true));

    QVERIFY(line.control.setOutput("still open"));
    QTRY_COMPARE_WITH_TIMEOUT(line.far.received(), QByteArray("still open"), Timeout);
}

void TestQSerialPortControl::openFailureSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason"); // what the failure's text contains
    QTest::newRow("dangling link") << "dangling" << QStringLiteral("COM7 后面没有设备");
    QTest::newRow("no link, nothing listed") << "unlisted" << QStringLiteral("COM25 后面没有设备");
    QTest::newRow("device path that names nothing") << "path" << QStringLiteral("/no-such-device: 没有这个设备");
    QTest::newRow("held by another control") << "busy" << QStringLiteral("占用");
    QTest::newRow("no permission") << "permission" << QStringLiteral("sudo adduser $USER dialout，然后重新登录");
}

void TestQSerialPortControl::openFailureSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    Line line(m_links);
    QSerialPortControl holder;
    holder.setCommPort(LinePort);
    // In the busy case holder takes COM7 first and line.control is the one refused. In the other
    // cases holder itself makes the failing attempt and line only supplies the terminal and its
    // link.
    QSerialPortControl &control = cause == QLatin1String("busy") ? line.control : holder;
    if (cause == QLatin1String("dangling")) {
        m_links.link(LinePort, m_links.runtimePath() + QStringLiteral("/no-such-device"));
    } else if (cause == QLatin1String("path")) {
        control.setDevice(m_links.runtimePath() + QStringLiteral("/no-such-device"));
    } else if (cause == QLatin1String("unlisted")) {
        // Removes a link for 25 that might exist, so that the number leads to no device through
        // the link directory.
        QFile::remove(PortLinkPath(25));
        control.setCommPort(25);
    } else if (cause == QLatin1String("busy")) {
        QVERIFY(holder.setPortOpen(true));
    } else {
        // Root is not bound by permission bits, so the open below would succeed and the case would
        // prove nothing.
        if (::geteuid() == 0)
            QSKIP("root opens any device");
        // Leaves the owner read access only, so opening the terminal for both reading and writing
        // is denied.
        QVERIFY(QFile::setPermissions(line.far.slavePath(), QFileDevice::ReadOwner));
    }
    QVERIFY(!control.setPortOpen(true));
    QVERIFY2(FailureText(control).contains(reason), qPrintable(FailureText(control)));
    // The text is expected to begin with the path that was tried. COM25 has no link here, so that
    // case checks only the reason.
    if (cause != QLatin1String("unlisted"))
        QVERIFY(FailureText(control).startsWith(control.DevicePath() + QLatin1Char(':')));
}

void TestQSerialPortControl::closedPortIsHarmless()
{
    Line line(m_links);
    QVERIFY(line.control.setPortOpen(true));
    QVERIFY(line.control.setPortOpen(false));
    QVERIFY(!line.control.PortOpen());
    // Closing a port that is already closed counts as success, so callers need not ask PortOpen
    // first.
    QVERIFY(line.control.setPortOpen(false));

    line.control.setInBufferCount(0);
    line.control.setOutBufferCount(0);
    line.control.setRThreshold(1);
    QVERIFY(!line.control.setOutput("lost"));
    QCOMPARE(line.control.Input(), QByteArray());
    QCoreApplication::processEvents();
    QCOMPARE(line.events, QList<int>());
}

void TestQSerialPortControl::farEndVanishes_data()
{
    // Who meets the dead line first: the port's own read, or a call that
    // fails inside the program (before the event loop has run).
    QTest::addColumn<QString>("firstCall");

    // A null name matches neither branch in the test, so no call is made and the event loop is the
    // first to meet the hang-up.
    QTest::newRow("the port's read") << QString();
    QTest::newRow("InBufferCount 0") << QStringLiteral("InBufferCount");
    QTest::newRow("OutBufferCount 0") << QStringLiteral("OutBufferCount");
}

void TestQSerialPortControl::farEndVanishes()
{
    QFETCH(QString, firstCall);

    Line line(m_links);
    QVERIFY(line.control.setPortOpen(true));
    line.control.setRThreshold(1);
    QSignalSpy portErrors(line.control.findChild<QSerialPort *>(), &QSerialPort::errorOccurred);
    bool closedInHandler = false;
    bool handlerCallsSucceeded = true;
    // Connected after Line's own handler, and Qt runs slots in the order they were connected, so
    // the event is already recorded when this runs. It shows that the port is closed before OnComm
    // is raised, and that calls made from inside the handler neither fail unexpectedly nor raise a
    // second event.
    connect(&line.control, &SerialControl::OnComm, this, [&] {
        // The program's handlers call back into the control from here.
        closedInHandler = !line.control.PortOpen();
        line.control.setInBufferCount(0);
        line.control.setRThreshold(6);
        handlerCallsSucceeded = line.control.Input().isEmpty() && !line.control.setOutput("x")
            && line.control.setPortOpen(false);
    });

    line.far.closeMaster();
    if (firstCall == QLatin1String("InBufferCount"))
        line.control.setInBufferCount(0);
    else if (firstCall == QLatin1String("OutBufferCount"))
        line.control.setOutBufferCount(0);
    // Even when the call above is the one that hits the dead line, the event must wait for the
    // event loop; the caller is never re-entered by its own handler.
    QCOMPARE(line.events.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(line.events.size(), 1, Timeout);
    QCOMPARE(line.events.first(), int(SerialControl::EventLineError));
    QVERIFY(closedInHandler);
    QVERIFY(handlerCallsSucceeded);
    QVERIFY(!line.control.PortOpen());

    // Many passes of the event loop, so that an error which keeps repeating has time to show up in
    // both counts.
    for (int i = 0; i < 1000; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(line.events.size(), 1);
    // A dead line left open repeats its error without end.
    QVERIFY2(portErrors.size() < 10, qPrintable(QString::number(portErrors.size())));
}

// QSerialPort reports a read that raced its notifier (EAGAIN) as a ResourceError:
// with the device still there the line goes on; once it hangs up, it fails.
void TestQSerialPortControl::transientResourceErrorKeepsTheLine()
{
    Line line(m_links);
    QVERIFY(line.control.setPortOpen(true));
    line.control.setRThreshold(1);
    auto *port = line.control.findChild<QSerialPort *>();
    // Emits the port's signal by hand, so the control hears of an error while the terminal is
    // still connected. The traffic in both directions afterwards shows that the line was kept.
    emit port->errorOccurred(QSerialPort::ResourceError);
    QCoreApplication::processEvents();
    QVERIFY(line.control.PortOpen());
    QVERIFY(line.events.isEmpty());
    QVERIFY(line.control.setOutput("x"));
    QVERIFY(line.far.send("y"));
    QTRY_COMPARE_WITH_TIMEOUT(line.events, QList<int>{SerialControl::EventReceive}, Timeout);

    // Now the hang-up is real. The receive event was the first in the record, so the line error
    // must be the second and last.
    line.far.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(line.events.size(), 2, Timeout);
    QCOMPARE(line.events.last(), int(SerialControl::EventLineError));
    QVERIFY(!line.control.PortOpen());
}

QTEST_GUILESS_MAIN(TestQSerialPortControl)
#include "tst_qserialportcontrol.moc"
