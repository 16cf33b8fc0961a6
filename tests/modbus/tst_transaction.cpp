#include "fakeserialcontrol.h"
#include "modbus/transaction.h"

#include <algorithm>

#include <QSignalSpy>
#include <QtTest>

// Reply frames come from the sensor's documented examples, from pymodbus, or
// from an independent CRC-16/MODBUS (poly 0xA001 reflected, init 0xFFFF, low
// byte first), never from the code under test.
namespace {

RequestFrame Request(const char *hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    RequestBytes bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[std::size_t(i)] = quint8(raw.at(i));
    return BuildRequestFrame(bytes);
}

RequestBytes Bytes(const char *hex)
{
    RequestBytes bytes{};
    const RequestFrame frame = Request(hex);
    std::copy_n(frame.bytes.begin(), 6, bytes.begin());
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

} // namespace

Q_DECLARE_METATYPE(ReplyVerdict::Kind)
Q_DECLARE_METATYPE(TransactionResult::Status)

class TestTransaction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void judgeReply_data();
    void judgeReply();
    void replyNeverReadPastItsBytes();
    void replyWordsAreRaw();
    void outcomeOfTries_data();
    void outcomeOfTries();
    void repliesInPiecesMakeOneFrame();
    void badReplyRunsOutBeforeTheNextTry();
    void wakeWaitGoesOnPastTheRetries();
    void closedPortIsAPortError();
    void lineFailureEndsTheTransaction();
    void cancelEndsWithoutAnotherTry();

private:
    TransactionResult finish(QSignalSpy &spy);

    FakeSerialControl m_port;
};

void TestTransaction::init()
{
    m_port.written.clear();
    m_port.calls.clear();
    m_port.setPortOpen(false);
    m_port.setPortOpen(true);
}

void TestTransaction::judgeReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ReplyVerdict::Kind>("kind");
    QTest::addColumn<QString>("reason");

    const QByteArray live = "010300000006";
    const QByteArray liveReply = "01030C0D050C1C03E80001000A01680237";
    QTest::newRow("01 03 0C ...: six live registers") << live << liveReply << ReplyVerdict::Good << "";
    QTest::newRow("each shorter part is incomplete") << live << liveReply.left(32) << ReplyVerdict::Incomplete << "";
    QTest::newRow("byte count announced, nothing more") << live << QByteArray("01030C") << ReplyVerdict::Incomplete << "";
    QTest::newRow("one byte too many") << live << liveReply + "00" << ReplyVerdict::Bad << "18 bytes where 17";
    QTest::newRow("CRC damaged") << live << liveReply.left(32) + "38" << ReplyVerdict::Bad << "CRC";
    QTest::newRow("byte count for five registers") << live << QByteArray("01030A") << ReplyVerdict::Bad
                                                   << "byte count 10 for 6 registers";
    QTest::newRow("from another device") << live << QByteArray("02") << ReplyVerdict::Bad
                                         << "reply from address 2 to a request to 1";
    QTest::newRow("another function") << live << QByteArray("0104") << ReplyVerdict::Bad
                                      << "function 4 in the reply to function 3";
    QTest::newRow("to 250, answered under 7") << QByteArray("FA0300000001") << QByteArray("07030201F43053")
                                              << ReplyVerdict::Good << "";
    QTest::newRow("to 250, answered under 250 (pymodbus)") << QByteArray("FA0300000001")
                                                           << QByteArray("FA030201F45D87") << ReplyVerdict::Good << "";
    QTest::newRow("to 250, answered under 0") << QByteArray("FA0300000001") << QByteArray("00")
                                              << ReplyVerdict::Bad << "address 0";
    QTest::newRow("exception 04 under 7 to 250") << QByteArray("FA0300000001") << QByteArray("078304A0F2")
                                                 << ReplyVerdict::Exception << "code 4";
    QTest::newRow("exception, CRC damaged") << QByteArray("FA0300000001") << QByteArray("078304A0F3")
                                            << ReplyVerdict::Bad << "damaged exception";
    QTest::newRow("exception still arriving") << QByteArray("FA0300000001") << QByteArray("078304")
                                              << ReplyVerdict::Incomplete << "";
    QTest::newRow("FA 06 0A 02 00 0A: echo under 1") << QByteArray("FA060A02000A") << QByteArray("01060A02000AABD5")
                                                     << ReplyVerdict::Good << "";
    QTest::newRow("echo of another value") << QByteArray("FA060A02000A") << QByteArray("01060A02000B6A15")
                                           << ReplyVerdict::Bad << "echo differs";
}

void TestTransaction::judgeReply()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(ReplyVerdict::Kind, kind);
    QFETCH(QString, reason);
    const ReplyVerdict verdict = JudgeReply(Request(request.constData()), QByteArray::fromHex(reply));
    QCOMPARE(verdict.kind, kind);
    QVERIFY2(verdict.reason.contains(reason), qPrintable(verdict.reason));
}

void TestTransaction::replyNeverReadPastItsBytes()
{
    const RequestFrame request = Request("010300000006");
    const QByteArray reply = QByteArray::fromHex("01030C0D050C1C03E80001000A01680237");
    for (int n = 0; n <= reply.size(); ++n) {
        // A copy of exactly n bytes lets the sanitizers see any read past them.
        const QByteArray part(reply.constData(), n);
        const ReplyVerdict verdict = JudgeReply(request, part);
        QCOMPARE(verdict.kind, n == reply.size() ? ReplyVerdict::Good : ReplyVerdict::Incomplete);
    }
}

void TestTransaction::replyWordsAreRaw()
{
    // 65535 is the sensor's own value here, not the window's 0.
    const QList<quint16> words = ReplyWords(QByteArray::fromHex("01030400FFFFFF0000"));
    QCOMPARE(words, (QList<quint16>{255, 65535}));
}

TransactionResult TestTransaction::finish(QSignalSpy &spy)
{
    if (spy.isEmpty() && !spy.wait(5000))
        return {};
    return spy.first().first().value<TransactionResult>();
}

void TestTransaction::outcomeOfTries_data()
{
    QTest::addColumn<QStringList>("replies");  // per try; empty: silence
    QTest::addColumn<TransactionResult::Status>("status");
    QTest::addColumn<int>("tries");
    QTest::addColumn<QString>("detail");

    const QString good = QStringLiteral("07030201F43053");
    const QString badCrc = QStringLiteral("07030201F43054");
    QTest::newRow("good at once") << QStringList{good} << TransactionResult::Done << 1 << "";
    QTest::newRow("silent, then good") << QStringList{{}, good} << TransactionResult::Done << 2 << "";
    QTest::newRow("bad CRC, then good") << QStringList{badCrc, good} << TransactionResult::Done << 2 << "";
    QTest::newRow("silent every try") << QStringList{{}, {}, {}} << TransactionResult::NoAnswer << 3
                                      << "no answer (3 tries, 20 ms each)";
    QTest::newRow("bad CRC every try") << QStringList{badCrc, badCrc, badCrc} << TransactionResult::BadReply << 3
                                       << "CRC does not hold";
    QTest::newRow("cut short every try") << QStringList{"070302", "070302", "070302"} << TransactionResult::BadReply
                                         << 3 << "incomplete reply: 07 03 02";
    QTest::newRow("exception: no retry") << QStringList{"078304A0F2"} << TransactionResult::ExceptionReply << 1
                                         << "code 4";
}

void TestTransaction::outcomeOfTries()
{
    QFETCH(QStringList, replies);
    QFETCH(TransactionResult::Status, status);
    QFETCH(int, tries);
    QFETCH(QString, detail);

    ScriptedPort port;
    port.setPortOpen(true);
    port.replies = replies;
    Transaction transaction(port);
    transaction.setPolicy({20, 2, 0});
    QSignalSpy finished(&transaction, &Transaction::finished);
    transaction.start(Bytes("FA0300000001"));
    QVERIFY(finished.isEmpty());
    const TransactionResult result = finish(finished);
    QCOMPARE(result.status, status);
    QCOMPARE(result.tries, tries);
    QCOMPARE(port.written, QList<QByteArray>(tries, QByteArray::fromHex("FA03000000019181")));
    QVERIFY2(result.detail.contains(detail), qPrintable(result.detail));
    if (status == TransactionResult::Done)
        QCOMPARE(result.reply.toHex().toUpper(), replies.last().toLatin1());
}

void TestTransaction::repliesInPiecesMakeOneFrame()
{
    Transaction transaction(m_port);
    transaction.setPolicy({5000, 0, 0});
    QSignalSpy finished(&transaction, &Transaction::finished);
    transaction.start(Bytes("010300000006"));
    QTRY_COMPARE(m_port.written.size(), 1);
    const QByteArray reply = QByteArray::fromHex("01030C0D050C1C03E80001000A01680237");
    for (const char byte : reply) {
        QVERIFY(finished.isEmpty());
        m_port.receive(QByteArray(1, byte));
    }
    QCOMPARE(finish(finished).status, TransactionResult::Done);
    QCOMPARE(ReplyWords(finish(finished).reply), (QList<quint16>{3333, 3100, 1000, 1, 10, 360}));
    // Woken twice, not per byte: at the shortest reply's length, then at what the byte count leaves.
    QCOMPARE(m_port.calls.filter(QStringLiteral("RThreshold=")),
             (QStringList{QStringLiteral("RThreshold=5"), QStringLiteral("RThreshold=12")}));
}

void TestTransaction::badReplyRunsOutBeforeTheNextTry()
{
    Transaction transaction(m_port);
    transaction.setPolicy({300, 1, 0});
    QSignalSpy finished(&transaction, &Transaction::finished);
    transaction.start(Bytes("FA0300000001"));
    QTRY_COMPARE(m_port.written.size(), 1);
    m_port.receive(QByteArray::fromHex("0203"));
    // The rest of the stranger's frame comes in this try, not the next.
    m_port.receive(QByteArray::fromHex("0201F4"));
    QCOMPARE(m_port.written.size(), 1);
    QTRY_COMPARE(m_port.written.size(), 2);
    m_port.receive(QByteArray::fromHex("07030201F43053"));
    QCOMPARE(finish(finished).status, TransactionResult::Done);
}

void TestTransaction::wakeWaitGoesOnPastTheRetries()
{
    ScriptedPort port;
    port.setPortOpen(true);
    port.replies = QStringList(5, QString()) << QStringLiteral("07030201F43053");
    Transaction transaction(port);
    transaction.setPolicy({10, 0, 60000});
    QSignalSpy finished(&transaction, &Transaction::finished);
    transaction.start(Bytes("FA0300000001"));
    const TransactionResult result = finish(finished);
    QCOMPARE(result.status, TransactionResult::Done);
    QCOMPARE(result.tries, 6);
}

void TestTransaction::closedPortIsAPortError()
{
    m_port.setPortOpen(false);
    Transaction transaction(m_port);
    QSignalSpy finished(&transaction, &Transaction::finished);
    transaction.start(Bytes("FA0300000001"));
    QCOMPARE(finish(finished).status, TransactionResult::PortError);
    QVERIFY(m_port.written.isEmpty());
}

void TestTransaction::lineFailureEndsTheTransaction()
{
    Transaction transaction(m_port);
    transaction.setPolicy({5000, 5, 60000});
    QSignalSpy finished(&transaction, &Transaction::finished);
    transaction.start(Bytes("FA0300000001"));
    QTRY_COMPARE(m_port.written.size(), 1);
    m_port.unplug();
    const TransactionResult result = finish(finished);
    QCOMPARE(result.status, TransactionResult::PortError);
    QCOMPARE(result.tries, 1);
}

void TestTransaction::cancelEndsWithoutAnotherTry()
{
    Transaction transaction(m_port);
    transaction.setPolicy({10, 5, 0});
    QSignalSpy finished(&transaction, &Transaction::finished);
    transaction.start(Bytes("FA0300000001"));
    QTRY_VERIFY(!m_port.written.isEmpty());
    transaction.cancel();
    QCOMPARE(finish(finished).status, TransactionResult::Cancelled);
    // A stray reply and the try's time-out after the end change nothing.
    const qsizetype sent = m_port.written.size();
    m_port.receive(QByteArray::fromHex("07030201F43053"));
    QTest::qWait(30);
    QCOMPARE(m_port.written.size(), sent);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!transaction.isRunning());
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
