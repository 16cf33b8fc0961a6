/*
 * Drives the main window and its finder dialog as a user would, by clicking buttons found by
 * object name, and checks both the screen and what went over the line. start() launches the
 * simulator with a log, then loads a window that opens the port at 9600. A search or a scan
 * borrows that port: the form is disabled meanwhile, and afterwards the port is back at its old
 * settings until a result is put to use. Messages the window would show are collected, and
 * cleanup() fails the test if there were any.
 */
#include "app/busscanpanel.h"
#include "app/finderdialog.h"
#include "app/frmmain.h"
#include "app/mainmenu.h"
#include "serial/qserialportcontrol.h"
#include "serial/serialcontrol.h"
#include "filebytes.h"
#include "simulator.h"
#include "stopprocess.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The window's sensor finder on its real serial backend against kx4816n-sim on
// a pseudo-terminal linked as COM1: a sensor at a rate the window is not at,
// a line where no sensor answers, and a bus scan of several sensors.
namespace {

// Upper limit in milliseconds for each wait; the QTRY macros go on as soon as their condition
// holds.
constexpr int Patience = 10000;

} // namespace

class TestFinder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void findsASensorAt2400AndPutsItToUse();
    void noSensorNamesTheLikelyCauses();
    void scanListsTheSensorsAndPutsOneToUse();

private:
    void start(const QStringList &simulator);
    QPushButton *button(const char *name) const;
    QString simLog() const;

    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<FrmMain> m_window;
    QString m_device;
    QStringList m_messages;
};

void TestFinder::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Set before any test starts a simulator or a window, since a child process takes over the
    // environment as it is at its start. The simulator's log goes to the same directory, which is
    // removed along with m_runtime.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestFinder::cleanup()
{
    // The window goes first, while the simulator still holds the other end of the line.
    m_window.reset();
    if (m_sim)
        StopProcess(*m_sim, Patience);
    m_sim.reset();
    // Removed once the simulator has ended, so the requests counted in one test's log do not
    // include those of the test before.
    QFile::remove(m_runtime.filePath(QStringLiteral("sim.log")));
    // Stays last: a failed QVERIFY2 returns at once, and the teardown above must be done by then.
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
}

void TestFinder::start(const QStringList &simulator)
{
    const QStringList log{QStringLiteral("--log"), m_runtime.filePath(QStringLiteral("sim.log"))};
    m_device = StartSimulator(m_sim, 1, log + simulator, Patience);
    QVERIFY(!m_device.isEmpty());

    m_messages.clear();
    m_window = std::make_unique<FrmMain>(std::make_unique<QSerialPortControl>());
    // Installed before Form_Load() so that messages raised while loading are collected too.
    m_window->setMessageShower([this](const Message &m) { m_messages << m.text; });
    m_window->Form_Load();
    QVERIFY(m_window->port().PortOpen());
    QCOMPARE(m_window->port().Settings(), QStringLiteral("9600,N,8,1"));
}

QPushButton *TestFinder::button(const char *name) const
{
    // The search goes down through all children of the window, the finder dialog included, which
    // is how tests reach its buttons from here. An unknown name gives null.
    return m_window->findChild<QPushButton *>(QLatin1String(name));
}

QString TestFinder::simLog() const
{
    // Reads the file anew on each call, so a QTRY macro can poll it while the simulator is still
    // writing.
    return QString::fromLatin1(FileBytes(m_runtime.filePath(QStringLiteral("sim.log"))));
}

void TestFinder::findsASensorAt2400AndPutsItToUse()
{
    start({QStringLiteral("--own-baud"), QStringLiteral("2400"), QStringLiteral("--address"), QStringLiteral("7")});
    // At 9600 the window's own read meets a sensor that hears only noise.
    QCOMPARE(m_window->text(Box::txtStationID), QStringLiteral("1"));

    QAction *find = nullptr;
    for (QAction *action : m_window->mainMenu().toolsMenu()->actions())
        if (action->objectName() == QLatin1String("actFindSensor"))
            find = action;
    QVERIFY(find);
    find->trigger();
    auto *dialog = m_window->findChild<FinderDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY(dialog->isSearching());
    QVERIFY(!m_window->client()->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isSearching(), Patience);
    QCOMPARE(dialog->statusText(), QStringLiteral("找到传感器：波特率 2400，地址 7。"));
    // The request went to FA, not to 07: the finder does not need to know the sensor's address
    // beforehand.
    QVERIFY(simLog().contains(QStringLiteral("IN  FA 03 00 00 00 01 91 81")));
    // Until it is put to use, the window's line is as it was.
    QCOMPARE(m_window->port().Settings(), QStringLiteral("9600,N,8,1"));
    QVERIFY(m_window->port().PortOpen());
    QCOMPARE(m_window->port().RThreshold(), 1);
    QVERIFY(m_window->client()->isEnabled());

    QVERIFY(button("cmdFinderUse")->isEnabled());
    button("cmdFinderUse")->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("Combo2"))->currentText(), QStringLiteral("2400"));
    QCOMPARE(m_window->port().Settings(), QStringLiteral("2400,N,8,1"));
    QVERIFY(m_window->port().PortOpen());
    QCOMPARE(m_window->text(Box::txtSetID_0), QStringLiteral("7"));
    QCOMPARE(m_window->text(Box::txtStationID), QStringLiteral("7"));

    // The exchange hears the port again: a single read at the found rate and address.
    m_window->setValue(1, QString());
    button("comDoOnce")->click();
    // A Modbus read, function 03, of six registers from 0 at address 07; the last two bytes are
    // the checksum.
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("07 03 00 00 00 06 C5 AE "));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->value(1), QStringLiteral("3.10"), Patience);
}

void TestFinder::noSensorNamesTheLikelyCauses()
{
    start({QStringLiteral("--fault"), QStringLiteral("no-answer")});
    m_window->findChild<QLineEdit *>(QStringLiteral("txtTimerSet"))->setText(QStringLiteral("60000"));
    button("cmdOneM")->click();
    // The running timer matters later: the search has to pause it, and to start it again when it
    // ends without a result.
    QVERIFY(m_window->liveReadings().Timer2().isEnabled());

    FinderDialog &dialog = m_window->showFinder();
    // Opening the finder starts a search by itself. It is cancelled here so that the next one runs
    // under the policy set below.
    dialog.cancelSearch();
    QCOMPARE(dialog.statusText(), QStringLiteral("已取消查找。"));
    dialog.setPolicy({20, 0, 0});
    dialog.startSearch();
    QVERIFY(!m_window->liveReadings().Timer2().isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isSearching(), Patience);
    QCOMPARE(dialog.statusText(),
             QStringLiteral("在 2400、4800、9600、19200 波特下都没有传感器应答。\n可能的原因：\n"
                            "· 传感器在休眠：等到它醒来的时间，或唤醒它后再查找；\n"
                            "· RS-485 的 A、B 两线接反；\n"
                            "· 端口不对：COM1 是 %1。")
                 .arg(m_device));
    // Each rate's try ends at its time-out, heard or not yet: the log catches up.
    QTRY_COMPARE_WITH_TIMEOUT(simLog().count(QStringLiteral("IN  FA 03 00 00 00 01 91 81")), 4, Patience);
    QVERIFY(!button("cmdFinderUse")->isEnabled());
    QCOMPARE(button("cmdFinderCancel")->text(), QStringLiteral("关闭"));
    QCOMPARE(m_window->port().Settings(), QStringLiteral("9600,N,8,1"));
    QVERIFY(m_window->port().PortOpen());
    QVERIFY(m_window->client()->isEnabled());
    QVERIFY(m_window->liveReadings().Timer2().isEnabled());
    QCOMPARE(m_window->text(Box::txtStationID), QStringLiteral("1"));
}

// Every text of the form's boxes and lists, by name.
static QMap<QString, QString> FormTexts(QWidget *client)
{
    QMap<QString, QString> texts;
    for (const QLineEdit *edit : client->findChildren<QLineEdit *>())
        if (!edit->objectName().isEmpty())
            texts[edit->objectName()] = edit->text();
    for (const QComboBox *combo : client->findChildren<QComboBox *>())
        texts[combo->objectName()] = combo->currentText();
    return texts;
}

void TestFinder::scanListsTheSensorsAndPutsOneToUse()
{
    start({QStringLiteral("--addresses"), QStringLiteral("4,6,6"), QStringLiteral("--own-baud"),
           QStringLiteral("19200")});
    FinderDialog &dialog = m_window->showFinder();
    BusScanPanel &panel = dialog.scanPanel();
    // The search begun by showFinder() has the line, so a scan cannot be started until it ends.
    QVERIFY(!button("cmdScanBus")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isSearching(), Patience);
    QVERIFY(button("cmdScanBus")->isEnabled());

    dialog.findChild<QComboBox *>(QStringLiteral("cboScanBaud"))->setCurrentText(QStringLiteral("19200"));
    dialog.findChild<QSpinBox *>(QStringLiteral("spnScanTo"))->setValue(8);
    panel.setTimeoutMs(200);
    // Taken after the scan's own settings are made, so any later difference comes from the scan or
    // from using a row.
    const QMap<QString, QString> before = FormTexts(m_window->client());
    button("cmdScanBus")->click();
    QVERIFY(panel.isScanning());
    QVERIFY(!m_window->client()->isEnabled());
    QVERIFY(button("cmdScanStop")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isScanning(), Patience);
    QCOMPARE(panel.statusText(), QStringLiteral("扫描完成：找到 1 个传感器，1 个地址冲突。"));
    QVERIFY(m_window->client()->isEnabled());
    QCOMPARE(m_window->port().Settings(), QStringLiteral("9600,N,8,1"));

    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tblScan"));
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        rows << cells.join(QLatin1Char(' '));
    }
    QCOMPARE(rows, QStringList({QStringLiteral("4 19200 33.35 3.10 0 10 360 传感器"),
                                QStringLiteral("6 19200      地址冲突")}));

    // A conflict is no sensor to use.
    table->selectRow(1);
    QVERIFY(!button("cmdScanUse")->isEnabled());
    // Goes past the disabled button: the panel itself must turn down a row that is no sensor.
    panel.useRow(1);
    QCOMPARE(FormTexts(m_window->client()), before);

    table->selectRow(0);
    QVERIFY(button("cmdScanUse")->isEnabled());
    button("cmdScanUse")->click();
    // Exactly two fields may change, the station address and the rate; comparing whole maps
    // catches a change in any other named box.
    QMap<QString, QString> expected = before;
    expected[QStringLiteral("txtStationID")] = QStringLiteral("4");
    expected[QStringLiteral("Combo2")] = QStringLiteral("19200");
    QCOMPARE(FormTexts(m_window->client()), expected);
    QCOMPARE(m_window->port().Settings(), QStringLiteral("19200,N,8,1"));
    QVERIFY(m_window->port().PortOpen());

    // The window reads the chosen sensor at its rate and address.
    m_window->setValue(1, QString());
    button("comDoOnce")->click();
    QCOMPARE(m_window->text(Box::txtCommand), QStringLiteral("04 03 00 00 00 06 C5 9D "));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->value(1), QStringLiteral("3.10"), Patience);
}

// Needs the full QApplication, because the tests create widgets.
QTEST_MAIN(TestFinder)
#include "tst_finder.moc"
