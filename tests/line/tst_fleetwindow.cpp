/*
 * Drives the fleet window through its boxes and buttons, inside a real main window whose port is
 * opened on the simulator's COM1 link. start() brings up simulator and main window, openFleet()
 * opens the fleet window from the menu, and the tests then check the table, the CSV files, the
 * trend charts and who has the serial line. The line is shared state: the session lends it to one
 * tool window at a time, and the main window's own polling rests meanwhile. Messages for the user
 * are collected in m_messages, and a test must clear the ones it expects, because cleanup() fails
 * on what is left.
 */
#include "app/busscanpanel.h"
#include "app/finderdialog.h"
#include "app/fleetwindow.h"
#include "app/frmmain.h"
#include "app/mainmenu.h"
#include "app/provisiondialog.h"
#include "app/trendwindow.h"
#include "serial/qserialportcontrol.h"
#include "serial/serialcontrol.h"
#include "filebytes.h"
#include "simulator.h"
#include "stopprocess.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// 查看 → 多传感器 on the window's real serial backend against kx4816n-sim with
// three sensors on a pseudo-terminal linked as COM1, and an address nobody has.
namespace {

// Milliseconds a wait may last before it fails; the waits end early once their condition holds.
constexpr int Patience = 20000;

// The UTF-8 byte order mark, then the column names. The escape \xBF ends where it does because the
// next character, t, is no hex digit; a column name starting with a to f would be swallowed into
// it.
const QByteArray Header = "\xEF\xBB\xBFtime,utc_offset,address,moisture,voltage,range,mode,status\r\n";
// One poll's line; the time is the poll's own.
const QString Line = QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,[+-]\d\d:\d\d,%1\r\n)");
// The columns of a poll's line from address to status; Line puts the time and the UTC offset in
// front.
const QString Three = QStringLiteral("3,33.35,3.10,1.00,0,ok");
const QString Five = QStringLiteral("5,38.35,3.08,1.00,0,ok");
// A poll without an answer keeps its columns: moisture, voltage, range and mode are empty between
// the address and the status.
const QString Nobody = QStringLiteral("4,,,,,no-answer");

// The whole file: its header, then lines of these polls, round after round;
// stopping may have cut the last round short.
bool HoldsRounds(const QByteArray &text, const QStringList &round)
{
    QStringList lines;
    // Escaped because the dots of values such as 33.35 would otherwise match any character.
    for (const QString &poll : round)
        lines << Line.arg(QRegularExpression::escape(poll));
    QString begun;
    for (qsizetype i = lines.size() - 2; i >= 0; --i)
        begun = QStringLiteral("(?:%1%2)?").arg(lines.at(i), begun);
    const QRegularExpression rounds(QStringLiteral("\\A(?:%1)+%2\\z").arg(lines.join(QString()), begun));
    return text.startsWith(Header) && rounds.match(QString::fromUtf8(text.mid(Header.size()))).hasMatch();
}

} // namespace

// Qt Test runs the private slots as tests, apart from initTestCase(), run once before them,
// cleanup(), run after each one, and the _data slots, which supply the rows for the test of the
// same name.
class TestFleetWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pollsOnTheBorrowedLineAndGivesItBack();
    void logs_data();
    void logs();
    void opensARowsTrend();
    void takesTheSensorsOfTheBusScan();
    void oneWindowHasTheLineAtATime();
    void refuses_data();
    void refuses();
    void bringsBackTheLastList();

private:
    void start(const QStringList &simulator = {QStringLiteral("--addresses"), QStringLiteral("3,5,9")});
    FleetWindow &openFleet();
    QStringList rows() const;
    bool lastPolled() const;
    QString simLog() const;

    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<FrmMain> m_window;
    // Not owned: openFleet() finds it among the main window's children, so it is valid only as
    // long as m_window is.
    FleetWindow *m_fleet = nullptr;
    QStringList m_messages;
};

void TestFleetWindow::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Set before the first simulator starts, since a child process inherits the environment as it
    // is then. The simulator and the port both look for the COM1 link in this folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestFleetWindow::cleanup()
{
    // The fleet window dies with its parent on the next line, so the pointer is dropped first.
    m_fleet = nullptr;
    m_window.reset();
    if (m_sim)
        StopProcess(*m_sim, Patience);
    m_sim.reset();
    QFile::remove(m_runtime.filePath(QStringLiteral("sim.log")));
    // The settings outlive the window, and a list saved by one test would otherwise be there for
    // the next. This comes after the window is gone, so whatever it saved while closing is removed
    // too.
    QSettings().remove(QStringLiteral("fleetWindow"));
    // A message that the test did not expect and clear fails it here, with its text.
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
}

void TestFleetWindow::start(const QStringList &simulator)
{
    const QStringList log{QStringLiteral("--log"), m_runtime.filePath(QStringLiteral("sim.log"))};
    QVERIFY(!StartSimulator(m_sim, 1, log + simulator, Patience).isEmpty());

    m_messages.clear();
    m_window = std::make_unique<FrmMain>(std::make_unique<QSerialPortControl>());
    // Takes the place of message boxes, which would wait for a click. It is set before Form_Load
    // so that messages from loading are caught as well.
    m_window->setMessageShower([this](const Message &m) { m_messages << m.text; });
    m_window->Form_Load();
    QVERIFY(m_window->port().PortOpen());
}

FleetWindow &TestFleetWindow::openFleet()
{
    // Goes through the menu action, as a user would, so the action's connection is tested along
    // with the window.
    m_window->mainMenu().fleetWindow()->trigger();
    m_fleet = m_window->findChild<FleetWindow *>();
    Q_ASSERT(m_fleet);
    return *m_fleet;
}

// Gives each table row as its cells joined by blanks, with "?" for a cell that has no item. Empty
// cells stay visible as extra blanks: address 4 unanswered is "4", four empty values, "-" and the
// status, which makes five blanks between "4" and "-".
QStringList TestFleetWindow::rows() const
{
    const auto *table = m_fleet->findChild<QTableWidget *>(QStringLiteral("tblFleet"));
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("?"));
        // The time a sensor last answered varies: only whether there is one.
        cells[5] = cells[5].isEmpty() ? QStringLiteral("-") : QStringLiteral("t");
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// A round is done once the last address of the list has been polled.
bool TestFleetWindow::lastPolled() const
{
    // The list is polled in order, so a result for its last address means the ones before it have
    // theirs. The list must not be empty here, because last() needs an element.
    const FleetSensor *last = m_fleet->poller().sensor(m_fleet->poller().addresses().last());
    return last && last->last;
}

QString TestFleetWindow::simLog() const
{
    return QString::fromLatin1(FileBytes(m_runtime.filePath(QStringLiteral("sim.log"))));
}

// While it polls the main window's own polling is off and its form waits;
// closing the window stops it, and the main window polls again on its line.
void TestFleetWindow::pollsOnTheBorrowedLineAndGivesItBack()
{
    start();
    // The main window is set polling first, so that there is something to pause and to resume.
    m_window->findChild<QLineEdit *>(QStringLiteral("txtTimerSet"))->setText(QStringLiteral("300"));
    m_window->findChild<QPushButton *>(QStringLiteral("cmdOneM"))->click();
    QVERIFY(m_window->liveReadings().Timer2().isEnabled());

    FleetWindow &fleet = openFleet();
    QVERIFY(fleet.isVisible());
    QCOMPARE(fleet.windowTitle(), QStringLiteral("多传感器"));
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetAddresses"))->setText(QStringLiteral("3,5,9,4"));
    fleet.findChild<QPushButton *>(QStringLiteral("cmdFleetAdd"))->click();
    QCOMPARE(rows(), QStringList({"3     - 未轮询", "5     - 未轮询", "9     - 未轮询", "4     - 未轮询"}));
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetInterval"))->setText(QStringLiteral("200"));
    fleet.findChild<QPushButton *>(QStringLiteral("cmdFleetStart"))->click();
    QVERIFY(fleet.isPolling());
    // Starting borrows the line: the session marks it lent, the main window's timer stops and its
    // form is disabled. These checks follow the click directly, so all of it has to happen within
    // the click.
    QVERIFY(m_window->session().lineLent());
    QVERIFY(!m_window->liveReadings().Timer2().isEnabled());
    QVERIFY(!m_window->client()->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(lastPolled(), Patience);
    QCOMPARE(rows(), QStringList({"3 33.35 3.10 1.00 0 t 正常", "5 38.35 3.08 1.00 0 t 正常",
                                  "9 43.35 3.06 1.00 0 t 正常", "4     - 无应答"}));
    QCOMPARE(fleet.statusText(), QStringLiteral("正在轮询 4 个传感器，每 200 毫秒一轮；主窗口的定时读取已暂停。"));

    fleet.close();
    QVERIFY(!fleet.isPolling());
    QVERIFY(!m_window->session().lineLent());
    QVERIFY(m_window->liveReadings().Timer2().isEnabled());
    QVERIFY(m_window->client()->isEnabled());
    QVERIFY(m_window->port().PortOpen());
    // The line must come back with the main window's own settings, whatever the fleet window used
    // meanwhile.
    QCOMPARE(m_window->port().Settings(), QStringLiteral("9600,N,8,1"));
    // The main window's own poll, to its address 1, reaches the line again.
    const int before = int(simLog().count(QStringLiteral("IN  01 03 00 00 00 06")));
    // Only a request logged after the count was taken proves that polling resumed. The simulator
    // has no sensor at address 1 here, but it logs what it hears whether or not it answers.
    QTRY_VERIFY_WITH_TIMEOUT(simLog().count(QStringLiteral("IN  01 03 00 00 00 06")) > before, Patience);
}

void TestFleetWindow::logs_data()
{
    QTest::addColumn<bool>("perSensor");
    QTest::newRow("one file") << false;
    QTest::newRow("one per sensor") << true;
}

void TestFleetWindow::logs()
{
    QFETCH(bool, perSensor);
    start();
    FleetWindow &fleet = openFleet();
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("east.csv"));
    fleet.setFileChooser([&](const FileRequest &) { return path; });
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetAddresses"))->setText(QStringLiteral("3,5,4"));
    fleet.addAddresses();
    fleet.findChild<QRadioButton *>(perSensor ? "optFleetPerSensor" : "optFleetOneFile")->setChecked(true);
    // Logging is opened before polling starts, so the file begins with the first poll of the first
    // round, as HoldsRounds() demands.
    fleet.findChild<QPushButton *>(QStringLiteral("cmdFleetLog"))->click();
    QVERIFY(fleet.log().isOpen());
    // How the files are divided cannot be changed while a log is open.
    QVERIFY(!fleet.findChild<QRadioButton *>(QStringLiteral("optFleetOneFile"))->isEnabled());
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetInterval"))->setText(QStringLiteral("100"));
    fleet.startPolling();
    // Two rounds at least, then the files are whole lines of whole rounds.
    QTRY_VERIFY_WITH_TIMEOUT(FileBytes(perSensor ? SensorLogPath(path, 4) : path).count("no-answer") >= 2,
                             Patience);
    // The files are read after both have stopped, so no line is added while they are checked.
    fleet.stopPolling();
    fleet.stopLogging();
    if (perSensor) {
        // The chosen name only serves to derive the names of the sensors' files; no file is made
        // under it. A round in such a file is a single poll.
        QVERIFY(!QFile::exists(path));
        QVERIFY(HoldsRounds(FileBytes(SensorLogPath(path, 3)), {Three}));
        QVERIFY(HoldsRounds(FileBytes(SensorLogPath(path, 5)), {Five}));
        QVERIFY(HoldsRounds(FileBytes(SensorLogPath(path, 4)), {Nobody}));
    } else {
        QVERIFY2(HoldsRounds(FileBytes(path), {Three, Five, Nobody}), FileBytes(path).constData());
    }
}

void TestFleetWindow::opensARowsTrend()
{
    start();
    FleetWindow &fleet = openFleet();
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetAddresses"))->setText(QStringLiteral("3,5"));
    fleet.addAddresses();
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetInterval"))->setText(QStringLiteral("100"));
    fleet.startPolling();
    // Waits for a good reading of 5, so that the chart opened next has something from before its
    // opening to show.
    QTRY_VERIFY_WITH_TIMEOUT(fleet.poller().sensor(5)->lastGood, Patience);
    auto *table = fleet.findChild<QTableWidget *>(QStringLiteral("tblFleet"));
    // Row 1 holds address 5, as the list is 3,5 and rows count from 0.
    emit table->cellDoubleClicked(1, 0);
    TrendWindow *five = nullptr;
    // The chart is a top-level window of its own, so it is looked up by its title, which names the
    // address.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == QStringLiteral("趋势图 - 地址 5"))
            five = qobject_cast<TrendWindow *>(window);
    QVERIFY(five);
    // What came before it opened, and what comes after.
    const int first = five->pointCount();
    QVERIFY(first >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(five->pointCount() > first, Patience);
    // Its own chart: 3's readings go to 3's.
    QCOMPARE(fleet.showTrend(5), static_cast<QWidget *>(five));
    QVERIFY(fleet.showTrend(3) != five);
    fleet.stopPolling();
}

void TestFleetWindow::takesTheSensorsOfTheBusScan()
{
    start();
    FleetWindow &fleet = openFleet();
    // Nothing has been scanned yet, so this must say so and add nothing.
    fleet.addScanned();
    QCOMPARE(m_messages, QStringList{"还没有扫描总线的结果：请先在“工具 → 查找传感器…”的“扫描总线”中扫描。"});
    m_messages.clear();

    FinderDialog &dialog = m_window->showFinder();
    // The finder can be searching from the moment it is shown, and the scan needs the line, so its
    // search has to end first.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isSearching(), Patience);
    BusScanPanel &panel = dialog.scanPanel();
    dialog.findChild<QComboBox *>(QStringLiteral("cboScanBaud"))->setCurrentText(QStringLiteral("9600"));
    // One rate and an upper address of 10 keep the scan short and still take in 3, 5 and 9.
    dialog.findChild<QSpinBox *>(QStringLiteral("spnScanTo"))->setValue(10);
    panel.setTimeoutMs(200);
    panel.startScan();
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isScanning(), Patience);
    fleet.findChild<QPushButton *>(QStringLiteral("cmdFleetScanned"))->click();
    QCOMPARE(fleet.poller().addresses(), QList<quint8>({3, 5, 9}));
}

// The finder, 批量编址 and 多传感器 each take the whole line; none starts on a line
// another has, and each says which has it.
void TestFleetWindow::oneWindowHasTheLineAtATime()
{
    start();
    ProvisionDialog &provisioning = m_window->showProvisioning();
    // Opening the provisioning dialog is enough to take the line; nothing has been started in it
    // yet.
    QCOMPARE(m_window->session().lineUser(), ToolSession::LineUser::Provisioning);
    FleetWindow &fleet = openFleet();
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetAddresses"))->setText(QStringLiteral("3"));
    fleet.addAddresses();
    fleet.startPolling();
    QCOMPARE(m_messages, QStringList{"串口正在被“批量编址”使用，请等它结束后再开始。"});
    m_messages.clear();
    QVERIFY(!fleet.isPolling());
    FinderDialog &finder = m_window->showFinder();
    QVERIFY(!finder.isSearching());
    QCOMPARE(finder.statusText(), QStringLiteral("串口正在被“批量编址”使用，请等它结束后再开始。"));
    // The finder never got the line, so closing it must leave things as they are; the line comes
    // free when provisioning closes.
    finder.close();

    provisioning.close();
    QVERIFY(!m_window->session().lineLent());
    fleet.startPolling();
    QVERIFY(fleet.isPolling());
    // Now the roles are swapped: fleet has the line, and the dialog opened before is shown again
    // and has to report that.
    m_window->showProvisioning();
    QCOMPARE(provisioning.statusText(), QStringLiteral("串口正在被“多传感器”使用，请等它结束后再开始。"));
    provisioning.nextSensor();
    QVERIFY(!provisioning.isRunning());
    QCOMPARE(m_window->session().lineUser(), ToolSession::LineUser::Fleet);
    // A window that does not have the line must not give it back for the one that does, so the
    // fleet window goes on polling after this.
    provisioning.close();
    QVERIFY(fleet.isPolling());
    fleet.stopPolling();
    QVERIFY(!m_window->session().lineLent());
    // FA is address 250, the one that reaches every sensor. No request to it may have gone out,
    // neither from the refused windows nor from provisioning while it had the line.
    QVERIFY(!simLog().contains(QStringLiteral("IN  FA")));
}

void TestFleetWindow::refuses_data()
{
    QTest::addColumn<QString>("addresses");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QStringList>("messages");
    // A refused list adds nothing, and there is nothing to poll.
    const QStringList badAddress{QStringLiteral("你输入的地址格式有误，应为 1 到 247 的地址和范围，用逗号分隔，如 3,5,7-12!"),
                                 QStringLiteral("请先添加要轮询的传感器地址。")};
    // One bad part refuses the whole list, so not even the valid 3 is added, and the start after
    // it finds an empty list. That gives the second message.
    QTest::newRow("not a list") << "3,x" << "1000" << badAddress;
    QTest::newRow("address 0") << "0" << "1000" << badAddress;
    QTest::newRow("every sensor's 250") << "250" << "1000" << badAddress;
    // Here the address is valid, so the interval alone stops the start and there is one message.
    QTest::newRow("interval too short")
        << "3" << "20" << QStringList{"你输入的定时时长格式有误，应该为数字，值范围为50-60000!"};
    QTest::newRow("interval not a number")
        << "3" << "1s" << QStringList{"你输入的定时时长格式有误，应该为数字，值范围为100-60000!"};
}

void TestFleetWindow::refuses()
{
    QFETCH(QString, addresses);
    QFETCH(QString, interval);
    QFETCH(QStringList, messages);
    start();
    FleetWindow &fleet = openFleet();
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetAddresses"))->setText(addresses);
    fleet.addAddresses();
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetInterval"))->setText(interval);
    fleet.startPolling();
    QCOMPARE(m_messages, messages);
    // These messages were expected; left in place they would fail cleanup().
    m_messages.clear();
    QVERIFY(!fleet.isPolling());
    QVERIFY(!m_window->session().lineLent());
    QVERIFY(m_window->client()->isEnabled());
}

// Nothing comes back by itself; 恢复上次列表 puts back what it held when it closed.
void TestFleetWindow::bringsBackTheLastList()
{
    start();
    FleetWindow &fleet = openFleet();
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetAddresses"))->setText(QStringLiteral("3,5,7-12"));
    fleet.addAddresses();
    fleet.findChild<QLineEdit *>(QStringLiteral("txtFleetInterval"))->setText(QStringLiteral("5000"));
    fleet.findChild<QRadioButton *>(QStringLiteral("optFleetPerSensor"))->setChecked(true);
    // Closing saves the list, the interval and the file choice, although nothing was polled or
    // logged.
    fleet.close();
    m_fleet = nullptr;
    // The old window is destroyed once the new one is constructed, but before Form_Load opens the
    // port, so the two do not compete for COM1. The fleet window went with the old one, hence the
    // pointer reset above.
    m_window = std::make_unique<FrmMain>(std::make_unique<QSerialPortControl>());
    m_window->setMessageShower([this](const Message &m) { m_messages << m.text; });
    m_window->Form_Load();
    FleetWindow &again = openFleet();
    QVERIFY(again.poller().addresses().isEmpty());
    QVERIFY(again.findChild<QRadioButton *>(QStringLiteral("optFleetOneFile"))->isChecked());
    again.findChild<QPushButton *>(QStringLiteral("cmdFleetRestore"))->click();
    // The range 7-12 comes back as its single addresses, in the order of the list.
    QCOMPARE(again.poller().addresses(), QList<quint8>({3, 5, 7, 8, 9, 10, 11, 12}));
    QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("txtFleetInterval"))->text(), QStringLiteral("5000"));
    QVERIFY(again.findChild<QRadioButton *>(QStringLiteral("optFleetPerSensor"))->isChecked());
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestFleetWindow)
#include "tst_fleetwindow.moc"
