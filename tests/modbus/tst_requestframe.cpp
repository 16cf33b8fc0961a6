/*
 * Checks the Modbus request helpers against fixed expected values: the CRC, the full eight-byte
 * frame, the hex text of sent and received bytes, and the reply length worked out from a request.
 * Table rows hold requests as hex text, which Bytes turns into the six-byte array that
 * BuildRequestFrame completes with a CRC. The finished frame then feeds the comparison directly,
 * RequestHex or ExpectedReplyLength. The tests share no state and need no serial port or event
 * loop.
 */
#include "modbus/requestframe.h"

#include <QtTest>

// Reference CRCs come from an independent CRC-16/MODBUS implementation
// (poly 0xA001 reflected, init 0xFFFF, no final XOR, low byte first on the line).
class TestRequestFrame : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot's _data partner first, then runs the slot once per row; the names must
    // match apart from that suffix.
    void frameCrc_data();
    void frameCrc();
    void crcKeepsOnlyLastCall();
    void crcNeverReadsPastTheBytes();
    void formatHex_data();
    void formatHex();
    void everyByteShowsAsTwoDigits();
    void requestHex();
    void receivedHex_data();
    void receivedHex();
    void replyLength_data();
    void replyLength();
};

// The hex must decode to at least six bytes, since the loop reads indexes 0 to 5; further bytes
// are ignored.
static RequestBytes Bytes(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    RequestBytes bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[std::size_t(i)] = quint8(raw.at(i));
    return bytes;
}

void TestRequestFrame::frameCrc_data()
{
    QTest::addColumn<QByteArray>("first6");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("01 03 00 00 00 01") << QByteArray("010300000001") << QByteArray("010300000001840A");
    QTest::newRow("01 03 00 00 00 06") << QByteArray("010300000006") << QByteArray("010300000006C5C8");
    QTest::newRow("FA 03 00 00 00 01") << QByteArray("FA0300000001") << QByteArray("FA03000000019181");
    QTest::newRow("FA 06 0A 01 00 01") << QByteArray("FA060A010001") << QByteArray("FA060A0100010F99");
    QTest::newRow("01 03 00 02 00 03") << QByteArray("010300020003") << QByteArray("010300020003A40B");
    QTest::newRow("FA 06 0A 06 FF FF") << QByteArray("FA060A06FFFF") << QByteArray("FA060A06FFFF7E28");
    QTest::newRow("01 06 0B 00 00 02") << QByteArray("01060B000002") << QByteArray("01060B0000020A2F");
}

void TestRequestFrame::frameCrc()
{
    QFETCH(QByteArray, first6);
    QFETCH(QByteArray, frame);
    QCOMPARE(BuildRequestFrame(Bytes(first6)).toByteArray().toHex().toUpper(), frame);
}

void TestRequestFrame::crcKeepsOnlyLastCall()
{
    // The second argument is the index of the last byte covered, not a count: 5 takes in all six
    // bytes. HiByte is the CRC byte sent first, so 84 0A on the line gives HiByte 0x84 and LoByte
    // 0x0A.
    const Crc16Result first = Crc16(QByteArray::fromHex("010300000001"), 5);
    QCOMPARE(first.HiByte, 0x84);
    QCOMPARE(first.LoByte, quint8(0x0A));
    const Crc16Result second = Crc16(QByteArray::fromHex("FA0300000001"), 5);
    QCOMPARE(second.HiByte, 0x91);
    QCOMPARE(second.LoByte, quint8(0x81));
}

void TestRequestFrame::crcNeverReadsPastTheBytes()
{
    const QByteArray three = QByteArray::fromHex("010300");
    // Index 5 lies beyond the last byte, index 2, so the result must equal that of the exact call.
    const Crc16Result clamped = Crc16(three, 5);
    const Crc16Result exact = Crc16(three, 2);
    QCOMPARE(clamped.HiByte, exact.HiByte);
    QCOMPARE(clamped.LoByte, exact.LoByte);
}

void TestRequestFrame::formatHex_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("00") << 0x00 << "00";
    QTest::newRow("05") << 0x05 << "05";
    QTest::newRow("0A") << 0x0A << "0A";
    QTest::newRow("0F") << 0x0F << "0F";
    QTest::newRow("10") << 0x10 << "10";
    QTest::newRow("A5") << 0xA5 << "A5";
    QTest::newRow("FF") << 0xFF << "FF";
}

void TestRequestFrame::formatHex()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(FormatHex(quint8(value)), text);
}

void TestRequestFrame::everyByteShowsAsTwoDigits()
{
    for (int value = 0; value <= 0xFF; ++value) {
        const QString text = FormatHex(quint8(value));
        QCOMPARE(text.size(), 2);
        QCOMPARE(text.toInt(nullptr, 16), value);
        QCOMPARE(text, text.toUpper());
    }
}

void TestRequestFrame::requestHex()
{
    const QString text = RequestHex(BuildRequestFrame(Bytes("FA060A010001")));
    QCOMPARE(text, QStringLiteral("FA 06 0A 01 00 01 0F 99 "));
    // Eight bytes at three characters each, counting the trailing space.
    QCOMPARE(text.size(), 24);
}

void TestRequestFrame::receivedHex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Here the space comes before each byte, unlike RequestHex, where it follows.
    QTest::newRow("reply") << QByteArray::fromHex("010302000A3843") << " 01 03 02 00 0A 38 43";
    QTest::newRow("05") << QByteArray::fromHex("05") << " 05";
    QTest::newRow("A5") << QByteArray::fromHex("A5") << " A5";
    QTest::newRow("nothing") << QByteArray() << "";
}

void TestRequestFrame::receivedHex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(ReceivedHex(bytes), text);
}

void TestRequestFrame::replyLength_data()
{
    QTest::addColumn<QByteArray>("first6");
    QTest::addColumn<int>("length");
    // A reply takes five bytes plus two per register: 5 + 2 × 1 = 7, and 5 + 2 × 6 = 17.
    QTest::newRow("count 1") << QByteArray("010300000001") << 7;
    QTest::newRow("count 6") << QByteArray("010300000006") << 17;
    QTest::newRow("count 8") << QByteArray("010300060008") << 21;
    // The count field is 0x0101, but only its low byte, 1, enters the sum, so the length stays 7.
    QTest::newRow("high count byte ignored") << QByteArray("010300000101") << 7;
}

void TestRequestFrame::replyLength()
{
    QFETCH(QByteArray, first6);
    QFETCH(int, length);
    QCOMPARE(int(ExpectedReplyLength(BuildRequestFrame(Bytes(first6)))), length);
}

QTEST_APPLESS_MAIN(TestRequestFrame)
#include "tst_requestframe.moc"
