#include "modbus/requestengine.h"
#include "modbus/transaction.h"
#include "pseudoterminal.h"
#include "serial/lineport.h"
#include "../modbus/verdictnames.h"

#include <QtTest>

#include <sys/ioctl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The request engine driven by its caller on a LinePort, against a scripted
// sensor at the far end of a pseudo-terminal. Reply frames as in
// tst_transaction (an independent CRC-16/MODBUS, never the code under test).
namespace {

const QString Good = QStringLiteral("07030201F43053");
const QString Stranger = QStringLiteral("FB030201F46047");
const QString Hangup = QStringLiteral("hang up");
const RequestBytes Request{0x07, 0x03, 0x00, 0x00, 0x00, 0x01};

// The sensor on a thread of its own: for each request that comes out of the
// line it writes its script's pieces; once all it wrote has reached the
// engine's side of the line (taken, or queued there: the kernel hands bytes
// over asynchronously), it moves the engine's clock past any time-out, so that
// a try ends only after the peer has said all it will, however loaded the machine.
// Where every script is a whole reply the clock stands: a move after one reply
// could fall inside the next try, already started, and end it unanswered.
class Peer
{
public:
    enum class Clock { PassesTimeOuts, Stands };

    explicit Peer(PseudoTerminal &pty)
        : m_pty(pty)
        , m_queue(::open(QFile::encodeName(pty.slavePath()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~Peer()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_queue >= 0)
            ::close(m_queue);
    }

    void serve(const QList<QStringList> &scripts, Clock clock = Clock::PassesTimeOuts)
    {
        m_thread = std::thread([this, scripts, clock] { run(scripts, clock); });
    }
    qint64 ticks() const { return m_clock.load(); }
    // The engine took bytes off the line (its bytesArrived).
    void taken(qsizetype count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_taken += count;
        m_changed.notify_all();
    }

private:
    void run(const QList<QStringList> &scripts, Clock clock)
    {
        qsizetype requested = 0;
        qsizetype written = 0;
        for (const QStringList &pieces : scripts) {
            requested += 8;
            // A request that never comes is the test's failure, not a hang: the
            // engine's clock runs out whatever it waits for.
            if (!m_pty.waitReceived(requested, 20000)) {
                m_clock += qint64(3600) * 1000 * 1000;
                return;
            }
            for (const QString &piece : pieces) {
                if (piece == Hangup) {
                    m_pty.closeMaster();
                    return;
                }
                const QByteArray bytes = QByteArray::fromHex(piece.toLatin1());
                m_pty.send(bytes);
                written += bytes.size();
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (m_taken + queued() < written && std::chrono::steady_clock::now() < deadline)
                m_changed.wait_for(lock, std::chrono::milliseconds(1));
            if (clock == Clock::PassesTimeOuts)
                m_clock += qint64(10) * 1000 * 1000;
        }
    }
    qsizetype queued() const
    {
        int count = 0;
        return m_queue >= 0 && ::ioctl(m_queue, FIONREAD, &count) == 0 ? count : 0;
    }

    PseudoTerminal &m_pty;
    const int m_queue;  // the slave opened beside the port, to see what waits there
    std::thread m_thread;
    std::atomic<qint64> m_clock{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_taken = 0;
};

struct Rig
{
    PseudoTerminal pty;
    LinePort port;
    RequestEngine engine{port};
    Transaction transaction{engine};
    Peer peer{pty};
    QList<Verdict> heard;

    Rig()
    {
        port.setDevice(pty.slavePath());
        port.setSettings(QStringLiteral("9600,N,8,1"));
        engine.setLine(&port);
        engine.setTicks([this] { return peer.ticks(); });
        QObject::connect(&engine, &RequestEngine::bytesArrived,
                         [this](const QByteArray &bytes) { peer.taken(bytes.size()); });
        QObject::connect(&engine, &RequestEngine::judged,
                         [this](const Reception &reception) { heard << reception.verdict; });
        transaction.setPolicy({100, 0, 0});
    }
};

} // namespace

Q_DECLARE_METATYPE(TransactionResult::Status)

class TestLinePort : public QObject
{
    Q_OBJECT

private slots:
    void exchanges_data();
    void exchanges();
    void lateReplyIsJudgedLateAtTheNextRequest();
    void startedTransactionsChainOnTheLine();
    void openFailures_data();
    void openFailures();
};

void TestLinePort::exchanges_data()
{
    QTest::addColumn<QStringList>("pieces");  // what the sensor writes, one write each
    QTest::addColumn<TransactionResult::Status>("status");
    QTest::addColumn<Verdict>("verdict");  // what was wrong, for a bad reply
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QList<Verdict>>("judged");  // the pieces reported beside the request's end

    using R = TransactionResult;
    const QList<Verdict> none;
    QTest::newRow("good reply") << QStringList{Good} << R::Done << Verdict::NoAnswer << Good << none;
    QTest::newRow("reply in pieces") << QStringList{"0703", "0201", "F43053"} << R::Done << Verdict::NoAnswer << Good
                                     << none;
    QTest::newRow("cut short, then silence") << QStringList{"070302"} << R::BadReply << Verdict::CutShort << "070302"
                                             << none;
    QTest::newRow("no answer") << QStringList{} << R::NoAnswer << Verdict::NoAnswer << QString() << none;
    QTest::newRow("noise, then the reply") << QStringList{"FFFF" + Good} << R::Done << Verdict::NoAnswer << Good
                                           << QList<Verdict>{Verdict::Noise};
    QTest::newRow("noise alone") << QStringList{"FF"} << R::BadReply << Verdict::Noise << "FF"
                                 << QList<Verdict>{Verdict::Noise};
    QTest::newRow("another device answers") << QStringList{Stranger} << R::BadReply << Verdict::ForeignAddress
                                            << Stranger << QList<Verdict>{Verdict::ForeignAddress};
    QTest::newRow("the line hangs up") << QStringList{Hangup} << R::PortError << Verdict::NoAnswer << QString()
                                       << none;
}

void TestLinePort::exchanges()
{
    QFETCH(QStringList, pieces);
    QFETCH(TransactionResult::Status, status);
    QFETCH(Verdict, verdict);
    QFETCH(QString, reply);
    QFETCH(QList<Verdict>, judged);
    Rig rig;
    QVERIFY(!rig.pty.slavePath().isEmpty());
    QVERIFY(rig.port.setPortOpen(true));
    rig.peer.serve({pieces});

    const TransactionResult result = RunTransaction(rig.transaction, Request);

    QCOMPARE(result.status, status);
    QCOMPARE(result.tries, 1);
    if (status == TransactionResult::BadReply)
        QCOMPARE(result.verdict, verdict);
    QCOMPARE(result.reply.toHex().toUpper(), reply.toLatin1());
    QCOMPARE(rig.heard, judged);
    QCOMPARE(rig.port.PortOpen(), status != TransactionResult::PortError);
}

// Modbus RTU has no transaction id: a reply after its time-out is late,
// whatever it carries, even when it reaches the master only as the next
// request goes out.
void TestLinePort::lateReplyIsJudgedLateAtTheNextRequest()
{
    Rig rig;
    QVERIFY(rig.port.setPortOpen(true));
    rig.peer.serve({{}, {Good}});

    QCOMPARE(RunTransaction(rig.transaction, Request).status, TransactionResult::NoAnswer);
    QVERIFY(rig.pty.send(QByteArray::fromHex(Good.toLatin1())));
    QCOMPARE(rig.port.waitReadable(qint64(5) * 1000 * 1000), LineWait::Readable);
    const TransactionResult next = RunTransaction(rig.transaction, Request);

    QCOMPARE(rig.heard, QList<Verdict>{Verdict::Late});
    QCOMPARE(next.status, TransactionResult::Done);
    QCOMPARE(next.reply.toHex().toUpper(), Good.toLatin1());
}

// Operations made of transactions started from each other's finished signal
// (the stores and read-back of set, apply, provisioning) run the same on a
// line the engine waits on: each try is waited for from the event loop.
void TestLinePort::startedTransactionsChainOnTheLine()
{
    Rig rig;
    QVERIFY(rig.port.setPortOpen(true));
    rig.peer.serve({{Good}, {Good}}, Peer::Clock::Stands);
    QList<TransactionResult::Status> ended;
    QObject::connect(&rig.transaction, &Transaction::finished, [&](const TransactionResult &result) {
        ended << result.status;
        if (ended.size() == 1)
            rig.transaction.start(Request);
    });

    rig.transaction.start(Request);
    QVERIFY(ended.isEmpty());
    QTRY_COMPARE(ended, QList<TransactionResult::Status>({TransactionResult::Done, TransactionResult::Done}));
}

void TestLinePort::openFailures_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("kind");

    QTest::newRow("no such device") << true << "9600,N,8,1" << int(OpenFailureCause::Missing);
    QTest::newRow("held by another port") << false << "9600,N,8,1" << int(OpenFailureCause::InUse);
    QTest::newRow("settings that do not parse") << false << "9600,X,8,1" << int(OpenFailureCause::BadSettings);
}

void TestLinePort::openFailures()
{
    QFETCH(bool, missing);
    QFETCH(QString, settings);
    QFETCH(int, kind);
    PseudoTerminal pty;
    LinePort holder;
    holder.setDevice(pty.slavePath());
    QVERIFY(holder.setPortOpen(true));
    LinePort port;
    port.setDevice(missing ? QStringLiteral("/dev/kx4816n-none") : pty.slavePath());
    port.setSettings(settings);
    if (kind != OpenFailureCause::InUse)
        holder.setPortOpen(false);

    QVERIFY(!port.setPortOpen(true));
    QVERIFY(!port.PortOpen());
    QVERIFY(port.OpenFailure());
    QCOMPARE(int(port.OpenFailure()->kind), kind);
}

QTEST_GUILESS_MAIN(TestLinePort)
#include "tst_lineport.moc"
