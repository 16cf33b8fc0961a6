#include "sensor/calibration.h"
#include "sensor/deviceaddress.h"
#include "sensor/livereadings.h"
#include "sensor/parameters.h"
#include "sensorrig.h"

#include <QtTest>

namespace {

// Every operation that sends, on one exchange, as the window holds them.
struct AllRig : SensorRig
{
    LiveReadings live{exchange, panel};
    DeviceAddress address{exchange, panel};
    Parameters parameters{exchange, panel};
    Calibration calibration{exchange, panel};
};

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// An upload frame of moisture 25.00, 3.00 V, range 1.00.
const QByteArray Upload = Hex("01030609C40BB803E85282");

// A request kind: how it is sent, its good reply, the box that reply writes,
// and sound frames that are not its reply. Every CRC here was worked out apart
// from the code under test.
struct Request
{
    const char *name;
    std::function<void(AllRig &)> send;
    QByteArray good;
    QString word; // what the log file says of the good reply
    std::function<QString(const AllRig &)> probe;
    QString probed; // the probe after the good reply
    QByteArray exception; // code 02
    QByteArray otherAddress;
    QByteArray otherFunction;
    QByteArray otherShape; // another byte count, or the echo of another value
    QString shapeWord;
};

QList<Request> Requests()
{
    const auto value = [](int box) { return [box](const AllRig &rig) { return rig.panel.value(box); }; };
    const auto station = [](const AllRig &rig) {
        return rig.panel.text(Box::txtSetID_0) + QLatin1Char('/') + rig.panel.text(Box::txtStationID);
    };
    const QString count = QStringLiteral("应答字节数不符");
    const QString echo = QStringLiteral("应答回显不符");
    return {
        {"live read", [](AllRig &rig) { rig.live.comDoOnce_Click(); }, Hex("01030C0D050C1C03E80001000A01680237"),
         QString(), value(0), QStringLiteral("33.33"), Hex("018302C0F1"), Hex("02030C0D050C1C03E80001000A01684136"),
         Hex("01040C0D050C1C03E80001000A016804F0"), Hex("0103020D057CD7"), count},
        // To 250: any device address 1 to 250 answers.
        {"address read", [](AllRig &rig) { rig.address.cmdReadAdd_Click(); }, Hex("05030200058987"),
         QStringLiteral("地址应答"), station, QStringLiteral("5/5"), Hex("0583028130"), Hex("FB03020005A053"),
         Hex("050402000588F3"), Hex("05030400050000AFF2"), count},
        {"store",
         [](AllRig &rig) {
             rig.panel.values[4] = QStringLiteral("10");
             rig.parameters.cmdSet_Click(1);
         },
         Hex("05060A02000AAA51"), QStringLiteral("设置应答"), station, QStringLiteral("5/5"), Hex("0586028260"),
         Hex("FB060A02000ABF8F"), Hex("05100A02000AE392"), Hex("05060A02000B6B91"), echo},
        {"address change",
         [](AllRig &rig) {
             rig.panel.setText(Box::txtSetID_0, QStringLiteral("1"));
             rig.panel.setText(Box::txtSetID_1, QStringLiteral("5"));
             rig.address.cmdChangeID_Click();
         },
         Hex("01060B0000054BED"), QStringLiteral("地址修改应答"), station, QStringLiteral("5/5"), Hex("018602C3A1"),
         Hex("02060B0000054BDE"), Hex("01100B000005022E"), Hex("01060B000007CA2C"), echo},
        {"raw voltage", [](AllRig &rig) { rig.calibration.cmdRead_Click(0); }, Hex("0103020160B9FC"),
         QStringLiteral("原始电压"), value(6), QStringLiteral("352"), Hex("018302C0F1"), Hex("0203020160FDFC"),
         Hex("0104020160B888"), Hex("01030401600000FBD1"), count},
        {"read-back", [](AllRig &rig) { rig.parameters.Command3_Click(); },
         Hex("010310000A0014138803E80064FFFF016009306463"), QStringLiteral("参数读回"), value(6), QStringLiteral("10"),
         Hex("018302C0F1"), Hex("020310000A0014138803E80064FFFF016009302027"),
         Hex("010410000A0014138803E80064FFFF01600930D516"), Hex("01030E000A0014138803E80064FFFF0160193C"), count},
    };
}

QString Failed(const char *word)
{
    return QLatin1Char('-') + QString::fromUtf8(word);
}

// The bytes of every frame handed on, in order.
QByteArray Heard(const SensorRig &rig)
{
    QByteArray bytes;
    for (const ReceivedFrame &frame : rig.frames)
        bytes += frame.bytes;
    return bytes;
}

// Where a run of noise is cut into pieces is the engine's affair: a run reads as one.
QStringList NoiseAsOne(QStringList words)
{
    const QString noise = Failed("无效数据");
    for (qsizetype i = words.size() - 1; i > 0; --i)
        if (words.at(i) == noise && words.at(i - 1) == noise)
            words.removeAt(i);
    return words;
}

} // namespace

class TestReplies : public QObject
{
    Q_OBJECT

private slots:
    void replyCases_data();
    void replyCases();
    void fourExceptionFramesChangeNoBox();
    void noiseIsNoAddress();
    void uploadStartedMidFrame_data();
    void uploadStartedMidFrame();
    void uploadPartialFrameEndedBySilence();
};

void TestReplies::replyCases_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("words");  // the frames handed on, as SensorRig::words gives them
    QTest::addColumn<bool>("decoded");       // the request's box shows the good reply
    QTest::addColumn<bool>("waiting");       // the request still awaits its reply
    QTest::addColumn<QList<Lamp>>("lamps");  // brought to front since the request was sent
    QTest::addColumn<QByteArray>("rest");    // while waiting: what then completes the reply
    QTest::addColumn<QStringList>("after");  // the frames that rest, or a new request and its reply, add

    const QList<Lamp> none;
    const QList<Lamp> green{Lamp::imgConnected};
    const QList<Lamp> red{Lamp::imgNotConnected};
    const QList<Request> requests = Requests();
    for (int r = 0; r < requests.size(); ++r) {
        const Request &request = requests.at(r);
        const QByteArray good = request.good;
        const QString ok = QLatin1Char('+') + request.word;
        const auto row = [&](const char *fault, const QByteArray &reply, const QStringList &words, bool decoded,
                             bool waiting, const QList<Lamp> &lamps, const QByteArray &rest = {},
                             const QStringList &after = {}) {
            QTest::addRow("%s, %s", request.name, fault)
                << r << reply << words << decoded << waiting << lamps << (rest.isEmpty() ? good : rest)
                << (after.isEmpty() ? QStringList{ok} : after);
        };
        QByteArray badCrc = good;
        badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x40);
        QByteArray badException = request.exception;
        badException[4] = char(badException.at(4) ^ 0x55);

        row("good", good, {ok}, true, false, green);
        // Failures that leave the request waiting; its good reply still counts.
        row("bad CRC", badCrc, {Failed("校验错误")}, false, true, none);
        row("exception, bad CRC", badException, {Failed("校验错误")}, false, true, none);
        row("another address", request.otherAddress, {Failed("应答地址不符")}, false, true, none);
        row("another function", request.otherFunction, {Failed("应答功能码不符")}, false, true, none);
        row("another count or echo", request.otherShape, {QLatin1Char('-') + request.shapeWord}, false, true, none);
        // A partial reply is kept and waited on, never decoded.
        row("first bytes only", good.left(3), {}, false, true, none, good.mid(3));
        row("CRC missing", good.chopped(2), {}, false, true, none, good.right(2));
        // The device's exception reply ends the request without a good one.
        row("exception", request.exception, {Failed("异常应答 02")}, false, false, red);
        // What comes besides the reply is a piece of its own.
        row("byte behind", good + '\x01', {ok, Failed("无效数据")}, true, false, green);
        row("doubled", good + good, {ok, Failed("未请求的数据")}, true, false, green);
        row("noise before", Hex("00FF") + good, {Failed("无效数据"), ok}, true, false, green);
        row("noise behind", good + Hex("00FF13E2"), {ok, Failed("无效数据")}, true, false, green);
        // The sensor's own upload is live values whatever is awaited.
        row("upload frame first", Upload + good, {QStringLiteral("+"), ok}, true, false, {Lamp::imgConnected, Lamp::imgConnected});

        if (QByteArray(request.name) == "address read") {
            // Once decoded as address 42 from its first byte.
            row("exception from 42, bad CRC and a byte behind", Hex("2A8302112233"), {Failed("校验错误")}, false, true,
                none, good, {Failed("无效数据"), ok});
        }
        if (QByteArray(request.name) == "address change") {
            row("the sensor's own 6-byte reply", Hex("01060B0526EA"), {ok}, true, false, green);
            row("the sensor's own 7-byte reply", Hex("01060B05006BDA"), {ok}, true, false, green);
            // Once decoded as address 195 from its fourth byte.
            row("exception and a byte behind", Hex("018602C3A100"), {Failed("异常应答 02"), Failed("无效数据")}, false,
                false, red);
            // Sound, but naming another address: not taken, and not yet known as no start of the echo.
            row("6 bytes naming another address", Hex("01060B07A72B"), {}, false, true, none, good,
                {Failed("无效数据"), ok});
        }
    }
}

void TestReplies::replyCases()
{
    QFETCH(int, request);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, words);
    QFETCH(bool, decoded);
    QFETCH(bool, waiting);
    QFETCH(QList<Lamp>, lamps);
    QFETCH(QByteArray, rest);
    QFETCH(QStringList, after);
    const Request kind = Requests().at(request);
    AllRig rig;
    kind.send(rig);
    QCOMPARE(rig.port.written.size(), 1);
    const QString before = kind.probe(rig);
    const auto values = rig.panel.values;
    const QString stationBefore = rig.panel.text(Box::txtStationID);
    rig.panel.lamps.clear();

    rig.port.receive(reply);
    rig.readWaiting();
    // Each byte lands in one piece once no request waits for it; bytes that may
    // begin a frame get their line at the line's silence.
    if (waiting)
        QVERIFY(reply.startsWith(Heard(rig)));
    else
        QTRY_COMPARE(Heard(rig), reply);
    QCOMPARE(NoiseAsOne(rig.words()), words);

    QCOMPARE(rig.panel.text(Box::txtState), ReceivedHex(reply));
    QCOMPARE(rig.exchange.awaitingReply(), waiting);
    QCOMPARE(rig.panel.lamps, lamps);
    // One record line per frame: the values of a good one (what the live boxes
    // hold, for a reply that brings none), its word for any other; a run of noise, one line.
    const QString stamp = RecordTimeStamp(QDateTime(QDate(2026, 12, 31), QTime(5, 6, 7)), QLocale::system());
    const auto valuesOf = [&rig](const ReceivedFrame &frame) {
        if (!frame.reading)
            return rig.panel.value(0) + QLatin1Char(' ') + rig.panel.value(1) + QLatin1Char(' ') + rig.panel.value(2);
        return MoistureText(frame.reading->moisture) + QLatin1Char(' ') + VoltageText(frame.reading->voltage)
            + QLatin1Char(' ') + RangeText(frame.reading->range);
    };
    QString record;
    const QString noise = VerdictWord(Verdict::Noise);
    for (qsizetype i = 0; i < rig.frames.size(); ++i) {
        const ReceivedFrame &frame = rig.frames.at(i);
        if (i > 0 && frame.verdict == noise && rig.frames.at(i - 1).verdict == noise)
            continue;
        record += stamp + QLatin1Char(' ') + (frame.good ? valuesOf(frame) : frame.verdict) + QStringLiteral("\r\n");
    }
    QCOMPARE(rig.panel.record, record);
    if (decoded) {
        QCOMPARE(kind.probe(rig), kind.probed);
    } else {
        QCOMPARE(kind.probe(rig), before);
        QCOMPARE(rig.panel.values, values);
        QCOMPARE(rig.panel.text(Box::txtStationID), stationBefore);
    }
    if (reply.startsWith(Upload))
        QCOMPARE(MoistureText(rig.frames.first().reading.value().moisture), QStringLiteral("25.00"));

    // A request still waiting takes its reply after the fault; an ended one, the next request's.
    const qsizetype seen = rig.frames.size();
    if (waiting) {
        rig.port.receive(rest);
    } else {
        kind.send(rig);
        rig.port.receive(kind.good);
    }
    QCOMPARE(rig.words().mid(seen), after);
    QCOMPARE(kind.probe(rig), kind.probed);
}

void TestReplies::fourExceptionFramesChangeNoBox()
{
    AllRig rig;
    rig.panel.values[0] = QStringLiteral("33.33");
    rig.live.comDoOnce_Click();
    rig.port.receive(Hex("0183 02C0F1").repeated(4));

    QCOMPARE(rig.panel.value(0), QStringLiteral("33.33"));
    // The first ends the request; the others answer nothing.
    const QString unrequested = Failed("未请求的数据");
    QCOMPARE(rig.words(), QStringList({Failed("异常应答 02"), unrequested, unrequested, unrequested}));
    QCOMPARE(rig.panel.lamp(), Lamp::imgNotConnected);
}

void TestReplies::noiseIsNoAddress()
{
    AllRig rig;
    rig.address.cmdReadAdd_Click();
    rig.port.receive(QByteArray(1, '\x07') + QByteArray(299, '\0'));

    QCOMPARE(rig.panel.text(Box::txtStationID), QStringLiteral("1"));
    QCOMPARE(rig.panel.text(Box::txtSetID_0), QStringLiteral("1"));
    for (const QString &word : rig.words())
        QCOMPARE(word, Failed("无效数据"));
    rig.live.comDoOnce_Click();
    QCOMPARE(rig.sentHex().left(2), QStringLiteral("01"));
}

namespace {

// Upload frames with moisture 3335 + i, 3.10 V and range 1.00.
QByteArray UploadFrames(int count)
{
    static const QByteArray stream = Hex("0103060D070C1C03E85780"
                                         "0103060D080C1C03E80381"
                                         "0103060D090C1C03E83E41"
                                         "0103060D0A0C1C03E87A41"
                                         "0103060D0B0C1C03E84781"
                                         "0103060D0C0C1C03E8F241"
                                         "0103060D0D0C1C03E8CF81"
                                         "0103060D0E0C1C03E88B81");
    return stream.left(count * UploadFrameLength);
}

struct UploadRig : AllRig
{
    qint64 now = 0;

    UploadRig()
    {
        exchange.engine().setTicks([this] { return now; });
        port.setSettings(QStringLiteral("19200,N,8,1"));
        live.Command2_Click();
    }

    // Bytes in pieces as a line delivers them, each piece at the pace of 19200 baud.
    void feed(const QByteArray &stream, const QList<int> &pieces)
    {
        qsizetype at = 0;
        for (int size : pieces) {
            const QByteArray piece = stream.mid(at, size);
            now += piece.size() * 521;
            port.receive(piece);
            at += size;
        }
    }

    QStringList moistures() const
    {
        QStringList texts;
        for (const ReceivedFrame &frame : frames)
            if (frame.reading)
                texts << MoistureText(frame.reading->moisture);
        return texts;
    }
};

} // namespace

void TestReplies::uploadStartedMidFrame_data()
{
    QTest::addColumn<int>("offset"); // where in a frame the listening begins
    QTest::addColumn<QList<int>>("pieces");
    const QList<int> bytewise(88, 1);
    const QList<int> frames(8, 11);
    const QList<int> uneven{3, 7, 1, 12, 5, 20, 2, 9, 4, 30, 8, 30};
    for (int offset : {0, 1, 4, 6, 10}) {
        QTest::addRow("at byte %d, byte by byte", offset) << offset << bytewise;
        QTest::addRow("at byte %d, 11 at a time", offset) << offset << frames;
        QTest::addRow("at byte %d, uneven pieces", offset) << offset << uneven;
    }
}

void TestReplies::uploadStartedMidFrame()
{
    QFETCH(int, offset);
    QFETCH(QList<int>, pieces);
    UploadRig rig;
    rig.feed(UploadFrames(8).mid(offset), pieces);

    // At most the frame begun before listening is lost, with a line of its own; every other one is whole.
    QStringList expected;
    for (int i = offset > 0 ? 1 : 0; i < 8; ++i)
        expected << FormatHundredths(3335 + i, 100);
    QCOMPARE(rig.moistures(), expected);
    QStringList words(expected.size(), QStringLiteral("+"));
    if (offset > 0)
        words.prepend(Failed("无效数据"));
    QCOMPARE(rig.words(), words);
    if (offset > 0)
        QCOMPARE(rig.frames.first().bytes, UploadFrames(1).mid(offset));
    for (const ReceivedFrame &frame : std::as_const(rig.frames)) {
        if (!frame.good)
            continue;
        QCOMPARE(frame.reading->voltage, 3100);
        QCOMPARE(frame.reading->range, 1000);
    }
    QCOMPARE(rig.panel.record.count(QStringLiteral("\r\n")), words.size());
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("0"));
    QCOMPARE(rig.port.RThreshold(), 11);
    QVERIFY(rig.port.written.isEmpty());
}

void TestReplies::uploadPartialFrameEndedBySilence()
{
    // The next frame's first value is chosen so that the 6 bytes of a frame cut
    // short, joined with its first 5 bytes, carry a CRC that holds.
    const QByteArray cut = Hex("010306123456");
    const QByteArray next = Hex("01030653790C1C03E872F4");
    UploadRig rig;
    rig.feed(UploadFrames(1) + cut, {17});
    QCOMPARE(rig.frames.size(), 1);
    // The line falls silent for longer than an adapter or a busy loop delays a
    // frame's rest, then the next frame comes whole.
    rig.now += 1000000;
    rig.feed(next, {11});

    QCOMPARE(rig.words(), QStringList({"+", Failed("无效数据"), "+"}));
    QCOMPARE(rig.frames.at(1).bytes, cut);
    QCOMPARE(rig.frames.last().bytes, next);
    QCOMPARE(rig.panel.value(1), QStringLiteral("3.10"));
    QCOMPARE(rig.panel.text(Box::txtState), ReceivedHex(next));
}

QTEST_GUILESS_MAIN(TestReplies)
#include "tst_replies.moc"
