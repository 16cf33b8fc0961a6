/*
 * Drives the calibration window's read and calculate buttons against a fake port and panel, and
 * tests the two free functions behind them alone. A read goes out through the exchange, and its
 * reply must end up in the one value box that belongs to the button pressed. The calculation takes
 * its reference points from boxes 12 to 15 and puts the coefficient in box 10 and the offset in
 * box 11, without touching the port. A refused calculation may show its message and change nothing
 * else.
 */
#include "sensor/calibration.h"
#include "sensorrig.h"

#include <QtTest>

namespace {

const QString LetterMessage = QStringLiteral("你输入的值有误，请输入0-9的数据，不能含字母！");
const QString DivisorMessage = QStringLiteral("除数不能为零");
const QString RangeMessage = QStringLiteral("计算结果超出范围!");

// The calibration member is built after the SensorRig base, so the exchange and panel it is given
// already exist. The inherited constructor lets a test start with the port closed.
struct CalibrationRig : SensorRig
{
    Calibration calibration{exchange, panel};

    using SensorRig::SensorRig;

    void setReferencePoints(const QString &lowVoltage, const QString &highVoltage, const QString &lowResistance,
                            const QString &highResistance)
    {
        panel.values[12] = lowVoltage;
        panel.values[13] = highVoltage;
        panel.values[14] = lowResistance;
        panel.values[15] = highResistance;
    }
};

// Both temperature tables start with these four columns. Qt Test matches the values of a row to
// the columns by position, so a table must call this before adding its own columns and rows.
void AddReferenceColumns()
{
    QTest::addColumn<QString>("lowVoltage");
    QTest::addColumn<QString>("highVoltage");
    QTest::addColumn<QString>("lowResistance");
    QTest::addColumn<QString>("highResistance");
}

} // namespace

class TestCalibration : public QObject
{
    Q_OBJECT

private slots:
    void readRequest_data();
    void readRequest();
    void readOnClosedPort();
    void replyLandsInItsBox_data();
    void replyLandsInItsBox();
    void decodeRawVoltage_data();
    void decodeRawVoltage();
    void temperatureConstants_data();
    void temperatureConstants();
    void temperatureRefusals_data();
    void temperatureRefusals();
    void wholeNumberText_data();
    void wholeNumberText();
};

void TestCalibration::readRequest_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<qint16>("kind");
    // Items 1 and 2 read the same register 0E, so only the request kind, 3 or 4, tells later which
    // box the value is for. Items 7 and 8 share register 0F in the same way.
    QTest::newRow("item 1") << 0 << "1" << "3" << "01 03 00 0E 00 01 E5 C9" << qint16(3);
    QTest::newRow("item 2") << 1 << "1" << "3" << "01 03 00 0E 00 01 E5 C9" << qint16(4);
    QTest::newRow("item 7") << 2 << "1" << "3" << "01 03 00 0F 00 01 B4 09" << qint16(7);
    QTest::newRow("item 8") << 3 << "1" << "3" << "01 03 00 0F 00 01 B4 09" << qint16(8);
    // The fraction of an address is cut off, 2.9 giving 02, and a text that is no number or lies
    // outside a byte gives 00 instead of a refusal.
    QTest::newRow("address 2.9") << 0 << "2.9" << "3" << "02 03 00 0E 00 01" << qint16(3);
    QTest::newRow("address 300") << 0 << "300" << "3" << "00 03 00 0E 00 01" << qint16(3);
    QTest::newRow("address -1") << 0 << "-1" << "3" << "00 03 00 0E 00 01" << qint16(3);
    QTest::newRow("address abc") << 0 << "abc" << "3" << "00 03 00 0E 00 01" << qint16(3);
    // The function code is rounded to nearest with halves going to the even number, unlike the
    // address: 3.5 gives 04 but 2.5 gives 02.
    QTest::newRow("function 3.5") << 0 << "1" << "3.5" << "01 04 00 0E 00 01" << qint16(3);
    QTest::newRow("function 2.5") << 0 << "1" << "2.5" << "01 02 00 0E 00 01" << qint16(3);
}

void TestCalibration::readRequest()
{
    QFETCH(int, button);
    QFETCH(QString, station);
    QFETCH(QString, function);
    QFETCH(QString, sent);
    QFETCH(qint16, kind);
    CalibrationRig rig;
    rig.panel.setText(Box::txtStationID, station);
    rig.panel.setText(Box::txtFunID, function);
    rig.calibration.cmdRead_Click(button);

    // Only as many characters as the row holds are compared, so rows that end before the CRC check
    // the six request bytes alone.
    QCOMPARE(rig.sentHex().left(sent.size()), sent);
    // Seven bytes are the whole reply to a one-register read: address, function, byte count, two
    // data bytes and two CRC bytes.
    QCOMPARE(rig.port.RThreshold(), 7);
    QCOMPARE(rig.exchange.RequestKind(), kind);
    QVERIFY(rig.panel.messages.isEmpty());
}

void TestCalibration::readOnClosedPort()
{
    CalibrationRig rig(false);
    // Set to values that the refused click would have to disturb: the ready flag must fall, while
    // kind 9 must survive instead of becoming 7.
    rig.exchange.setPortReady(true);
    rig.exchange.setRequestKind(9);
    rig.calibration.cmdRead_Click(2);

    QCOMPARE(rig.panel.messageTexts(), QStringList{ClosedPortMessage});
    QCOMPARE(rig.panel.lamp(), Lamp::imgNotConnected);
    QVERIFY(!rig.exchange.PortReady());
    QCOMPARE(rig.exchange.RequestKind(), qint16(9));
    QCOMPARE(rig.panel.text(Box::txtCommand), QStringLiteral("old request"));
}

void TestCalibration::replyLandsInItsBox_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("box");
    QTest::newRow("item 1") << 0 << 6;
    QTest::newRow("item 2") << 1 << 7;
    QTest::newRow("item 7") << 2 << 12;
    QTest::newRow("item 8") << 3 << 13;
}

void TestCalibration::replyLandsInItsBox()
{
    QFETCH(int, button);
    QFETCH(int, box);
    CalibrationRig rig;
    // A copy from before the click, so that the loop below can show that the other fifteen boxes
    // kept their texts.
    const auto values = rig.panel.values;
    rig.calibration.cmdRead_Click(button);
    // The data bytes 01 60 are 0x0160, which is 352, and the seven bytes reach the receive
    // threshold, so the reply is handled within this call.
    rig.reply("0103020160B9FC");

    for (int index = 0; index < 16; ++index)
        QCOMPARE(rig.panel.values.at(std::size_t(index)),
                 index == box ? QStringLiteral("352") : values.at(std::size_t(index)));
    QCOMPARE(rig.panel.black, (std::array<bool, 16>{}));
}

void TestCalibration::decodeRawVoltage_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("text"); // empty: the box keeps its text
    QTest::newRow("352") << QByteArray::fromHex("0103020160B9FC") << "352";
    QTest::newRow("2352") << QByteArray::fromHex("0103020930") << "2352";
    QTest::newRow("32767") << QByteArray::fromHex("0103027FFF") << "32767";
    QTest::newRow("0") << QByteArray::fromHex("0103020000") << "0";
    // The value has to fit a signed 16-bit number, so 0x7FFF is the last one shown and 0x8000
    // gives no text.
    QTest::newRow("32768 does not fit") << QByteArray::fromHex("0103028000") << "";
    QTest::newRow("65535 does not fit") << QByteArray::fromHex("010302FFFF") << "";
    // The value is taken from the bytes at index 3 and 4, high byte first, whatever the count at
    // index 2 says. Five bytes are therefore enough, and the CRC is not needed here.
    QTest::newRow("byte count not looked at") << QByteArray::fromHex("0103000160") << "352";
    QTest::newRow("four bytes") << QByteArray::fromHex("01030201") << "";
    QTest::newRow("nothing") << QByteArray() << "";
}

void TestCalibration::decodeRawVoltage()
{
    QFETCH(QByteArray, received);
    QFETCH(QString, text);
    // A missing result is turned into an empty string so that one column can stand for both
    // outcomes.
    QCOMPARE(DecodeRawVoltage(received).value_or(QString()), text);
}

void TestCalibration::temperatureConstants_data()
{
    AddReferenceColumns();
    QTest::addColumn<QString>("coefficient");
    QTest::addColumn<QString>("offset");
    // The coefficient is the slope times 1000000: 23.24 / 2000 gives 11620 on paper, and the
    // expected 11619 shows a result a hair below being cut down, not rounded to nearest. The
    // offset is the resistance at voltage 0 times 100: 100 - 352 * 0.01162 is 95.90976, so 9590.
    QTest::newRow("defaults") << "352" << "2352" << "100.00" << "123.24" << "11619" << "9590";
    QTest::newRow("500 to 1500") << "500" << "1500" << "100" << "123.24" << "23239" << "8837";
    QTest::newRow("falling resistance") << "352" << "2352" << "123.24" << "100.00" << "-11620" << "12733";
    // With the low voltage at 0 the offset is the low resistance times 100, here 12345678. That is
    // eight digits, one more than the offset's text keeps, hence the exponent form.
    QTest::newRow("offset in exponent form") << "0" << "1" << "123456.78" << "123457.78" << "1000000"
                                             << "1.234568E+07";
    QTest::newRow("negative offset in exponent form") << "0" << "2" << "-123456.78" << "-123455.78" << "500000"
                                                      << "-1.234568E+07";
}

void TestCalibration::temperatureConstants()
{
    QFETCH(QString, lowVoltage);
    QFETCH(QString, highVoltage);
    QFETCH(QString, lowResistance);
    QFETCH(QString, highResistance);
    QFETCH(QString, coefficient);
    QFETCH(QString, offset);
    CalibrationRig rig;
    rig.setReferencePoints(lowVoltage, highVoltage, lowResistance, highResistance);
    rig.calibration.cmdCal_Click();

    QCOMPARE(rig.panel.values[10], coefficient);
    QCOMPARE(rig.panel.values[11], offset);
    QVERIFY(rig.panel.messages.isEmpty());
    QVERIFY(rig.port.written.isEmpty());
}

void TestCalibration::temperatureRefusals_data()
{
    AddReferenceColumns();
    QTest::addColumn<QString>("message");
    QTest::newRow("equal voltages") << "352" << "352" << "100.00" << "123.24" << DivisorMessage;
    QTest::newRow("falling voltages") << "2352" << "352" << "100.00" << "123.24" << DivisorMessage;
    QTest::newRow("item 7 not a number") << "x" << "2352" << "100.00" << "123.24" << LetterMessage;
    QTest::newRow("item 8 empty") << "352" << "" << "100.00" << "123.24" << LetterMessage;
    QTest::newRow("item 9 with a letter") << "352" << "2352" << "100.0a" << "123.24" << LetterMessage;
    // The voltages are equal here too, but all four boxes must hold numbers before the divisor is
    // looked at.
    QTest::newRow("numbers before divisor") << "352" << "352" << "100.00" << "abc" << LetterMessage;
    QTest::newRow("divisor before range") << "352" << "352" << "0" << "1e300" << DivisorMessage;
    // The slope 3000 times 1000000 is 3000000000, above the 2147483647 that a signed 32-bit number
    // can hold. The next row lands on 2147483648, the first value too large.
    QTest::newRow("coefficient beyond 32 bits") << "0" << "1" << "0" << "3000" << RangeMessage;
    QTest::newRow("coefficient just beyond 32 bits") << "0" << "1000000" << "0" << "2147483648"
                                                     << RangeMessage;
    // Equal resistances make the coefficient 0, so only the offset can be out of range in this row
    // and the next. 1e39 is itself above the single precision limit of about 3.4e38, whereas 3e37
    // passes it only after the multiplication by 100.
    QTest::newRow("offset beyond single precision") << "0" << "1" << "1e39" << "1e39" << RangeMessage;
    QTest::newRow("scaled offset beyond single precision") << "0" << "1" << "3e37" << "3e37" << RangeMessage;
    // 1e400 is too large even for a double, yet it must be reported as a range error and not as a
    // wrong letter.
    QTest::newRow("not finite") << "352" << "2352" << "100" << "1e400" << RangeMessage;
}

void TestCalibration::temperatureRefusals()
{
    QFETCH(QString, lowVoltage);
    QFETCH(QString, highVoltage);
    QFETCH(QString, lowResistance);
    QFETCH(QString, highResistance);
    QFETCH(QString, message);
    CalibrationRig rig;
    rig.setReferencePoints(lowVoltage, highVoltage, lowResistance, highResistance);
    // Must come after the reference points are set and before the click, since verifyOnlyMessage
    // compares against this state.
    rig.snapshot();
    rig.calibration.cmdCal_Click();
    rig.verifyOnlyMessage(message);
}

void TestCalibration::wholeNumberText_data()
{
    QTest::addColumn<double>("whole");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << 9590.0 << 7 << "9590";
    QTest::newRow("negative") << -11620.0 << 15 << "-11620";
    QTest::newRow("zero") << 0.0 << 7 << "0";
    // The sign of a negative zero must not reach the box as "-0".
    QTest::newRow("negative zero") << -0.0 << 7 << "0";
    QTest::newRow("7 significant digits") << 1234567.0 << 7 << "1234567";
    QTest::newRow("trailing zeros are not significant") << 12345600.0 << 7 << "12345600";
    QTest::newRow("8 significant digits") << 12345678.0 << 7 << "1.234568E+07";
    QTest::newRow("negative exponent form") << -12345678.0 << 7 << "-1.234568E+07";
    // Rounded to seven digits this is 1.000000E+07, and the zeros are dropped together with the
    // decimal point. The exponent keeps at least two digits.
    QTest::newRow("mantissa without trailing zeros") << 10000001.0 << 7 << "1E+07";
    QTest::newRow("three exponent digits") << 1.2345678e100 << 7 << "1.234568E+100";
    QTest::newRow("15 digits") << 123456789012345.0 << 15 << "123456789012345";
    // The sixteenth digit is rounded away: ...123456 becomes ...12346 in the fifteen digits that
    // remain.
    QTest::newRow("16 digits") << 1234567890123456.0 << 15 << "1.23456789012346E+15";
}

void TestCalibration::wholeNumberText()
{
    QFETCH(double, whole);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(WholeNumberText(whole, digits), text);
}

QTEST_GUILESS_MAIN(TestCalibration)
#include "tst_calibration.moc"
