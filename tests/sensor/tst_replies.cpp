#include "sensor/calibration.h"
#include "sensor/deviceaddress.h"
#include "sensor/livereadings.h"
#include "sensor/parameters.h"
#include "modbus/requestframe.h"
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
    QList<ReceivedFrame> frames;

    AllRig()
    {
        QObject::connect(&exchange, &Exchange::frameReceived, &exchange,
                         [this](const ReceivedFrame &frame) { frames << frame; });
    }
};

QByteArray WithCrc(const QByteArray &bytes)
{
    const Crc16Result crc = Crc16(bytes, qint16(bytes.size() - 1));
    return bytes + char(crc.HiByte) + char(crc.LoByte);
}

QByteArray WithCrc(const char *hex)
{
    return WithCrc(QByteArray::fromHex(hex));
}

// A request kind: how it is sent, its good reply, and the box that reply writes.
struct Request
{
    const char *name;
    std::function<void(AllRig &)> send;
    QByteArray good;
    std::function<QString(const AllRig &)> probe;
    QString probed; // the probe after the good reply
    bool direct;    // sent with the receive threshold 6, short of a whole reply
};

QList<Request> Requests()
{
    const auto value = [](int box) { return [box](const AllRig &rig) { return rig.panel.value(box); }; };
    const auto station = [](const AllRig &rig) {
        return rig.panel.text(Box::txtSetID_0) + QLatin1Char('/') + rig.panel.text(Box::txtStationID);
    };
    return {
        {"live read", [](AllRig &rig) { rig.live.comDoOnce_Click(); },
         WithCrc("01030C0D050C1C03E80001000A0168"), value(0), QStringLiteral("33.33"), false},
        {"address read", [](AllRig &rig) { rig.address.cmdReadAdd_Click(); }, WithCrc("0503020005"), station,
         QStringLiteral("5/5"), true},
        {"store", [](AllRig &rig) {
             rig.panel.values[4] = QStringLiteral("10");
             rig.parameters.cmdSet_Click(1);
         },
         WithCrc("05060A02000A"), station, QStringLiteral("5/5"), true},
        {"address change", [](AllRig &rig) {
             rig.panel.setText(Box::txtSetID_0, QStringLiteral("1"));
             rig.panel.setText(Box::txtSetID_1, QStringLiteral("5"));
             rig.address.cmdChangeID_Click();
         },
         WithCrc("01060B000005"), station, QStringLiteral("5/5"), true},
        {"raw voltage", [](AllRig &rig) { rig.calibration.cmdRead_Click(0); }, WithCrc("0103020160"), value(6),
         QStringLiteral("352"), false},
        {"read-back", [](AllRig &rig) { rig.parameters.Command3_Click(); },
         WithCrc("010310000A0014138803E80064FFFF01600930"), value(13), QStringLiteral("2352"), false},
    };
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
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QString>("verdict"); // empty: a good frame's record line
    QTest::addColumn<bool>("received");   // an event was raised at all

    const QList<Request> requests = Requests();
    for (int r = 0; r < requests.size(); ++r) {
        const Request &request = requests.at(r);
        const QByteArray good = request.good;
        QByteArray badCrc = good;
        badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x40);
        const QByteArray exception = WithCrc(good.left(1) + char(quint8(good.at(1)) | 0x80) + '\x02');
        // Exception replies are 5 bytes, shorter than any threshold: one with more behind it.
        const QByteArray padding(qMax(3, int(good.size()) - 5), '\0');
        const auto row = [&](const char *fault) -> QTestData & {
            return QTest::addRow("%s, %s", request.name, fault) << r;
        };
        row("good") << good << true << QString() << true;
        row("bad CRC") << badCrc << false << QStringLiteral("校验错误") << true;
        row("exception") << exception + padding << false << QStringLiteral("异常应答 02") << true;
        row("exception, bad CRC") << exception.left(4) + '\x55' + padding << false
                                  << QStringLiteral("校验错误") << true;
        // The threshold 6 of a direct request raises the event before the whole reply is in.
        row("short") << good.left(6) << request.direct << QString() << request.direct;
        row("over-long") << good + '\x01' << true << QString() << true;
        row("doubled") << good + good << true << QString() << true;
        row("noise behind") << good + QByteArray::fromHex("00FF13E2") << true << QString() << true;
    }
}

void TestReplies::replyCases()
{
    QFETCH(int, request);
    QFETCH(QByteArray, reply);
    QFETCH(bool, decoded);
    QFETCH(QString, verdict);
    QFETCH(bool, received);
    const Request kind = Requests().at(request);
    AllRig rig;
    rig.exchange.setClock([] { return QDateTime(QDate(2026, 12, 31), QTime(5, 6, 7)); });
    kind.send(rig);
    QCOMPARE(rig.port.written.size(), 1);
    const QString before = kind.probe(rig);
    const auto values = rig.panel.values;
    const QString stationBefore = rig.panel.text(Box::txtStationID);
    rig.panel.lamps.clear();

    rig.port.receive(reply);

    if (!received) {
        QCOMPARE(rig.panel.record, QString());
        QVERIFY(rig.frames.isEmpty());
        return;
    }
    QCOMPARE(rig.panel.text(Box::txtState), ReceivedHex(reply));
    QCOMPARE(rig.frames.size(), 1);
    QCOMPARE(rig.frames.first().good, verdict.isEmpty());
    QCOMPARE(rig.frames.first().verdict, verdict);
    QCOMPARE(rig.panel.record.count(QStringLiteral("\r\n")), 1);
    if (decoded) {
        QCOMPARE(kind.probe(rig), kind.probed);
        QCOMPARE(rig.panel.lamp(), Lamp::imgConnected);
        QVERIFY(rig.panel.record.endsWith(rig.panel.value(0) + QLatin1Char(' ') + rig.panel.value(1)
                                          + QLatin1Char(' ') + rig.panel.value(2) + QStringLiteral("\r\n")));
    } else {
        QCOMPARE(kind.probe(rig), before);
        QCOMPARE(rig.panel.values, values);
        QCOMPARE(rig.panel.text(Box::txtStationID), stationBefore);
        QCOMPARE(rig.panel.lamp(), Lamp::ImgYellow);
        QVERIFY(rig.panel.record.endsWith(QLatin1Char(' ') + verdict + QStringLiteral("\r\n")));
    }

    // The next good reply after a fault decodes.
    kind.send(rig);
    rig.port.receive(kind.good);
    QCOMPARE(kind.probe(rig), kind.probed);
    QVERIFY(rig.frames.last().good);
}

void TestReplies::fourExceptionFramesChangeNoBox()
{
    AllRig rig;
    rig.panel.values[0] = QStringLiteral("33.33");
    rig.live.comDoOnce_Click();
    rig.port.receive(QByteArray::fromHex("0183 02C0F1").repeated(4));

    QCOMPARE(rig.panel.value(0), QStringLiteral("33.33"));
    QVERIFY(rig.panel.record.endsWith(QStringLiteral(" 异常应答 02\r\n")));
}

void TestReplies::noiseIsNoAddress()
{
    AllRig rig;
    rig.address.cmdReadAdd_Click();
    rig.port.receive(QByteArray(1, '\x07') + QByteArray(299, '\0'));

    QCOMPARE(rig.panel.text(Box::txtStationID), QStringLiteral("1"));
    QCOMPARE(rig.panel.text(Box::txtSetID_0), QStringLiteral("1"));
    rig.live.comDoOnce_Click();
    QCOMPARE(rig.sentHex().left(2), QStringLiteral("01"));
}

namespace {

// Upload frames with moisture 3335 + i, 3.10 V and range 1.00.
QByteArray UploadFrames(int count)
{
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
        const quint16 moisture = quint16(3335 + i);
        stream += WithCrc(QByteArray::fromHex("010306") + char(moisture >> 8) + char(moisture & 0xFF)
                          + QByteArray::fromHex("0C1C03E8"));
    }
    return stream;
}

struct UploadRig : AllRig
{
    qint64 now = 0;

    UploadRig()
    {
        exchange.setTicks([this] { return now; });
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
            texts << frame.moisture;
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

    // At most the frame begun before listening is lost; every other one is its own.
    QStringList expected;
    for (int i = offset > 0 ? 1 : 0; i < 8; ++i)
        expected << FormatHundredths(3335 + i, 100);
    QCOMPARE(rig.moistures(), expected);
    for (const ReceivedFrame &frame : std::as_const(rig.frames)) {
        QVERIFY(frame.good);
        QCOMPARE(frame.voltage, QStringLiteral("3.10"));
        QCOMPARE(frame.range, QStringLiteral("1.00"));
    }
    QCOMPARE(rig.panel.record.count(QStringLiteral("\r\n")), expected.size());
    QCOMPARE(rig.panel.counter(Counter::lblCounter), QStringLiteral("0"));
    QCOMPARE(rig.port.RThreshold(), 11);
    QVERIFY(rig.port.written.isEmpty());
}

void TestReplies::uploadPartialFrameEndedBySilence()
{
    // A frame whose first value is chosen so that the 6 bytes of a frame cut
    // short, joined with its first 5 bytes, carry a CRC that holds.
    const QByteArray cut = QByteArray::fromHex("010306123456");
    const Crc16Result crc = Crc16(cut + QByteArray::fromHex("010306"), 8);
    const QByteArray next = WithCrc(QByteArray::fromHex("010306") + char(crc.HiByte) + char(crc.LoByte)
                                    + QByteArray::fromHex("0C1C03E8"));
    UploadRig rig;
    rig.feed(UploadFrames(1) + cut, {17});
    QCOMPARE(rig.frames.size(), 1);
    rig.now += 5000; // the line falls silent, then the next frame comes whole
    rig.feed(next, {11});

    QCOMPARE(rig.frames.size(), 2);
    QCOMPARE(rig.frames.last().bytes, next);
    QCOMPARE(rig.panel.value(1), QStringLiteral("3.10"));
    QCOMPARE(rig.panel.text(Box::txtState), ReceivedHex(next));
}

QTEST_GUILESS_MAIN(TestReplies)
#include "tst_replies.moc"
