/*
 * Drives the storing of single items and the read-back of several through a rig that stands in for
 * port and panel. A store takes its text from a value box, then either sends a frame or shows a
 * message. A read-back sends a request, and the bytes of its reply end up in the value boxes. Each
 * data row that needs a rig builds a fresh one, so no request state passes from one row to the
 * next; the decoding rows call DecodeReadBack directly.
 */
#include "sensor/parameters.h"
#include "sensorrig.h"

#include <QtTest>

namespace {

const QString LetterMessage = QStringLiteral("你输入的值有误，请输入0-9的数据，不能含字母！");
const QString ModeMessage = QStringLiteral("你输入的值有误，正确的值范围为0或1!");
const QString WakeMessage = QStringLiteral("你输入的值有误，正确的值范围为6500!");
const QString BoundMessage = QStringLiteral("你输入的值有误，正确的值范围为0到65000!");
// Expected for negative values and for those beyond 16 bits, unless a narrower bound of the row
// has already refused them.
const QString RegisterMessage = QStringLiteral("你输入的值有误，超出寄存器的取值范围!");

struct ParameterRig : SensorRig
{
    // Declared in the derived struct, so the exchange and panel it refers to are built before it
    // and destroyed after it.
    Parameters parameters{exchange, panel};

    using SensorRig::SensorRig;
};

} // namespace

class TestParameters : public QObject
{
    Q_OBJECT

private slots:
    void store_data();
    void store();
    void storeRefusals_data();
    void storeRefusals();
    void storeOnClosedPort();
    void readBackRequest_data();
    void readBackRequest();
    void readBackOnClosedPort();
    void decodeReadBack_data();
    void decodeReadBack();
    void readBackReplyFillsItems();
};

void TestParameters::store_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent");
    // The fourth byte is the row plus one, and the value follows with its high byte first: row 2
    // with 360, or 0x0168, gives 03 01 68. Only the first three rows spell out the closing CRC.
    QTest::newRow("wake 10") << 1 << "10" << "FA 06 0A 02 00 0A BE 5E";
    QTest::newRow("mode 1") << 0 << "1" << "FA 06 0A 01 00 01 0F 99";
    QTest::newRow("sleep 360") << 2 << "360" << "FA 06 0A 03 01 68 6F E7";
    QTest::newRow("mode 0.5 to even") << 0 << "0.5" << "FA 06 0A 01 00 00";
    QTest::newRow("mode 0.7") << 0 << "0.7" << "FA 06 0A 01 00 01";
    QTest::newRow("mode bound itself") << 0 << "1" << "FA 06 0A 01 00 01";
    QTest::newRow("wake 65000") << 1 << "65000" << "FA 06 0A 02 FD E8";
    QTest::newRow("wake 6501") << 1 << "6501" << "FA 06 0A 02 19 65";
    QTest::newRow("item 2 65535") << 4 << "65535" << "FA 06 0A 05 FF FF";
    QTest::newRow("minus zero is zero") << 4 << "-0" << "FA 06 0A 05 00 00";
    QTest::newRow("item 2 1.5 to even") << 4 << "1.5" << "FA 06 0A 05 00 02";
    QTest::newRow("item 2 2.5 to even") << 4 << "2.5" << "FA 06 0A 05 00 02";
    QTest::newRow("item 2 65534.5 to even") << 4 << "65534.5" << "FA 06 0A 05 FF FE";
    // A float cannot hold 0.50000001 and keeps 0.5, a tie that goes to 0. Read as a double it
    // would round to 1.
    QTest::newRow("read in single precision") << 4 << "0.50000001" << "FA 06 0A 05 00 00";
    QTest::newRow("blanks and exponent") << 4 << " 1.2e3 " << "FA 06 0A 05 04 B0";
    QTest::newRow("item 8, hidden row") << 10 << "3" << "FA 06 0A 0B 00 03";
}

void TestParameters::store()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, sent);
    ParameterRig rig;
    // The boxes of the items start at index 3, behind the three live values, so row 0 reads
    // values[3].
    rig.panel.values[std::size_t(row + 3)] = text;
    rig.parameters.cmdSet_Click(row);

    // Compares only as many characters as the row gives, which lets rows leave out the CRC.
    QCOMPARE(rig.sentHex().left(sent.size()), sent);
    QCOMPARE(rig.port.RThreshold(), 8); // the whole echo
    QCOMPARE(rig.exchange.RequestKind(), qint16(6));
    QCOMPARE(rig.panel.lamp(), Lamp::imgConnected);
    QVERIFY(rig.panel.messages.isEmpty());
}

void TestParameters::storeRefusals_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("12a") << 0 << "12a" << LetterMessage;
    QTest::newRow("abc") << 4 << "abc" << LetterMessage;
    QTest::newRow("empty") << 9 << "" << LetterMessage;
    QTest::newRow("mode 1.5") << 0 << "1.5" << ModeMessage;
    QTest::newRow("mode 2") << 0 << "2" << ModeMessage;
    // The nearest float is about 1.00000012, still above 1. Rounding before the bound check would
    // turn it into a valid 1.
    QTest::newRow("mode just above 1 in single precision") << 0 << "1.0000001" << ModeMessage;
    // Half to even would make this 65000, which is allowed, so the bound has to be checked on the
    // unrounded value.
    QTest::newRow("wake 65000.5") << 1 << "65000.5" << WakeMessage;
    QTest::newRow("wake 65001") << 1 << "65001" << WakeMessage;
    QTest::newRow("sleep 65001") << 2 << "65001" << BoundMessage;
    QTest::newRow("item 1 70000") << 3 << "70000" << BoundMessage;
    QTest::newRow("bound before register range") << 0 << "1e39" << ModeMessage;
    QTest::newRow("item 2 70000") << 4 << "70000" << RegisterMessage;
    QTest::newRow("item 2 65535.5") << 4 << "65535.5" << RegisterMessage;
    // Two's complement would send 65535 for -1, to every sensor on the line.
    QTest::newRow("mode -1") << 0 << "-1" << RegisterMessage;
    QTest::newRow("wake -1, under its bound only as 65535") << 1 << "-1" << RegisterMessage;
    QTest::newRow("item 1 -5") << 3 << "-5" << RegisterMessage;
    // Rounding first would give zero and let it through, whereas "-0" is accepted as a plain zero.
    QTest::newRow("item 2 -0.3, below zero before rounding") << 4 << "-0.3" << RegisterMessage;
    QTest::newRow("-70000") << 6 << "-70000" << RegisterMessage;
    QTest::newRow("too large for single precision") << 7 << "1e39" << RegisterMessage;
    QTest::newRow("too small for single precision") << 8 << "-1e39" << RegisterMessage;
}

void TestParameters::storeRefusals()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ParameterRig rig;
    // Differs from the 6 that a store sets, so a refused store that still changed the kind can be
    // told apart.
    rig.exchange.setRequestKind(1);
    rig.panel.values[std::size_t(row + 3)] = text;
    // Taken after the input is in place, so that the comparison covers the click alone.
    rig.snapshot();
    rig.parameters.cmdSet_Click(row);
    rig.verifyOnlyMessage(message);
}

// With the port closed a store still builds and shows its frame and sets the request kind; only
// the lamp tells of the failure. The read-back below behaves differently: it shows a message and
// leaves kind and command text as they were.
void TestParameters::storeOnClosedPort()
{
    ParameterRig rig(false);
    rig.panel.values[4] = QStringLiteral("10");
    rig.parameters.cmdSet_Click(1);

    QCOMPARE(rig.panel.text(Box::txtCommand), QStringLiteral("FA 06 0A 02 00 0A BE 5E "));
    QCOMPARE(rig.panel.lamp(), Lamp::imgNotConnected);
    QCOMPARE(rig.exchange.RequestKind(), qint16(6));
    QCOMPARE(rig.exchange.ReplyLength(), qint16(6));
    QVERIFY(rig.panel.messages.isEmpty());
}

void TestParameters::readBackRequest_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("sent");
    QTest::newRow("defaults") << "1" << "3" << "01 03 00 06 00 08 A4 0D";
    QTest::newRow("address abc gives 0") << "abc" << "3" << "00 03 00 06 00 08";
    // A number beyond a byte gives 0 just as a text without a number does, and 3.5 becomes 4, as
    // tst_numberrules expects of RoundedHalfEvenByte.
    QTest::newRow("address 300 gives 0") << "300" << "3" << "00 03 00 06 00 08";
    QTest::newRow("function 3.5 to even") << "1" << "3.5" << "01 04 00 06 00 08";
}

void TestParameters::readBackRequest()
{
    QFETCH(QString, station);
    QFETCH(QString, function);
    QFETCH(QString, sent);
    ParameterRig rig;
    rig.panel.setText(Box::txtStationID, station);
    rig.panel.setText(Box::txtFunID, function);
    rig.parameters.Command3_Click();

    QCOMPARE(rig.sentHex().left(sent.size()), sent);
    // Three leading bytes, eight registers of two bytes and a two-byte CRC: 3 + 16 + 2 = 21.
    QCOMPARE(rig.port.RThreshold(), 21);
    QCOMPARE(rig.exchange.RequestKind(), qint16(9));
    QCOMPARE(rig.panel.lamp(), Lamp::ImgYellow);
    QVERIFY(rig.panel.messages.isEmpty());
}

void TestParameters::readBackOnClosedPort()
{
    ParameterRig rig(false);
    rig.exchange.setRequestKind(6);
    // Set beforehand so that the check below proves the click clears it.
    rig.exchange.setPortReady(true);
    rig.parameters.Command3_Click();

    QCOMPARE(rig.panel.messageTexts(), QStringList{ClosedPortMessage});
    QVERIFY(!rig.exchange.PortReady());
    QCOMPARE(rig.exchange.RequestKind(), qint16(6));
    QCOMPARE(rig.panel.text(Box::txtCommand), QStringLiteral("old request"));
}

void TestParameters::decodeReadBack_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("black");
    // Pairs start at the fourth byte, high byte first, and fill boxes from 6 on. The count of 0x10
    // ends them after eight, so the CRC is not taken for a ninth. The pair FF FF is shown as 0,
    // while 65531 in the next row stays as it is.
    QTest::newRow("eight items")
        << QByteArray::fromHex("01031000 0A00 1413 8803 E800 64FF FF01 6009 306463")
        << QStringList{"6:10", "7:20", "8:5000", "9:1000", "10:100", "11:0", "12:352", "13:2352"}
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("stored -5 reads 65531") << ReadReply({65531}) << QStringList{"6:65531"} << QList<int>{0};
    // The count promises 16 bytes but only seven follow, so three pairs are decoded and the single
    // 03 is dropped.
    QTest::newRow("cut short: whole pairs only")
        << QByteArray::fromHex("010310000A0014138803") << QStringList{"6:10", "7:20", "8:5000"}
        << QList<int>{0, 1, 2};
    // Boxes 6 to 15 take the first ten of the twenty pairs; the rest are ignored.
    QTest::newRow("more pairs than boxes") << ReadReply(QList<quint16>(20, 4))
        << QStringList{"6:4", "7:4", "8:4", "9:4", "10:4", "11:4", "12:4", "13:4", "14:4", "15:4"}
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("count 0") << QByteArray::fromHex("010300000000") << QStringList{} << QList<int>{};
    QTest::newRow("four bytes") << QByteArray::fromHex("01031000") << QStringList{} << QList<int>{};
}

void TestParameters::decodeReadBack()
{
    QFETCH(QByteArray, received);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, black);
    const ValueWrites writes = DecodeReadBack(received);
    QCOMPARE(WriteTexts(writes), texts);
    QCOMPARE(writes.black, black);
}

void TestParameters::readBackReplyFillsItems()
{
    ParameterRig rig;
    // The request has to go out first, because a reply is judged by what the exchange is waiting
    // for.
    rig.parameters.Command3_Click();
    rig.reply("010310000A00141388 03E80064FFFF0160 09306463");

    QCOMPARE(rig.panel.values[6], QStringLiteral("10"));
    QCOMPARE(rig.panel.values[13], QStringLiteral("2352"));
    // These flags count items, not boxes: item 7 belongs to box 13, the last of the eight values.
    QVERIFY(rig.panel.black[7]);
    QVERIFY(!rig.panel.black[8]);
}

QTEST_GUILESS_MAIN(TestParameters)
#include "tst_parameters.moc"
