#include "sensor/exchange.h"
#include "fakepanel.h"
#include "fakeserialcontrol.h"

#include <QtTest>

namespace {

const QString ClosedPortMessage = QStringLiteral("打开串口出错，请确定串口是否已被占用");
const RequestBytes LiveRead{0x01, 0x03, 0x00, 0x00, 0x00, 0x06};
const RequestBytes Store{0xFA, 0x06, 0x0A, 0x01, 0x00, 0x01};

struct Rig
{
    FakeSerialControl port;
    FakePanel panel;
    Exchange exchange{port, panel};

    explicit Rig(bool open = true)
    {
        if (open)
            port.setPortOpen(true);
        port.calls.clear();
        exchange.setClock([] { return QDateTime(QDate(2026, 12, 31), QTime(5, 6, 7)); });
        panel.setText(Box::txtCommand, QStringLiteral("old request"));
        panel.setText(Box::txtState, QStringLiteral("old reply"));
    }
};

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
    void bytesBeforeAnyRequest();
    void decoderByKind();
    void recordLinesAppend();
    void timeStampHasSecondsAndNoZone();
    void receiveCountStopsAtMaximum();
    void lateBytesDecodedUnderNewerKind();
    void unpluggedPortReportedAtNextRequest();
};

void TestExchange::prepareForRequestOrder()
{
    Rig rig(false);
    rig.exchange.PrepareForRequest();
    QCOMPARE(rig.port.calls, QStringList({"InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0"}));
}

void TestExchange::sendCheckedOnOpenPort()
{
    Rig rig;
    rig.port.receive(QByteArray::fromHex("0103")); // left over from an older reply
    rig.exchange.SendChecked(LiveRead, 1);

    QCOMPARE(rig.port.written, QList<QByteArray>{QByteArray::fromHex("010300000006C5C8")});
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
    QCOMPARE(rig.panel.text(Box::txtState), QString());
    QCOMPARE(rig.panel.text(Box::txtCommand), QStringLiteral("old request"));
    QCOMPARE(rig.exchange.RequestKind(), qint16(6));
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
    rig.exchange.setPortReady(true);
    rig.exchange.SendDirect(Store, 6);

    QCOMPARE(rig.exchange.RequestKind(), qint16(6));
    QCOMPARE(rig.exchange.ReplyLength(), qint16(6));
    QCOMPARE(rig.port.RThreshold(), 6);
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
    rig.exchange.setDecoder(1, [&](const QByteArray &received) {
        order << QStringLiteral("decode ") + QString::fromLatin1(received.toHex());
        QCOMPARE(rig.panel.text(Box::txtState), QStringLiteral(" 01 03 02 00 0A 38 43"));
        QVERIFY(rig.panel.record.isEmpty());
        QVERIFY(rig.panel.lamps.isEmpty());
        QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("1"));
    });
    rig.exchange.setRequestKind(1);
    rig.port.setRThreshold(7);
    rig.port.receive(QByteArray::fromHex("010302000A3843"));

    QCOMPARE(order, QStringList{"decode 010302000a3843"});
    QCOMPARE(rig.exchange.ReceiveCount(), 1);
    QVERIFY(rig.panel.record.endsWith(QStringLiteral(" 0 0 0\r\n")));
    QCOMPARE(rig.panel.lamps, QList<Lamp>{Lamp::imgConnected});
    QCOMPARE(rig.port.calls.mid(1), QStringList{"InBufferCount=0"});
    QCOMPARE(rig.exchange.RequestKind(), qint16(1));
    QCOMPARE(rig.port.RThreshold(), 7);
}

void TestExchange::otherEventOnlyCounts()
{
    Rig rig;
    bool decoded = false;
    rig.exchange.setDecoder(0, [&](const QByteArray &) { decoded = true; });
    rig.port.raise(3);
    rig.port.raise(SerialControl::EventLineError);

    QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("2"));
    QVERIFY(!decoded);
    QCOMPARE(rig.panel.text(Box::txtState), QStringLiteral("old reply"));
    QVERIFY(rig.panel.record.isEmpty());
    QVERIFY(rig.panel.lamps.isEmpty());
}

void TestExchange::bytesBeforeAnyRequest()
{
    Rig rig;
    rig.port.setRThreshold(1);
    rig.port.receive(QByteArray::fromHex("A5"));

    QCOMPARE(rig.panel.text(Box::txtState), QStringLiteral(" A5"));
    QCOMPARE(rig.panel.lamps, QList<Lamp>{Lamp::imgConnected});
    QCOMPARE(rig.panel.record.count(QStringLiteral("\r\n")), 1);
    QCOMPARE(rig.panel.values[0], QStringLiteral("0"));
}

void TestExchange::decoderByKind()
{
    Rig rig;
    QList<int> calls;
    for (qint16 kind : {1, 3, 9})
        rig.exchange.setDecoder(kind, [&calls, kind](const QByteArray &) { calls << kind; });
    rig.port.setRThreshold(1);
    for (qint16 kind : {9, 2, 3}) {
        rig.exchange.setRequestKind(kind);
        rig.port.receive(QByteArray(1, '\x01'));
    }
    QCOMPARE(calls, QList<int>({9, 3}));
    QCOMPARE(rig.panel.record.count(QStringLiteral("\r\n")), 3);
}

void TestExchange::recordLinesAppend()
{
    Rig rig;
    rig.panel.values[0] = QStringLiteral("33.33");
    rig.panel.values[1] = QStringLiteral("3.10");
    rig.panel.values[2] = QStringLiteral("1.00");
    rig.port.setRThreshold(1);
    rig.port.receive(QByteArray(1, '\x01'));
    rig.port.receive(QByteArray(1, '\x02'));

    const QString stamp = RecordTimeStamp(QDateTime(QDate(2026, 12, 31), QTime(5, 6, 7)), QLocale::system());
    const QString line = stamp + QStringLiteral(" 33.33 3.10 1.00\r\n");
    QCOMPARE(rig.panel.record, line + line);
}

void TestExchange::timeStampHasSecondsAndNoZone()
{
    const QDateTime when(QDate(2026, 12, 31), QTime(5, 6, 7));
    QCOMPARE(RecordTimeStamp(when, QLocale(QLocale::Chinese, QLocale::China)), QStringLiteral("2026/12/31 05:06:07"));
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale &locale : locales) {
        const QString stamp = RecordTimeStamp(when, locale);
        QVERIFY2(!stamp.contains(QLatin1String("()")) && stamp == stamp.trimmed(), qPrintable(locale.name() + stamp));
        QVERIFY2(stamp != RecordTimeStamp(when.addSecs(1), locale), qPrintable(locale.name() + stamp));
    }
}

void TestExchange::receiveCountStopsAtMaximum()
{
    Rig rig;
    rig.exchange.setReceiveCount(std::numeric_limits<qint32>::max() - 1);
    rig.port.raise(3);
    rig.port.raise(3);
    QCOMPARE(rig.exchange.ReceiveCount(), std::numeric_limits<qint32>::max());
    QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("2147483647"));
}

void TestExchange::lateBytesDecodedUnderNewerKind()
{
    Rig rig;
    QList<int> calls;
    for (qint16 kind : {1, 6})
        rig.exchange.setDecoder(kind, [&calls, kind](const QByteArray &) { calls << kind; });
    rig.exchange.SendChecked(LiveRead, 1);
    rig.port.receive(QByteArray::fromHex("0103"));  // the read's reply starts arriving
    rig.exchange.SendDirect(Store, 6);               // discards what was waiting
    QCOMPARE(rig.port.waitingCount(), 0);
    rig.port.receive(QByteArray::fromHex("0C0D050C1C03"));
    QCOMPARE(calls, QList<int>{6});
    QCOMPARE(rig.panel.text(Box::txtState), QStringLiteral(" 0C 0D 05 0C 1C 03"));
}

void TestExchange::unpluggedPortReportedAtNextRequest()
{
    Rig rig;
    rig.exchange.setPortReady(true);
    rig.port.unplug();
    QCOMPARE(rig.panel.counter(Counter::lblErrCounter), QStringLiteral("1"));
    rig.exchange.SendChecked(LiveRead, 1);
    QCOMPARE(rig.panel.messageTexts(), QStringList{ClosedPortMessage});
    QVERIFY(!rig.exchange.PortReady());
}

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
