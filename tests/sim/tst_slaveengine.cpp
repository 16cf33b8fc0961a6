/*
 * Runs a SlaveEngine directly, without process, line or waiting: Handle takes the bytes of one
 * request and returns the reply, or nothing where the sensor stays silent. Request builds the
 * input from six bytes, and the expected replies are written out in full as hex. Each row begins
 * with a new engine, which answers at address 1 and at 250 and is in mode 0 unless built
 * otherwise. Time, place on the line and faults are set from outside before a request, so every
 * result can be repeated.
 */
#include "rtu.h"
#include "slaveengine.h"

#include "modbus/requestframe.h"

#include <QtTest>

// Expected replies carry CRCs worked out by an independent CRC-16/MODBUS
// implementation (poly 0xA001 reflected, init 0xFFFF, low byte first).
class TestSlaveEngine : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void silentRequests_data();
    void silentRequests();
    void exceptions_data();
    void exceptions();
    void storesShowInReads_data();
    void storesShowInReads();
    void moistureFollowsStoredCalibration();
    void addressChange_data();
    void addressChange();
    void modeStoreSwitchesUpload();
    void uploadFrame_data();
    void uploadFrame();
    void wakeCycle_data();
    void wakeCycle();
    void liveValuesVarySlowly();
    void valuesByLinePosition_data();
    void valuesByLinePosition();
    void faults_data();
    void faults();
    void faultAtChosenRegisters_data();
    void faultAtChosenRegisters();
    void addressChangeFaults_data();
    void addressChangeFaults();
};

// Bytes 0 to 5 as hex, completed with their CRC by the tool's own framing.
static QByteArray Request(const char *first6)
{
    const QByteArray raw = QByteArray::fromHex(first6);
    RequestBytes bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[std::size_t(i)] = quint8(raw.at(i));
    return BuildRequestFrame(bytes).toByteArray();
}

static QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Reads one register at address 1 and takes the value from bytes 3 and 4. It needs an engine that
// is awake, still at address 1 and has the register: an exception reply would yield its CRC bytes
// as the value, and an empty one has no bytes to read.
static quint16 ReadOne(SlaveEngine &engine, int reg)
{
    const RequestFrame frame = BuildRequestFrame({1, 3, 0, quint8(reg), 0, 1});
    const QByteArray reply = engine.Handle(frame.toByteArray());
    return quint16(quint8(reply.at(3)) << 8 | quint8(reply.at(4)));
}

void TestSlaveEngine::reads_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // Registers 0 to 5: moisture 0D07 = 3335, voltage 0C1C = 3100, 03E8 = 1000, then mode 0, wake
    // 000A = 10 and sleep 0168 = 360. The wake cycle rows rest on the last two.
    const QByteArray live = Hex("01030C0D070C1C03E80000000A0168344F");
    // Registers 6 to 13, the eight stored items. The first four are 200, 2200, 0 and 10000: raw
    // readings from 200 to 2200 are spread over moistures from 0 to 10000. With the raw 867 of
    // register 14 that gives 667 * 10000 / 2000 = 3335, the moisture in the live reply.
    const QByteArray items = Hex("01031000C80898000027102D63257601600930DF71");
    QTest::newRow("01 03 00 00 00 06") << Request("010300000006") << live;
    // Asked at 250, the sensor replies with its own address, so the expected bytes are the same as
    // for a request at 1.
    QTest::newRow("FA 03 00 00 00 06") << Request("FA0300000006") << live;
    QTest::newRow("01 03 00 06 00 08") << Request("010300060008") << items;
    QTest::newRow("FA 03 00 06 00 08") << Request("FA0300060008") << items;
    QTest::newRow("01 03 00 0E 00 02") << Request("0103000E0002") << Hex("0103040363 03E80AD7");
    QTest::newRow("FA 03 00 0F 00 01") << Request("FA03000F0001") << Hex("01030203E8B8FA");
    QTest::newRow("FA 03 00 00 00 01") << Request("FA0300000001") << Hex("0103020D07FD16");
}

void TestSlaveEngine::reads()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SlaveEngine engine;
    QCOMPARE(engine.Handle(request).toHex(' '), reply.toHex(' '));
}

void TestSlaveEngine::silentRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QByteArray badCrc = Request("010300000006");
    // One flipped bit in the last CRC byte is enough to make the request invalid.
    badCrc[7] = char(badCrc.at(7) ^ 0x01);
    QTest::newRow("01 03 00 00 00 06 bad crc") << badCrc;
    QTest::newRow("02 03 00 00 00 06 other address") << Request("020300000006");
    QTest::newRow("00 03 00 00 00 06 broadcast") << Request("000300000006");
    QTest::newRow("01 03 00 00 00 06 cut short") << Request("010300000006").left(7);
    // Nine bytes whose first eight form a valid request; Handle must judge the whole length and
    // not just a good beginning.
    QTest::newRow("01 03 00 00 00 06 one byte too many") << Request("010300000006") + '\0';
    // A valid store of mode 1, but for address 2. The mode check in silentRequests shows that it
    // was not carried out silently.
    QTest::newRow("02 06 0A 01 00 01 store elsewhere") << Request("02060A010001");
}

void TestSlaveEngine::silentRequests()
{
    QFETCH(QByteArray, request);
    SlaveEngine engine;
    QVERIFY(engine.Handle(request).isEmpty());
    QCOMPARE(engine.Mode(), quint16(0));
}

void TestSlaveEngine::exceptions_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // An exception reply has the function with its high bit set, 04 becoming 84, and then the
    // code, here 01.
    QTest::newRow("01 04 00 00 00 01 function") << Request("010400000001") << Hex("01840182C0");
    QTest::newRow("01 10 0A 01 00 01 function") << Request("01100A010001") << Hex("0190018DC0");
    QTest::newRow("01 03 00 10 00 01 past the map") << Request("010300100001") << Hex("018302C0F1");
    // Register 15 exists and 16 does not; a read that is only partly inside the map is refused as
    // a whole.
    QTest::newRow("01 03 00 0F 00 02 across the end") << Request("0103000F0002") << Hex("018302C0F1");
    // 7D is 125 registers, still an allowed count, so the refusal is 02 for the addresses. With
    // 126 in the row after next the count itself is wrong, and the code is 03.
    QTest::newRow("01 03 00 00 00 7D most registers") << Request("01030000007D") << Hex("018302C0F1");
    QTest::newRow("01 03 00 00 00 00 no registers") << Request("010300000000") << Hex("0183030131");
    QTest::newRow("01 03 00 00 00 7E too many") << Request("01030000007E") << Hex("0183030131");
    QTest::newRow("01 06 00 00 00 01 live register") << Request("010600000001") << Hex("018602C3A1");
    // The stores run from 0A01 to 0A0B; this row and the next lie just outside at either end.
    QTest::newRow("01 06 0A 00 00 01 below stores") << Request("01060A000001") << Hex("018602C3A1");
    QTest::newRow("01 06 0A 0C 00 01 above stores") << Request("01060A0C0001") << Hex("018602C3A1");
    // Here the register is right and the value is not: the mode takes 0 or 1, and an address of 0
    // or 251 is refused the same way with 03.
    QTest::newRow("FA 06 0A 01 00 02 mode 2") << Request("FA060A010002") << Hex("0186030261");
    QTest::newRow("01 06 0B 00 00 00 address 0") << Request("01060B000000") << Hex("0186030261");
    QTest::newRow("01 06 0B 00 00 FB address 251") << Request("01060B0000FB") << Hex("0186030261");
}

void TestSlaveEngine::exceptions()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SlaveEngine engine;
    QCOMPARE(engine.Handle(request).toHex(' '), reply.toHex(' '));
    // A refused request must change nothing, neither address nor mode.
    QCOMPARE(engine.Address(), quint8(1));
    QCOMPARE(engine.Mode(), quint16(0));
}

void TestSlaveEngine::storesShowInReads_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QByteArray>("echo");
    QTest::addColumn<int>("readRegister");
    QTest::addColumn<int>("value");
    // A store at 0A00 + n shows up in read register n + 2: 0A01 in 3, 0A09 in 11 and 0A0B in 13.
    QTest::newRow("FA 06 0A 01 00 01 mode") << Request("FA060A010001") << Hex("01060A0100011A12") << 3 << 1;
    QTest::newRow("FA 06 0A 02 00 1E wake") << Request("FA060A02001E") << Hex("01060A02001EABDA") << 4 << 30;
    QTest::newRow("FA 06 0A 03 FD E8 sleep") << Request("FA060A03FDE8") << Hex("01060A03FDE83ACC") << 5 << 65000;
    QTest::newRow("FA 06 0A 04 01 2C item 1") << Request("FA060A04012C") << Hex("01060A04012CCB9E") << 6 << 300;
    // Values are kept as plain 16 bits, so FFFB reads back as 65531.
    QTest::newRow("01 06 0A 09 FF FB item 6") << Request("01060A09FFFB") << Hex("01060A09FFFB5A63") << 11 << 65531;
    QTest::newRow("FA 06 0A 0B FF FF item 8") << Request("FA060A0BFFFF") << Hex("01060A0BFFFFFA60") << 13 << 65535;
}

// A store at 250 is echoed from the sensor's own address: the tool learns the address from it.
void TestSlaveEngine::storesShowInReads()
{
    QFETCH(QByteArray, store);
    QFETCH(QByteArray, echo);
    QFETCH(int, readRegister);
    QFETCH(int, value);
    SlaveEngine engine;
    QCOMPARE(engine.Handle(store).toHex(' '), echo.toHex(' '));
    QCOMPARE(ReadOne(engine, readRegister), quint16(value));
}

void TestSlaveEngine::moistureFollowsStoredCalibration()
{
    SlaveEngine engine;
    // Register 14 holds the raw reading, 867 at the start, which the stores below do not touch.
    const quint16 raw = ReadOne(engine, 14);
    // 0A06 and 0A07 are items 3 and 4, the moistures at the two ends of the raw range, now 1000
    // and 2000 in place of 0 and 10000.
    engine.Handle(Request("FA060A0603E8"));
    engine.Handle(Request("FA060A0707D0"));
    // Integer division cuts the fraction: 667 * 1000 / 2000 is 333, so 1333 is expected.
    QCOMPARE(ReadOne(engine, 0), quint16(1000 + (raw - 200) * 1000 / 2000));
}

void TestSlaveEngine::addressChange_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArray>("echo");
    QTest::addColumn<QByteArray>("atNew");
    QTest::addColumn<QByteArray>("atOld");
    // The echo still comes from the old address 1; the new one holds from the next request on.
    QTest::newRow("01 06 0B 00 00 07") << Request("01060B000007") << Hex("01060B000007CA2C")
                                       << Request("0703000E0001") << Request("0103000E0001");
    QTest::newRow("FA 06 0B 00 00 05") << Request("FA060B000005") << Hex("01060B0000054BED")
                                       << Request("0503000E0001") << Request("0103000E0001");
}

void TestSlaveEngine::addressChange()
{
    QFETCH(QByteArray, change);
    QFETCH(QByteArray, echo);
    QFETCH(QByteArray, atNew);
    QFETCH(QByteArray, atOld);
    SlaveEngine engine;
    QCOMPARE(engine.Handle(change).toHex(' '), echo.toHex(' '));
    QVERIFY(engine.Handle(atOld).isEmpty());
    const QByteArray reply = engine.Handle(atNew);
    // The reply begins with the new address and function 03, followed by 02 for the two bytes of
    // one register.
    QCOMPARE(reply.left(3).toHex(' '), atNew.left(2).toHex(' ') + " 02");
    QVERIFY(HasValidCrc(reply));
    // A request at 250 must also be answered under the new address, as a tool learns the address
    // that way.
    QCOMPARE(engine.Handle(Request("FA0300000001")).left(1), atNew.left(1));
}

void TestSlaveEngine::modeStoreSwitchesUpload()
{
    SlaveEngine engine;
    engine.Handle(Request("FA060A010001"));
    QCOMPARE(engine.Mode(), quint16(1));
    engine.Handle(Request("FA060A010000"));
    QCOMPARE(engine.Mode(), quint16(0));
}

void TestSlaveEngine::uploadFrame_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("frame");
    // An upload looks like the reply to a read of registers 0 to 2: a count of 06 and the same
    // first three values as in the live reply.
    QTest::newRow("01 03 06 0D 07 0C 1C 03 E8 57 80") << 1 << Hex("0103060D070C1C03E85780");
    QTest::newRow("07 03 06 0D 07 0C 1C 03 E8 7C 20") << 7 << Hex("0703060D070C1C03E87C20");
}

void TestSlaveEngine::uploadFrame()
{
    QFETCH(int, address);
    QFETCH(QByteArray, frame);
    // Built const, so making an upload frame cannot change the engine.
    const SlaveEngine engine(quint8(address), 1);
    QCOMPARE(engine.UploadFrame().toHex(' '), frame.toHex(' '));
}

void TestSlaveEngine::wakeCycle_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<qint64>("clockMs");
    QTest::addColumn<bool>("answers");
    // Wake 10 s, sleep 360 x 10 s: one cycle is 3610 s.
    QTest::newRow("start") << 0 << qint64(0) << true;
    QTest::newRow("end of wake") << 0 << qint64(9999) << true;
    // The wake time ends before its limit: 9999 ms still answers and 10000 no longer does. The
    // sleep ends the same way at 3610000.
    QTest::newRow("fallen asleep") << 0 << qint64(10000) << false;
    QTest::newRow("end of sleep") << 0 << qint64(3609999) << false;
    QTest::newRow("next wake") << 0 << qint64(3610000) << true;
    // The second sensor of a line wakes as the first falls asleep, the third after it.
    QTest::newRow("second, at start") << 1 << qint64(0) << false;
    QTest::newRow("second, first asleep") << 1 << qint64(10000) << true;
    QTest::newRow("second, end of wake") << 1 << qint64(19999) << true;
    QTest::newRow("second, fallen asleep") << 1 << qint64(20000) << false;
    QTest::newRow("third, before its turn") << 2 << qint64(19999) << false;
    QTest::newRow("third, its turn") << 2 << qint64(20000) << true;
}

void TestSlaveEngine::wakeCycle()
{
    QFETCH(int, position);
    QFETCH(qint64, clockMs);
    QFETCH(bool, answers);
    SlaveEngine engine;
    engine.SetLinePosition(position);
    engine.SetSleeping(true);
    engine.SetClock(clockMs);
    QCOMPARE(engine.Awake(), answers);
    // Awake() and the silence of Handle must agree, because a sleeping sensor gives no reply even
    // to a valid request.
    QCOMPARE(!engine.Handle(Request("010300000006")).isEmpty(), answers);
}

// Over a day, minute by minute: every reading plausible, no jumps, and not frozen.
void TestSlaveEngine::liveValuesVarySlowly()
{
    SlaveEngine engine;
    QSet<quint16> moistures;
    quint16 lastMoisture = ReadOne(engine, 0);
    quint16 lastVoltage = ReadOne(engine, 1);
    for (qint64 minute = 1; minute <= 24 * 60; ++minute) {
        // The clock is in milliseconds and set by hand, so a whole day of 1440 readings passes
        // without waiting.
        engine.SetClock(minute * 60000);
        const quint16 moisture = ReadOne(engine, 0);
        const quint16 voltage = ReadOne(engine, 1);
        QVERIFY2(moisture <= 10000, qPrintable(QString::number(moisture)));
        QVERIFY(voltage >= 3000 && voltage <= 3200);
        // Compared with the minute before and not with the start, so slow drift may add up while a
        // jump may not. The 16-bit values are widened to int before the subtraction, so a falling
        // value gives a small negative number and does not wrap.
        QVERIFY(qAbs(moisture - lastMoisture) <= 10);
        QVERIFY(qAbs(voltage - lastVoltage) <= 2);
        moistures.insert(moisture);
        lastMoisture = moisture;
        lastVoltage = voltage;
    }
    QVERIFY(moistures.size() > 10);
}

void TestSlaveEngine::valuesByLinePosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("moisture");
    QTest::addColumn<int>("voltage");
    // Each place further along the line adds 500 to the moisture and takes 20 from the voltage,
    // which lets a test see which sensor a reply came from.
    QTest::newRow("first") << 0 << 3335 << 3100;
    QTest::newRow("second") << 1 << 3835 << 3080;
    QTest::newRow("third") << 2 << 4335 << 3060;
}

void TestSlaveEngine::valuesByLinePosition()
{
    QFETCH(int, position);
    QFETCH(int, moisture);
    QFETCH(int, voltage);
    SlaveEngine engine;
    engine.SetLinePosition(position);
    QCOMPARE(ReadOne(engine, 0), quint16(moisture));
    QCOMPARE(ReadOne(engine, 1), quint16(voltage));
}

void TestSlaveEngine::faults_data()
{
    QTest::addColumn<SlaveEngine::Fault>("fault");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("no-answer") << SlaveEngine::Fault::NoAnswer << QByteArray();
    QTest::newRow("exception") << SlaveEngine::Fault::Exception << Hex("01830440F3");
    // The same reply as without a fault, except that the last CRC byte 4F is inverted to B0.
    QTest::newRow("bad-crc") << SlaveEngine::Fault::BadCrc << Hex("01030C0D070C1C03E80000000A0168 34B0");
}

void TestSlaveEngine::faults()
{
    QFETCH(SlaveEngine::Fault, fault);
    QFETCH(QByteArray, reply);
    SlaveEngine engine;
    engine.SetFault(fault);
    QCOMPARE(engine.Handle(Request("010300000006")).toHex(' '), reply.toHex(' '));
}

void TestSlaveEngine::faultAtChosenRegisters_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("live read at 0") << Request("010300000006") << Hex("01830440F3");
    QTest::newRow("address change at 0x0B00") << Request("01060B000005") << Hex("01860443A3");
    // Register 14 is not among those chosen, so it is read as usual: 0363 is the raw 867.
    QTest::newRow("read at 14 unlisted") << Request("0103000E0001") << Hex("0103020363F89D");
}

void TestSlaveEngine::faultAtChosenRegisters()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SlaveEngine engine;
    engine.SetFault(SlaveEngine::Fault::Exception);
    // Limits the fault to these two registers. It is still set for the engine as a whole, and
    // requests for other registers pass it by.
    engine.SetFaultRegisters({0, 0x0B00});
    QCOMPARE(engine.Handle(request).toHex(' '), reply.toHex(' '));
    // The address change refused in the second row must not have been carried out behind the
    // exception.
    QCOMPARE(engine.Address(), quint8(1));
}

// What the provisioning tests stand on: a change answered but not taken, and
// one taken with no reply, after which the sensor is as good as unplugged.
void TestSlaveEngine::addressChangeFaults_data()
{
    QTest::addColumn<SlaveEngine::Fault>("fault");
    QTest::addColumn<QByteArray>("echo");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("atOld");
    // The echo claims the change to 7, but the sensor stays at 1 and still answers there with its
    // moisture, 0D07.
    QTest::newRow("keep-address") << SlaveEngine::Fault::KeepAddress << Hex("01060B000007CA2C") << 1
                                  << Hex("0103020D07FD16");
    QTest::newRow("gone-after-change") << SlaveEngine::Fault::GoneAfterChange << QByteArray() << 7 << QByteArray();
}

void TestSlaveEngine::addressChangeFaults()
{
    QFETCH(SlaveEngine::Fault, fault);
    QFETCH(QByteArray, echo);
    QFETCH(int, address);
    QFETCH(QByteArray, atOld);
    SlaveEngine engine;
    engine.SetFault(fault);
    QCOMPARE(engine.Handle(Request("01060B000007")).toHex(' '), echo.toHex(' '));
    QCOMPARE(engine.Address(), quint8(address));
    QCOMPARE(engine.Handle(Request("010300000001")).toHex(' '), atOld.toHex(' '));
    // Silent for two reasons: with keep-address the sensor never moved to 7, and with
    // gone-after-change it did move but no longer answers.
    QVERIFY(engine.Handle(Request("070300000001")).isEmpty());
    // 250 reaches a sensor whatever its address is, so silence here means it is really gone and
    // not merely somewhere else.
    QCOMPARE(engine.Handle(Request("FA0300000001")).isEmpty(), fault == SlaveEngine::Fault::GoneAfterChange);
}

QTEST_GUILESS_MAIN(TestSlaveEngine)
#include "tst_slaveengine.moc"
