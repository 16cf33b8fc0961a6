/*
 * Checks the functions that judge received bytes: whether a frame answers a given request, how
 * long it is, and whether a sound frame or an unasked upload starts at an offset. The judging
 * tests share one row format and CheckJudge(), and differ in the expectation they pass: a read
 * from one address, a read or a store to address 250, which a device answers under its own
 * address, and an address change. For an incomplete frame the judged length is the total to wait
 * for, and a separate test holds that promise against the prefixes of whole replies. The remaining
 * tests cover frame search, CRC limits and the decoding of words.
 */
#include "modbus/replyjudge.h"
#include "verdictnames.h"

#include <QtTest>

// Every CRC here comes from an independent CRC-16/MODBUS (poly 0xA001
// reflected, init 0xFFFF, low byte first) or from pymodbus, never from the code
// under test.
namespace {

// 01 03 00 00 00 06 answered: 3333 3100 1000 1 10 360.
const char *const Live = "01030C0D050C1C03E80001000A01680237";
// The sensor's unasked frames under address 1 and 7.
const char *const Upload1 = "0103060D050C1C03E82E40";
const char *const Upload7 = "0703060D050C1C03E805E0";

// Sets a space between the byte pairs of a hex string, so that a row is named by its bytes.
QString Spaced(const QByteArray &hex)
{
    QString text;
    for (qsizetype i = 0; i < hex.size(); i += 2)
        text += (i ? QStringLiteral(" ") : QString()) + QString::fromLatin1(hex.mid(i, 2));
    // An empty frame still gets a visible row name.
    return text.isEmpty() ? QStringLiteral("(no bytes)") : text;
}

void JudgeColumns()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("code");
}

// The code stays 0 for rows that are no exception, and CheckJudge() compares it there too: a
// judgement must not carry a code without an exception.
void Row(const QByteArray &hex, Verdict verdict, int length, int code = 0)
{
    QTest::addRow("%s", qPrintable(Spaced(hex))) << QByteArray::fromHex(hex) << verdict << length << code;
}

void CheckJudge(const Expectation &expected)
{
    QFETCH(QByteArray, frame);
    QFETCH(Verdict, verdict);
    QFETCH(int, length);
    QFETCH(int, code);
    const Judgement judgement = Judge(expected, frame);
    QCOMPARE(judgement.verdict, verdict);
    QCOMPARE(judgement.length, length);
    QCOMPARE(int(judgement.exceptionCode), code);
    // The same frame behind other bytes, judged at its offset.
    const QByteArray behind = QByteArray::fromHex("FFFF0103") + frame;
    const Judgement atOffset = Judge(expected, behind, 4);
    QCOMPARE(atOffset.verdict, verdict);
    QCOMPARE(atOffset.length, length);
}

} // namespace

class TestReplyJudge : public QObject
{
    Q_OBJECT

private slots:
    void readFromOneAddress_data();
    void readFromOneAddress();
    void readToAnyAddress_data();
    void readToAnyAddress();
    void storeToAnyAddress_data();
    void storeToAnyAddress();
    void addressChange_data();
    void addressChange();
    void everyPrefixWaitsForNoMoreThanTheFrame_data();
    void everyPrefixWaitsForNoMoreThanTheFrame();
    void expectedReply_data();
    void expectedReply();
    void soundFrameAt_data();
    void soundFrameAt();
    void uploadFrameAt_data();
    void uploadFrameAt();
    void crcHolds_data();
    void crcHolds();
    void replyWords_data();
    void replyWords();
};

void TestReplyJudge::readFromOneAddress_data()
{
    JudgeColumns();
    const QByteArray live = Live;
    Row(live, Verdict::Good, 17);
    // Bytes behind the frame do not count towards its length: 19 bytes arrive and 17 are judged.
    Row(live + "FF00", Verdict::Good, 17);
    Row(live.left(32) + "38", Verdict::BadCrc, 17);
    // One data byte is changed, 05 to 06, while the CRC stays that of the good reply.
    Row("01030C0D060C1C03E80001000A01680237", Verdict::BadCrc, 17);
    // The byte count damaged: the reply's length, not the count's, is judged.
    Row("01030A0D050C1C03E80001000A01680237", Verdict::BadCrc, 17);
    // 83 is the function 03 with its top bit set, which marks an exception; the 02 behind it is
    // the code.
    Row("018302C0F1", Verdict::Exception, 5, 2);
    Row(QByteArray("018302C0F1") + Live, Verdict::Exception, 5, 2);
    Row("018302C0F0", Verdict::BadCrc, 5);
    Row("02030C0D050C1C03E80001000A01684136", Verdict::ForeignAddress, 17);
    // Two bytes are enough to see that the address is foreign, but not how long the frame is, so
    // the length is 0.
    Row("0203", Verdict::ForeignAddress, 0);
    Row("01040C0D050C1C03E80001000A016804F0", Verdict::ForeignFunction, 17);
    Row("0104", Verdict::ForeignFunction, 0);
    // A sound reply to a read of one register: its count is 2 where six registers need 12.
    Row("010302000A3843", Verdict::ForeignCount, 7);
    Row(Upload1, Verdict::ForeignCount, 11);
    // Five bytes are there, and the length names the 17 of the whole reply, not the 12 that are
    // lacking.
    Row(live.left(10), Verdict::Incomplete, 17);
    Row("0103", Verdict::Incomplete, 17);
    // With the function still unknown, the reply could be an exception, the shortest answer with 5
    // bytes. The length therefore stays at 5 until the second byte decides.
    Row("01", Verdict::Incomplete, 5);
    Row("", Verdict::Incomplete, 5);
    Row("018302", Verdict::Incomplete, 5);
    // Another count: the shorter of the two lengths is due first.
    Row("01030A0D05", Verdict::Incomplete, 15);
}

void TestReplyJudge::readFromOneAddress()
{
    CheckJudge(Expect("010300000006", ReplyForm::Read));
}

void TestReplyJudge::readToAnyAddress_data()
{
    JudgeColumns();
    // The request went to 250, so the replying address is free: 07 here and FA in the next row are
    // both good.
    Row("07030201F43053", Verdict::Good, 7);
    Row("FA030201F45D87", Verdict::Good, 7);
    Row("07030201F4305300", Verdict::Good, 7);
    Row("07030201F43054", Verdict::BadCrc, 7);
    // The exception comes under the device's own address as well, here 07 with the code 4.
    Row("078304A0F2", Verdict::Exception, 5, 4);
    Row("078304A0F3", Verdict::BadCrc, 5);
    // 0 is the broadcast address and 251 lies above the devices': no device answers under either.
    Row("00030201F48593", Verdict::ForeignAddress, 7);
    Row("FB030201F46047", Verdict::ForeignAddress, 7);
    Row("07040201F43127", Verdict::ForeignFunction, 7);
    // A sound frame with the count 4 where one register needs 2; its own count gives the length, 5
    // + 4 = 9.
    Row("0703040001000A4DF4", Verdict::ForeignCount, 9);
    Row(Upload7, Verdict::ForeignCount, 11);
    Row("070302", Verdict::Incomplete, 7);
}

void TestReplyJudge::readToAnyAddress()
{
    CheckJudge(Expect("FA0300000001", ReplyForm::Read));
}

void TestReplyJudge::storeToAnyAddress_data()
{
    JudgeColumns();
    Row("01060A02000AABD5", Verdict::Good, 8);
    // An upload directly behind the echo is left for the next judgement: the length stays 8.
    Row(QByteArray("01060A02000AABD5") + Upload1, Verdict::Good, 8);
    // The frame is sound but repeats 0B where 0A was stored, so it does not confirm the store.
    Row("01060A02000B6A15", Verdict::EchoDiffers, 8);
    Row("01060A02000AABD4", Verdict::BadCrc, 8);
    Row("018602C3A1", Verdict::Exception, 5, 2);
    Row("018602C3A0", Verdict::BadCrc, 5);
    Row("00060A02000AAA04", Verdict::ForeignAddress, 8);
    Row("010302000A3843", Verdict::ForeignFunction, 7);
    // An upload has the function 03 of a read, so a store rejects it by its function before a
    // count matters.
    Row(Upload1, Verdict::ForeignFunction, 11);
    Row("01060A02", Verdict::Incomplete, 8);
    // 86 is 06 with the top bit set, so 5 bytes are due and not the 8 of an echo.
    Row("0186", Verdict::Incomplete, 5);
}

void TestReplyJudge::storeToAnyAddress()
{
    CheckJudge(Expect("FA060A02000A", ReplyForm::Echo));
}

void TestReplyJudge::addressChange_data()
{
    JudgeColumns();
    // 1 to 5: the sensor's own replies carry the new address at index 3.
    Row("01060B0526EA", Verdict::Good, 6);
    Row("01060B0526EAFFFF", Verdict::Good, 6);
    Row("01060B05006BDA", Verdict::Good, 7);
    Row("01060B0000054BED", Verdict::Good, 8);
    // Has the shape of the echo, but names address 6 where 5 was asked for.
    Row("01060B0000060BEC", Verdict::EchoDiffers, 8);
    Row("01060B0000054BEE", Verdict::BadCrc, 8);
    // A sound own reply naming another address is no answer to this change.
    Row("01060B07A72B", Verdict::Incomplete, 7);
    Row("018602C3A1", Verdict::Exception, 5, 2);
    Row("02060B0000054BDE", Verdict::ForeignAddress, 8);
    Row("010302000A3843", Verdict::ForeignFunction, 7);
    // These three bytes are common to the three shapes, so the shortest of them, 6 bytes, is due.
    Row("01060B", Verdict::Incomplete, 6);
    // Six bytes are there but their CRC does not hold, so the 7-byte shape is the next one to wait
    // for.
    Row("01060B05006B", Verdict::Incomplete, 7);
}

void TestReplyJudge::addressChange()
{
    CheckJudge(Expect("01060B000005", ReplyForm::AddressChange));
}

// What the engine sets the receive threshold from: a prefix asking for more
// than the whole frame would leave the reply unread until the time-out.
void TestReplyJudge::everyPrefixWaitsForNoMoreThanTheFrame_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<ReplyForm>("form");
    QTest::addColumn<QByteArray>("frame");
    const auto row = [](const char *request, ReplyForm form, const char *frame) {
        QTest::addRow("%s after %s", qPrintable(Spaced(frame)), qPrintable(Spaced(request)))
            << QByteArray(request) << form << QByteArray::fromHex(frame);
    };
    row("010300000006", ReplyForm::Read, Live);
    row("010300000006", ReplyForm::Read, "018302C0F1");
    row("FA0300000001", ReplyForm::Read, "07030201F43053");
    row("FA060A02000A", ReplyForm::Echo, "01060A02000AABD5");
    row("FA060A02000A", ReplyForm::Echo, "018602C3A1");
    row("01060B000005", ReplyForm::AddressChange, "01060B0526EA");
    row("01060B000005", ReplyForm::AddressChange, "01060B05006BDA");
    row("01060B000005", ReplyForm::AddressChange, "01060B0000054BED");
}

void TestReplyJudge::everyPrefixWaitsForNoMoreThanTheFrame()
{
    QFETCH(QByteArray, request);
    QFETCH(ReplyForm, form);
    QFETCH(QByteArray, frame);
    const Expectation expected = Expect(request, form);
    // Starts at 0 bytes and stops one short of the whole frame, which is judged after the loop.
    for (qsizetype n = 0; n < frame.size(); ++n) {
        // An exact copy of n bytes lets the sanitizers see a read past them.
        const QByteArray part(frame.constData(), n);
        const Judgement judgement = Judge(expected, part);
        QCOMPARE(judgement.verdict, Verdict::Incomplete);
        // The length must exceed what is there, or nothing more would be waited for, and must not
        // pass the frame's end. With one byte of the live reply, 5 fits; with two, 17 does.
        QVERIFY2(judgement.length > n && judgement.length <= frame.size(), qPrintable(QString::number(n)));
    }
    const QByteArray whole(frame.constData(), frame.size());
    const Judgement judgement = Judge(expected, whole);
    QVERIFY(judgement.verdict == Verdict::Good || judgement.verdict == Verdict::Exception);
    QCOMPARE(judgement.length, frame.size());
}

void TestReplyJudge::expectedReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<ReplyForm>("form");
    QTest::addColumn<int>("length");
    QTest::newRow("01 03 00 00 00 06") << QByteArray("010300000006") << ReplyForm::Read << 17;
    QTest::newRow("FA 03 00 00 00 01") << QByteArray("FA0300000001") << ReplyForm::Read << 7;
    QTest::newRow("01 03 00 06 00 08") << QByteArray("010300060008") << ReplyForm::Read << 21;
    // Function 04 is counted like 03: 5 + 2 * 2 = 9 bytes.
    QTest::newRow("01 04 00 00 00 02") << QByteArray("010400000002") << ReplyForm::Read << 9;
    QTest::newRow("FA 06 0A 02 00 0A") << QByteArray("FA060A02000A") << ReplyForm::Echo << 8;
    QTest::newRow("01 10 00 0A 00 01") << QByteArray("0110000A0001") << ReplyForm::Echo << 8;
}

void TestReplyJudge::expectedReply()
{
    QFETCH(QByteArray, request);
    QFETCH(ReplyForm, form);
    QFETCH(int, length);
    // The inner Expect() serves to build the request frame alone. Its Read form is dropped, and
    // ExpectReply() has to find the form from the function: the rows with 06 and 10 expect Echo.
    const Expectation expected = ExpectReply(Expect(request, ReplyForm::Read).request);
    QCOMPARE(int(expected.form), int(form));
    QCOMPARE(expected.length(), length);
}

void TestReplyJudge::soundFrameAt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    const auto row = [](const char *hex, int offset, int length) {
        QTest::addRow("%s at %d", qPrintable(Spaced(hex)), offset) << QByteArray::fromHex(hex) << offset << length;
    };
    row("010302000A3843", 0, 7);
    row("FFFF010302000A3843", 2, 7);
    // Offset 1 is the second FF: a sound frame one byte further on must not be reported here.
    row("FFFF010302000A3843", 1, 0);
    row("018302C0F1", 0, 5);
    row("01060A02000AABD5", 0, 8);
    row("0110000A000121CB", 0, 8);
    // A byte count of 0 still makes a sound frame: three bytes of head and two of CRC.
    row("01030020F0", 0, 5);
    row("010302000A3842", 0, 0);
    // The byte count names more bytes than there are.
    row("01030C0D050C1C03E8", 0, 0);
    // A function neither read nor write, its CRC holding over five bytes.
    row("012B003EF0", 0, 0);
    // Offsets before the start, inside the frame, at its end and far behind it must give 0 without
    // reading outside the bytes.
    row("010302000A3843", -1, 0);
    row("010302000A3843", 3, 0);
    row("010302000A3843", 7, 0);
    row("010302000A3843", 100, 0);
    row("", 0, 0);
}

void TestReplyJudge::soundFrameAt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, length);
    QCOMPARE(SoundFrameAt(bytes, offset), length);
}

void TestReplyJudge::uploadFrameAt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("upload");
    const auto row = [](const QByteArray &hex, int offset, bool upload) {
        QTest::addRow("%s at %d", qPrintable(Spaced(hex)), offset) << QByteArray::fromHex(hex) << offset << upload;
    };
    const QByteArray upload = Upload1;
    row(upload, 0, true);
    row(Upload7, 0, true);
    row("FF" + upload, 1, true);
    row("FF" + upload, 0, false);
    // Ten bytes of the upload with 41 as the last CRC byte in place of 40.
    row(upload.left(20) + "41", 0, false);
    row(upload.left(20), 0, false);
    // Eleven sound bytes of another shape: function 04, and a count of 4.
    row("0104060D050C1C03E86FA6", 0, false);
    row("010304000100022A32FFFF", 0, false);
    row(upload, 1, false);
    row(upload, 11, false);
    row(upload, -1, false);
    // An offset further below zero than the upload is long.
    row(upload, -20, false);
}

void TestReplyJudge::uploadFrameAt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(bool, upload);
    QCOMPARE(UploadFrameAt(bytes, offset), upload);
}

void TestReplyJudge::crcHolds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("holds");
    const auto row = [](const char *hex, int offset, int length, bool holds) {
        QTest::addRow("%s from %d for %d", qPrintable(Spaced(hex)), offset, length)
            << QByteArray::fromHex(hex) << offset << length << holds;
    };
    row("010302000A3843", 0, 7, true);
    // The last byte is left out, so the CRC would be sought one place too early.
    row("010302000A3843", 0, 6, false);
    row("FF010302000A3843", 1, 7, true);
    row("FF010302000A3843", 0, 8, false);
    // Three bytes are the shortest frame that can hold: one byte and its CRC.
    row("017E80", 0, 3, true);
    // Worked by hand: FFFF xor FF is FF00, eight shifts without a carry give 00FF, and the low
    // byte first makes FF 00.
    row("FFFF00", 0, 3, true);
    // The CRC of no bytes is FF FF: two bytes make no frame.
    row("FFFF", 0, 2, false);
    // The length runs past the end by one byte; in the next row the offset pushes the end out
    // instead.
    row("010302000A3843", 0, 8, false);
    row("010302000A3843", 1, 7, false);
    row("010302000A3843", -1, 7, false);
    row("010302000A3843", 7, 0, false);
    row("010302000A3843", 0, -1, false);
    row("", 0, 0, false);
}

void TestReplyJudge::crcHolds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(bool, holds);
    QCOMPARE(CrcHolds(bytes, offset, length), holds);
}

void TestReplyJudge::replyWords_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<quint16>>("words");
    // Words are read high byte first: 0D 05 is 13 * 256 + 5 = 3333.
    QTest::newRow(Live) << QByteArray::fromHex(Live) << QList<quint16>{3333, 3100, 1000, 1, 10, 360};
    // 65535 is the sensor's own value here, not the window's 0.
    QTest::newRow("01 03 04 00 FF FF FF CB B3")
        << QByteArray::fromHex("01030400FFFFFFCBB3") << QList<quint16>{255, 65535};
    // A count of 0 gives an empty list rather than words made from the CRC.
    QTest::newRow("01 03 00 20 F0") << QByteArray::fromHex("01030020F0") << QList<quint16>{};
}

void TestReplyJudge::replyWords()
{
    QFETCH(QByteArray, reply);
    QFETCH(QList<quint16>, words);
    QCOMPARE(ReplyWords(reply), words);
}

QTEST_GUILESS_MAIN(TestReplyJudge)
#include "tst_replyjudge.moc"
