/*
 * Checks which of two backends a PortRouter speaks through: the fake serial line it was built
 * with, or a TCP connection to a server assigned to the COM number. Each test builds a fresh Rig,
 * sets number and server, opens the router and then looks at both ends, the fake line's record and
 * the listener on loopback. The choice falls when the port opens, so a server given or taken back
 * later counts from the next open. Address parsing is tested apart, without a router.
 */
#include "fakeserialcontrol.h"
#include "session/portrouter.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// The router before the window's port: a fake serial line, and for a COMn given
// a server, a real connection to a listener in the test on loopback.
namespace {

const int Timeout = 5000;

struct Rig
{
    // Declared before the router because members are initialised in this order. The router
    // receives the object in a unique_ptr, so nothing here deletes it; the raw pointer only lets a
    // test look at the line.
    FakeSerialControl *line = new FakeSerialControl;
    PortRouter router{std::unique_ptr<SerialControl>(line)};
    QTcpServer listener;
    QSignalSpy events{&router, &SerialControl::OnComm};

    SerialServer listen()
    {
        // No port is named, so the system picks a free one, and serverPort() is known only after
        // this call.
        listener.listen(QHostAddress::LocalHost);
        return {QStringLiteral("127.0.0.1"), listener.serverPort()};
    }
};

} // namespace

class TestPortRouter : public QObject
{
    Q_OBJECT

private slots:
    void readsServerAddresses_data();
    void readsServerAddresses();
    void aComWithoutServerIsItsLine();
    void aComWithAServerIsItsConnection();
    void aServerGivenWhileOpenWaitsForTheClose();
    void onlyTheBackendInUseSpeaks();
};

void TestPortRouter::readsServerAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");  // empty: refused
    QTest::newRow("host:port") << "192.168.1.20:4001" << "tcp://192.168.1.20:4001";
    // The scheme is accepted in capitals and comes back in lower case.
    QTest::newRow("with scheme") << "TCP://moxa.local:950" << "tcp://moxa.local:950";
    QTest::newRow("blanks") << "  10.0.0.7:23 " << "tcp://10.0.0.7:23";
    QTest::newRow("ipv6") << "[fe80::1]:4001" << "tcp://[fe80::1]:4001";
    QTest::newRow("no port") << "192.168.1.20" << "";
    QTest::newRow("port 0") << "192.168.1.20:0" << "";
    // One past 65535, the largest port 16 bits can hold.
    QTest::newRow("port too big") << "192.168.1.20:65536" << "";
    QTest::newRow("path") << "192.168.1.20:4001/x" << "";
    QTest::newRow("user") << "me@192.168.1.20:4001" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("COM3") << "COM3" << "";
}

void TestPortRouter::readsServerAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    const std::optional<SerialServer> server = ReadSerialServer(text);
    QCOMPARE(server ? server->url() : QString(), url);
}

void TestPortRouter::aComWithoutServerIsItsLine()
{
    Rig rig;
    // The server belongs to COM 4 while COM 3 is opened, so an assignment to another number must
    // not draw the router away from its line.
    rig.router.setServer(4, rig.listen());
    rig.router.setCommPort(3);
    rig.router.setSettings(QStringLiteral("19200,N,8,1"));
    QVERIFY(rig.router.setPortOpen(true));
    QVERIFY(!rig.router.onServer());
    QVERIFY(rig.line->PortOpen());
    QCOMPARE(rig.line->CommPort(), 3);
    QCOMPARE(rig.line->Settings(), QStringLiteral("19200,N,8,1"));
    QVERIFY(rig.router.setOutput("ab"));
    QCOMPARE(rig.line->written, QList<QByteArray>{"ab"});
    QVERIFY(!rig.listener.hasPendingConnections());
}

void TestPortRouter::aComWithAServerIsItsConnection()
{
    Rig rig;
    rig.router.setSettings(QStringLiteral("4800,N,8,1"));
    // Seven bytes are to bring one receive event. The listener later sends exactly seven,
    // "1234567", and one event is expected for them.
    rig.router.setRThreshold(7);
    const SerialServer server = rig.listen();
    rig.router.setServer(4, server);
    rig.router.setCommPort(4);
    QVERIFY(rig.router.setPortOpen(true));
    QVERIFY(rig.router.onServer());
    QCOMPARE(rig.router.DevicePath(), server.url());
    // What the engine set before the switch holds on the server too.
    QCOMPARE(rig.router.Settings(), QStringLiteral("4800,N,8,1"));
    QCOMPARE(rig.router.RThreshold(), 7);
    QVERIFY(rig.listener.waitForNewConnection(Timeout));
    // The listener is the parent of this socket and deletes it along with the rig.
    QTcpSocket *far = rig.listener.nextPendingConnection();
    QVERIFY(rig.router.setOutput("req"));
    // The wait runs the event loop, without which the bytes would not cross between the two
    // sockets of this one thread.
    QTRY_COMPARE_WITH_TIMEOUT(far->bytesAvailable(), 3, Timeout);
    QCOMPARE(far->readAll(), QByteArray("req"));
    far->write("1234567");
    QTRY_COMPARE_WITH_TIMEOUT(rig.events.size(), 1, Timeout);
    QCOMPARE(rig.router.CommEvent(), int(SerialControl::EventReceive));
    QCOMPARE(rig.router.Input(), QByteArray("1234567"));
    QVERIFY(rig.line->written.isEmpty());

    // Taken back: the line again from the next open.
    rig.router.setPortOpen(false);
    rig.router.setServer(4, std::nullopt);
    QVERIFY(rig.router.setPortOpen(true));
    QVERIFY(!rig.router.onServer());
    // The number was chosen while a server stood behind it, yet the line must carry it once it is
    // used.
    QCOMPARE(rig.line->CommPort(), 4);
}

void TestPortRouter::aServerGivenWhileOpenWaitsForTheClose()
{
    Rig rig;
    rig.router.setCommPort(2);
    QVERIFY(rig.router.setPortOpen(true));
    // The port is open on the line here. Output still goes through and onServer() stays false
    // until the port has been closed and opened again.
    rig.router.setServer(2, rig.listen());
    QVERIFY(rig.router.setOutput("x"));
    QVERIFY(!rig.router.onServer());
    rig.router.setPortOpen(false);
    QVERIFY(rig.router.setPortOpen(true));
    QVERIFY(rig.router.onServer());
    QVERIFY(!rig.line->PortOpen());
}

void TestPortRouter::onlyTheBackendInUseSpeaks()
{
    Rig rig;
    rig.router.setServer(5, rig.listen());
    rig.router.setCommPort(5);
    QVERIFY(rig.router.setPortOpen(true));
    // The idle line raises an event while the connection is in use; the router must not pass it
    // on.
    rig.line->raise(SerialControl::EventLineError);
    QCOMPARE(rig.events.size(), 0);
    // The server drops the connection: one line error, the port closed.
    QVERIFY(rig.listener.waitForNewConnection(Timeout));
    // Deleting the far socket closes the connection. The count was 0 just before, so the one event
    // awaited next comes from this.
    delete rig.listener.nextPendingConnection();
    QTRY_COMPARE_WITH_TIMEOUT(rig.events.size(), 1, Timeout);
    QCOMPARE(rig.router.CommEvent(), int(SerialControl::EventLineError));
    QVERIFY(!rig.router.PortOpen());
}

QTEST_GUILESS_MAIN(TestPortRouter)
#include "tst_portrouter.moc"
