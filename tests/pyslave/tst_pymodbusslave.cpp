/*
 * Presses the window's buttons and checks the frames, values, lamp and counter it shows
 * afterwards. For every data row, init builds a chain in which each link needs the one before it:
 * runtime folder, pty pair, slave, window. cleanup takes the chain down from the window's end. A
 * request is compared straight after the click, while a reply is polled for, because it arrives
 * through the event loop. Messages the window wants to show are gathered in m_messages, and
 * cleanup fails a test that left one there.
 */
#include "app/frmmain.h"
#include "serial/portfolder.h"
#include "serial/qserialportcontrol.h"
#include "startprocess.h"
#include "stopprocess.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The real window on its real QSerialPort backend against an independent
// slave: pymodbus's RTU server on one end of a socat pty pair, the tool on the
// other end through the COM1 link. Every expected frame below was produced by
// pymodbus (its CRC and its replies), never by the tool's own code.
class TestPymodbusSlave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readShowsPymodbusReply_data();
    void readShowsPymodbusReply();
    void storeIsEchoedAndLandsInPymodbusStore_data();
    void storeIsEchoedAndLandsInPymodbusStore();
    void addressReadTakesTheAnsweringUnit();

private:
    void click(const QString &button);
    void type(const QString &box, const QString &text);
    void blankValues(int from, int count);
    QString values(int from, int count) const;

    // Found once in initTestCase and used by each init; empty means that the whole test is
    // skipped.
    QString m_socat;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QProcess> m_pty;
    std::unique_ptr<QProcess> m_slave;
    std::unique_ptr<FrmMain> m_window;
    // Texts from the window's message shower during the current test; init empties the list and
    // cleanup requires it to be still empty.
    QStringList m_messages;
};

namespace {

// In milliseconds, an upper bound for process starts, process stops and polled comparisons alike;
// a polled comparison returns as soon as it holds.
const int Timeout = 10000;

// A reply cut by a receive threshold below its length: at least `least`
// bytes, and nothing that pymodbus did not send.
bool IsCutFrom(const QString &shown, const QString &reply, int least)
{
    // Each byte is shown as a space and two hex digits, so six bytes need 3 * 6 = 18 characters.
    // The prefix test then refuses any differing or additional character.
    return shown.size() >= 3 * least && reply.startsWith(shown);
}

} // namespace

void TestPymodbusSlave::initTestCase()
{
    // findExecutable gives an empty string when the program is not on the PATH. A skip inside
    // initTestCase skips every test function, not just this one.
    m_socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (m_socat.isEmpty())
        QSKIP("socat is missing: scripts/install-deps installs it");
    // execute returns the interpreter's exit code, or a negative value if it could not start or
    // crashed, so a missing python3 skips the test as a failed import does.
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import pymodbus.server, serial_asyncio")})
        != 0)
        QSKIP("/usr/bin/python3 cannot import pymodbus: scripts/install-deps installs it");
}

void TestPymodbusSlave::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    // Set before PortFolder() is asked and before the processes and the window are made, so that
    // whatever reads the variable finds this test's own folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    QVERIFY(QDir().mkpath(PortFolder()));

    const QString slaveEnd = m_runtime->filePath(QStringLiteral("slave"));
    // Two -d options make socat print its notices. The one waited for comes once both ptys are
    // open, so both links exist when the next steps use them.
    QVERIFY(StartProcess(m_pty, m_socat,
                         {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=") + slaveEnd,
                          QStringLiteral("pty,raw,echo=0,link=") + PortLinkPath(1)},
                         QProcess::StandardError, "starting data transfer loop", Timeout));
    QVERIFY(QFileInfo(PortLinkPath(1)).isSymLink());
    // The slave's own word is awaited, so that the first click cannot send a request before
    // anything listens.
    QVERIFY(StartProcess(m_slave, QStringLiteral("/usr/bin/python3"), {QStringLiteral(PYMODBUS_SLAVE), slaveEnd},
                         QProcess::StandardOutput, "ready\n", Timeout));

    m_messages.clear();
    m_window = std::make_unique<FrmMain>(std::make_unique<QSerialPortControl>());
    // Installed before Form_Load, so that messages raised while the window loads are collected
    // too.
    m_window->setMessageShower([this](const Message &m) { m_messages << m.text; });
    m_window->Form_Load();
    // The tests do not open the port themselves; they rely on Form_Load having done it.
    QVERIFY(m_window->port().PortOpen());
}

void TestPymodbusSlave::cleanup()
{
    // The window owns the port control, so it goes before the processes at the other end of the
    // line are stopped.
    m_window.reset();
    // Slave first, then the pty pair it is using. Either pointer may be null when init failed
    // half-way.
    for (QProcess *process : {m_slave.get(), m_pty.get()}) {
        if (process)
            StopProcess(*process, Timeout);
    }
    // Read before the reset below destroys the process object. A slave that was never created
    // counts as ended well, so a failed init is not reported a second time here.
    const bool slaveEndedOnTerm =
        !m_slave || (m_slave->exitStatus() == QProcess::NormalExit && m_slave->exitCode() == 0);
    m_slave.reset();
    m_pty.reset();
    m_runtime.reset();
    // The checks come last because a failing QVERIFY returns at once, and by now everything is
    // already taken down for the next test.
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
    QVERIFY(slaveEndedOnTerm);
}

void TestPymodbusSlave::click(const QString &button)
{
    QPushButton *control = m_window->findChild<QPushButton *>(button);
    QVERIFY2(control, qPrintable(button));
    // The click handlers run before this returns, which lets callers compare the command box
    // without waiting.
    control->click();
}

void TestPymodbusSlave::type(const QString &box, const QString &text)
{
    QLineEdit *control = m_window->findChild<QLineEdit *>(box);
    QVERIFY2(control, qPrintable(box));
    control->setText(text);
}

// Boxes whose defaults equal pymodbus's registers must not pass unread.
void TestPymodbusSlave::blankValues(int from, int count)
{
    // No expected value is "x", so a box that later matches must have been filled from a reply.
    for (int i = from; i < from + count; ++i)
        m_window->setValue(i, QStringLiteral("x"));
}

// Joined by single spaces, the form in which the data rows write their decoded values.
QString TestPymodbusSlave::values(int from, int count) const
{
    QStringList texts;
    for (int i = from; i < from + count; ++i)
        texts << m_window->value(i);
    return texts.join(QLatin1Char(' '));
}

void TestPymodbusSlave::readShowsPymodbusReply_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("firstBox");
    QTest::addColumn<QString>("decoded");

    // The byte count 0C is 12, two for each of six registers. 0D 05 is 3333, shown as 33.33; 0C 1C
    // is 3100, shown as 3.10; 03 E8 is 1000, shown as 1.00. The last three are shown unscaled, 01
    // 68 as 360.
    QTest::newRow("单次: live registers 0-5")
        << "comDoOnce" << "01 03 00 00 00 06 C5 C8"
        << "01 03 0C 0D 05 0C 1C 03 E8 00 00 00 0A 01 68 3F F7" << 0 << "33.33 3.10 1.00 0 10 360";
    // Eight registers from register 6 on fill boxes 6 to 13 as plain integers: 00 C8 is 200, 2D 63
    // is 11619.
    QTest::newRow("读所有参数: items 1-8")
        << "Command3" << "01 03 00 06 00 08 A4 0D"
        << "01 03 10 00 C8 08 98 00 00 27 10 2D 63 25 76 01 60 09 30 DF 71" << 6
        << "200 2200 0 10000 11619 9590 352 2352";
    QTest::newRow("读: raw moisture voltage into item 1")
        << "cmdRead_0" << "01 03 00 0E 00 01 E5 C9" << "01 03 02 03 63 F8 9D" << 6 << "867";
}

void TestPymodbusSlave::readShowsPymodbusReply()
{
    QFETCH(QString, button);
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QFETCH(int, firstBox);
    QFETCH(QString, decoded);
    // One more than the number of spaces: five spaces in the first row's text make six boxes.
    const int count = int(decoded.count(QLatin1Char(' '))) + 1;

    blankValues(firstBox, count);
    click(button);
    QCOMPARE(m_window->text(Box::txtCommand), request + QLatin1Char(' '));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->text(Box::txtState), QLatin1Char(' ') + reply, Timeout);
    QCOMPARE(values(firstBox, count), decoded);
    QCOMPARE(m_window->frontLamp(), Lamp::imgConnected);
    // This counter moves on good exchanges as well: 1 after the single request here, 2 after the
    // store test's write and read back.
    QCOMPARE(m_window->counter(Counter::lblErrCounter), QStringLiteral("1"));
}

void TestPymodbusSlave::storeIsEchoedAndLandsInPymodbusStore_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QString>("shown");

    // Row n writes register 0x0A01 + n, so row 1 goes to 0A 02 and row 8 to 0A 09. The value
    // follows high byte first: 720 is 02 D0. Rows 1 and 2 are read back with comDoOnce, the later
    // ones with Command3.
    QTest::newRow("wake time 20") << 1 << "20" << "FA 06 0A 02 00 14 3E 56" << "comDoOnce" << "20";
    QTest::newRow("sleep time 720") << 2 << "720" << "FA 06 0A 03 02 D0 6F 65" << "comDoOnce" << "720";
    QTest::newRow("item 1 300") << 3 << "300" << "FA 06 0A 04 01 2C DE 15" << "Command3" << "300";
    // 65531 is FF FB, so the value has to stay unsigned all the way out and back.
    QTest::newRow("item 6 65531, high byte set") << 8 << "65531" << "FA 06 0A 09 FF FB 4F E8" << "Command3"
                                                 << "65531";
}

// The echo is shown as it came, in one or more blocks, so only the
// first six bytes are sure to be shown.
void TestPymodbusSlave::storeIsEchoedAndLandsInPymodbusStore()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, request);
    QFETCH(QString, readBack);
    QFETCH(QString, shown);
    // Button n belongs to box n + 3: cmdSet_1 stores what stands in txtValue_4.
    const QString box = QStringLiteral("txtValue_%1").arg(row + 3);

    type(box, typed);
    click(QStringLiteral("cmdSet_%1").arg(row));
    QCOMPARE(m_window->text(Box::txtCommand), request + QLatin1Char(' '));
    // pymodbus answers from the unit it was asked; the sensor answers from its own.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->text(Box::txtStationID), QStringLiteral("250"), Timeout);
    QCOMPARE(m_window->text(Box::txtSetID_0), QStringLiteral("250"));
    const QString echo = m_window->text(Box::txtState);
    QVERIFY2(IsCutFrom(echo, QLatin1Char(' ') + request, 6), qPrintable(echo));

    // The typed value still stands in the box and would pass as read back if it were not blanked
    // first.
    blankValues(row + 3, 1);
    click(readBack);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->value(row + 3), shown, Timeout);
    // FA is 250: the read goes to the unit that the store's echo put into the station box.
    QCOMPARE(m_window->text(Box::txtCommand).left(6), QStringLiteral("FA 03 "));
    QCOMPARE(m_window->counter(Counter::lblErrCounter), QStringLiteral("2"));
}

// Threshold 6 for a 7-byte reply: the seventh byte may or may not be read along.
void TestPymodbusSlave::addressReadTakesTheAnsweringUnit()
{
    // Seven bytes of three characters are 21; a display of 18 characters, without the last CRC
    // byte, passes as well.
    const QString reply = QStringLiteral(" FA 03 02 0D 05 99 03");
    click(QStringLiteral("cmdReadAdd"));
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("FA 03 00 00 00 01 91 81 "));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->text(Box::txtStationID), QStringLiteral("250"), Timeout);
    QCOMPARE(m_window->text(Box::txtSetID_0), QStringLiteral("250"));
    const QString shown = m_window->text(Box::txtState);
    QVERIFY2(IsCutFrom(shown, reply, 6), qPrintable(shown));
    QCOMPARE(m_window->frontLamp(), Lamp::imgConnected);

    // A seventh byte left behind must not lead the next reply.
    click(QStringLiteral("comDoOnce"));
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("FA 03 00 00 00 06 D0 43 "));
    // Compared whole, unlike the reply above: 3 + 12 + 2 = 17 bytes, so a stray leading 03 would
    // show up as a difference.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->text(Box::txtState),
                              QStringLiteral(" FA 03 0C 0D 05 0C 1C 03 E8 00 00 00 0A 01 68 84 B4"), Timeout);
}

QTEST_MAIN(TestPymodbusSlave)
#include "tst_pymodbusslave.moc"
