/*
 * Drives the main window over a fake serial line, from its opening layout to its answers to lists,
 * buttons and keys. Each test function builds a fresh Rig, finds controls by object name, acts on
 * them, and then compares what it needs of the port's logged calls, the caught messages and the
 * window's own state. Form_Load is a separate step: without it a test sees the form as laid out,
 * after it the start-up values. Tests that care about one action's port calls clear the log just
 * before it, and tests that send keys first show the window and wait until it is exposed.
 */
#include "fakeserialcontrol.h"
#include "app/formlayout.h"
#include "app/frmmain.h"
#include "app/recordview.h"
#include "app/helpwindow.h"
#include "app/mainmenu.h"

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A window wired to a fake port, with its messages collected in a list, so that no box opens and
// waits for an answer. The window owns the port through the unique_ptr; the raw pointer here is
// for looking and must not be deleted.
struct Rig
{
    FakeSerialControl *port = new FakeSerialControl;
    // Members are initialised in the order they are declared, so port has to stand above window,
    // which takes it over here.
    FrmMain window{std::unique_ptr<SerialControl>(port)};
    QList<Message> messages;

    explicit Rig(bool deviceAvailable = true)
    {
        port->deviceAvailable = deviceAvailable;
        // Installed in the constructor's body, when messages already exists. The lambda holds
        // this, so a Rig must stay where it was built.
        window.setMessageShower([this](const Message &m) { messages << m; });
    }

    // Returns null when no child has that name and type. The helpers below use the result
    // unchecked, so a wrong name crashes the test instead of failing a comparison.
    template<typename T = QWidget>
    T *find(const char *name) { return window.findChild<T *>(QString::fromLatin1(name)); }

    // Picks an entry as an operator would. Qt emits activated only for a user's choice, not for
    // setCurrentIndex, so it is emitted by hand; without that, a handler bound to it would not
    // run. Positions count from 0.
    void choose(const char *list, int position)
    {
        auto *combo = find<QComboBox>(list);
        combo->setCurrentIndex(position);
        emit combo->activated(position);
    }
    void click(const char *button) { find<QPushButton>(button)->click(); }
};

// The entries from top to bottom, so that a comparison checks their order as well as their words.
QStringList Items(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// What a screen reader hears, which a widget's own property may not say.
QString AccessibleName(QWidget *widget)
{
    // Qt caches the interface and owns it, so it is not deleted here.
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

// The Rig is a local of each test function, so rows of a data table also start from a new window
// and a new port, and the tests may run in any order.
class TestFrmMain : public QObject
{
    Q_OBJECT

private slots:
    void opensWithItsClientSizeAndRedLamp();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void menuBarLeavesTheClientAreaAsItIs();
    void menuItems_data();
    void menuItems();
    void menuShortcutsAndMnemonics();
    void everyMenuItemHasAKey();
    void manualAtF1_data();
    void manualAtF1();
    void exactlyTheListedControlsAreHidden();
    void everyBoxAndButtonHasAnAccessibleName();
    void startUpSequence();
    void startUpWithoutCom1();
    void portSelectionReopens();
    void baudChange_data();
    void baudChange();
    void baudChangeWhoseReopenFails();
    void openButton_data();
    void openButton();
    void closeButtonOnClosedPort();
    void panelToggle();
    void messageBoxesNeverStack();
    void recordKeepsEveryLine();
    void lampOrder();
    void labelsFillTheirGroundAfterTheFirstPaint();
};

void TestFrmMain::opensWithItsClientSizeAndRedLamp()
{
    Rig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    const int bar = rig.window.menuBar()->height();
    QVERIFY(bar > 0);
    // The client area starts right under the menu bar and keeps its 947 x 374, so the window is
    // taller by the bar's height, whatever the style makes that.
    QCOMPARE(rig.window.client()->geometry(), QRect(0, bar, 947, 374));
    QCOMPARE(rig.window.size(), QSize(947, 374 + bar));
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("带休眠功能KX4816N系列传感器工具软件"));
    QVERIFY(!(rig.window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(rig.window.frontLamp(), Lamp::imgNotConnected);
    // Form_Load has not run, so these are the values the form is laid out with: COM4, address 2
    // and two baud rates. startUpSequence finds COM1, address 1 and four rates in the same
    // controls.
    QCOMPARE(rig.find<QComboBox>("Combo1")->currentText(), QStringLiteral("COM4"));
    QCOMPARE(rig.find<QComboBox>("Combo1")->count(), 25);
    QCOMPARE(rig.find<QComboBox>("Combo1")->itemText(24), QStringLiteral("COM25"));
    QCOMPARE(Items(rig.find<QComboBox>("Combo2")), QStringList({"9600", "19200"}));
    QCOMPARE(rig.find<QLineEdit>("txtStationID")->text(), QStringLiteral("2"));
    QCOMPARE(rig.find<QPushButton>("cmdOpenADJ")->text(), QStringLiteral("校正"));
    QCOMPARE(rig.window.value(12), QStringLiteral("352"));
    QCOMPARE(rig.window.value(15), QStringLiteral("123.24"));
}

// Places are relative to the named parent, not to the window. Frame3 starts at y 384 while the
// client area is 374 high, so the whole frame lies below the visible part until the window grows.
void TestFrmMain::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("pixels");
    QTest::addColumn<QString>("text");
    QTest::newRow("Frame5") << "Frame5" << "frmMainClient" << QRect(8, 8, 161, 369) << "串口设置";
    QTest::newRow("Frame3 below the client area") << "Frame3" << "frmMainClient" << QRect(8, 384, 673, 121) << "数据校准";
    QTest::newRow("Frame2") << "Frame2" << "frmMainClient" << QRect(688, 8, 257, 369) << "上传记录";
    QTest::newRow("txtStationID") << "txtStationID" << "Frame10" << QRect(56, 24, 33, 18) << "2";
    QTest::newRow("txtValue_4") << "txtValue_4" << "Frame1" << QRect(104, 134, 67, 18) << "0";
    QTest::newRow("Command2") << "Command2" << "Frame1" << QRect(328, 16, 160, 40) << "主动上传模式";
    QTest::newRow("txtUp") << "txtUp" << "Frame2" << QRect(8, 16, 241, 337) << "";
    QTest::newRow("red lamp is narrower") << "imgNotConnected" << "Picture2" << QRect(24, 0, 15, 16) << "";
    QTest::newRow("Label2_7 blanks") << "Label2_7" << "Frame12" << QRect(16, 26, 121, 17) << "将地址      修改为  ";
    QTest::newRow("cmdRead_1") << "cmdRead_1" << "Frame3" << QRect(176, 48, 49, 17) << "读";
}

void TestFrmMain::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, pixels);
    QFETCH(QString, text);
    Rig rig;
    QWidget *widget = rig.window.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), pixels);
    // The kind of control decides where its text is read. A label with an empty expected text
    // matches no branch, and neither does txtUp, which is a RecordView; for such rows only parent
    // and place are checked.
    if (auto *frame = qobject_cast<QGroupBox *>(widget))
        QCOMPARE(frame->title(), text);
    else if (auto *label = qobject_cast<QLabel *>(widget); label && !text.isEmpty())
        QCOMPARE(label->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        QCOMPARE(edit->text(), text);
    else if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), text);
}

// Builds the form a second time on a plain widget without a menu bar and compares the two control
// by control, so no list of expected places has to be kept here.
void TestFrmMain::menuBarLeavesTheClientAreaAsItIs()
{
    Rig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    QWidget bare;
    FormLayout::Build(&bare);
    bare.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bare));
    const QList<QWidget *> expected = bare.findChildren<QWidget *>();
    int compared = 0;
    for (const QWidget *without : expected) {
        if (without->objectName().isEmpty() || without->objectName().startsWith(QLatin1String("qt_")))
            continue; // Qt's own parts of a control, not the form's
        const QString name = without->objectName();
        const QWidget *with = rig.window.client()->findChild<QWidget *>(name);
        QVERIFY2(with, qPrintable(name));
        QCOMPARE(with->geometry(), without->geometry());
        // geometry is relative to the parent alone. Mapping up to the root adds the offsets of all
        // ancestors, so a control moved into another frame shows up too.
        QCOMPARE(with->mapTo(rig.window.client(), QPoint()), without->mapTo(&bare, QPoint()));
        QCOMPARE(with->isHidden(), without->isHidden());
        ++compared;
    }
    // Guards against an empty pass: if the names were lost, the loop would skip everything and
    // compare nothing.
    QVERIFY(compared > 100);
    // The bar lies above the client area, not over it.
    QCOMPARE(rig.window.menuBar()->geometry().bottom() + 1, rig.window.client()->y());
}

// An empty QKeySequence in a row is a check as well: that item must have no shortcut.
void TestFrmMain::menuItems_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("save record") << "menuFile" << "actSaveRecord" << "保存记录(&S)…" << QKeySequence("Ctrl+S");
    QTest::newRow("log to file") << "menuFile" << "actLogToFile" << "记录到文件(&L)…" << QKeySequence("Ctrl+L");
    QTest::newRow("stop logging") << "menuFile" << "actStopLogging" << "停止记录(&E)" << QKeySequence();
    QTest::newRow("open profile") << "menuFile" << "actOpenProfile" << "打开设置方案(&O)…" << QKeySequence("Ctrl+O");
    QTest::newRow("save profile") << "menuFile" << "actSaveProfile" << "保存设置方案(&P)…" << QKeySequence();
    QTest::newRow("restore session") << "menuFile" << "actRestoreSession" << "恢复上次设置(&R)" << QKeySequence();
    QTest::newRow("quit") << "menuFile" << "actQuit" << "退出(&X)" << QKeySequence("Ctrl+Q");
    QTest::newRow("find sensor") << "menuTools" << "actFindSensor" << "查找传感器(&F)…" << QKeySequence();
    QTest::newRow("trend chart") << "menuView" << "actTrendChart" << "趋势图(&T)" << QKeySequence("Ctrl+T");
    QTest::newRow("several sensors") << "menuView" << "actFleetWindow" << "多传感器(&M)…" << QKeySequence();
    QTest::newRow("reconnect") << "menuTools" << "actAutoReconnect" << "自动重新连接(&R)" << QKeySequence();
    // The platform's standard help key, not a written-out one; manualAtF1 presses F1 itself.
    QTest::newRow("manual") << "menuHelp" << "actManual" << "使用说明(&M)" << QKeySequence(QKeySequence::HelpContents);
    QTest::newRow("about") << "menuHelp" << "actAbout" << "关于(&A)" << QKeySequence();
}

void TestFrmMain::menuItems()
{
    QFETCH(QString, menu);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    Rig rig;
    auto *found = rig.window.menuBar()->findChild<QMenu *>(menu);
    QVERIFY(found);
    const QList<QAction *> actions = found->actions();
    // Searches the menu's own action list, not the window's children, so an action that exists but
    // was never put into this menu fails. Both iterators need the one stored list, because
    // actions() returns a new list at each call.
    const auto item = std::find_if(actions.begin(), actions.end(),
                                   [&](const QAction *a) { return a->objectName() == action; });
    QVERIFY(item != actions.end());
    QCOMPARE((*item)->text(), text);
    QCOMPARE((*item)->shortcut(), shortcut);
}

void TestFrmMain::menuShortcutsAndMnemonics()
{
    Rig rig;
    QStringList titles;
    for (const QAction *menu : rig.window.menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles, QStringList({"文件(&F)", "工具(&T)", "查看(&V)", "帮助(&H)"}));
    // 工具 shows once it holds a tool; the window's holds the finder.
    QVERIFY(rig.window.mainMenu().toolsMenu()->menuAction()->isVisible());
    // A menu on a bar of its own, without the window's tools, shows the empty state that the
    // window never has. The bar is declared first so that it outlives the menu built on it, and it
    // owns the added action.
    QMenuBar bar;
    MainMenu bare(&bar);
    QVERIFY(!bare.toolsMenu()->menuAction()->isVisible());
    bare.addToolAction(new QAction(QStringLiteral("tool"), &bar));
    QVERIFY(bare.toolsMenu()->menuAction()->isVisible());

    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    QTest::keyClick(&rig.window, Qt::Key_H, Qt::ControlModifier); // nothing bound: nothing happens
    QVERIFY(rig.messages.isEmpty());
    rig.window.mainMenu().about()->trigger();
    // Exactly one message also proves that the Ctrl+H above left none behind.
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages.first().title, QStringLiteral("关于"));
    // Comes last because it closes the window, and nothing can be sent to it afterwards.
    QTest::keyClick(&rig.window, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!rig.window.isVisible());
}

void TestFrmMain::everyMenuItemHasAKey()
{
    Rig rig;
    for (const QMenu *menu : rig.window.menuBar()->findChildren<QMenu *>()) {
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // In Qt "&&" draws a plain ampersand and marks no key, so pairs are removed before the
            // search. "退出(&X)" matches at "&X", while "A&&B" becomes "AB" and fails. The key meant
            // here is this mnemonic; a shortcut such as Ctrl+S does not count.
            const QString text = QString(action->text()).replace(QStringLiteral("&&"), QString());
            QVERIFY2(QRegularExpression(QStringLiteral("&[^&]")).match(text).hasMatch(), qPrintable(action->text()));
        }
    }
}

// The manual comes in Chinese and English. The C locale gets English, and a language that has no
// manual of its own, such as German, gets Chinese. Each heading occurs as proof of the language
// chosen.
void TestFrmMain::manualAtF1_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("heading");
    QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China) << "连接传感器";
    QTest::newRow("C") << QLocale::c() << "Connecting the sensor";
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "Connecting the sensor";
    QTest::newRow("German, whose readers get the window's language") << QLocale(QLocale::German) << "连接传感器";
}

void TestFrmMain::manualAtF1()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, heading);
    // A default-built QLocale is a copy of the current default, kept so that it can be put back.
    const QLocale before;
    // Set before the window is built, so the locale is in force both while it is constructed and
    // when the key arrives.
    QLocale::setDefault(locale);
    Rig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    QTest::keyClick(&rig.window, Qt::Key_F1);
    auto *help = rig.window.findChild<HelpWindow *>();
    // The default locale belongs to the whole process. It is put back ahead of the checks on help
    // because a failing QVERIFY returns at once and would skip it.
    QLocale::setDefault(before);
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    QVERIFY2(help->manualText().contains(heading), qPrintable(help->manualText().left(200)));
    QVERIFY(rig.messages.isEmpty());
}

void TestFrmMain::exactlyTheListedControlsAreHidden()
{
    Rig rig;
    QStringList hidden;
    for (QWidget *widget : rig.window.findChildren<QWidget *>()) {
        // isHidden reports a control's own hidden flag and so works on a window that was never
        // shown, where isVisible would be false for everything. Only named, direct children of
        // Frame3 are gathered.
        if (!widget->objectName().isEmpty() && widget->isHidden() && widget->parentWidget()
            && widget->parentWidget()->objectName() == QLatin1String("Frame3"))
            hidden << widget->objectName();
    }
    // Both lists are sorted because findChildren answers in the order of creation; only membership
    // counts. A control missing from the list fails just as one too many does.
    hidden.sort();
    QStringList expected{"txtValue_10", "txtValue_11", "txtValue_12", "txtValue_13", "txtValue_14", "txtValue_15",
                         "cmdSet_7", "cmdSet_8", "cmdSet_9", "cmdSet_10", "cmdRead_2", "cmdRead_3", "cmdCal", "Line3",
                         "lblDanWei_13", "lblDanWei_14", "lblDanWei_10", "lblDanWei_17", "Label2_2", "lblDanWei_8",
                         "Label2_9", "Label2_10", "Label2_11", "Label2_13", "Label2_14", "Label2_15", "Label2_16",
                         "Label2_17", "Label2_18"};
    expected.sort();
    QCOMPARE(hidden, expected);
    QVERIFY(!rig.find("Label2_12")->isHidden());
    QVERIFY(!rig.find("Label1_2")->isHidden());
    // Not hidden, yet below their frames' lower edges.
    for (const char *name : {"Label2_12", "Label1_2", "Label1_3"}) {
        QWidget *widget = rig.find(name);
        QVERIFY2(widget->y() >= widget->parentWidget()->height(), name);
    }
}

void TestFrmMain::everyBoxAndButtonHasAnAccessibleName()
{
    Rig rig;
    for (QWidget *widget : rig.window.findChildren<QWidget *>()) {
        // An editable list creates this field itself, and the list is checked under its own name.
        if (qobject_cast<QLineEdit *>(widget) && qobject_cast<QComboBox *>(widget->parentWidget()))
            continue; // a list's own edit field
        if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPushButton *>(widget)
            || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<RecordView *>(widget)
            || qobject_cast<QComboBox *>(widget))
            QVERIFY2(!AccessibleName(widget).isEmpty(), qPrintable(widget->objectName()));
    }
    QCOMPARE(AccessibleName(rig.find("txtStationID")), QStringLiteral("设备地址"));
}

void TestFrmMain::startUpSequence()
{
    Rig rig;
    // Drops what the constructor logged, so the list below is Form_Load's work alone.
    rig.port->calls.clear();
    rig.window.Form_Load();

    // The whole log is compared, repeated settings included. Removing a write that looks
    // redundant, such as the second InputMode=1, fails here even though the port ends in the same
    // state.
    QCOMPARE(rig.port->calls,
             QStringList({"Settings=9600,N,8,1", "CommPort=1", "InputMode=1", "InputLen=0", "InBufferCount=0",
                          "OutBufferCount=0", "SThreshold=0", "RThreshold=1", "InputMode=1", "Settings=9600,N,8,1",
                          "CommPort=1", "Settings=9600,N,8,1", "PortOpen=1", "RThreshold=1", "InputMode=1"}));
    QVERIFY(rig.port->PortOpen());
    QCOMPARE(rig.port->RThreshold(), 1);
    QCOMPARE(rig.find<QLineEdit>("txtStationID")->text(), QStringLiteral("1"));
    QCOMPARE(rig.find<QLineEdit>("txtDataLength")->text(), QStringLiteral("6"));
    QCOMPARE(rig.find<QComboBox>("Combo1")->currentText(), QStringLiteral("COM1"));
    QCOMPARE(rig.find<QComboBox>("Combo2")->currentText(), QStringLiteral("9600"));
    // Form_Load replaces the two laid-out rates by four. Tests that choose a rate by position
    // depend on this order: 0 is 2400, 1 is 4800, 2 is 9600 and 3 is 19200.
    QCOMPARE(Items(rig.find<QComboBox>("Combo2")), QStringList({"2400", "4800", "9600", "19200"}));
    QCOMPARE(rig.window.serialLink().CommNum(), qint16(1));
    QCOMPARE(rig.window.serialLink().CommRate(), qint16(9600));
    QVERIFY(rig.window.exchange().PortReady());
    QVERIFY(rig.messages.isEmpty());
    // Opening the port at start leaves the red lamp in front; the connected lamp comes up with the
    // cmdCom button, as openButton shows.
    QCOMPARE(rig.window.frontLamp(), Lamp::imgNotConnected);
}

// A port that cannot be opened at start is passed over in silence: no message appears, and
// PortReady is true all the same. The same failure after cmdCom or a change of rate does give a
// message.
void TestFrmMain::startUpWithoutCom1()
{
    Rig rig(false);
    rig.window.Form_Load();
    QVERIFY(!rig.port->PortOpen());
    QVERIFY(rig.window.exchange().PortReady());
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(rig.window.frontLamp(), Lamp::imgNotConnected);
    QCOMPARE(rig.find<QComboBox>("Combo1")->currentText(), QStringLiteral("COM1"));
}

void TestFrmMain::portSelectionReopens()
{
    Rig rig;
    rig.window.Form_Load();
    rig.window.bringToFront(Lamp::imgConnected);
    // Set to false so that the true found at the end must come from the selection and not from
    // Form_Load. The lamp is changed beforehand for the opposite reason: the selection must leave
    // it alone.
    rig.window.exchange().setPortReady(false);
    rig.port->calls.clear();
    // Position 2 is COM3, as COM1 stands at 0. The port has to be closed before CommPort changes
    // and opened after it.
    rig.choose("Combo1", 2);

    QCOMPARE(rig.port->calls, QStringList({"PortOpen=0", "CommPort=3", "Settings=9600,N,8,1", "PortOpen=1",
                                           "RThreshold=1", "InputMode=1"}));
    QCOMPARE(rig.window.serialLink().CommNum(), qint16(3));
    QVERIFY(rig.port->PortOpen());
    QVERIFY(rig.window.exchange().PortReady());
    QCOMPARE(rig.window.frontLamp(), Lamp::imgConnected);
}

void TestFrmMain::baudChange_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("settings");
    // An open port is closed, set and opened again; a closed one only takes the new setting and
    // stays closed.
    QTest::newRow("19200 while open") << true << 3
                                      << QStringList({"PortOpen=0", "Settings=19200,N,8,1", "PortOpen=1"})
                                      << "19200,N,8,1";
    QTest::newRow("4800 while closed") << false << 1 << QStringList({"Settings=4800,N,8,1"}) << "4800,N,8,1";
}

void TestFrmMain::baudChange()
{
    QFETCH(bool, open);
    QFETCH(int, position);
    QFETCH(QStringList, calls);
    QFETCH(QString, settings);
    Rig rig(open);
    rig.window.Form_Load();
    // The row's open flag only decided whether Form_Load could open the port. With the device
    // available again, a closed port stays closed because nothing tries to open it, not because
    // opening fails.
    rig.port->deviceAvailable = true;
    rig.port->calls.clear();
    rig.choose("Combo2", position);
    QCOMPARE(rig.port->calls, calls);
    QCOMPARE(rig.port->PortOpen(), open);
    QVERIFY(rig.messages.isEmpty());

    QCOMPARE(rig.port->Settings(), settings); // what the next open uses
}

void TestFrmMain::baudChangeWhoseReopenFails()
{
    Rig rig;
    rig.window.Form_Load();
    // The red lamp is in front after Form_Load, so without this step the check for it below would
    // pass even if the failure never touched the lamp.
    rig.window.bringToFront(Lamp::imgConnected);
    rig.port->deviceAvailable = false;
    // Position 0 is 2400. The port is closed for the change and cannot come back, so it ends
    // closed, with one warning.
    rig.choose("Combo2", 0);
    QVERIFY(!rig.port->PortOpen());
    QCOMPARE(rig.window.frontLamp(), Lamp::imgNotConnected);
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages.first().text, QStringLiteral("串口已打开或被占用！"));
    QCOMPARE(rig.messages.first().title, QStringLiteral("出错提示"));
    QVERIFY(rig.messages.first().warning);
}

void TestFrmMain::openButton_data()
{
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<bool>("available");
    QTest::addColumn<Lamp>("lamp");
    QTest::addColumn<int>("messages");
    QTest::newRow("open port is reopened") << true << true << Lamp::imgConnected << 0;
    QTest::newRow("closed port opens") << false << true << Lamp::imgConnected << 0;
    QTest::newRow("port held elsewhere") << false << false << Lamp::imgNotConnected << 1;
}

void TestFrmMain::openButton()
{
    QFETCH(bool, openBefore);
    QFETCH(bool, available);
    QFETCH(Lamp, lamp);
    QFETCH(int, messages);
    Rig rig(openBefore);
    rig.window.Form_Load();
    rig.port->deviceAvailable = available;
    // Remembered instead of assumed: the button must not change PortReady in either direction,
    // whereas choosing a port sets it.
    const bool readyBefore = rig.window.exchange().PortReady();
    rig.port->calls.clear();
    rig.click("cmdCom");

    QCOMPARE(rig.port->PortOpen(), available);
    QCOMPARE(rig.window.frontLamp(), lamp);
    QCOMPARE(rig.messages.size(), messages);
    if (messages)
        QCOMPARE(rig.messages.first().title, QStringLiteral("出错提示"));
    // The first call tells the two paths apart: an open port is closed first, while a closed one
    // goes straight to its settings.
    QCOMPARE(rig.port->calls.first(), openBefore ? QStringLiteral("PortOpen=0") : QStringLiteral("Settings=9600,N,8,1"));
    // Unlike the port list, the button opens the port without setting RThreshold again.
    QVERIFY(!rig.port->calls.contains(QStringLiteral("RThreshold=1")));
    QCOMPARE(rig.window.exchange().PortReady(), readyBefore);
}

// Closing a closed port still brings the red lamp back, but sends the port nothing and shows no
// message.
void TestFrmMain::closeButtonOnClosedPort()
{
    Rig rig(false);
    rig.window.Form_Load();
    rig.window.bringToFront(Lamp::imgConnected);
    rig.port->calls.clear();
    rig.click("Command1");
    QCOMPARE(rig.window.frontLamp(), Lamp::imgNotConnected);
    QVERIFY(rig.port->calls.isEmpty());
    QVERIFY(rig.messages.isEmpty());
}

void TestFrmMain::panelToggle()
{
    Rig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    auto *toggle = rig.find<QPushButton>("cmdOpenADJ");
    // The menu bar sits on top of the form's own outer heights.
    const auto outerHeight = [&] { return rig.window.frameGeometry().height() - rig.window.menuBar()->height(); };
    const QPoint place = rig.window.pos();

    rig.click("cmdOpenADJ");
    QCOMPARE(toggle->text(), QStringLiteral("收回"));
    QCOMPARE(outerHeight(), FormLayout::Pixels(10535));
    QCOMPARE(rig.window.width(), 947);
    // isVisibleTo asks whether a control would show if the window did. The hidden cmdCal must stay
    // hidden with the panel open, so opening may not simply show everything in the frame.
    QVERIFY(rig.find("txtValue_9")->isVisibleTo(&rig.window));
    QVERIFY(rig.find("Command3")->isVisibleTo(&rig.window));
    QVERIFY(!rig.find("cmdCal")->isVisibleTo(&rig.window));

    // After this, a toggle that added or subtracted the panel's height would end at a wrong size.
    // The checks below demand the same two fixed heights from any starting size.
    rig.window.resize(700, 500); // the operator drags the border
    rig.click("cmdOpenADJ");
    QCOMPARE(toggle->text(), QStringLiteral("校正"));
    QCOMPARE(outerHeight(), FormLayout::Pixels(6030));
    rig.click("cmdOpenADJ");
    QCOMPARE(outerHeight(), FormLayout::Pixels(10535));
    QCOMPARE(rig.window.pos(), place);
}

// The shower calls showMessage again while its own message is still up. That nested call must be
// dropped, not queued, or "nested" would appear in the list; "second" proves that the block is
// lifted once the first returns.
void TestFrmMain::messageBoxesNeverStack()
{
    Rig rig;
    QStringList shown;
    rig.window.setMessageShower([&](const Message &m) {
        shown << m.text;
        rig.window.showMessage({QStringLiteral("nested"), {}, false}); // as a tick inside the box's event loop would
    });
    rig.window.showMessage({QStringLiteral("first"), {}, false});
    rig.window.showMessage({QStringLiteral("second"), {}, false});
    QCOMPARE(shown, QStringList({"first", "second"}));
}

void TestFrmMain::recordKeepsEveryLine()
{
    Rig rig;
    rig.window.appendRecord(QStringLiteral("a 1 2 3\r\n"));
    rig.window.appendRecord(QStringLiteral("b 4 5 6\r\n"));
    // The view catches up with appended lines later, so the comparison is retried. Each "\r\n"
    // reads back as a single "\n". Clearing is checked without waiting and so must act at once.
    QTRY_COMPARE(rig.find<RecordView>("txtUp")->plainText(), QStringLiteral("a 1 2 3\nb 4 5 6\n"));
    rig.window.clearRecord();
    QCOMPARE(rig.find<RecordView>("txtUp")->plainText(), QString());
}

void TestFrmMain::lampOrder()
{
    Rig rig;
    // imgConnected comes twice in a row because raising the lamp that is already in front must
    // leave it there.
    for (Lamp lamp : {Lamp::ImgYellow, Lamp::imgConnected, Lamp::imgConnected, Lamp::imgNotConnected}) {
        rig.window.bringToFront(lamp);
        QCOMPARE(rig.window.frontLamp(), lamp);
    }
    QCOMPARE(rig.find("imgConnected")->toolTip(), QStringLiteral("数据采集通讯状态指示：已连接"));
}

void TestFrmMain::labelsFillTheirGroundAfterTheFirstPaint()
{
    Rig rig;
    auto *counter = rig.find<QLabel>("lblCounter");
    QVERIFY(!counter->autoFillBackground());
    // Taken before the window is shown, as the picture to match later. The flag above is read
    // first because a grab paints the form too.
    const QImage before = rig.window.client()->grab().toImage();

    rig.window.show();
    QTRY_VERIFY(counter->autoFillBackground());
    // Filled with the frame's colour beneath it: the same pixels as the first paint's, once
    // the list that takes the focus as the window is activated has given it up.
    QTRY_VERIFY(QApplication::focusWidget());
    QApplication::focusWidget()->clearFocus();
    // Compared pixel for pixel, so a focus mark left on any control would fail it.
    QCOMPARE(rig.window.client()->grab().toImage(), before);
}

// Supplies a main with the QApplication that widgets need and runs the private slots. The moc file
// is included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
