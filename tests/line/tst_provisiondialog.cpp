/*
 * Drives the batch addressing dialog through the main window by clicking its buttons and reading
 * its widgets. A test starts a simulator with plugIn, then openDialog builds a window and triggers
 * the menu action, and from there widgets are found by object name. The window's messages land in
 * m_messages and its file questions are answered from m_chosen, so no box waits for a person. What
 * the dialog shows is compared with the addresses the simulator reports when unplug stops it. A
 * test that expects a message must compare and clear it, because cleanup fails on one left over.
 */
#include "app/frmmain.h"
#include "app/mainmenu.h"
#include "app/provisiondialog.h"
#include "profiletexts.h"
#include "serial/qserialportcontrol.h"
#include "serial/serialcontrol.h"
#include "simulator.h"
#include "stopprocess.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// 工具 → 批量编址… on the window's real serial backend against one kx4816n-sim
// process per sensor on the link COM1, started and stopped one after another
// as a technician plugs and unplugs them. The factory address is 1.
namespace {

// Milliseconds. The waits here end as soon as their condition holds, so the long limit costs time
// only in a failing run.
constexpr int Patience = 30000;

// The table shows whole seconds: "2026-12-31 09:00:00" fits, while the saved form with ".000"
// behind it does not.
const QRegularExpression TableTime(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"));

} // namespace

class TestProvisionDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void threeSensorsOneFailingVerification();
    void reopenedTableContinues();
    void profileGoesWithEachSensor();
    void closedMidSensorGivesTheLineBack();

private:
    void plugIn(const QStringList &simulator = {});
    QString unplug();
    ProvisionDialog *openDialog();
    void provisionOne(ProvisionDialog *dialog);
    QStringList row(int r) const;
    // Searches the whole tree below the window, the dialog included, so it can be used only after
    // openDialog. A name or type that does not match gives null, and the callers use the result at
    // once.
    template<typename T>
    T *child(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }

    // Also holds the tables, profiles and log the tests write; it is deleted with the test object.
    QTemporaryDir m_runtime;
    // Null while nothing is plugged in.
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<FrmMain> m_window;
    QStringList m_messages;
    // Read at the moment the dialog asks for a file, so it must be set before the click. Opening
    // and saving both get this path.
    QString m_chosen;
};

void TestProvisionDialog::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Set before the first simulator or port exists, so that both sides work with the same private
    // directory.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestProvisionDialog::cleanup()
{
    // The window goes while the simulator still runs, so that stopping the process cannot be
    // reported as a lost port in m_messages. After a test that ended with unplug there is no
    // simulator left to stop.
    m_window.reset();
    if (m_sim)
        StopProcess(*m_sim, Patience);
    m_sim.reset();
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
}

void TestProvisionDialog::plugIn(const QStringList &simulator)
{
    QVERIFY(!StartSimulator(m_sim, 1, simulator, Patience).isEmpty());
}

// Returns the addresses the sensor held at the end, or a sentence in their place if the port stays
// open, so that the caller's comparison fails with the reason in view. Waiting for the port to
// close keeps the next simulator from starting while the window still holds the old link.
QString TestProvisionDialog::unplug()
{
    const QString addresses = StopSimulator(*m_sim, Patience);
    m_sim.reset();
    if (!QTest::qWaitFor([this] { return !m_window->port().PortOpen(); }, Patience))
        return QStringLiteral("the port stays open");
    return addresses;
}

// Gives null if the menu action or the dialog is not found; the tests check this before going on.
// The dialog belongs to the window and lives until cleanup.
ProvisionDialog *TestProvisionDialog::openDialog()
{
    m_messages.clear();
    m_window = std::make_unique<FrmMain>(std::make_unique<QSerialPortControl>());
    // Installed before Form_Load, so that messages from loading are caught too.
    m_window->setMessageShower([this](const Message &m) { m_messages << m.text; });
    m_window->Form_Load();
    QAction *provision = nullptr;
    for (QAction *action : m_window->mainMenu().toolsMenu()->actions())
        if (action->objectName() == QLatin1String("actProvision"))
            provision = action;
    if (!provision)
        return nullptr;
    provision->trigger();
    auto *dialog = m_window->findChild<ProvisionDialog *>();
    if (dialog) {
        // The first value is the reply timeout in milliseconds, kept short because silent
        // addresses are waited out.
        dialog->setPolicy({200, 1, 0});
        dialog->setFileChooser([this](const FileRequest &) { return m_chosen; });
    }
    return dialog;
}

void TestProvisionDialog::provisionOne(ProvisionDialog *dialog)
{
    QVERIFY(child<QPushButton>("cmdProvisionNext")->isEnabled());
    child<QPushButton>("cmdProvisionNext")->click();
    // The click only starts the run; the replies arrive through the event loop, which the timed
    // check below keeps turning. The button must stay off meanwhile, so that a second run cannot
    // start on the same line.
    QVERIFY(dialog->isRunning());
    QVERIFY(!child<QPushButton>("cmdProvisionNext")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRunning(), Patience);
}

// 时间 as its shape, then 原地址, 新地址, 结果.
QStringList TestProvisionDialog::row(int r) const
{
    auto *table = child<QTableWidget>("tblProvision");
    // A time of the right shape becomes "time", since the clock's value cannot be known
    // beforehand. A wrong one is kept as it is, so that the failed comparison prints it.
    QStringList cells{TableTime.match(table->item(r, 0)->text()).hasMatch() ? QStringLiteral("time")
                                                                            : table->item(r, 0)->text()};
    for (int c = 1; c < table->columnCount(); ++c)
        cells << table->item(r, c)->text();
    return cells;
}

// The second sensor answers the change but keeps its address: listed, not
// counted, and the third gets the address again. The table saved as CSV.
void TestProvisionDialog::threeSensorsOneFailingVerification()
{
    plugIn();
    ProvisionDialog *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // The dialog does not block the window by being modal, so the window has to disable its own
    // client area while the line is lent.
    QVERIFY(!dialog->isModal());
    QVERIFY(m_window->session().lineLent());
    QVERIFY(!m_window->client()->isEnabled());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("批量编址"));
    QVERIFY(!child<QPushButton>("cmdProvisionSave")->isEnabled());
    child<QSpinBox>("spnProvisionFirst")->setValue(20);
    QCOMPARE(child<QLabel>("lblProvisionNext")->text(), QStringLiteral("下一个地址：20　已完成：0 只"));

    const QStringList faults[] = {{}, {QStringLiteral("--fault"), QStringLiteral("keep-address")}, {}};
    // Starting at 20, the first sensor takes 20, the second fails at 21, and the third is given 21
    // again.
    const QString statuses[] = {QStringLiteral("第 1 只传感器已设为地址 20，已验证。请接入下一只。"),
                                QStringLiteral("第 2 只传感器未计入：验证失败：仍在原地址。下一只仍用地址 21。"),
                                QStringLiteral("第 3 只传感器已设为地址 21，已验证。请接入下一只。")};
    QStringList held;
    for (int i = 0; i < 3; ++i) {
        // The first sensor was plugged in before the dialog opened.
        if (i > 0)
            plugIn(faults[i]);
        provisionOne(dialog);
        QCOMPARE(dialog->statusText(), statuses[i]);
        held << unplug();
    }
    // The simulators' own account: the second still has factory address 1, although 21 was sent to
    // it.
    QCOMPARE(held, (QStringList{"20", "1", "21"}));
    QCOMPARE(child<QTableWidget>("tblProvision")->rowCount(), 3);
    QCOMPARE(row(0), (QStringList{"time", "1", "20", "已验证"}));
    QCOMPARE(row(1), (QStringList{"time", "1", "21", "验证失败：仍在原地址"}));
    QCOMPARE(row(2), (QStringList{"time", "1", "21", "已验证"}));
    QCOMPARE(child<QLabel>("lblProvisionNext")->text(), QStringLiteral("下一个地址：22　已完成：2 只"));

    m_chosen = m_runtime.filePath(QStringLiteral("batch.csv"));
    QVERIFY(child<QPushButton>("cmdProvisionSave")->isEnabled());
    child<QPushButton>("cmdProvisionSave")->click();
    QFile saved(m_chosen);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    QVERIFY(text.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(text.mid(3)).split(QStringLiteral("\r\n"));
    // The header, three rows, and the empty piece behind the last line break.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QStringLiteral("time,utc_offset,old_address,new_address,result"));
    // The file keeps more than the table shows: twelve characters of time, as in 13:05:07.042, and
    // the offset from UTC.
    const QString when = QStringLiteral("^[0-9-]{10} [0-9:.]{12},UTC[+-][0-9]{2}:[0-9]{2},");
    const QString rest[] = {"1,20,verified", "1,21,not-taken", "1,21,verified"};
    for (int i = 0; i < 3; ++i)
        QVERIFY2(QRegularExpression(when + rest[i] + QLatin1Char('$')).match(lines.at(i + 1)).hasMatch(),
                 qPrintable(lines.at(i + 1)));
    QCOMPARE(lines.at(4), QString());

    // Closed: the line goes back to the window.
    child<QPushButton>("cmdProvisionClose")->click();
    // Closing hides the dialog without destroying it, so the pointer is still good here.
    QVERIFY(!dialog->isVisible());
    QVERIFY(!m_window->session().lineLent());
    QVERIFY(m_window->client()->isEnabled());
}

// A table taken up again goes on after its last verified sensor, its rows kept.
void TestProvisionDialog::reopenedTableContinues()
{
    m_chosen = m_runtime.filePath(QStringLiteral("earlier.csv"));
    QFile earlier(m_chosen);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    // Address 30 is used up, but 31 is not, as no sensor was found for it. The empty field is the
    // unknown old address.
    earlier.write("\xEF\xBB\xBFtime,utc_offset,old_address,new_address,result\r\n"
                  "2026-12-31 09:00:00.000,UTC+08:00,1,30,verified\r\n"
                  "2026-12-31 09:01:00.000,UTC+08:00,,31,not-found\r\n");
    earlier.close();
    plugIn();
    ProvisionDialog *dialog = openDialog();
    QVERIFY(dialog);
    child<QPushButton>("cmdProvisionOpen")->click();
    QCOMPARE(child<QTableWidget>("tblProvision")->rowCount(), 2);
    // Compared in full because row() would reduce it to "time". The hour stays as recorded at
    // UTC+08:00, whatever zone the test runs in.
    QCOMPARE(child<QTableWidget>("tblProvision")->item(0, 0)->text(), QStringLiteral("2026-12-31 09:00:00"));
    QCOMPARE(row(1), (QStringList{"time", "", "31", "未找到传感器"}));
    QCOMPARE(child<QLabel>("lblProvisionNext")->text(), QStringLiteral("下一个地址：31　已完成：1 只"));
    provisionOne(dialog);
    QCOMPARE(row(2), (QStringList{"time", "1", "31", "已验证"}));
    QCOMPARE(unplug(), QStringLiteral("31"));

    // Not a table: said, and the rows stay.
    QFile other(m_chosen);
    // Opening for writing empties the file, so the same chosen path now leads to a header with the
    // wrong columns.
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("time,address\r\n");
    other.close();
    child<QPushButton>("cmdProvisionOpen")->click();
    QCOMPARE(m_messages, QStringList{QStringLiteral("无法打开表格：%1").arg(m_chosen)});
    m_messages.clear();
    // Two rows loaded and one added.
    QCOMPARE(child<QTableWidget>("tblProvision")->rowCount(), 3);
}

// The profile's stores go to the new address and are read back; a bad file is refused.
void TestProvisionDialog::profileGoesWithEachSensor()
{
    Profile profile = SimulatedProfile();
    profile.rows[1] = QStringLiteral("30");
    m_chosen = m_runtime.filePath(QStringLiteral("field.kxprofile"));
    // An empty string means the profile was written.
    QCOMPARE(WriteProfile(m_chosen, profile), QString());
    const QString log = m_runtime.filePath(QStringLiteral("sim.log"));
    QFile::remove(log);
    plugIn({QStringLiteral("--log"), log});
    ProvisionDialog *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(child<QLabel>("lblProvisionProfile")->text(), QStringLiteral("不写入（只改地址）"));
    child<QPushButton>("cmdProvisionProfile")->click();
    QCOMPARE(child<QLabel>("lblProvisionProfile")->text(), QStringLiteral("field.kxprofile"));
    QVERIFY(child<QPushButton>("cmdProvisionNoProfile")->isEnabled());
    child<QSpinBox>("spnProvisionFirst")->setValue(20);
    provisionOne(dialog);
    QCOMPARE(row(0), (QStringList{"time", "1", "20", "已验证"}));
    QCOMPARE(unplug(), QStringLiteral("20"));
    // Read only after unplug, when the simulator has ended and its log is complete.
    QFile frames(log);
    QVERIFY(frames.open(QIODevice::ReadOnly));
    const QByteArray sent = frames.readAll();
    // Wake 30 stored at 20, then rows 0 to 10 read back there.
    QVERIFY2(sent.contains("IN  14 06 0A 02 00 1E"), sent.constData());
    // Function 03 reads 0x0B, that is 11, registers starting at 0x0003.
    QVERIFY2(sent.contains("IN  14 03 00 03 00 0B"), sent.constData());

    const QString bad = m_runtime.filePath(QStringLiteral("bad.kxprofile"));
    QFile broken(bad);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // One changed key is enough to have the whole file refused.
    broken.write(EditedProfileText(profile, "\"item8\"", "\"item9\""));
    broken.close();
    m_chosen = bad;
    child<QPushButton>("cmdProvisionProfile")->click();
    QCOMPARE(m_messages, QStringList{QStringLiteral("无法使用设置方案 bad.kxprofile：文件不完整或有误。")});
    m_messages.clear();
    // The refused file does not displace the profile chosen before it.
    QCOMPARE(child<QLabel>("lblProvisionProfile")->text(), QStringLiteral("field.kxprofile"));
}

// Closed while a sensor is tried: nothing more is sent, no row, the line goes back.
void TestProvisionDialog::closedMidSensorGivesTheLineBack()
{
    // Without an answer the run cannot finish by itself before the close button is clicked.
    plugIn({QStringLiteral("--fault"), QStringLiteral("no-answer")});
    ProvisionDialog *dialog = openDialog();
    QVERIFY(dialog);
    child<QPushButton>("cmdProvisionNext")->click();
    QVERIFY(dialog->isRunning());
    child<QPushButton>("cmdProvisionClose")->click();
    // Checked without letting the event loop run, so closing has to stop the run and return the
    // line before the click returns.
    QVERIFY(!dialog->isRunning());
    QVERIFY(!m_window->session().lineLent());
    QVERIFY(m_window->client()->isEnabled());
    QCOMPARE(child<QTableWidget>("tblProvision")->rowCount(), 0);
    QCOMPARE(dialog->statusText(), QStringLiteral("已中止：这只传感器未计入，请重新接入后再试。"));
    // Showing it again brings back the same dialog, borrows the line anew and allows another try.
    QCOMPARE(&m_window->showProvisioning(), dialog);
    QVERIFY(m_window->session().lineLent());
    QVERIFY(child<QPushButton>("cmdProvisionNext")->isEnabled());
}

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(TestProvisionDialog)
#include "tst_provisiondialog.moc"
