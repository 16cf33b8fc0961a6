/*
 * Drives a TcpPortControl against a QTcpServer living in the same process and thread.
 * Server.open() listens, lets the control connect and then accepts the connection as far, after
 * which a test writes at one end and watches the other. The control's events and, on request, what
 * the handler read are recorded for comparison. As both ends share one event loop, nothing moves
 * unless it runs, which is why the tests wait with QTRY macros.
 */
#include "failurewords.h"
#include "freeport.h"
#include "serial/tcpportcontrol.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

const int Timeout = 5000;

// A serial server in the test process and a control connected to it, with a
// record of every OnComm: its event and, like the program's handler, what it read.
struct Server
{
    QTcpServer listener;
    TcpPortControl control;
    // Null until accept() succeeds, and owned by the listener, as sockets from
    // nextPendingConnection are. After a reconnect it points to the newest connection.
    QTcpSocket *far = nullptr;
    QByteArray received;
    QList<int> events;
    QList<QByteArray> reads;
    bool readInHandler = false;

    Server()
    {
        QObject::connect(&control, &SerialControl::OnComm, &control, [this] {
            events << control.CommEvent();
            if (readInHandler)
                reads << control.Input();
        });
    }

    bool open()
    {
        // No port is given, so the system picks a free one; serverPort() is valid only after this
        // call, hence the order.
        if (!listener.listen(QHostAddress::LocalHost))
            return false;
        control.setServer(QStringLiteral("127.0.0.1"), listener.serverPort());
        // The control connects before anyone accepts. That works in one thread because the system
        // completes the connection for a listening socket by itself, and accept() only collects it
        // afterwards.
        return control.setPortOpen(true) && accept();
    }

    bool accept()
    {
        if (!listener.waitForNewConnection(Timeout))
            return false;
        far = listener.nextPendingConnection();
        // received is never cleared, so it adds up over all the writes of a test, including those
        // made after a reconnect.
        QObject::connect(far, &QTcpSocket::readyRead, far, [this] { received += far->readAll(); });
        return true;
    }

    // Bytes from the server taken in by the control, not yet read.
    qint64 waiting() const { return control.findChild<QTcpSocket *>()->bytesAvailable(); }
};

} // namespace

class TestTcpPortControl : public QObject
{
    Q_OBJECT

private slots:
    void bytesOut();
    void receiveThreshold();
    void noThresholdNoEvent();
    void thresholdSetWhileBytesWait();
    void inBufferCountDiscardsWaitingBytes();
    void serverClosesTheConnection();
    void ownCloseRaisesNothing();
    void opensAgainAfterClose();
    void secondOpenFails();
    void refusedConnection_data();
    void refusedConnection();
    void badSettingsFailToOpen();
    void settingsKeptForTheEngine();
};

void TestTcpPortControl::bytesOut()
{
    Server server;
    QVERIFY(server.open());
    QVERIFY(server.control.PortOpen());
    const QByteArray frame = QByteArray::fromHex("010300000006c5c8");
    // The frame has zero bytes in it, and the two writes may reach the server in one piece or
    // several. Comparing the accumulated bytes checks content and order without depending on that
    // split.
    QVERIFY(server.control.setOutput(frame));
    QVERIFY(server.control.setOutput(QByteArray::fromHex("ff00")));
    QTRY_COMPARE_WITH_TIMEOUT(server.received, frame + QByteArray::fromHex("ff00"), Timeout);
}

void TestTcpPortControl::receiveThreshold()
{
    Server server;
    server.readInHandler = true;
    QVERIFY(server.open());
    server.control.setRThreshold(5);
    server.far->write("abc");
    // Three bytes have arrived and 5 are needed, so the empty record is a real result and not a
    // matter of timing. The next two bytes make 5, and the single read returns both writes
    // together.
    QTRY_COMPARE_WITH_TIMEOUT(server.waiting(), 3, Timeout);
    QCOMPARE(server.events, QList<int>());
    server.far->write("de");
    QTRY_COMPARE_WITH_TIMEOUT(server.events, QList<int>{SerialControl::EventReceive}, Timeout);
    QCOMPARE(server.reads, QList<QByteArray>{"abcde"});
    // Counted afresh after the read.
    server.far->write("fgh");
    QTRY_COMPARE_WITH_TIMEOUT(server.waiting(), 3, Timeout);
    QCOMPARE(server.events.size(), 1);
    server.far->write("ij");
    QTRY_COMPARE_WITH_TIMEOUT(server.events.size(), 2, Timeout);
    QCOMPARE(server.reads.last(), QByteArray("fghij"));
}

void TestTcpPortControl::noThresholdNoEvent()
{
    Server server;
    QVERIFY(server.open());
    server.far->write("abc");
    QTRY_COMPARE_WITH_TIMEOUT(server.waiting(), 3, Timeout);
    QCOMPARE(server.events, QList<int>());
    // Without a threshold the bytes raise nothing, but they stay available to a caller that asks
    // for them.
    QCOMPARE(server.control.Input(), QByteArray("abc"));
}

void TestTcpPortControl::thresholdSetWhileBytesWait()
{
    Server server;
    QVERIFY(server.open());
    server.far->write("abcd");
    // Four bytes are already in before the threshold of 3 is set, and nothing more is sent. The
    // event can therefore come only from setting the threshold.
    QTRY_COMPARE_WITH_TIMEOUT(server.waiting(), 4, Timeout);
    server.control.setRThreshold(3);
    // From the event loop, never inside the call.
    QCOMPARE(server.events, QList<int>());
    QTRY_COMPARE_WITH_TIMEOUT(server.events, QList<int>{SerialControl::EventReceive}, Timeout);
    QCOMPARE(server.control.Input(), QByteArray("abcd"));
}

void TestTcpPortControl::inBufferCountDiscardsWaitingBytes()
{
    Server server;
    QVERIFY(server.open());
    server.far->write("old");
    QTRY_COMPARE_WITH_TIMEOUT(server.waiting(), 3, Timeout);
    // Drops what has arrived so far and leaves the connection open, so "new" is then read alone.
    server.control.setInBufferCount(0);
    QCOMPARE(server.waiting(), 0);
    server.far->write("new");
    QTRY_COMPARE_WITH_TIMEOUT(server.waiting(), 3, Timeout);
    QCOMPARE(server.control.Input(), QByteArray("new"));
}

void TestTcpPortControl::serverClosesTheConnection()
{
    Server server;
    QVERIFY(server.open());
    server.control.setRThreshold(1);
    server.far->close();
    // The whole record is compared: a closing server yields one line error and no receive event,
    // even with the threshold at 1. After it the control counts as closed, refuses output and
    // reads as empty.
    QTRY_COMPARE_WITH_TIMEOUT(server.events, QList<int>{SerialControl::EventLineError}, Timeout);
    QVERIFY(!server.control.PortOpen());
    QVERIFY(!server.control.setOutput("x"));
    QCOMPARE(server.control.Input(), QByteArray());
}

void TestTcpPortControl::ownCloseRaisesNothing()
{
    Server server;
    QVERIFY(server.open());
    QVERIFY(server.control.setPortOpen(false));
    QVERIFY(!server.control.PortOpen());
    // Waiting for the server's end to notice the close keeps the event loop running, so an event
    // wrongly raised by the control's own close would be recorded by then.
    QTRY_COMPARE_WITH_TIMEOUT(server.far->state(), QAbstractSocket::UnconnectedState, Timeout);
    QCOMPARE(server.events, QList<int>());
}

void TestTcpPortControl::opensAgainAfterClose()
{
    Server server;
    QVERIFY(server.open());
    QVERIFY(server.control.setPortOpen(false));
    // The listener is still listening and the control keeps its server address, so neither is set
    // again. far still refers to the closed connection, so accept() has to run before anything can
    // be received.
    QVERIFY(server.control.setPortOpen(true));
    QVERIFY(server.accept());
    QVERIFY(server.control.setOutput("again"));
    QTRY_COMPARE_WITH_TIMEOUT(server.received, QByteArray("again"), Timeout);
    // A successful open leaves no failure text behind.
    QCOMPARE(FailureText(server.control), QString());
}

void TestTcpPortControl::secondOpenFails()
{
    Server server;
    QVERIFY(server.open());
    QVERIFY(!server.control.setPortOpen(true));
    QVERIFY(server.control.PortOpen());
    // The refused second open sets a failure text, yet the first connection stays open.
    QCOMPARE(FailureText(server.control), QStringLiteral("%1 已由本程序打开").arg(server.control.DevicePath()));
}

void TestTcpPortControl::refusedConnection_data()
{
    QTest::addColumn<FailureWords>("words");
    QTest::addColumn<QString>("why");
    QTest::newRow("the window's words") << FailureWords::Chinese << "串口服务器拒绝连接";
    QTest::newRow("kx4816n-cli's words") << FailureWords::English << "the serial server refused the connection";
}

void TestTcpPortControl::refusedConnection()
{
    QFETCH(FailureWords, words);
    QFETCH(QString, why);
    // The test needs a port on which nobody listens, so that the connection is refused at once
    // instead of being accepted.
    const quint16 port = FreePort();
    TcpPortControl control;
    control.setServer(QStringLiteral("127.0.0.1"), port);
    const bool opened = control.setPortOpen(true);
    QVERIFY(!opened);
    QVERIFY(!control.PortOpen());
    QCOMPARE(control.DevicePath(), QStringLiteral("tcp://127.0.0.1:%1").arg(port));
    // The address comes first in both languages; only the reason after it depends on the words
    // chosen.
    QCOMPARE(FailureText(control, words), QStringLiteral("tcp://127.0.0.1:%1: %2").arg(port).arg(why));
}

void TestTcpPortControl::badSettingsFailToOpen()
{
    QTcpServer listener;
    // A server is ready to accept, so the failure can come only from the settings. They are taken
    // without complaint by setSettings and rejected when the port is opened, with the offending
    // string repeated in the text.
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    TcpPortControl control;
    control.setServer(QStringLiteral("127.0.0.1"), listener.serverPort());
    control.setSettings(QStringLiteral("9600,Q,8,1"));
    QVERIFY(!control.setPortOpen(true));
    QVERIFY(FailureText(control).endsWith(QStringLiteral("9600,Q,8,1 无效")));
    QVERIFY(!listener.hasPendingConnections());
}

// The engine times its replies by the server's line rate.
void TestTcpPortControl::settingsKeptForTheEngine()
{
    Server server;
    // Set before opening, to check that making the connection does not replace them with other
    // values.
    server.control.setSettings(QStringLiteral("2400,N,8,1"));
    QVERIFY(server.open());
    QCOMPARE(server.control.Settings(), QStringLiteral("2400,N,8,1"));
}

QTEST_GUILESS_MAIN(TestTcpPortControl)
#include "tst_tcpportcontrol.moc"
