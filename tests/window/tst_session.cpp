/*
 * Plays whole conversations between the main window and a sensor whose replies are handed to a
 * fake port. One test presses the buttons in an operator's order, compares the bytes sent, feeds
 * back a reply and reads the boxes, lamps and counters; its steps build on each other, as the
 * station number learnt in one is used in the next. The other lets polling run into an error and
 * checks that ticks arriving during the message box do not open a second one.
 */
#include "fakeserialcontrol.h"
#include "app/frmmain.h"
#include "app/recordview.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Hex text with its CRC, low byte first, as a sensor would send it.
QByteArray Frame(const char *hex)
{
    QByteArray bytes = QByteArray::fromHex(hex);
    // Crc16 is given the size less one, so the six bytes of 01060A02000A pass 5.
    const Crc16Result crc = Crc16(bytes, qint16(bytes.size() - 1));
    // These two appends fix the order on the wire: HiByte is the one that goes out first.
    bytes.append(char(crc.HiByte));
    bytes.append(char(crc.LoByte));
    return bytes;
}

struct Session
{
    // Owned by the window through the unique_ptr below, so it must be created first and is not
    // deleted here.
    FakeSerialControl *port = new FakeSerialControl;
    FrmMain window{std::unique_ptr<SerialControl>(port)};
    QStringList messages;

    Session()
    {
        window.setMessageShower([this](const Message &m) { messages << m.text; });
        window.Form_Load();
    }

    void click(const QString &button) { window.findChild<QPushButton *>(button)->click(); }
    void type(const QString &box, const QString &text) { window.findChild<QLineEdit *>(box)->setText(text); }
    // Needs at least one write beforehand, as last() on an empty list is not allowed.
    QString sent() const { return QString::fromLatin1(port->written.last().toHex(' ').toUpper()); }
    // Both ends are included: 0 to 5 joins six values.
    QString values(int from, int to) const
    {
        QStringList texts;
        for (int i = from; i <= to; ++i)
            texts << window.value(i);
        return texts.join(QLatin1Char(' '));
    }
};

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void wholeSession();
    void pollingNeverStacksAMessageBox_data();
    void pollingNeverStacksAMessageBox();
};

void TestSession::wholeSession()
{
    Session s;
    // Nothing has been clicked yet: loading the form opened the port.
    QVERIFY(s.port->PortOpen());

    s.click(QStringLiteral("comDoOnce"));
    // Six registers from 0 are asked for, hence the 0C, twelve data bytes, in the reply below.
    QCOMPARE(s.sent(), QStringLiteral("01 03 00 00 00 06 C5 C8"));
    QCOMPARE(s.window.frontLamp(), Lamp::ImgYellow);
    s.port->receive(QByteArray::fromHex("01030C0D050C1C03E80001000A01680237"));
    // Each register has its own scale: 0D05 is 3333 and shows as 33.33, 0C1C is 3100 and shows as
    // 3.10, while 0168 shows unscaled as 360.
    QCOMPARE(s.values(0, 5), QStringLiteral("33.33 3.10 1.00 1 10 360"));
    QCOMPARE(s.window.text(Box::txtState), QStringLiteral(" 01 03 0C 0D 05 0C 1C 03 E8 00 01 00 0A 01 68 02 37"));
    QCOMPARE(s.window.frontLamp(), Lamp::imgConnected);
    QCOMPARE(s.window.counter(Counter::lblCounter), QStringLiteral("1"));
    QCOMPARE(s.window.counter(Counter::lblErrCounter), QStringLiteral("1"));

    // The interval is typed before polling starts, and the timer must then run at 50.
    s.type(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    s.click(QStringLiteral("cmdOneM"));
    PollTimer &timer = s.window.liveReadings().Timer2();
    QVERIFY(timer.isEnabled());
    QCOMPARE(timer.interval(), 50);
    for (int tick = 0; tick < 3; ++tick) {
        // The tick is called directly, so the number of polls does not hang on the clock.
        s.window.liveReadings().Timer2_Timer();
        // The reply is 17 bytes long; the 00 at the end is one stray byte too many. 0D06 is 3334,
        // hence 33.34.
        s.port->receive(QByteArray::fromHex("01030C0D060C1C03E80001000A01680D7300"));
    }
    // One request from the single read and three from the ticks.
    QCOMPARE(s.port->written.size(), 4);
    QCOMPARE(s.window.value(0), QStringLiteral("33.34"));
    QCOMPARE(s.window.counter(Counter::lblCounter), QStringLiteral("4"));
    QCOMPARE(s.window.counter(Counter::lblErrCounter), QStringLiteral("4"));
    s.click(QStringLiteral("cmdStopOnce"));
    QVERIFY(!timer.isEnabled());

    s.type(QStringLiteral("txtValue_4"), QStringLiteral("10"));
    s.click(QStringLiteral("cmdSet_1"));
    // The write goes to address FA although the station box says 1; the typed 10 is the 00 0A.
    QCOMPARE(s.sent(), QStringLiteral("FA 06 0A 02 00 0A BE 5E"));
    // The answer to a write is as long as the request: six bytes and two of CRC.
    QCOMPARE(s.port->RThreshold(), 8);
    QCOMPARE(s.window.frontLamp(), Lamp::imgConnected);
    s.port->receive(Frame("01060A02000A"));
    QCOMPARE(s.window.text(Box::txtStationID), QStringLiteral("1"));

    s.click(QStringLiteral("cmdReadAdd"));
    QCOMPARE(s.sent(), QStringLiteral("FA 03 00 00 00 01 91 81"));
    s.port->receive(Frame("0503020005"));
    // The address was asked for through FA, and the 5 that came back fills both boxes. The
    // requests that follow start with 05 because of it.
    QCOMPARE(s.window.text(Box::txtStationID), QStringLiteral("5"));
    QCOMPARE(s.window.text(Box::txtSetID_0), QStringLiteral("5"));

    s.click(QStringLiteral("Command3"));
    QCOMPARE(s.sent().left(17), QStringLiteral("05 03 00 06 00 08"));
    // Three leading bytes, eight registers of two bytes and two of CRC make 21.
    QCOMPARE(s.port->RThreshold(), 21);
    s.port->receive(Frame("050310000A0014138803E80064FFFF01600930"));
    // The registers are 10, 20, 5000, 1000, 100, FFFF, 352 and 2352; FFFF is shown as 0.
    QCOMPARE(s.values(6, 13), QStringLiteral("10 20 5000 1000 100 0 352 2352"));

    s.click(QStringLiteral("cmdOpenADJ"));
    s.click(QStringLiteral("cmdRead_0"));
    QCOMPARE(s.sent().left(17), QStringLiteral("05 03 00 0E 00 01"));
    // One register this time: 3 + 2 + 2 bytes.
    QCOMPARE(s.port->RThreshold(), 7);
    s.port->receive(Frame("0503020363"));
    // 0363 is 867 and replaces the 10 that the previous read put in the same place.
    QCOMPARE(s.window.value(6), QStringLiteral("867"));

    // Drawn at display pace: a line per reply, one for each stray byte behind a
    // poll's reply, and the empty one after the last.
    RecordView *record = s.window.findChild<RecordView *>(QStringLiteral("txtUp"));
    QTRY_COMPARE(record->shownLines(), 8 + 3);
    // The three stray bytes sent behind the polls give one such line apiece.
    QCOMPARE(record->plainText().count(QStringLiteral("无效数据")), 3);
    QVERIFY(s.messages.isEmpty());
}

void TestSession::pollingNeverStacksAMessageBox_data()
{
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("message");
    QTest::newRow("port found closed") << false << "1" << "打开串口出错，请确定串口是否已被占用";
    QTest::newRow("box refused") << true << "abc" << "你输入的设备地址格式有误!";
}

// A modal box runs its own event loop: ticks that fall due while it is open
// are delivered all the same.
void TestSession::pollingNeverStacksAMessageBox()
{
    QFETCH(bool, portOpen);
    QFETCH(QString, station);
    QFETCH(QString, message);
    Session s;
    // Polling starts while the port is open and the station valid, so the trouble set up next is
    // met by a tick and not by the start.
    s.click(QStringLiteral("cmdOneM"));
    if (!portOpen)
        s.port->setPortOpen(false);
    s.type(QStringLiteral("txtStationID"), station);
    int shown = 0;
    // Stands in for the modal box: two ticks arrive while the message is still being shown.
    // Without a guard they would enter this function again and raise the count above 1.
    s.window.setMessageShower([&](const Message &m) {
        ++shown;
        QCOMPARE(m.text, message);
        s.window.liveReadings().Timer2_Timer();
        s.window.liveReadings().Timer2_Timer();
    });
    s.window.liveReadings().Timer2_Timer();
    QCOMPARE(shown, 1);
    QVERIFY(s.port->written.isEmpty());
    QCOMPARE(s.window.counter(Counter::lblCounter), QString::number(portOpen ? 1 : 2)); // the nested ticks read nothing
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
