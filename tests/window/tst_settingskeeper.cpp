/*
 * Checks how the window's settings travel to and from a profile file and the saved session. Each
 * rig is a loaded window with a fake port, two listed devices and recorders in place of message
 * boxes and the file chooser; tests fill the boxes, trigger a menu action, then compare a snapshot
 * of the boxes and the list of port calls. Refused input must leave both untouched, and accepted
 * input must reach the port in a fixed order without writing to the sensor. Saved settings live in
 * a temporary folder and are cleared before each test.
 */
#include "fakeserialcontrol.h"
#include "app/frmmain.h"
#include "app/mainmenu.h"
#include "sensor/livereadings.h"
#include "profiletexts.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// COM1 and COM2 have a device behind them, no other COMn has.
const QList<ListedPort> TwoPorts{
    {QStringLiteral("/dev/ttyUSB0"), {}, {}, {}, true},
    {QStringLiteral("/dev/ttyUSB1"), {}, {}, {}, true},
};

using Texts = QMap<QString, QString>;

struct Rig
{
    // Passed to the window's unique_ptr, which deletes it; it must therefore be declared before
    // the window.
    FakeSerialControl *port = new FakeSerialControl;
    FrmMain window{std::unique_ptr<SerialControl>(port)};
    QList<Message> messages;
    QList<FileRequest> requests;
    // Must be set before the menu action is triggered, since the chooser answers with it on the
    // spot.
    QString chosen; // what the file chooser answers

    Rig()
    {
        window.setMessageShower([this](const Message &m) { messages << m; });
        window.setFileChooser([this](const FileRequest &request) {
            requests << request;
            return chosen;
        });
        // Replaced before Form_Load, so the machine's real ports have no say in what COM1 and COM2
        // are.
        window.serialLink().setPortLister([] { return TwoPorts; });
        window.Form_Load();
        // Drops the calls made while loading; what is recorded from here on was caused by the
        // test.
        port->calls.clear();
    }

    // Gives null when no child has both the name and the type, which type() relies on to tell
    // lists from boxes.
    template<typename T = QWidget>
    T *find(const QString &name) { return window.findChild<T *>(name); }

    void choose(const char *list, int position)
    {
        auto *combo = find<QComboBox>(QLatin1String(list));
        combo->setCurrentIndex(position);
        // Qt emits activated when the user picks an entry, not when code sets the index, so the
        // signal is sent by hand to reach the handlers.
        emit combo->activated(position);
    }
    void type(const Texts &texts)
    {
        // A name is tried as a list first and otherwise taken for a line edit, so a misspelt name
        // ends in a null pointer. For a list just the text changes: no entry is activated and no
        // handler of that signal runs.
        for (auto text = texts.begin(); text != texts.end(); ++text) {
            if (auto *list = find<QComboBox>(text.key()))
                list->setEditText(text.value());
            else
                find<QLineEdit>(text.key())->setText(text.value());
        }
    }
    // Every named box and list, as the operator sees it.
    Texts texts()
    {
        Texts all;
        for (const QLineEdit *edit : window.findChildren<QLineEdit *>())
            if (!edit->objectName().isEmpty() && !edit->objectName().startsWith(QLatin1String("qt_")))
                all.insert(edit->objectName(), edit->text());
        for (const QComboBox *list : window.findChildren<QComboBox *>())
            all.insert(list->objectName(), list->currentText());
        return all;
    }
    void trigger(QAction *action) { action->trigger(); }
    MainMenu &menu() { return window.mainMenu(); }
};

// What a profile holds of the window, typed unlike the defaults.
const Texts ProfileBoxes{
    {"txtValue_3", "1"},     {"txtValue_4", "20"},    {"txtValue_5", "30.5"},  {"txtValue_6", "210"},
    {"txtValue_7", "2190"},  {"txtValue_8", "5"},     {"txtValue_9", "9995"},  {"txtValue_10", "11620"},
    {"txtValue_11", "9591"}, {"txtValue_12", "353"},  {"txtValue_13", "2353"}, {"txtStationID", "7"},
    {"txtFunID", "4"},       {"txtStartID", "2"},     {"txtDataLength", "5"},
};

Profile Valid(const QString &port)
{
    Profile profile = SimulatedProfile();
    profile.line.port = port;
    // Unlike the 9600 a fresh window shows, so a test can see that the rate was applied.
    profile.line.baud = 19200;
    return profile;
}

QByteArray Edited(const char *from, const char *to)
{
    // COM2 has a device in the rig, so a refusal comes from the edited text and not from the port.
    return EditedProfileText(Valid(QStringLiteral("COM2")), from, to);
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failing QVERIFY returns from this helper alone: the test is marked as failed, but its
    // caller carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestSettingsKeeper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void profileFillsItsBoxesBack();
    void refusedProfileChangesNothing_data();
    void refusedProfileChangesNothing();
    void portWithoutDeviceIsKeptAndSaid_data();
    void portWithoutDeviceIsKeptAndSaid();
    void saveRefusesWhatTheSensorWouldNotTake_data();
    void saveRefusesWhatTheSensorWouldNotTake();
    void lastSessionComesBackInAFreshWindow();
    void nothingSavedNothingRestored();

private:
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // Holds the profiles and the settings of all tests, so file names are shared between the rows
    // of a test.
    QTemporaryDir m_folder;
    QTemporaryDir m_runtime;
};

void TestSettingsKeeper::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // No COMn links: the listed ports alone say what is behind COMn.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    // QSettings objects made without arguments find their store by these names.
    QCoreApplication::setOrganizationName(QStringLiteral("kx4816n-tool"));
    QCoreApplication::setApplicationName(QStringLiteral("kx4816n-tool"));
    // Has to come before the first QSettings object, because existing objects keep their old path.
    // It keeps the tests out of the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath(QStringLiteral("settings")));
}

void TestSettingsKeeper::init()
{
    // Runs before every test function and every data row. The session test leaves saved settings
    // behind, which the test for an empty store would otherwise find.
    QSettings().clear();
}

void TestSettingsKeeper::profileFillsItsBoxesBack()
{
    Rig rig;
    rig.type(ProfileBoxes);
    // Position 1 is 4800 baud here, and position 1 of Combo1 is COM2, as the saved file shows
    // below.
    rig.choose("Combo2", 1);
    rig.choose("Combo1", 1);
    rig.chosen = path(QStringLiteral("saved.kxprofile"));
    rig.trigger(rig.menu().saveProfile());
    QCOMPARE(rig.messages.size(), 0);
    QCOMPARE(rig.requests.size(), 1);
    // Saving asks for a path that need not exist; opening, further down, asks for an existing
    // file.
    QVERIFY(!rig.requests.last().existing);
    QVERIFY(rig.requests.last().suggestedPath.endsWith(QLatin1String(".kxprofile")));
    const ProfileRead saved = ReadProfile(rig.chosen);
    QVERIFY(saved.profile);
    // Row n belongs to the box txtValue_(n + 3): row 1 is txtValue_4 with 20, row 10 is
    // txtValue_13 with 2353.
    QCOMPARE(saved.profile->rows.at(1), QStringLiteral("20"));
    QCOMPARE(saved.profile->rows.at(10), QStringLiteral("2353"));
    QCOMPARE(saved.profile->modbus.address, QStringLiteral("7"));
    QCOMPARE(saved.profile->line.port, QStringLiteral("COM2"));
    QCOMPARE(saved.profile->line.baud, 4800);

    // Takes in all named boxes, also those a profile does not hold, so a stray change to one of
    // them shows up as well.
    const Texts typed = rig.texts();
    Texts other;
    // Everything the profile holds is overwritten first, so that a match afterwards can come from
    // nowhere but the file.
    for (auto box = ProfileBoxes.begin(); box != ProfileBoxes.end(); ++box)
        other.insert(box.key(), QStringLiteral("99"));
    rig.type(other);
    rig.choose("Combo2", 3);
    rig.choose("Combo1", 0);
    // The two choices just made have driven the port too; their calls must not mix with those of
    // opening the profile.
    rig.port->calls.clear();
    rig.trigger(rig.menu().openProfile());
    QVERIFY(rig.requests.last().existing);
    QCOMPARE(rig.messages.size(), 0);
    // The values reach their boxes at the window's next display pass.
    QTRY_COMPARE(rig.texts(), typed);
    // Chosen as the lists' handlers choose: the rate first, then the port reopens at it.
    QCOMPARE(rig.port->calls, QStringList({"PortOpen=0", "Settings=4800,N,8,1", "PortOpen=1", "PortOpen=0", "CommPort=2",
                                           "Settings=4800,N,8,1", "PortOpen=1", "RThreshold=1", "InputMode=1"}));
    // A profile fills boxes and sets up the line; the sensor itself is sent nothing.
    QVERIFY(rig.port->written.isEmpty());
}

void TestSettingsKeeper::refusedProfileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("text"); // empty: no such file
    QTest::addColumn<QString>("words");

    // Empty text means that no file is written at all, so the read itself fails.
    QTest::newRow("no such file") << QByteArray() << "无法读取文件：";
    QTest::newRow("not JSON") << QByteArray("mode=0\n") << "不是 JSON 格式：";
    QTest::newRow("another program's JSON") << QByteArray("{\"mode\": 0}") << "不是 KX4816N 设置方案";
    QTest::newRow("version 2") << Edited("\"kx4816n-profile\": 1", "\"kx4816n-profile\": 2") << "版本为 2";
    // Renaming the key takes item8 away and leaves an unknown item9; the complaint must be about
    // the missing one.
    QTest::newRow("item 8 missing, the rest fine") << Edited("\"item8\"", "\"item9\"") << "缺少 sensor.item8。";
    // The number 10 would be in range; it is refused because wake has to be a string.
    QTest::newRow("wake as a number") << Edited("\"wake\": \"10\"", "\"wake\": 10") << "sensor.wake 的类型不对（10）";
    // 65001 would still fit a 16-bit register, so this row tests the item's own limit of 65000.
    QTest::newRow("wake 65001") << Edited("\"wake\": \"10\"", "\"wake\": \"65001\"")
                                << "sensor.wake 的值 65001 不可用：最大为 65000。";
    QTest::newRow("115200 baud") << Edited("\"baud\": 19200", "\"baud\": 115200")
                                 << "line.baud 的值 115200 不可用：传感器的线路为 2400、4800、9600 或 19200 波特";
}

void TestSettingsKeeper::refusedProfileChangesNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, words);
    Rig rig;
    rig.type(ProfileBoxes);
    rig.chosen = path(QStringLiteral("refused.kxprofile"));
    // The rows share one path, and a file left by an earlier row would spoil the one that needs it
    // absent.
    QFile::remove(rig.chosen);
    if (!text.isEmpty())
        Write(rig.chosen, text);
    const Texts before = rig.texts();
    rig.port->calls.clear();
    rig.trigger(rig.menu().openProfile());
    QCOMPARE(rig.messages.size(), 1);
    QVERIFY(rig.messages.first().warning);
    QVERIFY2(rig.messages.first().text.contains(QStringLiteral("未作任何改动")), qPrintable(rig.messages.first().text));
    QVERIFY2(rig.messages.first().text.contains(words), qPrintable(rig.messages.first().text));
    // Refusal is all or nothing: one bad entry keeps the good ones out of their boxes too.
    QCOMPARE(rig.texts(), before);
    QCOMPARE(rig.port->calls, QStringList());
}

void TestSettingsKeeper::portWithoutDeviceIsKeptAndSaid_data()
{
    QTest::addColumn<QString>("port");
    // The rig lists two devices, which stand behind COM1 and COM2, so COM9 has none.
    QTest::newRow("COM9, nothing behind it") << "COM9";
    QTest::newRow("another system's device path") << "/dev/ttyUSB7";
}

void TestSettingsKeeper::portWithoutDeviceIsKeptAndSaid()
{
    QFETCH(QString, port);
    Rig rig;
    rig.chosen = path(QStringLiteral("elsewhere.kxprofile"));
    // Written directly, not through the save action, as the window's own list could not be brought
    // to such a port by choosing a device.
    QCOMPARE(WriteProfile(rig.chosen, Valid(port)), QString());
    rig.trigger(rig.menu().openProfile());
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages.first().text, QStringLiteral("设置方案的端口 %1 在本机上没有设备，端口仍为 COM1。").arg(port));
    QCOMPARE(rig.find<QComboBox>("Combo1")->currentText(), QStringLiteral("COM1"));
    // The port stays at 1 while the rate below changes to 19200: an unusable port does not hold
    // back the rest of the line settings.
    QCOMPARE(rig.port->CommPort(), 1);
    // The rest of the profile is in its boxes all the same.
    QCOMPARE(rig.find<QComboBox>("Combo2")->currentText(), QStringLiteral("19200"));
    QCOMPARE(rig.port->Settings(), QStringLiteral("19200,N,8,1"));
    // Asked of the window and not of the box, which is filled at the next display pass.
    QCOMPARE(rig.window.value(5), QStringLiteral("360"));
}

void TestSettingsKeeper::saveRefusesWhatTheSensorWouldNotTake_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("words");
    QTest::newRow("mode 2") << "txtValue_3" << "2" << "sensor.mode 的值 2 不可用：最大为 1。";
    QTest::newRow("item 8 a word") << "txtValue_13" << "高" << "sensor.item8 的值 高 不可用：不是数字。";
    QTest::newRow("item 2 negative") << "txtValue_7" << "-3" << "sensor.item2 的值 -3 不可用：不能为负数。";
    // 70000 is above 65535, the most that 16 bits can hold.
    QTest::newRow("item 5 beyond a register") << "txtValue_10" << "70000"
                                              << "sensor.item5 的值 70000 不可用：超出寄存器的取值范围（0 到 65535）。";
    // Typed into the list as free text, so the check has to look at the text and not at the chosen
    // entry.
    QTest::newRow("even parity typed") << "Combo3" << "偶校验" << "line.parity 的值 偶校验 不可用：";
}

void TestSettingsKeeper::saveRefusesWhatTheSensorWouldNotTake()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, words);
    Rig rig;
    // One box is changed and the others keep what loading gave them, so the message must name this
    // one.
    rig.type({{box, text}});
    rig.chosen = path(QStringLiteral("never.kxprofile"));
    rig.trigger(rig.menu().saveProfile());
    QCOMPARE(rig.messages.size(), 1);
    QVERIFY2(rig.messages.first().text.contains(words), qPrintable(rig.messages.first().text));
    // The check comes before the file chooser: the operator is not asked for a path that would
    // then go unused.
    QVERIFY(rig.requests.isEmpty());
    QVERIFY(!QFile::exists(rig.chosen));
}

void TestSettingsKeeper::lastSessionComesBackInAFreshWindow()
{
    Texts left;
    {
        // The inner block destroys this window before the next is built, as between two runs of
        // the program.
        Rig last;
        last.type(ProfileBoxes);
        // These four are not among the profile's boxes: a session remembers more than a profile
        // does.
        last.type({{"txtTimerSet", "250"}, {"txtValue_14", "101.5"}, {"txtValue_15", "120"}, {"Combo4", "7"}});
        last.choose("Combo2", 3);
        last.choose("Combo1", 1);
        // Taken before closing, because the rig and its widgets are gone after the block.
        left = last.texts();
        last.window.close();
    }
    Rig fresh;
    // A start applies nothing of it.
    QCOMPARE(fresh.find<QComboBox>("Combo1")->currentText(), QStringLiteral("COM1"));
    QCOMPARE(fresh.find<QComboBox>("Combo2")->currentText(), QStringLiteral("9600"));
    QCOMPARE(fresh.find<QLineEdit>("txtStationID")->text(), QStringLiteral("1"));
    QCOMPARE(fresh.find<QLineEdit>("txtTimerSet")->text(), QStringLiteral("1000"));
    // Makes sure that the comparison after the restore can fail: the fresh window really differs
    // from the one left.
    QVERIFY(fresh.texts() != left);

    fresh.trigger(fresh.menu().restoreSession());
    QCOMPARE(fresh.messages.size(), 0);
    QCOMPARE(fresh.texts(), left);
    // The first three calls reopen the current port at 19200. The remaining six close it again,
    // move to port 2 and open that at the same rate. Restoring the port before the rate would
    // change this order.
    QCOMPARE(fresh.port->calls, QStringList({"PortOpen=0", "Settings=19200,N,8,1", "PortOpen=1", "PortOpen=0", "CommPort=2",
                                             "Settings=19200,N,8,1", "PortOpen=1", "RThreshold=1", "InputMode=1"}));
    QVERIFY(fresh.port->written.isEmpty());
    // The polling interval of 250 is back in its box, but restoring must not start the polling.
    QVERIFY(!fresh.window.liveReadings().Timer2().isTicking());
}

void TestSettingsKeeper::nothingSavedNothingRestored()
{
    // init() has emptied the store, and no window has been closed since.
    Rig rig;
    const Texts before = rig.texts();
    rig.trigger(rig.menu().restoreSession());
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages.first().text, QStringLiteral("没有可恢复的上次设置。"));
    QCOMPARE(rig.texts(), before);
    // The rig dropped the calls of loading, so an empty list means that the failed restore left
    // the port alone.
    QCOMPARE(rig.port->calls, QStringList());
}

QTEST_MAIN(TestSettingsKeeper)
#include "tst_settingskeeper.moc"
