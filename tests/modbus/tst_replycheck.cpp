/*
 * Checks how a received block is classified against the reply length that was expected, and how
 * that length follows from the request. The rows of checkReply() give bytes and expected length,
 * and compare status, judged length and the verdict text made from the result. The rows of
 * replyLengthFor() turn six request bytes into a frame first, as the length is computed from a
 * built frame.
 */
#include "modbus/replycheck.h"

#include <QtTest>

// Lets the enum be the type of a test data column, whose values are stored and fetched by meta
// type.
Q_DECLARE_METATYPE(ReplyStatus)

class TestReplyCheck : public QObject
{
    Q_OBJECT

private slots:
    void checkReply_data();
    void checkReply();
    void replyLengthFor_data();
    void replyLengthFor();
};

void TestReplyCheck::checkReply_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("expected");
    QTest::addColumn<ReplyStatus>("status");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("verdict");
    // CRCs from pymodbus's computeCRC, low-order byte first.
    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
    QTest::newRow("01 03 02 00 0A 38 43") << hex("010302000A3843") << 7 << ReplyStatus::Good << 7 << QString();
    QTest::newRow("good, noise behind") << hex("010302000A3843FF00") << 7 << ReplyStatus::Good << 7 << QString();
    QTest::newRow("CRC high byte wrong") << hex("010302000A3842") << 7 << ReplyStatus::BadCrc << 7
                                         << QStringLiteral("校验错误");
    QTest::newRow("value byte wrong") << hex("010302000B3843") << 7 << ReplyStatus::BadCrc << 7
                                      << QStringLiteral("校验错误");
    // One byte short of 7: an incomplete reply has the length 0 and no verdict text.
    QTest::newRow("short") << hex("010302000A38") << 7 << ReplyStatus::Incomplete << 0 << QString();
    // An exception is 5 bytes long whatever length was expected, so it is recognised although 17
    // bytes were due.
    QTest::newRow("01 83 02 C0 F1") << hex("018302C0F1") << 17 << ReplyStatus::Exception << 5
                                    << QStringLiteral("异常应答 02");
    QTest::newRow("exception four times") << hex("018302C0F1").repeated(4) << 17 << ReplyStatus::Exception << 5
                                          << QStringLiteral("异常应答 02");
    QTest::newRow("exception, bad CRC") << hex("018302C0F0") << 7 << ReplyStatus::BadCrc << 5
                                        << QStringLiteral("校验错误");
    QTest::newRow("exception cut short") << hex("018302C0") << 7 << ReplyStatus::Incomplete << 0 << QString();
    // 0A 2F belongs to the same frame with the value 2, as in the next row; under the value 5 it
    // must fail.
    QTest::newRow("echo, CRC of another") << hex("01060B0000050A2F") << 8 << ReplyStatus::BadCrc << 8
                                << QStringLiteral("校验错误");
    QTest::newRow("01 06 0B 00 00 02 0A 2F") << hex("01060B0000020A2F") << 8 << ReplyStatus::Good << 8 << QString();
    QTest::newRow("nothing") << QByteArray() << 7 << ReplyStatus::Incomplete << 0 << QString();
}

void TestReplyCheck::checkReply()
{
    QFETCH(QByteArray, received);
    QFETCH(int, expected);
    QFETCH(ReplyStatus, status);
    QFETCH(int, length);
    QFETCH(QString, verdict);
    const ReplyCheck check = CheckReply(received, expected);
    QCOMPARE(check.status, status);
    QCOMPARE(check.length, length);
    QCOMPARE(ReplyVerdictText(check), verdict);
}

void TestReplyCheck::replyLengthFor_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("length");
    // A read's reply has 5 bytes around its data and 2 for each register: 5 + 2 * 6 = 17. A write
    // is answered by 8 bytes.
    QTest::newRow("read of 6") << QByteArray::fromHex("010300000006") << 17;
    QTest::newRow("read of 1 at 250") << QByteArray::fromHex("FA0300000001") << 7;
    QTest::newRow("read of 8") << QByteArray::fromHex("010300060008") << 21;
    QTest::newRow("store") << QByteArray::fromHex("FA060A02000A") << 8;
    QTest::newRow("address change") << QByteArray::fromHex("01060B000005") << 8;
}

void TestReplyCheck::replyLengthFor()
{
    QFETCH(QByteArray, request);
    QFETCH(int, length);
    RequestBytes bytes{};
    // std::copy does not check the target's size, so a row must not hold more bytes than
    // RequestBytes has room for.
    std::copy(request.begin(), request.end(), bytes.begin());
    QCOMPARE(ReplyLengthFor(BuildRequestFrame(bytes)), length);
}

QTEST_GUILESS_MAIN(TestReplyCheck)
#include "tst_replycheck.moc"
