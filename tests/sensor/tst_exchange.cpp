/*
 * Tests the exchange that stands between the panel, the request engine and the serial port. A
 * request is sent with SendChecked or SendDirect, the fake port then delivers bytes, and the
 * exchange shows them, sorts them into frames, calls the decoder of the pending kind, writes a
 * record line and sets the lamp. The tests fix the order of these steps, and what happens to
 * noise, late or damaged replies, silence and a closed port. The clock is fixed so that record
 * lines can be compared whole; time-outs and line silence run in real time.
 */
#include "sensor/exchange.h"
#include "fakepanel.h"
#include "fakeserialcontrol.h"

#include <QtTest>

#include <algorithm>
#include <list>

namespace {

const QString ClosedPortMessage = QStringLiteral("打开串口出错，请确定串口是否已被占用");
// Requests are given without their CRC, which is added on sending. This one asks for six
// registers, so its reply has 3 + 12 + 2 = 17 bytes.
const RequestBytes LiveRead{0x01, 0x03, 0x00, 0x00, 0x00, 0x06};
const RequestBytes ReadOne{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
const RequestBytes Store{0xFA, 0x06, 0x0A, 0x01, 0x00, 0x01};
// Good replies; their CRCs worked out apart from the code under test.
const QByteArray ReadOneReply = QByteArray::fromHex("010302000A3843");
const QByteArray LiveReadReply = QByteArray::fromHex("01030C0D050C1C03E80001000A01680237");
// The echo comes from address 01 although Store is sent to FA; it is still accepted as the answer.
const QByteArray StoreEcho = QByteArray::fromHex("01060A0100011A12");

// The members are declared in the order they depend on each other: the engine holds on to the
// port, and the exchange to all three. Destruction runs the other way, so the exchange goes first.
struct Rig
{
    FakeSerialControl port;
    FakePanel panel;
    RequestEngine engine{port};
    Exchange exchange{engine, port, panel};
    QList<ReceivedFrame> frames;

    explicit Rig(bool open = true)
    {
        if (open)
            port.setPortOpen(true);
        // Opening the port is part of the setup, so whatever it recorded is dropped and a test
        // sees its own calls only.
        port.calls.clear();
        exchange.setClock([] { return QDateTime(QDate(2026, 12, 31), QTime(5, 6, 7)); });
        QObject::connect(&exchange, &Exchange::frameReceived, &exchange,
                         [this](const ReceivedFrame &frame) { frames << frame; });
        panel.setText(Box::txtCommand, QStringLiteral("old request"));
        panel.setText(Box::txtState, QStringLiteral("old reply"));
    }

    // Noise may be handed on in several pieces, so only the sum can be compared with what was
    // sent.
    qsizetype bytesHandedOn() const
    {
        qsizetype bytes = 0;
        for (const ReceivedFrame &frame : frames)
            bytes += frame.bytes.size();
        return bytes;
    }

    QStringList verdicts() const
    {
        QStringList list;
        for (const ReceivedFrame &frame : frames)
            list << frame.verdict;
        return list;
    }
};

// Built with the system locale, as the exchange's own lines are, so the comparison holds on a
// machine with other date settings.
QString Line(const QString &text)
{
    return RecordTimeStamp(QDateTime(QDate(2026, 12, 31), QTime(5, 6, 7)), QLocale::system()) + QLatin1Char(' ')
        + text + QStringLiteral("\r\n");
}

} // namespace

class TestExchange : public QObject
{
    Q_OBJECT

private slots:
    void prepareForRequestOrder();
    void sendCheckedOnOpenPort();
    void sendCheckedOnClosedPort();
    void sendDirect_data();
    void sendDirect();
    void receiveHandlerOrder();
    void otherEventOnlyCounts();
    void bytesBeforeAnyRequest_data();
    void bytesBeforeAnyRequest();
    void noiseIsBounded_data();
    void noiseIsBounded();
    void shownHex_data();
    void shownHex();
    void decoderByKind();
    void recordLinesAppend();
    void timeStampFollowsTheLocale_data();
    void timeStampFollowsTheLocale();
    void timeStampHasSecondsAndNoZone();
    void receiveCountStopsAtMaximum();
    void oldReplyNotDecodedUnderNewerKind_data();
    void oldReplyNotDecodedUnderNewerKind();
    void unpluggedPortReportedAtNextRequest();
    void timeOutEndsTheRequest();
    void noAnswerHintFirstAfterGoodReplies();
};

void TestExchange::prepareForRequestOrder()
{
    Rig rig(false);
    rig.exchange.PrepareForRequest();
    // The whole list is compared, so an extra call or a changed order fails too. The port is
    // closed here, which shows that these settings are made without asking whether it is open.
    QCOMPARE(rig.port.calls, QStringList({"InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0"}));
}

void TestExchange::sendCheckedOnOpenPort()
{
    Rig rig;
    rig.port.receive(QByteArray::fromHex("0103")); // left over from an older reply
    rig.exchange.SendChecked(LiveRead, 1);

    QCOMPARE(rig.port.written, QList<QByteArray>{QByteArray::fromHex("010300000006C5C8")});
    // The two old bytes must be gone before the request is written, or they would be taken for the
    // start of its reply.
    QCOMPARE(rig.port.waitingCount(), 0);
    QCOMPARE(rig.port.RThreshold(), 17);
    QCOMPARE(rig.exchange.ReplyLength(), qint16(17));
    QCOMPARE(rig.exchange.RequestKind(), qint16(1));
    QCOMPARE(rig.panel.text(Box::txtCommand), QStringLiteral("01 03 00 00 00 06 C5 C8 "));
    QCOMPARE(rig.exchange.CommandHex(), rig.panel.text(Box::txtCommand));
    QCOMPARE(rig.panel.text(Box::txtState), QString());
    QCOMPARE(rig.panel.lamps, QList<Lamp>{Lamp::ImgYellow});
    QVERIFY(rig.panel.messages.isEmpty());
}

void TestExchange::sendCheckedOnClosedPort()
{
    Rig rig(false);
    rig.exchange.setPortReady(true);
    rig.exchange.setRequestKind(6);
    rig.port.setRThreshold(6);
    rig.exchange.SendChecked(LiveRead, 1);

    QCOMPARE(rig.panel.messageTexts(), QStringList{ClosedPortMessage});
    QCOMPARE(rig.panel.messages.first().title, QString());
    QCOMPARE(rig.panel.lamps, QList<Lamp>{Lamp::imgNotConnected});
    QVERIFY(!rig.exchange.PortReady());
    QVERIFY(rig.port.written.isEmpty());
    // The reply box is cleared even though nothing is sent. Request text, kind and threshold stay,
    // so they still describe the previous request.
    QCOMPARE(rig.panel.text(Box::txtState), QString());
    QCOMPARE(rig.panel.text(Box::txtCommand), QStringLiteral("old request"));
    QCOMPARE(rig.exchange.RequestKind(), qint16(6));
    // Still the 6 set above and not the 17 that this read would have needed.
    QCOMPARE(rig.port.RThreshold(), 6);
}

void TestExchange::sendDirect_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<Lamp>("lamp");
    QTest::newRow("open port") << true << Lamp::imgConnected;
    QTest::newRow("closed port") << false << Lamp::imgNotConnected;
}

void TestExchange::sendDirect()
{
    QFETCH(bool, open);
    QFETCH(Lamp, lamp);
    Rig rig(open);
    // Set so that the last check means something: unlike SendChecked, SendDirect leaves the flag
    // alone on a closed port and shows no message.
    rig.exchange.setPortReady(true);
    rig.exchange.SendDirect(Store, 6);

    QCOMPARE(rig.exchange.RequestKind(), qint16(6));
    // The length passed in is kept as given, while the threshold below follows from the request
    // itself: the echo of a write has eight bytes.
    QCOMPARE(rig.exchange.ReplyLength(), qint16(6));
    // The whole echo is awaited; a closed port awaits nothing.
    QCOMPARE(rig.port.RThreshold(), open ? 8 : 0);
    QCOMPARE(rig.panel.text(Box::txtCommand), QStringLiteral("FA 06 0A 01 00 01 0F 99 "));
    QCOMPARE(rig.panel.text(Box::txtState), QString());
    QCOMPARE(rig.panel.lamps, QList<Lamp>{lamp});
    QCOMPARE(rig.port.written.size(), open ? 1 : 0);
    QVERIFY(rig.panel.messages.isEmpty());
    QVERIFY(rig.exchange.PortReady());
}

void TestExchange::receiveHandlerOrder()
{
    Rig rig;
    QStringList order;
    // The checks in here run in the middle of the handling: the received bytes and the count are
    // already on the panel, the record line and the lamp are still to come. A failed QCOMPARE
    // leaves only this lambda, which is why the call is noted first.
    rig.exchange.setDecoder(1, [&](const QByteArray &received) {
        order << QStringLiteral("decode ") + QString::fromLatin1(received.toHex());
        QCOMPARE(rig.panel.text(Box::txtState), QStringLiteral(" 01 03 02 00 0A 38 43"));
        QVERIFY(rig.panel.record.isEmpty());
        QVERIFY(rig.panel.lamps.isEmpty());
        QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("1"));
    });
    rig.exchange.SendChecked(ReadOne, 1);
    // Sending has lit the yellow lamp; it is removed so that the list shows what the reply alone
    // does.
    rig.panel.lamps.clear();
    rig.port.receive(ReadOneReply);

    QCOMPARE(order, QStringList{"decode 010302000a3843"});
    QCOMPARE(rig.exchange.ReceiveCount(), 1);
    // The decoder here writes no values, so the line carries the untouched texts of the first
    // three boxes.
    QCOMPARE(rig.panel.record, Line(QStringLiteral("0 0 0")));
    QCOMPARE(rig.panel.lamps, QList<Lamp>{Lamp::imgConnected});
    QCOMPARE(rig.exchange.RequestKind(), qint16(1));
    QVERIFY(!rig.exchange.awaitingReply());
}

void TestExchange::otherEventOnlyCounts()
{
    Rig rig;
    bool decoded = false;
    // Kind 0 is the one in force before any request, so this decoder would run if these events
    // were handled like received bytes.
    rig.exchange.setDecoder(0, [&](const QByteArray &) { decoded = true; });
    rig.port.raise(3);
    rig.port.raise(SerialControl::EventLineError);

    QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("2"));
    QVERIFY(!decoded);
    QCOMPARE(rig.panel.text(Box::txtState), QStringLiteral("old reply"));
    QVERIFY(rig.panel.record.isEmpty());
    QVERIFY(rig.panel.lamps.isEmpty());
}

void TestExchange::bytesBeforeAnyRequest_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("noise") << QByteArray::fromHex("A5") << QStringLiteral("无效数据");
    // Even a reply with a good CRC is not marked good when no request is waiting, and it reaches
    // no decoder.
    QTest::newRow("a sound reply") << ReadOneReply << QStringLiteral("未请求的数据");
    QTest::newRow("a sound exception reply") << QByteArray::fromHex("018302C0F1") << QStringLiteral("未请求的数据");
}

void TestExchange::bytesBeforeAnyRequest()
{
    QFETCH(QByteArray, received);
    QFETCH(QString, verdict);
    Rig rig;
    bool decoded = false;
    for (qint16 kind : {0, 1})
        rig.exchange.setDecoder(kind, [&](const QByteArray &) { decoded = true; });
    // No request has set a threshold yet, so the test sets one at which a single byte is already
    // delivered.
    rig.port.setRThreshold(1);
    rig.port.receive(received);

    QCOMPARE(rig.panel.text(Box::txtState), ReceivedHex(received));
    // A byte that may begin a frame gets its line at the line's silence.
    QTRY_COMPARE(rig.panel.record, Line(verdict));
    QCOMPARE(rig.verdicts(), QStringList{verdict});
    QVERIFY(!rig.frames.first().good);
    QCOMPARE(rig.frames.first().bytes, received);
    QVERIFY(!decoded);
    QVERIFY(rig.panel.lamps.isEmpty());
    // The value box is untouched, and the record line holds the verdict in place of values.
    QCOMPARE(rig.panel.values[0], QStringLiteral("0"));
}

// A fixed seed gives the same bytes on every run, so a failure can be repeated. The arithmetic
// wraps at 32 bits, and the byte is taken from bit 16 upwards because the low bits of such a
// generator repeat after a short cycle.
QByteArray Noise(int bytes)
{
    QByteArray noise;
    quint32 seed = 0x4816;
    while (noise.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        noise.append(char(seed >> 16));
    }
    return noise;
}

void TestExchange::noiseIsBounded_data()
{
    QTest::addColumn<int>("blockBytes");
    QTest::addColumn<int>("blocks");
    QTest::newRow("a block the engine cuts in two") << 4096 << 1;
    QTest::newRow("many blocks") << 4096 << 16;
    QTest::newRow("byte by byte") << 1 << 600;
}

// A run of noise, however long and however cut, is one record line, and txtState shows no
// more of a block than the longest frame; every piece still goes to those who keep frames.
void TestExchange::noiseIsBounded()
{
    QFETCH(int, blockBytes);
    QFETCH(int, blocks);
    Rig rig;
    rig.port.setRThreshold(1);
    const QByteArray noise = Noise(blockBytes * blocks);
    int longestShown = 0;
    for (int b = 0; b < blocks; ++b) {
        rig.port.receive(noise.mid(qsizetype(b) * blockBytes, blockBytes));
        longestShown = std::max(longestShown, int(rig.panel.text(Box::txtState).size()));
    }
    // The last bytes may be held back until the line falls silent, in case they begin a frame, so
    // the sum is awaited and not checked at once.
    QTRY_COMPARE(rig.bytesHandedOn(), noise.size());
    QCOMPARE(rig.panel.record, Line(QStringLiteral("无效数据")));
    // A shown byte takes three characters, a space and two digits, and the mark for a cut text
    // takes two more.
    QVERIFY(longestShown <= 3 * ShownHexBytes + 2);
    // A good reply ends the run: the next noise has a line of its own.
    rig.exchange.SendChecked(ReadOne, 2);
    rig.port.receive(ReadOneReply);
    rig.port.receive(Noise(600));
    QTRY_COMPARE(rig.panel.record.count(QStringLiteral("无效数据")), 2);
}

void TestExchange::shownHex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing") << QByteArray() << QString();
    QTest::newRow("a reply") << ReadOneReply << " 01 03 02 00 0A 38 43";
    QTest::newRow("the longest frame, whole") << QByteArray(256, '\x5A') << QString(" 5A").repeated(256);
    // The mark appears only when something was left out: 256 bytes are shown without it, and the
    // 257th is replaced by it.
    QTest::newRow("a byte more") << QByteArray(257, '\x5A') << QString(" 5A").repeated(256) + " …";
    QTest::newRow("a burst") << QByteArray(65536, '\x00') << QString(" 00").repeated(256) + " …";
}

void TestExchange::shownHex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(ShownHex(bytes), shown);
}

void TestExchange::decoderByKind()
{
    Rig rig;
    QList<int> calls;
    // Each lambda keeps its own copy of kind, since the loop variable is gone by the time a reply
    // arrives.
    for (qint16 kind : {1, 3, 9})
        rig.exchange.setDecoder(kind, [&calls, kind](const QByteArray &) { calls << kind; });
    for (qint16 kind : {9, 2, 3}) {
        rig.exchange.SendChecked(ReadOne, kind);
        rig.port.receive(ReadOneReply);
    }
    // Kind 2 has no decoder. Its reply is skipped here but still gets a record line, which makes
    // three lines for two decoder calls.
    QCOMPARE(calls, QList<int>({9, 3}));
    QCOMPARE(rig.panel.record.count(QStringLiteral("\r\n")), 3);

    // The reply belongs to the request it answers, not to the kind set since.
    rig.exchange.SendChecked(ReadOne, 9);
    rig.exchange.setRequestKind(3);
    rig.port.receive(ReadOneReply);
    QCOMPARE(calls, QList<int>({9, 3, 9}));
    QCOMPARE(rig.frames.last().kind, qint16(9));
}

void TestExchange::recordLinesAppend()
{
    Rig rig;
    rig.panel.values[0] = QStringLiteral("33.33");
    rig.panel.values[1] = QStringLiteral("3.10");
    rig.panel.values[2] = QStringLiteral("1.00");
    for (int read = 0; read < 2; ++read) {
        // No decoder is set for kind 2, so the three texts above reach the line as they are, and
        // the fixed clock makes both lines equal.
        rig.exchange.SendChecked(ReadOne, 2);
        rig.port.receive(ReadOneReply);
    }
    const QString line = Line(QStringLiteral("33.33 3.10 1.00"));
    QCOMPARE(rig.panel.record, line + line);
}

void TestExchange::timeStampFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stamp");
    // The date is chosen to show the differences: 31 cannot be a month, so the field order is
    // visible, and hour 5 shows whether a locale pads with a zero.
    QTest::newRow("C: ISO 8601") << "C" << "2026-12-31 05:06:07";
    QTest::newRow("POSIX is C") << "POSIX" << "2026-12-31 05:06:07";
    QTest::newRow("zh_CN") << "zh_CN" << "2026/12/31 05:06:07";
    QTest::newRow("en_US") << "en_US" << "12/31/26 5:06:07 AM";
    QTest::newRow("de_DE") << "de_DE" << "31.12.26 05:06:07";
}

void TestExchange::timeStampFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, stamp);
    QCOMPARE(RecordTimeStamp(QDateTime(QDate(2026, 12, 31), QTime(5, 6, 7)), QLocale(locale)), stamp);
}

void TestExchange::timeStampHasSecondsAndNoZone()
{
    const QDateTime when(QDate(2026, 12, 31), QTime(5, 6, 7));
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale &locale : locales) {
        const QString stamp = RecordTimeStamp(when, locale);
        // Empty brackets or a blank at either end would be what remains of a locale's format after
        // its time zone is taken out.
        QVERIFY2(!stamp.contains(QLatin1String("()")) && stamp == stamp.trimmed(), qPrintable(locale.name() + stamp));
        // Two times one second apart must differ in every locale, which proves that seconds are
        // shown without knowing the format.
        QVERIFY2(stamp != RecordTimeStamp(when.addSecs(1), locale), qPrintable(locale.name() + stamp));
    }
}

void TestExchange::receiveCountStopsAtMaximum()
{
    Rig rig;
    // One below the maximum: the first event reaches it and the second must leave it there,
    // because adding one more would overflow a signed number.
    rig.exchange.setReceiveCount(std::numeric_limits<qint32>::max() - 1);
    rig.port.raise(3);
    rig.port.raise(3);
    QCOMPARE(rig.exchange.ReceiveCount(), std::numeric_limits<qint32>::max());
    QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("2147483647"));
}

void TestExchange::oldReplyNotDecodedUnderNewerKind_data()
{
    QTest::addColumn<QByteArray>("old");  // what of the read's reply arrives while the store waits
    QTest::addColumn<QString>("verdict");
    // The store discards the first two bytes of the read's reply. The fifteen that follow no
    // longer form a frame and count as noise, whereas a complete reply in the next row is
    // recognised as late.
    QTest::newRow("its rest") << LiveReadReply.mid(2) << QStringLiteral("无效数据");
    QTest::newRow("all of it") << LiveReadReply << QStringLiteral("迟到的应答");
}

void TestExchange::oldReplyNotDecodedUnderNewerKind()
{
    QFETCH(QByteArray, old);
    QFETCH(QString, verdict);
    Rig rig;
    QList<QByteArray> calls;
    for (qint16 kind : {1, 6})
        rig.exchange.setDecoder(kind, [&calls](const QByteArray &frame) { calls << frame; });
    rig.exchange.SendChecked(LiveRead, 1);
    // Two bytes are far below the threshold of 17, so they stay in the port's buffer and nothing
    // is handled yet.
    rig.port.receive(LiveReadReply.left(2)); // the read's reply starts arriving
    rig.exchange.SendDirect(Store, 6);       // discards what was waiting
    QCOMPARE(rig.port.waitingCount(), 0);
    // The old bytes and the echo arrive as one block. The exchange has to find the border between
    // them and give the decoder the echo alone.
    rig.port.receive(old + StoreEcho);

    QCOMPARE(calls, QList<QByteArray>{StoreEcho});
    QCOMPARE(rig.verdicts(), QStringList({verdict, QStringLiteral("设置应答")}));
    QCOMPARE(rig.frames.first().bytes, old);
    // The reply box shows the block as it came, old bytes included, although it was split into two
    // frames.
    QCOMPARE(rig.panel.text(Box::txtState), ReceivedHex(old + StoreEcho));
}

void TestExchange::unpluggedPortReportedAtNextRequest()
{
    Rig rig;
    rig.exchange.setPortReady(true);
    rig.port.unplug();
    // Pulling the plug raises an event that is counted like the others; the message and the fallen
    // ready flag come only with the next request.
    QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("1"));
    rig.exchange.SendChecked(LiveRead, 1);
    QCOMPARE(rig.panel.messageTexts(), QStringList{ClosedPortMessage});
    QVERIFY(!rig.exchange.PortReady());
}

// One request per case, all waiting at once, so that the cases share one time-out.
void TestExchange::timeOutEndsTheRequest()
{
    struct Case
    {
        const char *name;
        QByteArray received; // while the request waits, below the receive threshold or judged at once
        QString record;      // the lines by the end of the time-out
    };
    const QList<Case> cases{
        {"nothing", {}, Line(NoAnswerHint())},
        {"a partial reply", ReadOneReply.left(4), Line(QStringLiteral("应答不完整"))},
        {"a lone byte", ReadOneReply.left(1), Line(QStringLiteral("无效数据"))},
        {"an exception reply below the threshold", QByteArray::fromHex("018302C0F1"),
         Line(QStringLiteral("异常应答 02"))},
        // Its line when it comes; the time-out adds none.
        {"a reply with a bad CRC", QByteArray::fromHex("010302000A3842"), Line(QStringLiteral("校验错误"))},
    };
    // A list builds each rig in place and never moves it. That is needed because the exchange is a
    // QObject, which cannot be copied or moved, and the rig's own lambda holds its address.
    std::list<Rig> rigs(std::size_t(cases.size()));
    // Sized before the lambdas are made, since each of them writes to its own index through a
    // reference.
    QList<bool> decoded(cases.size(), false);
    auto rig = rigs.begin();
    for (qsizetype i = 0; i < cases.size(); ++i, ++rig) {
        rig->exchange.setDecoder(1, [&decoded, i](const QByteArray &) { decoded[i] = true; });
        rig->exchange.SendChecked(ReadOne, 1);
        rig->port.receive(cases.at(i).received);
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(rigs.begin(), rigs.end(),
                                          [](const Rig &r) { return r.exchange.awaitingReply(); }),
                             5000);

    rig = rigs.begin();
    for (qsizetype i = 0; i < cases.size(); ++i, ++rig) {
        const char *name = cases.at(i).name;
        QVERIFY2(rig->panel.record == cases.at(i).record, name);
        QVERIFY2(!decoded.at(i), name);
        // Each case ends with the same two lamps, yellow on sending and not connected at the end,
        // the exception reply and the bad CRC included.
        QVERIFY2(rig->panel.lamps == QList<Lamp>({Lamp::ImgYellow, Lamp::imgNotConnected}), name);
        QVERIFY2(std::none_of(rig->frames.begin(), rig->frames.end(), [](const ReceivedFrame &f) { return f.good; }),
                 name);
    }

    // The reply that comes after all is late, and decodes nothing.
    rig = rigs.begin();
    rig->port.receive(ReadOneReply);
    QCOMPARE(rig->verdicts().last(), QStringLiteral("迟到的应答"));
    QVERIFY(!decoded.first());
    QCOMPARE(rig->panel.lamp(), Lamp::imgNotConnected);
}

void TestExchange::noAnswerHintFirstAfterGoodReplies()
{
    Rig rig;
    // Sends a request that nobody answers and waits for its time-out, so that silence can be
    // placed before and after a good reply.
    const auto silentRequest = [&rig] {
        rig.exchange.SendChecked(ReadOne, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.exchange.awaitingReply(), 5000);
    };
    silentRequest();
    QCOMPARE(rig.verdicts(), QStringList{NoAnswerHint()});
    silentRequest();
    // The long hint is not repeated for a second silence in a row; a good reply in between, as
    // below, brings it back.
    QCOMPARE(rig.verdicts().last(), QStringLiteral("无应答"));
    rig.exchange.SendChecked(ReadOne, 1);
    rig.port.receive(ReadOneReply);
    QVERIFY(rig.frames.last().good);
    silentRequest();
    QCOMPARE(rig.verdicts().last(), NoAnswerHint());
    // Three silences and one good reply, each with one line.
    QCOMPARE(rig.panel.record.count(QStringLiteral("\r\n")), 4);
}

// No window is needed because the panel is a fake, but the time-outs awaited above need the event
// loop of the core application that this macro creates.
QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
