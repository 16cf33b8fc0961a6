/*
 * Runs the application's window against a scripted device on a virtual serial line and checks that
 * broken, late or meaningless bytes change neither the shown readings nor the device address.
 * start() builds the line with socat, waits until the Python peer reports that it is ready and
 * opens the window last, so the far end exists before the first request. The tests then click
 * buttons, wait for a verdict in the record or a changed box, and compare boxes, addresses and
 * lamp. cleanup() runs after each row and takes the line down again, the window first.
 */
#include "app/frmmain.h"
#include "app/recordview.h"
#include "serial/portfolder.h"
#include "serial/qserialportcontrol.h"
#include "stopprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The tool's real window and serial backend on one end of a socat pty pair
// linked as COM1, a scripted peer on the other: the replies that once became
// readings or addresses although they were broken.
namespace {

// Upper bound in milliseconds for a single wait, not a delay: a wait ends as soon as its condition
// holds.
constexpr int Patience = 10000;

// The live read 01 03 00 00 00 06 answered with 33.33 3.10 1.00 1 10 360.
const QString GoodLive = QStringLiteral("01030C0D050C1C03E80001000A01680237");

} // namespace

class TestScriptedPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void brokenReplyIsNoReading_data();
    void brokenReplyIsNoReading();
    void noiseIsNoAddress();
    void brokenAddressReplyMovesNothing_data();
    void brokenAddressReplyMovesNothing();
    void lateReplyIsNoReading();
    void shortReplyAfterThePortIsChosenAgain();
    void echoedChangeMovesTheReads();

private:
    void start(const QStringList &script);
    void click(const QString &button);
    QString record() const;

    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_socat;
    std::unique_ptr<QProcess> m_peer;
    std::unique_ptr<FrmMain> m_window;
    QStringList m_messages;
};

void TestScriptedPeer::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Set before PortFolder() is called below, because a runtime path taken from the environment
    // must by then be the temporary one.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    QVERIFY(QDir().mkpath(PortFolder()));
}

void TestScriptedPeer::cleanup()
{
    // The window goes first, so that its port is given up while socat and the peer still hold the
    // line.
    m_window.reset();
    for (QProcess *process : {m_peer.get(), m_socat.get()}) {
        // The pointer is null when start() stopped at a failed check before it had created that
        // process.
        if (process)
            StopProcess(*process, Patience);
    }
    m_peer.reset();
    m_socat.reset();
}

// A script entry reads request=reply in hex: the request without its CRC, the reply exactly as it
// goes onto the line, with whatever CRC it is meant to carry.
void TestScriptedPeer::start(const QStringList &script)
{
    const QString peerEnd = m_runtime.filePath(QStringLiteral("peer"));
    m_socat = std::make_unique<QProcess>();
    m_socat->start(QStringLiteral("socat"),
                   {QStringLiteral("pty,raw,echo=0,link=") + PortLinkPath(1),
                    QStringLiteral("pty,raw,echo=0,link=") + peerEnd});
    QVERIFY(m_socat->waitForStarted(Patience));
    // waitForStarted() shows only that socat runs; the peer and the window need the two links,
    // which may appear later.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(PortLinkPath(1)) && QFileInfo::exists(peerEnd), Patience);

    m_peer = std::make_unique<QProcess>();
    // The peer's errors go to the test's own error output, while its standard output stays
    // readable for the ready line.
    m_peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_peer->start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(SCRIPTED_PEER), peerEnd} + script);
    QVERIFY(m_peer->waitForStarted(Patience));
    QVERIFY(m_peer->waitForReadyRead(Patience));
    QCOMPARE(m_peer->readLine().trimmed(), QByteArray("ready"));

    m_messages.clear();
    m_window = std::make_unique<FrmMain>(std::make_unique<QSerialPortControl>());
    // Installed before Form_Load(), so that a message raised during loading is collected as well.
    m_window->setMessageShower([this](const Message &m) { m_messages << m.text; });
    m_window->Form_Load();
    QVERIFY(m_window->port().PortOpen());
}

void TestScriptedPeer::click(const QString &button)
{
    QPushButton *found = m_window->findChild<QPushButton *>(button);
    QVERIFY2(found, qPrintable(button));
    found->click();
}

QString TestScriptedPeer::record() const
{
    return m_window->findChild<RecordView *>(QStringLiteral("txtUp"))->plainText();
}

void TestScriptedPeer::brokenReplyIsNoReading_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("verdict");
    // The good live reply with its last CRC byte raised from 37 to 38.
    QTest::newRow("bad CRC") << "01030C0D050C1C03E80001000A01680238" << "校验错误";
    // Four copies make 20 bytes, more than the 17 of a good reply, so a check of the length alone
    // would let them pass.
    QTest::newRow("four exception frames") << "018302C0F1018302C0F1018302C0F1018302C0F1" << "异常应答 02";
}

void TestScriptedPeer::brokenReplyIsNoReading()
{
    QFETCH(QString, reply);
    QFETCH(QString, verdict);
    start({QStringLiteral("010300000006=") + reply});
    click(QStringLiteral("comDoOnce"));
    // The space before and the line break behind pin the verdict to the end of a record line.
    QTRY_VERIFY_WITH_TIMEOUT(record().contains(QLatin1Char(' ') + verdict + QLatin1Char('\n')), Patience);
    for (int box = 0; box < 6; ++box)
        QCOMPARE(m_window->value(box), QStringLiteral("0"));
    // Red once the request's time is over without a good reply.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frontLamp(), Lamp::imgNotConnected, Patience);
    QVERIFY(m_messages.isEmpty());
}

void TestScriptedPeer::noiseIsNoAddress()
{
    // 07 and 299 zero bytes, 300 in all: taken alone, the first byte would pass for a device
    // address.
    start({QStringLiteral("FA0300000001=07") + QString(598, QLatin1Char('0')),
           QStringLiteral("010300000006=") + GoodLive});
    click(QStringLiteral("cmdReadAdd"));
    QTRY_VERIFY_WITH_TIMEOUT(record().endsWith(QStringLiteral(" 无效数据\n")), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frontLamp(), Lamp::imgNotConnected, Patience);
    QCOMPARE(m_window->text(Box::txtSetID_0), QStringLiteral("1"));
    QCOMPARE(m_window->text(Box::txtStationID), QStringLiteral("1"));

    click(QStringLiteral("comDoOnce"));
    // The request still begins with 01, so the noise changed neither the shown address nor the one
    // in use.
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("01 03 00 00 00 06 C5 C8 "));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->value(0), QStringLiteral("33.33"), Patience);
}

void TestScriptedPeer::brokenAddressReplyMovesNothing_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("verdict");
    // Once took byte 3, 195, as the new address.
    QTest::newRow("执行 answered by an exception and a byte") << "01060B000002=018602C3A100" << "cmdChangeID"
                                                          << "异常应答 02";
    // Once took byte 0, 42.
    QTest::newRow("读地址 answered by a damaged exception") << "FA0300000001=2A8302112233" << "cmdReadAdd"
                                                         << "校验错误";
}

void TestScriptedPeer::brokenAddressReplyMovesNothing()
{
    QFETCH(QString, script);
    QFETCH(QString, button);
    QFETCH(QString, verdict);
    start({script});
    // Gives the address change its value 2, as in the scripted request 01 06 0B 00 00 02. The
    // request of the address read does not contain it.
    m_window->findChild<QLineEdit *>(QStringLiteral("txtSetID_1"))->setText(QStringLiteral("2"));
    click(button);
    QTRY_VERIFY_WITH_TIMEOUT(record().contains(QLatin1Char(' ') + verdict + QStringLiteral("\n")), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frontLamp(), Lamp::imgNotConnected, Patience);
    QCOMPARE(m_window->text(Box::txtSetID_0), QStringLiteral("1"));
    QCOMPARE(m_window->text(Box::txtStationID), QStringLiteral("1"));
}

// A calibration read answered after its time-out once showed as the moisture of the next read.
void TestScriptedPeer::lateReplyIsNoReading()
{
    // @1500 holds the first reply back past the time-out. Its value 0457 is 1111, which would show
    // as 11.11.
    start({QStringLiteral("0103000E0001=0103020457FB7A@1500"), QStringLiteral("010300000006=") + GoodLive});
    // A mark that is not a number: if a reply were written to box 6, the dash would be gone.
    m_window->setValue(6, QStringLiteral("-"));
    click(QStringLiteral("cmdRead_0"));
    QTRY_VERIFY_WITH_TIMEOUT(record().contains(QStringLiteral("无应答")), Patience);
    // Waits until the late reply has been recorded, so that it is off the line before the live
    // read is sent.
    QTRY_VERIFY_WITH_TIMEOUT(record().endsWith(QStringLiteral(" 迟到的应答\n")), Patience);
    click(QStringLiteral("comDoOnce"));
    QTRY_VERIFY2_WITH_TIMEOUT(m_window->value(0) == QLatin1String("33.33"), qPrintable(record()), Patience);
    QCOMPARE(m_window->value(6), QStringLiteral("-"));
    QVERIFY(!record().contains(QStringLiteral("11.11")));
}

// Choosing the port again sets the receive threshold to 1: a read cut short still decodes nothing.
void TestScriptedPeer::shortReplyAfterThePortIsChosenAgain()
{
    // The count 0C announces 12 data bytes but 6 follow, so 9 bytes arrive where the whole reply
    // has 17.
    start({QStringLiteral("010300000006=01030C999988887777")});
    m_window->serialLink().Combo1_Click();
    QVERIFY(m_window->port().PortOpen());
    click(QStringLiteral("comDoOnce"));
    QTRY_VERIFY_WITH_TIMEOUT(record().endsWith(QStringLiteral(" 应答不完整\n")), Patience);
    for (int box = 0; box < 6; ++box)
        QCOMPARE(m_window->value(box), QStringLiteral("0"));
    QCOMPARE(m_window->frontLamp(), Lamp::imgNotConnected);
}

void TestScriptedPeer::echoedChangeMovesTheReads()
{
    // The second reply is the live one under address 5: mid(2, 28) keeps the 14 bytes from the
    // function to the last value, and the CRC is another one because it covers the address.
    start({QStringLiteral("01060B000005=01060B0000054BED"),
           QStringLiteral("050300000006=05") + GoodLive.mid(2, 28) + QStringLiteral("0634")});
    m_window->findChild<QLineEdit *>(QStringLiteral("txtSetID_1"))->setText(QStringLiteral("5"));
    click(QStringLiteral("cmdChangeID"));
    // The address moves once the echo has been accepted, so this wait has to come before the next
    // read is clicked.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->text(Box::txtStationID), QStringLiteral("5"), Patience);
    QCOMPARE(m_window->text(Box::txtSetID_0), QStringLiteral("5"));

    click(QStringLiteral("comDoOnce"));
    QCOMPARE(m_window->text(Box::txtCommand).left(6), QStringLiteral("05 03 "));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->value(0), QStringLiteral("33.33"), Patience);
    QCOMPARE(m_window->frontLamp(), Lamp::imgConnected);
}

QTEST_MAIN(TestScriptedPeer)
#include "tst_scriptedpeer.moc"
