/*
 * Drives the main window by its buttons and boxes over a real serial port, and judges what it
 * shows by the bytes the simulator logged. init() gives each test a fresh simulator and window,
 * restart() replaces both when a test needs other simulator arguments, and cleanup() ends them and
 * removes the log. Requests travel from a click through the port to the simulator; replies come
 * back through the event loop, so results are awaited with the QTRY macros. Log frames marked IN
 * are what the simulator received, and those marked OUT what it sent.
 */
#include "app/frmmain.h"
#include "app/recordview.h"
#include "app/mainmenu.h"
#include "serial/qserialportcontrol.h"
#include "app/readingskeeper.h"
#include "app/trendwindow.h"
#include "filebytes.h"
#include "simulator.h"
#include "stopprocess.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The tool's real window and serial backend against kx4816n-sim on a
// pseudo-terminal linked as COM1: what the boxes show is checked against the
// frames the simulator logged.
namespace {

// Milliseconds a wait may last before it fails; it ends at once when its condition holds.
constexpr int Patience = 10000;

// One line of the simulator's log: "IN" for a frame it received or "OUT" for one it sent, with the
// bytes including the CRC.
struct Frame
{
    QString direction;
    QByteArray bytes;
};

} // namespace

// Qt Test calls init() before and cleanup() after each test, and once per row where a _data slot
// supplies rows.
class TestLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void singleRead();
    void cyclicReading();
    void activeUploadFrames();
    void everyStoreReadsBack();
    void workingParametersReadBackLive();
    void addressReadAndChange();
    void calibrationReads_data();
    void calibrationReads();
    void sensorVanishes();
    void pluggedBackPollingGoesOn();
    void singleReadsWhilePolling();
    void faultyReplyChangesNoBox_data();
    void faultyReplyChangesNoBox();
    void repliesBrokenOnTheLineStillDecode_data();
    void repliesBrokenOnTheLineStillDecode();
    void uploadFramesDecodedWhereverListeningBegins();
    void logAndChartTheSimulatorsFrames();
    void silenceIsSaidOnceWithItsHint();
    void uploadsAfterAModeOneStoreAreReadings();

private:
    void startSimulator(const QStringList &arguments = {});
    void restart(const QStringList &simulatorArguments);
    void openWindow();
    void click(const QString &button);
    void type(const QString &box, const QString &text);
    QString values(int from, int to) const;
    QList<Frame> logged() const;
    Frame lastLogged(const QString &direction) const;
    int loggedCount(const QString &direction, const QString &hex) const;
    static QString Hex(const QByteArray &bytes);

    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<FrmMain> m_window;
    QStringList m_messages;
};

void TestLine::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // The tool and the simulator meet at the COM1 link in this folder.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
}

void TestLine::init()
{
    // The simulator comes first, because loading the window opens COM1 and the link must exist by
    // then.
    startSimulator();
    openWindow();
}

void TestLine::openWindow()
{
    m_messages.clear();
    m_window = std::make_unique<FrmMain>(std::make_unique<QSerialPortControl>());
    // Collects messages in place of boxes that would block the test, and is set before Form_Load
    // so that an error while opening the port is caught too.
    m_window->setMessageShower([this](const Message &m) { m_messages << m.text; });
    m_window->Form_Load();
    QVERIFY(m_window->port().PortOpen());
}

void TestLine::cleanup()
{
    m_window.reset();
    // There is no process if the test failed before one was made.
    if (m_sim)
        StopProcess(*m_sim, Patience);
    m_sim.reset();
    // The counts and last frames taken from the log must come from this test's simulator alone.
    QFile::remove(m_runtime.filePath(QStringLiteral("sim.log")));
}

void TestLine::restart(const QStringList &simulatorArguments)
{
    // The window and simulator that init() made go first, log included, so that lastLogged() and
    // loggedCount() see only the new simulator's frames.
    cleanup();
    startSimulator(simulatorArguments);
    openWindow();
}

void TestLine::startSimulator(const QStringList &arguments)
{
    // Uploads every 100 ms unless a test's own arguments, added behind these, say otherwise.
    const QStringList options{QStringLiteral("--upload-interval"), QStringLiteral("100"), QStringLiteral("--log"),
                              m_runtime.filePath(QStringLiteral("sim.log"))};
    QVERIFY(!StartSimulator(m_sim, 1, options + arguments, Patience).isEmpty());
}

void TestLine::click(const QString &button)
{
    QPushButton *found = m_window->findChild<QPushButton *>(button);
    QVERIFY2(found, qPrintable(button));
    // Acts like a user's press: a disabled button ignores it.
    found->click();
}

void TestLine::type(const QString &box, const QString &text)
{
    m_window->findChild<QLineEdit *>(box)->setText(text);
}

// The texts of the value boxes from one index to the other, both included, joined by blanks, so a
// run of boxes can be compared at once.
QString TestLine::values(int from, int to) const
{
    QStringList texts;
    for (int i = from; i <= to; ++i)
        texts << m_window->value(i);
    return texts.join(QLatin1Char(' '));
}

// Reads the log anew at each call, as the simulator may still be writing it. From a line the first
// field is skipped, the second is the direction, and the rest are hex bytes that are joined and
// decoded: "01 03 00" becomes three bytes. Lines with fewer than three fields hold no frame and
// are left out.
QList<Frame> TestLine::logged() const
{
    QFile file(m_runtime.filePath(QStringLiteral("sim.log")));
    QList<Frame> frames;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return frames;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).simplified().split(QLatin1Char(' '));
        if (fields.size() < 3)
            continue;
        frames << Frame{fields.at(1), QByteArray::fromHex(fields.mid(2).join(QString()).toLatin1())};
    }
    return frames;
}

Frame TestLine::lastLogged(const QString &direction) const
{
    const QList<Frame> frames = logged();
    // Searched from the end, as the newest frame is wanted; without one an empty Frame is
    // returned, whose size then fails the caller's comparison.
    for (auto frame = frames.crbegin(); frame != frames.crend(); ++frame) {
        if (frame->direction == direction)
            return *frame;
    }
    return {};
}

int TestLine::loggedCount(const QString &direction, const QString &hex) const
{
    int count = 0;
    // A true comparison adds 1, a false one 0.
    for (const Frame &frame : logged())
        count += frame.direction == direction && Hex(frame.bytes) == hex;
    return count;
}

// Bytes as upper-case hex with blanks between them and none at the ends. The window's boxes
// differ: txtCommand ends with a blank and txtState starts with one, which is why the comparisons
// add one.
QString TestLine::Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

void TestLine::singleRead()
{
    click(QStringLiteral("comDoOnce"));
    // Address 1, function 03, start at register 0, six registers, then the CRC.
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("01 03 00 00 00 06 C5 C8 "));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frontLamp(), Lamp::imgConnected, Patience);

    QCOMPARE(Hex(lastLogged(QStringLiteral("IN")).bytes), QStringLiteral("01 03 00 00 00 06 C5 C8"));
    const QByteArray reply = lastLogged(QStringLiteral("OUT")).bytes;
    // Three bytes of head, six registers of two bytes and two of CRC make 17.
    QCOMPARE(reply.size(), 17);
    QCOMPARE(m_window->text(Box::txtState), QLatin1Char(' ') + Hex(reply));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d$")).match(m_window->value(0)).hasMatch());
    // The first register holds moisture in hundredths, high byte first: 0D 07 is 3335 and shows as
    // 33.35. The casts to quint8 matter because char may be signed, and a byte above 7F would
    // otherwise turn negative and spoil the sum.
    QCOMPARE(m_window->value(0), QString::asprintf("%.2f", ((quint8(reply[3]) << 8) | quint8(reply[4])) / 100.0));
    QCOMPARE(values(2, 5), QStringLiteral("1.00 0 10 360"));
    QCOMPARE(m_window->counter(Counter::lblCounter), QStringLiteral("1"));
    // Stands at 1 after one good reply, so despite its name this counter goes by what arrives, not
    // by errors.
    QCOMPARE(m_window->counter(Counter::lblErrCounter), QStringLiteral("1"));
    // The record is drawn a little after the frame has been handled, so its line is awaited and
    // not compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->findChild<RecordView *>(QStringLiteral("txtUp"))->shownLines(), 1, Patience);
    QVERIFY(m_messages.isEmpty());
}

void TestLine::cyclicReading()
{
    type(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    click(QStringLiteral("cmdOneM"));
    // Waits on the counter of arrivals, so several replies have really been taken before polling
    // is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->counter(Counter::lblErrCounter).toInt() >= 5, Patience);
    click(QStringLiteral("cmdStopOnce"));
    QVERIFY(m_window->counter(Counter::lblCounter).toInt() >= 4);

    // The last read may be sent but not yet heard when polling stops: the log catches up.
    const int sent = m_window->counter(Counter::lblCounter).toInt() - 1;
    QTRY_COMPARE_WITH_TIMEOUT(loggedCount(QStringLiteral("IN"), QStringLiteral("01 03 00 00 00 06 C5 C8")), sent,
                              Patience);
    // The counter must still be where it was: a request sent after the stop would have moved it
    // during the wait above.
    QCOMPARE(m_window->counter(Counter::lblCounter).toInt() - 1, sent);
    QCOMPARE(m_window->value(5), QStringLiteral("360"));
    QVERIFY(m_messages.isEmpty());
}

void TestLine::activeUploadFrames()
{
    type(QStringLiteral("txtValue_3"), QStringLiteral("1"));
    click(QStringLiteral("cmdSet_0"));
    // Function 06 writes one register: 0A01 gets the value 1, sent to FA, which every sensor
    // hears.
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("FA 06 0A 01 00 01 0F 99 "));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->text(Box::txtState).isEmpty(), Patience);

    // From here the window only listens: the lamp is yellow and the request counter stays at 0, as
    // the check below shows.
    click(QStringLiteral("Command2"));
    QCOMPARE(m_window->frontLamp(), Lamp::ImgYellow);
    auto *record = m_window->findChild<RecordView *>(QStringLiteral("txtUp"));
    QTRY_VERIFY_WITH_TIMEOUT(record->shownLines() > 2, Patience);
    QCOMPARE(m_window->counter(Counter::lblCounter), QStringLiteral("0"));
    // A reader that fell behind takes two frames with one event and shows them as one block;
    // the uploads go on, each alone again once the reader has caught up.
    const auto shown = [this] { return QByteArray::fromHex(m_window->text(Box::txtState).toLatin1()); };
    QTRY_VERIFY_WITH_TIMEOUT(m_window->counter(Counter::lblErrCounter).toInt() >= 3, Patience);
    // A frame has three bytes of head, three registers of two bytes and two of CRC, so 11; two
    // taken together would be 22. Waiting for 11 makes the frame read next a single one.
    QTRY_COMPARE_WITH_TIMEOUT(shown().size(), 11, Patience);

    // Taken right after the wait, with no event handled in between, so the frame and the value
    // boxes belong to the same upload.
    const QByteArray frame = shown();
    QCOMPARE(Hex(frame.left(3)), QStringLiteral("01 03 06"));
    QCOMPARE(m_window->value(2), QStringLiteral("1.00"));
    // The record draws at display pace: the line of the values now shown comes with the next batch.
    QTRY_VERIFY_WITH_TIMEOUT(record->plainText().contains(QLatin1Char(' ') + m_window->value(0) + QLatin1Char(' ')
                                                          + m_window->value(1) + QStringLiteral(" 1.00\n")),
                             Patience);

    type(QStringLiteral("txtValue_3"), QStringLiteral("0"));
    click(QStringLiteral("cmdSet_0"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->text(Box::txtState).isEmpty(), Patience);
}

void TestLine::everyStoreReadsBack()
{
    const QStringList items{"300", "2500", "5", "9000", "11000", "9000", "400", "2400"};
    // Item, box, button and register run in step: item 0 is txtValue_6, cmdSet_3 and register
    // 0A04, item 7 is txtValue_13, cmdSet_10 and register 0A0B. An item inserted in the list
    // shifts the ones behind it.
    for (int item = 0; item < items.size(); ++item) {
        type(QStringLiteral("txtValue_%1").arg(6 + item), items.at(item));
        click(QStringLiteral("cmdSet_%1").arg(3 + item));
        const QString request = m_window->text(Box::txtCommand);
        // The first four bytes, 12 characters with their blanks. toUpper() is needed because the
        // number is formatted as "0a" and the box shows "0A".
        QCOMPARE(request.left(12), QStringLiteral("FA 06 0A %1 ").arg(4 + item, 2, 16, QLatin1Char('0')).toUpper());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->text(Box::txtState).isEmpty(), Patience);
        // The request on the line must be the one shown; Hex() lacks the blank that ends the box.
        QCOMPARE(Hex(lastLogged(QStringLiteral("IN")).bytes) + QLatin1Char(' '), request);
        // The echo, sent from the sensor's own address.
        QCOMPARE(Hex(lastLogged(QStringLiteral("OUT")).bytes).mid(0, 17), QStringLiteral("01 ") + request.mid(3, 14));
        QCOMPARE(m_window->text(Box::txtStationID), QStringLiteral("1")); // the sensor answers from its own address
        // Overwritten so that the value compared at the end can only have come from the read
        // below, not from what was typed here.
        type(QStringLiteral("txtValue_%1").arg(6 + item), QStringLiteral("-"));
    }

    click(QStringLiteral("Command3"));
    // Eight registers from 6 on, which are the eight values stored above; their reply is 3 + 16 +
    // 2 = 21 bytes.
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("01 03 00 06 00 08 A4 0D "));
    QTRY_COMPARE_WITH_TIMEOUT(values(6, 13), items.join(QLatin1Char(' ')), Patience);
    QCOMPARE(lastLogged(QStringLiteral("OUT")).bytes.size(), 21);
    QVERIFY(m_messages.isEmpty());
}

void TestLine::workingParametersReadBackLive()
{
    type(QStringLiteral("txtValue_4"), QStringLiteral("20"));
    click(QStringLiteral("cmdSet_1"));
    // 20 is 14 in hex, and the 30 stored next is 1E.
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("FA 06 0A 02 00 14 3E 56 "));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->text(Box::txtState).isEmpty(), Patience);
    type(QStringLiteral("txtValue_5"), QStringLiteral("30"));
    click(QStringLiteral("cmdSet_2"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->text(Box::txtState).isEmpty(), Patience);
    // Only the first six bytes are compared: address, function, register and value, 17 characters.
    // The CRC behind them is left out.
    QCOMPARE(Hex(lastLogged(QStringLiteral("OUT")).bytes).left(17), QStringLiteral("01 06 0A 03 00 1E"));

    // Emptied so that the 20 and 30 checked below are read from the sensor and not left over from
    // typing.
    type(QStringLiteral("txtValue_4"), QString());
    type(QStringLiteral("txtValue_5"), QString());
    click(QStringLiteral("comDoOnce"));
    QTRY_COMPARE_WITH_TIMEOUT(values(3, 5), QStringLiteral("0 20 30"), Patience);
}

void TestLine::addressReadAndChange()
{
    // A wrong address on purpose: the read goes to FA, which any sensor answers, and the box must
    // change from 9 to the address the answer came from.
    type(QStringLiteral("txtStationID"), QStringLiteral("9"));
    click(QStringLiteral("cmdReadAdd"));
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("FA 03 00 00 00 01 91 81 "));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->text(Box::txtStationID), QStringLiteral("1"), Patience);
    QCOMPARE(m_window->text(Box::txtSetID_0), QStringLiteral("1"));

    type(QStringLiteral("txtSetID_1"), QStringLiteral("7"));
    click(QStringLiteral("cmdChangeID"));
    // Written to the sensor's present address, 1, and not to FA: register 0B00 gets the new
    // address 7.
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("01 06 0B 00 00 07 CA 2C "));
    // The change is answered with the standard echo, whose new address the boxes take.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->text(Box::txtStationID), QStringLiteral("7"), Patience);
    QCOMPARE(m_window->text(Box::txtSetID_0), QStringLiteral("7"));
    QCOMPARE(Hex(lastLogged(QStringLiteral("OUT")).bytes).left(17), QStringLiteral("01 06 0B 00 00 07"));

    // Without "读地址" in between, the next read goes to the new address.
    click(QStringLiteral("comDoOnce"));
    // Address 7 at the front shows that the window took over the new address; the reply awaited
    // next shows that the sensor did.
    QCOMPARE(m_window->text(Box::txtCommand).left(6), QStringLiteral("07 03 "));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->value(5), QStringLiteral("360"), Patience);
    QVERIFY(m_messages.isEmpty());
}

void TestLine::calibrationReads_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("request");
    // Two buttons share each register, 0E for items 1 and 2 and 0F for items 7 and 8, so the
    // request alone does not tell them apart. The box that the reply lands in does.
    QTest::newRow("item 1") << 0 << 6 << "01 03 00 0E 00 01 E5 C9 ";
    QTest::newRow("item 2") << 1 << 7 << "01 03 00 0E 00 01 E5 C9 ";
    QTest::newRow("item 7") << 2 << 12 << "01 03 00 0F 00 01 B4 09 ";
    QTest::newRow("item 8") << 3 << 13 << "01 03 00 0F 00 01 B4 09 ";
}

void TestLine::calibrationReads()
{
    QFETCH(int, button);
    QFETCH(int, box);
    QFETCH(QString, request);
    // A mark no reply can produce, so its disappearance means that the box was filled.
    m_window->setValue(box, QStringLiteral("-"));
    click(QStringLiteral("cmdRead_%1").arg(button));
    QCOMPARE(m_window->text(Box::txtCommand), request);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->value(box) != QLatin1String("-"), Patience);
    const QByteArray reply = lastLogged(QStringLiteral("OUT")).bytes;
    QCOMPARE(reply.size(), 7);
    // The value read is not fixed, so it is compared with the register in the logged reply: three
    // bytes of head, two of value, two of CRC.
    QCOMPARE(m_window->value(box), QString::number((quint8(reply[3]) << 8) | quint8(reply[4])));
}

void TestLine::sensorVanishes()
{
    // Killed and not stopped, so that the simulator's end of the line goes away at once, as with
    // an unplugged adapter.
    m_sim->kill();
    QVERIFY(m_sim->waitForFinished(Patience));
    // One event for the dead line, however often the device reports it.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->counter(Counter::lblErrCounter), QStringLiteral("1"), Patience);
    QVERIFY(!m_window->port().PortOpen());

    // The click tries to open the port again, which fails without a device: one message, the lamp
    // for no connection and a port that is not ready.
    click(QStringLiteral("comDoOnce"));
    QCOMPARE(m_messages, QStringList{QStringLiteral("打开串口出错，请确定串口是否已被占用")});
    QCOMPARE(m_window->frontLamp(), Lamp::imgNotConnected);
    QVERIFY(!m_window->exchange().PortReady());
}

// The same link comes back (an adapter plugged in again): the port reopens by
// itself and the polling that was running reads again.
void TestLine::pluggedBackPollingGoesOn()
{
    type(QStringLiteral("txtTimerSet"), QStringLiteral("100"));
    click(QStringLiteral("cmdOneM"));
    // A good reply before the break shows that polling was really running, so there is something
    // to take up again.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frontLamp(), Lamp::imgConnected, Patience);
    m_sim->kill();
    QVERIFY(m_sim->waitForFinished(Patience));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->port().PortOpen(), Patience);
    // Both states are awaited because the port closes first and the exchange may learn of it only
    // with a later tick.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->exchange().PortReady(), Patience);
    const auto *record = m_window->findChild<RecordView *>(QStringLiteral("txtUp"));
    QTRY_VERIFY_WITH_TIMEOUT(record->plainText().contains(QStringLiteral("串口已断开，等待设备重新接入")), Patience);

    // Only the simulator is started again; the window stays as it was, and nothing is clicked from
    // here on. Reopening and reading must come from the window itself.
    startSimulator();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->port().PortOpen(), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(record->plainText().contains(QStringLiteral("串口已重新连接")), Patience);
    // Compared for change, not for a number, as the reads sent before and during the gap vary from
    // run to run.
    const QString readsBefore = m_window->counter(Counter::lblCounter);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->counter(Counter::lblCounter) != readsBefore, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frontLamp(), Lamp::imgConnected, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(Hex(lastLogged(QStringLiteral("IN")).bytes), QStringLiteral("01 03 00 00 00 06 C5 C8"), Patience);
    // One message for the closed port, however many ticks fell in the gap.
    QCOMPARE(m_messages, QStringList{QStringLiteral("打开串口出错，请确定串口是否已被占用")});
}

// "单次" pressed while "循环" polls: each read waits its turn, the port stays open
// and every reply is a reading.
void TestLine::singleReadsWhilePolling()
{
    type(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    click(QStringLiteral("cmdOneM"));
    for (int press = 0; press < 4; ++press) {
        // Taken before the press, so the wait ends with the next arrival, whether it answers the
        // press or the polling.
        const QString before = m_window->counter(Counter::lblErrCounter);
        click(QStringLiteral("comDoOnce"));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->counter(Counter::lblErrCounter) != before, Patience);
    }
    click(QStringLiteral("cmdStopOnce"));
    QVERIFY(m_window->port().PortOpen());
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
    const auto *record = m_window->findChild<RecordView *>(QStringLiteral("txtUp"));
    QTRY_VERIFY_WITH_TIMEOUT(record->plainText().contains(QStringLiteral(" 1.00\n")), Patience);
    // 迟到 marks a late reply. One in the record would mean that a request was sent while the reply
    // to another was still on its way.
    QVERIFY2(!record->plainText().contains(QStringLiteral("迟到")), qPrintable(record->plainText()));
}

void TestLine::faultyReplyChangesNoBox_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("verdict");
    // This reply has its full length and only the CRC is wrong, so it can be judged as soon as it
    // is in.
    QTest::newRow("bad CRC, live read") << "bad-crc" << "comDoOnce" << "校验错误";
    // An exception reply alone is shorter than the reply awaited: it is heard at the time-out.
    QTest::newRow("lone exception, address read") << "exception" << "cmdReadAdd" << "异常应答 04";
}

// Sends a request whose reply is spoilt and checks that the reply reaches the raw text box and the
// record with its verdict, but neither the value boxes nor the address. Then a read of another
// register must succeed on the same window, so a bad reply leaves nothing behind that disturbs the
// next one.
void TestLine::faultyReplyChangesNoBox()
{
    QFETCH(QString, fault);
    QFETCH(QString, button);
    QFETCH(QString, verdict);
    // Only the requests at register 0, the live read and the address read, meet the fault.
    restart({QStringLiteral("--fault"), fault, QStringLiteral("--fault-at"), QStringLiteral("0")});
    // The address read would put the sensor's 1 here.
    if (button == QLatin1String("cmdReadAdd"))
        type(QStringLiteral("txtStationID"), QStringLiteral("9"));
    // Taken before the click, as these are what must still stand after the faulty reply.
    const QString station = m_window->text(Box::txtStationID);
    const QString before = values(0, 15);
    auto *record = m_window->findChild<RecordView *>(QStringLiteral("txtUp"));

    click(button);
    // The verdict has to end the record's last line, directly before the newline.
    QTRY_VERIFY_WITH_TIMEOUT(record->plainText().endsWith(QLatin1Char(' ') + verdict + QLatin1Char('\n')),
                             Patience);
    QCOMPARE(values(0, 15), before);
    QCOMPARE(m_window->text(Box::txtStationID), station);
    // Red once the request's time is over without a good reply.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frontLamp(), Lamp::imgNotConnected, Patience);
    // The refused bytes are still shown as they came in, so the user can look at them.
    QVERIFY(m_window->text(Box::txtState).startsWith(QLatin1Char(' ') + Hex(lastLogged(QStringLiteral("OUT")).bytes)));
    QVERIFY(m_messages.isEmpty());

    // The next good reply decodes.
    type(QStringLiteral("txtStationID"), QStringLiteral("1"));
    // This read starts at register 0E, which the fault at 0 does not touch. The address is set
    // back to 1 first because nothing answers at 9.
    m_window->setValue(6, QStringLiteral("-"));
    click(QStringLiteral("cmdRead_0"));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->value(6) != QLatin1String("-"), Patience);
    const QByteArray reply = lastLogged(QStringLiteral("OUT")).bytes;
    QCOMPARE(m_window->value(6), QString::number((quint8(reply[3]) << 8) | quint8(reply[4])));
    QCOMPARE(m_window->frontLamp(), Lamp::imgConnected);
}

void TestLine::repliesBrokenOnTheLineStillDecode_data()
{
    QTest::addColumn<QStringList>("arguments");
    // In each row the reply is complete and its CRC right; only the way it arrives differs: with
    // extra bytes behind it, in two pieces with a pause, or one byte at a time.
    QTest::newRow("noise behind") << QStringList{"--fault", "noise"};
    QTest::newRow("split in two") << QStringList{"--fault", "split", "--gap", "30"};
    QTest::newRow("byte by byte") << QStringList{"--fault", "bytewise", "--pace"};
}

void TestLine::repliesBrokenOnTheLineStillDecode()
{
    QFETCH(QStringList, arguments);
    restart(arguments);
    click(QStringLiteral("comDoOnce"));
    // The lamp turns only for a reply put together and accepted, so this one wait covers the
    // different ways of arriving.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frontLamp(), Lamp::imgConnected, Patience);
    QCOMPARE(values(2, 5), QStringLiteral("1.00 0 10 360"));
    // The record draws its lines at the display's pace, after the frame's event.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->findChild<RecordView *>(QStringLiteral("txtUp"))->plainText().contains(
                                 QStringLiteral(" 1.00\n")),
                             Patience);
}

// The sensor uploads back to back at the pace of the line; each start of the
// mode falls wherever the stream happens to be.
void TestLine::uploadFramesDecodedWhereverListeningBegins()
{
    // An 11-byte frame is 110 bits with start and stop bits, about 11.5 ms at 9600 baud. With
    // uploads every 15 ms, a start of listening easily falls inside a frame.
    restart({QStringLiteral("--mode"), QStringLiteral("1"), QStringLiteral("--upload-interval"),
             QStringLiteral("15"), QStringLiteral("--pace")});
    auto *record = m_window->findChild<RecordView *>(QStringLiteral("txtUp"));
    // Moisture in the thirties, voltage from 3.00 to 3.99 and the range 1.00, at the very end of
    // the line. Values put together from the wrong bytes would hardly fit, and a line ending in a
    // verdict does not match.
    const QRegularExpression line(QStringLiteral(" (3\\d\\.\\d\\d) (3\\.\\d\\d) 1\\.00$"));
    for (int start = 0; start < 5; ++start) {
        click(QStringLiteral("Command2"));
        // More than nine lines, so that the frames after the first are judged too: losing step
        // once must not spoil the ones that follow.
        QTRY_VERIFY_WITH_TIMEOUT(record->shownLines() > 9, Patience);
        QStringList lines = record->plainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Joined mid-frame, the frame's tail is said to be no frame, once.
        if (lines.first().endsWith(QStringLiteral(" 无效数据")))
            lines.removeFirst();
        for (const QString &text : std::as_const(lines))
            QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
    }
    QVERIFY(m_messages.isEmpty());
}


void TestLine::logAndChartTheSimulatorsFrames()
{
    // Mode 1 makes the sensor upload by itself, while the fault strikes only requests at register
    // 0. One run so gives both good uploads and a bad reply.
    restart({QStringLiteral("--mode"), QStringLiteral("1"), QStringLiteral("--fault"), QStringLiteral("bad-crc"),
             QStringLiteral("--fault-at"), QStringLiteral("0")});
    const QString path = m_runtime.filePath(QStringLiteral("day.csv"));
    m_window->setFileChooser([&](const FileRequest &) { return path; });
    m_window->mainMenu().logToFile()->trigger();
    QVERIFY(m_window->mainMenu().logToFile()->isChecked());

    // A live read meets the fault: a line that says so, no values, no point.
    click(QStringLiteral("comDoOnce"));
    // Reads the file afresh at each call; the first entry is the header line.
    const auto lines = [&] { return QString::fromUtf8(FileBytes(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); };
    // What follows the time in a bad reply's line: three empty values, 0 for not good, and the
    // verdict, with the frame's bytes behind it.
    const QString badReply = QStringLiteral(",,,,0,校验错误,");
    QTRY_VERIFY_WITH_TIMEOUT(lines().filter(badReply).size() == 1, Patience);
    TrendWindow &trend = *qobject_cast<TrendWindow *>(&m_window->readingsKeeper().trendWindow());
    // In mode 1 the sensor uploads all along: uploads heard around the reply are points; the reply is none.
    QCOMPARE(trend.pointCount(), lines().size() - 2);

    // Frames sent unasked are good: each a line with its values, and a point.
    click(QStringLiteral("Command2"));
    QTRY_VERIFY_WITH_TIMEOUT(trend.pointCount() >= 3, Patience);
    m_window->mainMenu().stopLogging()->trigger();
    // Read right after logging was stopped, without handling events in between, so the file and
    // the chart stand at the same upload.
    QStringList logged = lines();
    QCOMPARE(logged.filter(badReply).size(), 1);
    logged.removeIf([&](const QString &line) { return line.contains(badReply); });
    QCOMPARE(logged.size() - 1, trend.pointCount());
    QStringList sent;
    // this-> is needed because the local list of lines has the same name as the method that reads
    // the frames. A length of 11 picks the uploads out of what was sent; a live read's reply has
    // 17 bytes.
    for (const Frame &frame : this->logged())
        if (frame.direction == QLatin1String("OUT") && frame.bytes.size() == 11)
            sent << Hex(frame.bytes);
    // Skips the header. Each line must be marked 1 for good, carry a frame that the simulator
    // really sent, and show the moisture found in that frame.
    for (const QString &line : logged.mid(1)) {
        const QStringList fields = line.split(QLatin1Char(','));
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields.at(4), QStringLiteral("1"));
        QVERIFY2(fields.at(7).startsWith(QLatin1String("UTC")), qPrintable(line));
        QVERIFY2(sent.contains(fields.at(6)), qPrintable(line));
        // Recomputes moisture from the line's own bytes: bytes 3 and 4, say 0D 07, are joined to
        // 0D07, read as 3335 and divided by 100 to 33.35.
        QCOMPARE(fields.at(1), QString::asprintf("%.2f", QByteArray::fromHex(fields.at(6).toLatin1()).mid(3, 2).toHex().toInt(nullptr, 16) / 100.0));
    }
    QVERIFY(m_messages.isEmpty());
}

// Wrong address, wrong rate or a sleeping sensor: each request ends, red, with its line; the hint comes once.
void TestLine::silenceIsSaidOnceWithItsHint()
{
    restart({QStringLiteral("--fault"), QStringLiteral("no-answer")});
    auto *record = m_window->findChild<RecordView *>(QStringLiteral("txtUp"));
    const auto recordLines = [record] { return record->plainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); };
    // Each read is awaited before the next is clicked, so the two silences are separate requests
    // and each must add exactly one line.
    for (int read = 1; read <= 2; ++read) {
        click(QStringLiteral("comDoOnce"));
        QTRY_COMPARE_WITH_TIMEOUT(recordLines().size(), read, Patience);
        QCOMPARE(m_window->frontLamp(), Lamp::imgNotConnected);
    }
    const QStringList lines = recordLines();
    // The first silence carries the long hint; the second, on the next line, has the short verdict
    // only.
    QVERIFY2(lines.at(0).endsWith(QLatin1Char(' ') + NoAnswerHint()), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).endsWith(QStringLiteral(" 无应答")), qPrintable(lines.at(1)));
    // Silence leaves the values as they were when the window opened.
    QCOMPARE(values(0, 2), QStringLiteral("0 0 0"));
    QVERIFY(m_messages.isEmpty());
}

// The sensor starts uploading as soon as mode 1 is stored: its frames are readings, not a broken echo.
void TestLine::uploadsAfterAModeOneStoreAreReadings()
{
    restart({QStringLiteral("--upload-interval"), QStringLiteral("50")});
    // Only the store is clicked, and listening is never started, so the points counted below come
    // from uploads nobody asked for.
    m_window->setValue(3, QStringLiteral("1"));
    click(QStringLiteral("cmdSet_0"));
    TrendWindow &trend = *qobject_cast<TrendWindow *>(&m_window->readingsKeeper().trendWindow());
    // Three points cannot come from the store, whose echo carries no reading; they show that the
    // uploads behind it were taken as frames of their own.
    QTRY_VERIFY_WITH_TIMEOUT(trend.pointCount() >= 3, Patience);
    const QString record = m_window->findChild<RecordView *>(QStringLiteral("txtUp"))->plainText();
    // The store's own line repeats the boxes as they were; every later one is an upload's values.
    const QRegularExpression reading(QStringLiteral(" [\\d.]+ [\\d.]+ [\\d.]+$"));
    for (const QString &line : record.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(reading.match(line).hasMatch(), qPrintable(line));
    QVERIFY(m_messages.isEmpty());
}

// Creates the QApplication that the window needs, then runs the tests in the order in which the
// slots are declared.
QTEST_MAIN(TestLine)
#include "tst_line.moc"
