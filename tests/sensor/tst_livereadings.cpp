/*
 * Exercises live sensor readings from box text to request bytes, and from received bytes to box
 * text, counters, record line and the reading passed on with a frame. Tests that drive the panel
 * build their own rig, press a button or fire the timer slot directly, feed bytes into the rig's
 * port and then look at port and panel. Decoding and the box offset are also tested as plain
 * functions, without a rig. Table-driven tests take their rows from the slot of the same name
 * ending in _data. Polling tests begin with startPolling, whose click already counts one read, so
 * later counter values build on 1.
 */
#include "sensor/livereadings.h"
#include "frames.h"
#include "sensorrig.h"

#include <QtTest>


namespace {

// Tests compare these texts character by character, so the mix of ASCII and full-width punctuation
// has to stay exactly as it is.
const QString StationMessage = QStringLiteral("你输入的设备地址格式有误!");
const QString FunctionMessage = QStringLiteral("你输入的功能码格式有误!");
const QString CountMessage = QStringLiteral("你输入的数据长度格式有误!");
const QString StartMessage = QStringLiteral("你输入的起始地址格式有误!");
const QString CountRangeMessage = QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-8!");
const QString IntervalTextMessage = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!");
const QString IntervalRangeMessage = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!");

// Adds the object under test to the shared rig. The inherited constructors let a test write
// LiveRig rig(false) to begin with a closed port.
struct LiveRig : SensorRig
{
    // Base classes are built before members, so exchange and panel already exist when this
    // initialiser passes them on.
    LiveReadings live{exchange, panel};

    using SensorRig::SensorRig;

    // Takes raw text, not numbers, so that rows can hold empty, fractional or non-numeric input.
    void setModbusBoxes(const QString &station, const QString &function, const QString &start,
                        const QString &count)
    {
        panel.setText(Box::txtStationID, station);
        panel.setText(Box::txtFunID, function);
        panel.setText(Box::txtStartID, start);
        panel.setText(Box::txtDataLength, count);
    }

    // Leaves the timer on, PortReady set and the read counter at 1. Clearing the written list lets
    // a test count only the requests that its own ticks send.
    void startPolling()
    {
        live.cmdOneM_Click();
        port.written.clear();
    }
};

} // namespace

// Qt Test runs the private slots as tests and calls a test once per row of its _data slot. The rig
// is a local variable in the tests, so counters, boxes and timer state do not carry over from one
// row to the next.
class TestLiveReadings : public QObject
{
    Q_OBJECT

private slots:
    void singleReadRequest_data();
    void singleReadRequest();
    void singleReadRefusals_data();
    void singleReadRefusals();
    void singleReadOnClosedPortIsCounted();

    void decode_data();
    void decode();
    void boxOffset_data();
    void boxOffset();
    void replyDecodedWithStartAtDecodingTime();
    void readingHandedOn_data();
    void readingHandedOn();

    void pollingInterval_data();
    void pollingInterval();
    void stopOnlySwitchesTimerOff();
    void tickRepairsCountAndWrapsCounter_data();
    void tickRepairsCountAndWrapsCounter();
    void tickWithoutPortReadyReadsNothing();
    void readCounterWrapsAfter65536Reads();
    void tickWaitsForTheReplyInFlight();
    void refusedTickStopsPollingBeforeItsMessage();

    void activeUpload_data();
    void activeUpload();
    void activeUploadFramesFillBoxes();
};

void TestLiveReadings::singleReadRequest_data()
{
    // The threshold is the length of the expected reply: 3 leading bytes, 2 per register and 2 for
    // the CRC. Count 6 gives 3 + 12 + 2 = 17, count 3 gives 11 and count 8 gives 21.
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("threshold");
    QTest::newRow("defaults") << "1" << "3" << "0" << "6" << "01 03 00 00 00 06 C5 C8" << 17;
    QTest::newRow("start 2 count 3") << "1" << "3" << "2" << "3" << "01 03 00 02 00 03 A4 0B" << 11;
    QTest::newRow("count 1") << "1" << "3" << "0" << "1" << "01 03 00 00 00 01 84 0A" << 7;
    // Rows that stop after the count bytes leave the CRC unchecked, because the test compares only
    // as many characters as the row holds.
    QTest::newRow("count 8") << "1" << "3" << "0" << "8" << "01 03 00 00 00 08" << 21;
    QTest::newRow("count 8.9 rounds down") << "1" << "3" << "0" << "8.9" << "01 03 00 00 00 08" << 21;
    QTest::newRow("start 2.9 rounds down") << "1" << "3" << "2.9" << "3" << "01 03 00 02 00 03" << 11;
    // A start or address outside the range is not refused but goes out as 0. Only the count has a
    // range message.
    QTest::newRow("start 300 gives 0") << "1" << "3" << "300" << "1" << "01 03 00 00 00 01" << 7;
    QTest::newRow("start -1 gives 0") << "1" << "3" << "-1" << "1" << "01 03 00 00 00 01" << 7;
    QTest::newRow("address 2.9 rounds down") << "2.9" << "3" << "0" << "1" << "02 03 00 00 00 01" << 7;
    QTest::newRow("address 300 gives 0") << "300" << "3" << "0" << "1" << "00 03 00 00 00 01" << 7;
    // The function code rounds halves to the even neighbour, so 3.5 becomes 4 and 2.5 becomes 2,
    // while address, start and count drop their fraction.
    QTest::newRow("function 3.5 to even") << "1" << "3.5" << "0" << "1" << "01 04 00 00 00 01" << 7;
    QTest::newRow("function 2.5 to even") << "1" << "2.5" << "0" << "1" << "01 02 00 00 00 01" << 7;
}

void TestLiveReadings::singleReadRequest()
{
    QFETCH(QString, station);
    QFETCH(QString, function);
    QFETCH(QString, start);
    QFETCH(QString, count);
    QFETCH(QString, sent);
    QFETCH(int, threshold);
    LiveRig rig;
    rig.setModbusBoxes(station, function, start, count);
    rig.live.comDoOnce_Click();

    QCOMPARE(rig.port.written.size(), 1);
    // Cuts the sent text to the length of the expected text, which is what allows rows without a
    // CRC.
    QCOMPARE(rig.sentHex().left(sent.size()), sent);
    QCOMPARE(rig.port.RThreshold(), threshold);
    QCOMPARE(rig.exchange.RequestKind(), qint16(1));
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("1"));
    QVERIFY(rig.panel.messages.isEmpty());
}

// Pins the order of the checks: address, function, count as text, start, and last the range of the
// count. Several rows fill more than one box wrongly, so a changed order shows up as a different
// message.
void TestLiveReadings::singleReadRefusals_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("address empty") << "" << "3" << "0" << "6" << StationMessage;
    QTest::newRow("address first of all") << "abc" << "x" << "x" << "x" << StationMessage;
    QTest::newRow("function before count") << "1" << "x" << "x" << "x" << FunctionMessage;
    QTest::newRow("count text before start") << "1" << "3" << "x" << "x" << CountMessage;
    QTest::newRow("start before count range") << "1" << "3" << "x" << "9" << StartMessage;
    QTest::newRow("count 9") << "1" << "3" << "0" << "9" << CountRangeMessage;
    QTest::newRow("count 0") << "1" << "3" << "0" << "0" << CountRangeMessage;
    // The fraction is dropped before the range check, so 0.5 counts as 0 and falls below 1.
    QTest::newRow("count 0.5 rounds down to 0") << "1" << "3" << "0" << "0.5" << CountRangeMessage;
    // 1e400 is too large for a double, yet it has to be answered with the range message and not
    // with the one for text that is no number.
    QTest::newRow("count huge") << "1" << "3" << "0" << "1e400" << CountRangeMessage;
}

void TestLiveReadings::singleReadRefusals()
{
    QFETCH(QString, station);
    QFETCH(QString, function);
    QFETCH(QString, start);
    QFETCH(QString, count);
    QFETCH(QString, message);
    LiveRig rig;
    // A read that goes through leaves kind 1, so 6 marks the state before the click. It has to be
    // set before the snapshot to belong to that state.
    rig.exchange.setRequestKind(6);
    rig.setModbusBoxes(station, function, start, count);
    rig.snapshot();
    rig.live.comDoOnce_Click();
    rig.verifyOnlyMessage(message);
}

void TestLiveReadings::singleReadOnClosedPortIsCounted()
{
    LiveRig rig(false);
    // Sets the ready flag although the port is closed, so the click gets as far as the port. It
    // then has to clear the flag, change the lamp and show the message, and the attempt still
    // counts as one read.
    rig.exchange.setPortReady(true);
    rig.live.comDoOnce_Click();

    QCOMPARE(rig.panel.messageTexts(), QStringList{ClosedPortMessage});
    QCOMPARE(rig.panel.lamp(), Lamp::imgNotConnected);
    QVERIFY(!rig.exchange.PortReady());
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("1"));
}

void TestLiveReadings::decode_data()
{
    // Texts are written as "box:text"; black lists the positions to be coloured. The two are
    // separate because the box numbers follow the offset and the colours do not.
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("black");

    // The box decides the scale: box 0 is divided by 100, boxes 1 and 2 by 1000, and later boxes
    // show whole numbers. 0D05 is 3333 and gives 33.33, 0C1C is 3100 and gives 3.10, 0168 is 360.
    QTest::newRow("six registers")
        << QByteArray::fromHex("01030C0D050C1C03E80001000A01680237") << 0
        << QStringList{"0:33.33", "1:3.10", "2:1.00", "3:1", "4:10", "5:360"} << QList<int>{0, 1, 2, 3, 4, 5};
    // FF38 is 65336, less 65536 is -200, shown as -2.00. 8001 is 32769, which becomes -32767 and
    // is shown as -32.77. FFFF reads as 0 and not as -1.
    QTest::newRow("upload frame, negatives and 65535")
        << QByteArray::fromHex("010306FF388001FFFFED0F") << 0
        << QStringList{"0:-2.00", "1:-32.77", "2:0.00"} << QList<int>{0, 1, 2};
    QTest::newRow("moisture 20000 stays positive")
        << ReadReply({20000}) << 0 << QStringList{"0:200.00"} << QList<int>{0};
    // Moisture changes sign above 20000, not above 32767: 20001 - 65536 = -45535, shown as
    // -455.35. Voltage has its own limit and stays positive up to and including 32768.
    QTest::newRow("moisture 20001 turns negative")
        << ReadReply({20001}) << 0 << QStringList{"0:-455.35"} << QList<int>{0};
    QTest::newRow("voltage 32768 stays positive")
        << ReadReply({0, 32768}) << 0 << QStringList{"0:0.00", "1:32.77"} << QList<int>{0, 1};
    QTest::newRow("voltage 32769 turns negative")
        << ReadReply({0, 32769}) << 0 << QStringList{"0:0.00", "1:-32.77"} << QList<int>{0, 1};
    QTest::newRow("halfway hundredth away from zero")
        << ReadReply({0, 3105, 3105}) << 0 << QStringList{"0:0.00", "1:3.11", "2:3.11"} << QList<int>{0, 1, 2};
    // The same register value gives two results. As a voltage, 62431 is above 32768 and becomes
    // -3.105, shown as -3.11; box 2 has no negative values and shows 62.43.
    QTest::newRow("negative halfway hundredth away from zero")
        << ReadReply({0, 65536 - 3105, 65536 - 3105}) << 0
        << QStringList{"0:0.00", "1:-3.11", "2:62.43"} << QList<int>{0, 1, 2};
    QTest::newRow("just below halfway")
        << ReadReply({0, 3104, 1}) << 0 << QStringList{"0:0.00", "1:3.10", "2:0.00"} << QList<int>{0, 1, 2};
    // 65532 stands for -4, or -0.004 V. Rounding leaves zero, but the minus sign remains in the
    // text.
    QTest::newRow("small negative voltage keeps its sign")
        << ReadReply({0, 65536 - 4}) << 0 << QStringList{"0:0.00", "1:-0.00"} << QList<int>{0, 1};
    QTest::newRow("whole numbers, 65535 as 0")
        << ReadReply({0, 0, 0, 65535, 65534}) << 0
        << QStringList{"0:0.00", "1:0.00", "2:0.00", "3:0", "4:65534"} << QList<int>{0, 1, 2, 3, 4};
    // With offset 2 the texts go to boxes 2 to 4, while the colours still start at position 0.
    QTest::newRow("start 2: colour at the bare position")
        << QByteArray::fromHex("01030603E80001000A9096") << 2
        << QStringList{"2:1.00", "3:1", "4:10"} << QList<int>{0, 1, 2};
    QTest::newRow("start 1 count 1 is a moisture value")
        << ReadReply({3333}) << 0 << QStringList{"0:33.33"} << QList<int>{0};
    // In box 4 the value 1000 is a whole number and is not scaled. The same register value in box
    // 2 would read 1.00.
    QTest::newRow("start 3: first value in box 4")
        << ReadReply({1000, 1}) << 4 << QStringList{"4:1000", "5:1"} << QList<int>{0, 1};
    // The third value would land in box 16 and is dropped, but its position 2 is still coloured.
    QTest::newRow("boxes end at 15")
        << ReadReply({1, 2, 3}) << 14 << QStringList{"14:1", "15:2"} << QList<int>{0, 1, 2};
    // Offset -4 puts the first four values in boxes -4 to -1, which are skipped. 3333 then lands
    // in box 0 as 33.33, and 5 in box 1 as 0.005, rounded up to 0.01.
    QTest::newRow("boxes below 0 are skipped")
        << ReadReply({1, 2, 3, 4, 3333, 5}) << -4 << QStringList{"0:33.33", "1:0.01"}
        << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("colours end at 15")
        << ReadReply(QList<quint16>(20, 7)) << 30 << QStringList{}
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The count byte promises 12 bytes but only 5 follow. Two whole pairs are decoded and the lone
    // 03 is ignored, so decoding must not read past the end on the word of the count byte.
    QTest::newRow("cut short: whole pairs only")
        << QByteArray::fromHex("01030C0D050C1C03") << 0 << QStringList{"0:33.33", "1:3.10"} << QList<int>{0, 1};
    QTest::newRow("odd count: one pair")
        << QByteArray::fromHex("0103030D050C1C") << 0 << QStringList{"0:33.33"} << QList<int>{0};
    QTest::newRow("bytes behind the count ignored")
        << QByteArray::fromHex("0103020D050C1C03E8") << 0 << QStringList{"0:33.33"} << QList<int>{0};
    QTest::newRow("count 0") << QByteArray::fromHex("01030000000000") << 0 << QStringList{} << QList<int>{};
    QTest::newRow("four bytes") << QByteArray::fromHex("0103020D") << 0 << QStringList{} << QList<int>{};
    QTest::newRow("nothing") << QByteArray() << 0 << QStringList{} << QList<int>{};
}

void TestLiveReadings::decode()
{
    QFETCH(QByteArray, received);
    QFETCH(int, offset);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, black);
    // Decoding does not depend on a valid CRC, as the shortened rows carry none.
    const ValueWrites writes = DecodeLiveValues(received, offset);
    QCOMPARE(WriteTexts(writes), texts);
    QCOMPARE(writes.black, black);
}

// From start 1 on, the offset is 2 * (start - 1): 3 gives 4 and 4 gives 6. Start 0 is an exception
// and gives 0 instead of -2, whereas -1 follows the formula and gives -4. Text that is no number
// counts as 0.
void TestLiveReadings::boxOffset_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("offset");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("1") << "1" << 0;
    QTest::newRow("2") << "2" << 2;
    QTest::newRow("3") << "3" << 4;
    QTest::newRow("4") << "4" << 6;
    QTest::newRow("2.9 rounds down") << "2.9" << 2;
    QTest::newRow("0.5 rounds down to 0") << "0.5" << 0;
    QTest::newRow("-1") << "-1" << -4;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestLiveReadings::boxOffset()
{
    QFETCH(QString, start);
    QFETCH(int, offset);
    QCOMPARE(LiveBoxOffset(start), offset);
}

void TestLiveReadings::replyDecodedWithStartAtDecodingTime()
{
    LiveRig rig;
    rig.panel.setText(Box::txtDataLength, QStringLiteral("3"));
    rig.live.comDoOnce_Click();
    // Changed between request and reply on purpose: the offset comes from the box as it stands
    // when the reply is decoded. The values therefore go to boxes 2 to 4 and box 0 keeps its old
    // text.
    rig.panel.setText(Box::txtStartID, QStringLiteral("2"));
    rig.reply("01030603E80001000A9096");

    QCOMPARE(rig.panel.values[0], QStringLiteral("0"));
    QCOMPARE(rig.panel.values[2], QStringLiteral("1.00"));
    QCOMPARE(rig.panel.values[3], QStringLiteral("1"));
    QCOMPARE(rig.panel.values[4], QStringLiteral("10"));
    QCOMPARE(rig.panel.black[0] && rig.panel.black[1] && rig.panel.black[2], true);
    QVERIFY(!rig.panel.black[3]);
}

void TestLiveReadings::readingHandedOn_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("startAtReply");
    QTest::addColumn<QList<quint16>>("registers");
    QTest::addColumn<QList<int>>("reading"); // moisture x100, voltage x1000, range x1000; empty: none
    const QList<quint16> block{3333, 3105, 995, 1, 10, 360};
    QTest::newRow("whole block") << false << "0" << "6" << "0" << block << QList<int>{3333, 3105, 995};
    QTest::newRow("three registers") << false << "0" << "3" << "0" << block.mid(0, 3) << QList<int>{3333, 3105, 995};
    // 40000 stays positive because the range has no sign, while 20001 and 32769 lie just above the
    // limits for moisture and voltage.
    QTest::newRow("below zero") << false << "0" << "3" << "0" << QList<quint16>{20001, 32769, 40000}
                                << QList<int>{20001 - 65536, 32769 - 65536, 40000};
    QTest::newRow("at the bounds") << false << "0" << "3" << "0" << QList<quint16>{20000, 32768, 0}
                                   << QList<int>{20000, 32768, 0};
    QTest::newRow("65535 reads as 0") << false << "0" << "3" << "0" << QList<quint16>{65535, 65535, 65535}
                                      << QList<int>{0, 0, 0};
    QTest::newRow("start 0.9 reads from 0") << false << "0.9" << "3" << "0.9" << block.mid(0, 3)
                                            << QList<int>{3333, 3105, 995};
    // The boxes then hold other registers, or values of an earlier frame: nothing to hand on.
    QTest::newRow("two registers") << false << "0" << "2" << "0" << block.mid(0, 2) << QList<int>{};
    // Start 1 has offset 0, so boxes 0 to 2 do get filled, but the first register is then the
    // voltage and must not be handed on as moisture.
    QTest::newRow("from the voltage on") << false << "1" << "3" << "1" << block.mid(1, 3) << QList<int>{};
    QTest::newRow("start changed before the reply") << false << "0" << "3" << "2" << block.mid(0, 3) << QList<int>{};
    // The request sends start 0 for 256, but the box offset is worked out from 256 itself, 2 * 255
    // = 510, so none of the values reaches a box.
    QTest::newRow("start 256 reads from 0, boxes far off") << false << "256" << "3" << "256" << block.mid(0, 3)
                                                           << QList<int>{};
    QTest::newRow("upload") << true << "0" << "6" << "0" << block.mid(0, 3) << QList<int>{3333, 3105, 995};
    QTest::newRow("upload, boxes from txtValue(2)") << true << "2" << "6" << "2" << block.mid(0, 3) << QList<int>{};
}

// A reading goes with the frame only when the boxes show it; the record line shows the boxes either way.
void TestLiveReadings::readingHandedOn()
{
    QFETCH(bool, upload);
    QFETCH(QString, start);
    QFETCH(QString, count);
    QFETCH(QString, startAtReply);
    QFETCH(QList<quint16>, registers);
    QFETCH(QList<int>, reading);
    LiveRig rig;
    // Recognisable old texts show which boxes the frame left alone. With two registers, for
    // instance, "earlier 2" has to appear in the record line.
    rig.panel.values[0] = QStringLiteral("earlier 0");
    rig.panel.values[1] = QStringLiteral("earlier 1");
    rig.panel.values[2] = QStringLiteral("earlier 2");
    rig.setModbusBoxes(QStringLiteral("1"), QStringLiteral("3"), start, count);
    if (upload)
        rig.live.Command2_Click();
    else
        rig.live.comDoOnce_Click();
    // Has to follow the click, so that the request still uses the first start value and only the
    // decoding sees this one.
    rig.panel.setText(Box::txtStartID, startAtReply);
    // An upload frame carries just the first three registers. For a read reply the last two bytes
    // of ReadReply are replaced by a real CRC, since the frame has to be accepted as good.
    rig.port.receive(upload ? UploadFrame(registers.at(0), registers.at(1), registers.at(2))
                            : WithCrc(ReadReply(registers).chopped(2)));

    QCOMPARE(rig.frames.size(), 1);
    const ReceivedFrame &frame = rig.frames.first();
    QVERIFY(frame.good);
    QCOMPARE(frame.reading.has_value(), !reading.isEmpty());
    if (frame.reading) {
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<int>{frame.reading->moisture, frame.reading->voltage, frame.reading->range}), reading);
        QCOMPARE(frame.reading->moisturePercent(), reading.at(0) / 100.0);
        QCOMPARE(frame.reading->volts(), reading.at(1) / 1000.0);
    }
    // Formatted with the system locale, so the expected text follows the machine the test runs on.
    const QString stamp = RecordTimeStamp(QDateTime(QDate(2026, 12, 31), QTime(5, 6, 7)), QLocale::system());
    QCOMPARE(rig.panel.record, UploadRecordLine(stamp, rig.panel.values[0], rig.panel.values[1], rig.panel.values[2]));
}

// The limits apply to the whole part: 49.9 is refused as 49, and 60000.4 is accepted as 60000. The
// interval that is set rounds halves to even, so 1000.5 gives 1000 and 1001.5 gives 1002.
void TestLiveReadings::pollingInterval_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval"); // 0: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("50") << "50" << 50 << QString();
    QTest::newRow("60000") << "60000" << 60000 << QString();
    QTest::newRow("60000.4") << "60000.4" << 60000 << QString();
    QTest::newRow("1000.5 to even") << "1000.5" << 1000 << QString();
    QTest::newRow("1001.5 to even") << "1001.5" << 1002 << QString();
    QTest::newRow("49") << "49" << 0 << IntervalRangeMessage;
    QTest::newRow("49.9") << "49.9" << 0 << IntervalRangeMessage;
    QTest::newRow("60001") << "60001" << 0 << IntervalRangeMessage;
    QTest::newRow("empty") << "" << 0 << IntervalTextMessage;
    QTest::newRow("abc") << "abc" << 0 << IntervalTextMessage;
}

void TestLiveReadings::pollingInterval()
{
    QFETCH(QString, text);
    QFETCH(int, interval);
    QFETCH(QString, message);
    LiveRig rig;
    // An interval that no row asks for, so a refused text can be seen to leave the old value in
    // place.
    rig.live.Timer2().setInterval(700);
    rig.panel.setCounter(Counter::lblCounter, QStringLiteral("40"));
    rig.panel.setCounter(Counter::lblErrCounter, QStringLiteral("30"));
    rig.exchange.setReceiveCount(30);
    rig.panel.setText(Box::txtTimerSet, text);
    rig.live.cmdOneM_Click();

    // Starting sets both counters and the receive count to 1, not 0, whatever they held before and
    // even when the interval is refused.
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("1"));
    QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("1"));
    QCOMPARE(rig.exchange.ReceiveCount(), 1);
    QCOMPARE(rig.panel.messageTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(rig.live.Timer2().interval(), interval ? interval : 700);
    // A refused interval still leaves the timer running, but PortReady is false, and without it a
    // tick sends nothing.
    QVERIFY(rig.live.Timer2().isEnabled());
    QCOMPARE(rig.exchange.PortReady(), interval != 0);
    QVERIFY(rig.port.written.isEmpty());
}

void TestLiveReadings::stopOnlySwitchesTimerOff()
{
    LiveRig rig;
    rig.startPolling();
    // Sends a request whose reply is still due when polling stops. Stop must leave kind, threshold
    // and PortReady alone, or the late reply below would no longer reach the boxes.
    rig.live.Timer2_Timer();
    rig.live.cmdStopOnce_Click();

    QVERIFY(!rig.live.Timer2().isEnabled());
    QCOMPARE(rig.live.Timer2().interval(), 1000);
    QVERIFY(rig.exchange.PortReady());
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("2"));
    QCOMPARE(rig.exchange.RequestKind(), qint16(1));
    QCOMPARE(rig.port.RThreshold(), 17);
    rig.reply("01030C0D050C1C03E80001000A01680237");
    QCOMPARE(rig.panel.values[0], QStringLiteral("33.33"));
}

// Only text that is no number is replaced, by 1. A count of 9 is a number out of range, so nothing
// is sent and the counter stays at 5. The counter may reach 65536, and the next read sets it to 1.
void TestLiveReadings::tickRepairsCountAndWrapsCounter_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("counterBefore");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("counterAfter");
    QTest::newRow("count not a number becomes 1") << "abc" << "5" << "01 03 00 00 00 01 84 0A" << "6";
    QTest::newRow("wrong count is not repaired") << "9" << "5" << "" << "5";
    QTest::newRow("65535 goes on") << "6" << "65535" << "01 03 00 00 00 06 C5 C8" << "65536";
    QTest::newRow("65536 starts again") << "6" << "65536" << "01 03 00 00 00 06 C5 C8" << "1";
}

void TestLiveReadings::tickRepairsCountAndWrapsCounter()
{
    QFETCH(QString, count);
    QFETCH(QString, counterBefore);
    QFETCH(QString, sent);
    QFETCH(QString, counterAfter);
    LiveRig rig;
    rig.startPolling();
    rig.panel.setText(Box::txtDataLength, count);
    rig.panel.setCounter(Counter::lblCounter, counterBefore);
    rig.live.Timer2_Timer();

    QCOMPARE(rig.sentHex(), sent);
    QCOMPARE(rig.panel.counter(Counter::lblCounter), counterAfter);
}

void TestLiveReadings::tickWithoutPortReadyReadsNothing()
{
    LiveRig rig;
    rig.startPolling();
    rig.exchange.setPortReady(false);
    // An invalid address would bring up a message if the tick got as far as checking the boxes. No
    // message means that PortReady is tested first.
    rig.panel.setText(Box::txtStationID, QStringLiteral("abc"));
    rig.live.Timer2_Timer();

    QVERIFY(rig.port.written.isEmpty());
    QVERIFY(rig.panel.messages.isEmpty());
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("1"));
    QVERIFY(rig.live.Timer2().isEnabled());
}

void TestLiveReadings::readCounterWrapsAfter65536Reads()
{
    LiveRig rig;
    rig.startPolling();
    const QByteArray reply = WithCrc(QByteArray::fromHex("01030C0D0500000C1C000003E80000"));
    for (int tick = 1; tick <= 65536; ++tick) {
        rig.live.Timer2_Timer();
        // Without this reply the next tick would wait and send nothing, and the count of 65536
        // requests would not be reached.
        rig.port.receive(reply);
        // The start counts 1, so after 65535 ticks the counter stands at 65536, its highest value.
        // The last tick takes it back to 1.
        if (tick == 65535)
            QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("65536"));
    }
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("1"));
    QCOMPARE(rig.port.written.size(), 65536);
}

// A tick while the last read still awaits its reply would pair that reply with a new request.
void TestLiveReadings::tickWaitsForTheReplyInFlight()
{
    LiveRig rig;
    rig.startPolling();
    rig.live.Timer2_Timer();
    // This tick has to pass without a request and without counting, as the first one is still
    // unanswered.
    rig.live.Timer2_Timer();
    QCOMPARE(rig.port.written.size(), 1);
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("2")); // polling's start counts one

    // The complete reply ends the wait, so the next tick may send again.
    rig.port.receive(WithCrc(QByteArray::fromHex("01030C0D0500000C1C000003E80000")));
    rig.live.Timer2_Timer();
    QCOMPARE(rig.port.written.size(), 2);
    QCOMPARE(rig.panel.value(0), QStringLiteral("33.33"));
}

void TestLiveReadings::refusedTickStopsPollingBeforeItsMessage()
{
    LiveRig rig;
    rig.startPolling();
    rig.panel.setText(Box::txtStationID, QStringLiteral("abc"));
    QList<bool> timerOnAtMessage;
    // Records the timer's state at the moment the message is open. A timer still running then
    // could fire again behind the message and raise further ones.
    rig.panel.whileMessageOpen = [&] { timerOnAtMessage << rig.live.Timer2().isEnabled(); };
    rig.live.Timer2_Timer();

    QCOMPARE(rig.panel.messageTexts(), QStringList{StationMessage});
    QCOMPARE(timerOnAtMessage, QList<bool>{false});
    QVERIFY(rig.port.written.isEmpty());
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("1"));
}

void TestLiveReadings::activeUpload_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("open port") << true;
    QTest::newRow("closed port") << false;
}

void TestLiveReadings::activeUpload()
{
    QFETCH(bool, open);
    LiveRig rig(open);
    rig.startPolling();
    // Kind, counter and record get values that differ from the expected ones, so the checks below
    // prove a reset and not just a fresh rig.
    rig.exchange.setRequestKind(6);
    rig.panel.setCounter(Counter::lblCounter, QStringLiteral("9"));
    rig.panel.appendRecord(QStringLiteral("old line\r\n"));
    rig.port.calls.clear();
    rig.live.Command2_Click();

    // Pins the calls and their order, including the repeated clearing before the threshold is set.
    // The threshold of 11 fits an upload frame with three registers: 3 + 6 + 2. The list is the
    // same for an open and a closed port.
    QCOMPARE(rig.port.calls, QStringList({"InBufferCount=0", "InputLen=0", "InputMode=1", "InBufferCount=0",
                                          "InputLen=0", "RThreshold=11"}));
    QCOMPARE(rig.panel.lamp(), Lamp::ImgYellow);
    QCOMPARE(rig.exchange.RequestKind(), qint16(1));
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("0"));
    QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("0"));
    QCOMPARE(rig.exchange.ReceiveCount(), 0);
    QCOMPARE(rig.panel.record, QString());
    QVERIFY(rig.port.written.isEmpty());
    QVERIFY(rig.panel.messages.isEmpty());
    // Switching to upload does not stop polling; the timer keeps running with its interval
    // unchanged.
    QVERIFY(rig.live.Timer2().isEnabled());
    QCOMPARE(rig.live.Timer2().interval(), 1000);
}

void TestLiveReadings::activeUploadFramesFillBoxes()
{
    LiveRig rig;
    rig.live.Command2_Click();
    // Both frames arrive without a request. The second overwrites the boxes: 000A is 10 and gives
    // 0.10, 0BB8 is 3000 and gives 3.00.
    rig.reply("010306FF388001FFFFED0F");
    rig.reply("010306000A0BB80BB83C37");

    QCOMPARE(rig.panel.values[0], QStringLiteral("0.10"));
    QCOMPARE(rig.panel.values[1], QStringLiteral("3.00"));
    QCOMPARE(rig.panel.values[2], QStringLiteral("3.00"));
    // Goes up with each frame received, while the read counter stays at 0 because nothing was
    // requested. The record gains one line per frame.
    QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("2"));
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("0"));
    QCOMPARE(rig.panel.record.count(QStringLiteral("\r\n")), 2);
}

// Runs with a core application and no GUI, so the tests need no display. The moc include after it
// is required because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestLiveReadings)
#include "tst_livereadings.moc"
