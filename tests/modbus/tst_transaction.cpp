#include "fakeserialcontrol.h"
#include "modbus/requestengine.h"
#include "modbus/transaction.h"
#include "verdictnames.h"

#include <algorithm>

#include <QSignalSpy>
#include <QtTest>

// Reply frames come from the sensor's documented examples, from pymodbus, or
// from an independent CRC-16/MODBUS (poly 0xA001 reflected, init 0xFFFF, low
// byte first), never from the code under test. How each reply is judged is
// tst_replyjudge's and tst_requestengine's; here, what the tries make of it.
namespace {

RequestBytes Bytes(const char *hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    RequestBytes bytes{};
    std::copy_n(raw.begin(), bytes.size(), bytes.begin());
    return bytes;
}

// Answers each request from a script, from the event loop as a line would; an
// empty reply or the script's end is silence.
class ScriptedPort : public FakeSerialControl
{
public:
    QStringList replies;

    bool setOutput(const QByteArray &bytes) override
    {
        const int index = int(written.size());
        if (!FakeSerialControl::setOutput(bytes))
            return false;
        if (index < replies.size() && !replies.at(index).isEmpty()) {
            const QByteArray reply = QByteArray::fromHex(replies.at(index).toLatin1());
            QTimer::singleShot(0, this, [this, reply] { receive(reply); });
        }
        return true;
    }
};

struct Rig
{
    ScriptedPort port;
    RequestEngine engine{port};
    Transaction transaction{engine};
    QSignalSpy finished{&transaction, &Transaction::finished};

    explicit Rig(const TransactionPolicy &policy, const QStringList &replies = {})
    {
        port.replies = replies;
        port.setPortOpen(true);
        // No silence on the line: pieces pushed by the test are never taken apart by the machine's pauses.
        engine.setTicks([] { return qint64(0); });
        transaction.setPolicy(policy);
    }

    TransactionResult result()
    {
        if (finished.isEmpty() && !finished.wait(5000))
            return {};
        return finished.first().first().value<TransactionResult>();
    }
};

const QString Good = QStringLiteral("07030201F43053");
const QString BadCrc = QStringLiteral("07030201F43054");

} // namespace

Q_DECLARE_METATYPE(TransactionResult::Status)

class TestTransaction : public QObject
{
    Q_OBJECT

private slots:
    void outcomeOfTries_data();
    void outcomeOfTries();
    void repliesInPiecesMakeOneFrame();
    void badReplyRunsOutBeforeTheNextTry();
    void closedPortIsAPortError();
    void lineFailureEndsTheTransaction();
    void cancelEndsWithoutAnotherTry_data();
    void cancelEndsWithoutAnotherTry();
    void runToFinishReturns_data();
    void runToFinishReturns();
};

void TestTransaction::outcomeOfTries_data()
{
    QTest::addColumn<QStringList>("replies"); // per try; empty: silence
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("wakeWaitMs");
    QTest::addColumn<TransactionResult::Status>("status");
    QTest::addColumn<int>("tries");
    QTest::addColumn<Verdict>("verdict"); // NoAnswer, BadReply: what the last try heard
    QTest::addColumn<QString>("reply"); // BadReply: what the last try heard
    QTest::addColumn<int>("code");

    const QString cut = QStringLiteral("070302");
    const QString stranger = QStringLiteral("FB030201F46047");
    using R = TransactionResult;
    QTest::newRow("good at once") << QStringList{Good} << 2 << 0 << R::Done << 1 << Verdict::NoAnswer << Good << 0;
    QTest::newRow("silent, then good") << QStringList{{}, Good} << 2 << 0 << R::Done << 2 << Verdict::NoAnswer << Good
                                       << 0;
    QTest::newRow("bad CRC, then good") << QStringList{BadCrc, Good} << 2 << 0 << R::Done << 2 << Verdict::NoAnswer
                                        << Good << 0;
    QTest::newRow("silent every try") << QStringList{{}, {}, {}} << 2 << 0 << R::NoAnswer << 3 << Verdict::NoAnswer
                                      << QString() << 0;
    QTest::newRow("bad CRC every try") << QStringList{BadCrc, BadCrc, BadCrc} << 2 << 0 << R::BadReply << 3
                                       << Verdict::BadCrc << BadCrc << 0;
    QTest::newRow("another device every try") << QStringList{stranger, stranger, stranger} << 2 << 0 << R::BadReply
                                              << 3 << Verdict::ForeignAddress << stranger << 0;
    QTest::newRow("cut short every try") << QStringList{cut, cut, cut} << 2 << 0 << R::BadReply << 3
                                         << Verdict::CutShort << cut << 0;
    QTest::newRow("exception: no retry") << QStringList{"078304A0F2"} << 2 << 0 << R::ExceptionReply << 1
                                         << Verdict::NoAnswer << "078304A0F2" << 4;
    // A sleeping sensor: silence, or a reply cut short as it wakes, goes on past the retries.
    QTest::newRow("wake wait: silent five times") << (QStringList(5, QString()) << Good) << 0 << 60000 << R::Done << 6
                                                  << Verdict::NoAnswer << Good << 0;
    QTest::newRow("wake wait: cut short twice") << QStringList{cut, cut, Good} << 0 << 60000 << R::Done << 3
                                                << Verdict::NoAnswer << Good << 0;
    QTest::newRow("wake wait: a bad CRC is an answer") << QStringList{BadCrc, Good} << 0 << 60000 << R::BadReply << 1
                                                       << Verdict::BadCrc << BadCrc << 0;
}

void TestTransaction::outcomeOfTries()
{
    QFETCH(QStringList, replies);
    QFETCH(int, retries);
    QFETCH(int, wakeWaitMs);
    QFETCH(TransactionResult::Status, status);
    QFETCH(int, tries);
    QFETCH(Verdict, verdict);
    QFETCH(QString, reply);
    QFETCH(int, code);

    Rig rig({10, retries, wakeWaitMs}, replies);
    rig.transaction.start(Bytes("FA0300000001"));
    QVERIFY(rig.finished.isEmpty());
    const TransactionResult result = rig.result();
    QCOMPARE(result.status, status);
    QCOMPARE(result.tries, tries);
    QCOMPARE(rig.port.written, QList<QByteArray>(tries, QByteArray::fromHex("FA03000000019181")));
    if (status == TransactionResult::NoAnswer || status == TransactionResult::BadReply)
        QCOMPARE(result.verdict, verdict);
    // Each try's bytes are its own: a retry sent from a cut-short try's done waits its own time.
    QCOMPARE(QString::fromLatin1(result.reply.toHex().toUpper()), reply);
    QCOMPARE(int(result.exceptionCode), code);
}

void TestTransaction::repliesInPiecesMakeOneFrame()
{
    Rig rig({5000, 0, 0});
    rig.transaction.start(Bytes("010300000006"));
    QTRY_COMPARE(rig.port.written.size(), 1);
    const QByteArray reply = QByteArray::fromHex("01030C0D050C1C03E80001000A01680237");
    for (const char byte : reply) {
        QVERIFY(rig.finished.isEmpty());
        rig.port.receive(QByteArray(1, byte));
    }
    const TransactionResult result = rig.result();
    QCOMPARE(result.status, TransactionResult::Done);
    QCOMPARE(ReplyWords(result.reply), (QList<quint16>{3333, 3100, 1000, 1, 10, 360}));
}

void TestTransaction::badReplyRunsOutBeforeTheNextTry()
{
    Rig rig({100, 1, 0});
    rig.transaction.start(Bytes("FA0300000001"));
    QTRY_COMPARE(rig.port.written.size(), 1);
    // Another device's reply that stops short: the try waits out its time, the next try is not sent early.
    rig.port.receive(QByteArray::fromHex("0203"));
    rig.port.receive(QByteArray::fromHex("0201F4"));
    QCOMPARE(rig.port.written.size(), 1);
    QTRY_COMPARE(rig.port.written.size(), 2);
    rig.port.receive(QByteArray::fromHex("07030201F43053"));
    const TransactionResult result = rig.result();
    QCOMPARE(result.status, TransactionResult::Done);
    QCOMPARE(result.tries, 2);
}

void TestTransaction::closedPortIsAPortError()
{
    Rig rig(TransactionPolicy{});
    rig.port.setPortOpen(false);
    rig.transaction.start(Bytes("FA0300000001"));
    QCOMPARE(rig.result().status, TransactionResult::PortError);
    QVERIFY(rig.port.written.isEmpty());
}

void TestTransaction::lineFailureEndsTheTransaction()
{
    Rig rig({5000, 5, 60000});
    rig.transaction.start(Bytes("FA0300000001"));
    QTRY_COMPARE(rig.port.written.size(), 1);
    rig.port.unplug();
    const TransactionResult result = rig.result();
    QCOMPARE(result.status, TransactionResult::PortError);
    QCOMPARE(result.tries, 1);
}

void TestTransaction::cancelEndsWithoutAnotherTry_data()
{
    QTest::addColumn<bool>("trySent");
    QTest::newRow("before the first try") << false;
    QTest::newRow("while a try waits") << true;
}

void TestTransaction::cancelEndsWithoutAnotherTry()
{
    QFETCH(bool, trySent);
    Rig rig({5000, 5, 0});
    rig.transaction.start(Bytes("FA0300000001"));
    if (trySent)
        QTRY_COMPARE(rig.port.written.size(), 1);
    rig.transaction.cancel();
    QCOMPARE(rig.result().status, TransactionResult::Cancelled);
    // Nothing left to time out or to send: a stray reply and the event loop change nothing.
    QVERIFY(!rig.engine.busy());
    rig.port.receive(QByteArray::fromHex("07030201F43053"));
    QCoreApplication::processEvents();
    QCOMPARE(rig.port.written.size(), trySent ? 1 : 0);
    QCOMPARE(rig.finished.size(), 1);
    QVERIFY(!rig.transaction.isRunning());
}

// The command line and the finder wait in RunTransaction: it must return after
// a reply delivered from a timer, after the last time-out of a silent sensor,
// and at once for a closed port.
void TestTransaction::runToFinishReturns_data()
{
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<bool>("open");
    QTest::addColumn<TransactionResult::Status>("status");
    QTest::addColumn<int>("tries");
    QTest::newRow("a reply") << QStringList{Good} << true << TransactionResult::Done << 1;
    QTest::newRow("silence to the last try") << QStringList{} << true << TransactionResult::NoAnswer << 3;
    QTest::newRow("the reply at the second try") << QStringList{QString(), Good} << true << TransactionResult::Done << 2;
    QTest::newRow("a closed port") << QStringList{} << false << TransactionResult::PortError << 1;
}

void TestTransaction::runToFinishReturns()
{
    QFETCH(QStringList, replies);
    QFETCH(bool, open);
    QFETCH(TransactionResult::Status, status);
    QFETCH(int, tries);
    Rig rig({10, 2, 0}, replies);
    rig.port.setPortOpen(open);
    const TransactionResult result = RunTransaction(rig.transaction, Bytes("FA0300000001"));
    QCOMPARE(result.status, status);
    QCOMPARE(result.tries, tries);
    QCOMPARE(rig.finished.size(), 1);
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
