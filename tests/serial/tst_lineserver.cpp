#include "failurewords.h"
#include "freeport.h"
#include "modbus/requestengine.h"
#include "modbus/transaction.h"
#include "serial/lineport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <future>
#include <memory>
#include <thread>

// LinePort on a serial server: the engine driven on the connection's socket,
// and the same socket serving an event-driven user, against a server in the
// test process. Reply frames as in tst_lineport (an independent CRC-16/MODBUS).
namespace {

const int Timeout = 5000;
const QByteArray Good = QByteArray::fromHex("07030201F43053");
const RequestBytes Request{0x07, 0x03, 0x00, 0x00, 0x00, 0x01};

// A server that answers each request with reply on a thread of its own, so
// that the engine may block the test's thread in its wait; it closes the
// connection after its last reply.
class Responder
{
public:
    explicit Responder(QList<QByteArray> replies)
    {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        m_thread = std::thread([&listening, replies] { serve(listening, replies); });
        m_port = port.get();
    }
    ~Responder() { m_thread.join(); }
    // 0: it could not listen.
    quint16 port() const { return m_port; }

private:
    static void serve(std::promise<quint16> &listening, const QList<QByteArray> &replies)
    {
        QTcpServer listener;
        const bool ok = listener.listen(QHostAddress::LocalHost);
        listening.set_value(ok ? listener.serverPort() : 0);
        if (!ok || !listener.waitForNewConnection(Timeout))
            return;
        std::unique_ptr<QTcpSocket> far(listener.nextPendingConnection());
        for (const QByteArray &reply : replies) {
            QByteArray request;
            while (request.size() < 8 && far->waitForReadyRead(Timeout))
                request += far->readAll();
            far->write(reply);
            far->waitForBytesWritten(Timeout);
        }
        far->disconnectFromHost();
        if (far->state() != QAbstractSocket::UnconnectedState)
            far->waitForDisconnected(Timeout);
    }

    quint16 m_port = 0;
    std::thread m_thread;
};

} // namespace

class TestLineServer : public QObject
{
    Q_OBJECT

private slots:
    void drivenTransactionsUntilTheServerCloses();
    void eventsForAnEventDrivenUser();
    void ownCloseRaisesNothing();
    void openFailures_data();
    void openFailures();
};

// The server's last bytes are a reply; the end after them fails the next request, not that reply.
void TestLineServer::drivenTransactionsUntilTheServerCloses()
{
    Responder server({Good, Good});
    QVERIFY(server.port() != 0);
    LinePort line;
    line.setServer(QStringLiteral("127.0.0.1"), server.port());
    RequestEngine engine(line);
    engine.setLine(&line);
    Transaction transaction(engine);
    transaction.setPolicy({300, 0, 0});
    QVERIFY2(line.setPortOpen(true), qPrintable(FailureText(line, FailureWords::English)));
    QCOMPARE(line.DevicePath(), QStringLiteral("tcp://127.0.0.1:%1").arg(server.port()));
    for (int i = 0; i < 2; ++i) {
        const TransactionResult result = RunTransaction(transaction, Request);
        QCOMPARE(result.status, TransactionResult::Done);
        QCOMPARE(result.reply, Good);
    }
    QCOMPARE(RunTransaction(transaction, Request).status, TransactionResult::PortError);
    QVERIFY(!line.PortOpen());
}

void TestLineServer::eventsForAnEventDrivenUser()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    LinePort line;
    line.setServer(QStringLiteral("127.0.0.1"), listener.serverPort());
    line.setRaisesEvents(true);
    QList<int> events;
    QByteArray read;
    connect(&line, &SerialControl::OnComm, &line, [&] {
        events << line.CommEvent();
        if (line.CommEvent() == SerialControl::EventReceive)
            read += line.Input();
    });
    line.setRThreshold(7);
    QVERIFY(line.setPortOpen(true));
    QVERIFY(listener.waitForNewConnection(Timeout));
    QTcpSocket *far = listener.nextPendingConnection();
    QVERIFY(line.setOutput(QByteArray::fromHex("070300000001")));
    QTRY_COMPARE_WITH_TIMEOUT(far->bytesAvailable(), 6, Timeout);
    // Short of the threshold nothing is raised: the first event finds the whole frame.
    far->write(Good.left(3));
    far->flush();
    far->write(Good.mid(3));
    far->flush();
    QTRY_COMPARE_WITH_TIMEOUT(events, QList<int>{SerialControl::EventReceive}, Timeout);
    QCOMPARE(read, Good);
    far->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(events, (QList<int>{SerialControl::EventReceive, SerialControl::EventLineError}), Timeout);
    QVERIFY(!line.PortOpen());
    QCoreApplication::processEvents();
    QCOMPARE(events.size(), 2);
}

void TestLineServer::ownCloseRaisesNothing()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    LinePort line;
    line.setServer(QStringLiteral("127.0.0.1"), listener.serverPort());
    line.setRaisesEvents(true);
    int events = 0;
    connect(&line, &SerialControl::OnComm, &line, [&] { ++events; });
    QVERIFY(line.setPortOpen(true));
    QVERIFY(listener.waitForNewConnection(Timeout));
    QVERIFY(line.setPortOpen(false));
    QVERIFY(line.setPortOpen(true));
    QVERIFY(listener.waitForNewConnection(Timeout));
    QCoreApplication::processEvents();
    QCOMPARE(events, 0);
}

// In kx4816n-cli's words, as TcpPortControl's failures read in the window.
void TestLineServer::openFailures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("why");
    QTest::newRow("refused") << "127.0.0.1" << "9600,N,8,1" << "the serial server refused the connection";
    QTest::newRow("unknown host") << "kx4816n-none.invalid" << "9600,N,8,1" << "no such host";
    QTest::newRow("bad settings") << "127.0.0.1" << "9600,Q,8,1" << "the line settings 9600,Q,8,1 are not valid";
}

void TestLineServer::openFailures()
{
    QFETCH(QString, host);
    QFETCH(QString, settings);
    QFETCH(QString, why);
    const quint16 port = FreePort();
    LinePort line;
    line.setServer(host, port);
    line.setSettings(settings);
    QVERIFY(!line.setPortOpen(true));
    QVERIFY(!line.PortOpen());
    const QString url = QStringLiteral("tcp://%1:%2").arg(host).arg(port);
    QCOMPARE(FailureText(line, FailureWords::English), QStringLiteral("%1: %2").arg(url, why));
}

QTEST_GUILESS_MAIN(TestLineServer)
#include "tst_lineserver.moc"
