/*
 * Builds the main window around the fixed form and joins its controls to the session, the record,
 * the settings and the menu. Writes from the receive path to memos, values, counters and lamps are
 * staged in m_pending; scheduleDisplay() picks the time, and displayPass() carries them to the
 * widgets through showWrites() and showCounters(). The matching getters look in m_pending first,
 * so a caller reads back what it wrote even before it is drawn. One single-shot timer serves both
 * the pacing of passes and the hold while a reply is awaited, with m_heldForReply telling which.
 */
#include "app/frmmain.h"

#include "app/finderdialog.h"
#include "app/fleetwindow.h"
#include "app/formlayout.h"
#include "app/helpwindow.h"
#include "app/lamps.h"
#include "app/mainmenu.h"
#include "app/networkports.h"
#include "app/provisiondialog.h"
#include "app/readingskeeper.h"
#include "app/recordview.h"
#include "app/settingskeeper.h"
#include "app/showinfront.h"
#include "app/uploadrecord.h"
#include "serial/serialcontrol.h"
#include "version.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// The counters draw with the record: one pass for both.
static_assert(FrmMain::CounterPeriodMs == UploadRecord::FlushMilliseconds);

const QColor Grey(224, 224, 224);

void ShowMessageBox(QWidget *parent, const Message &message)
{
    QMessageBox box(message.warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    message.title.isEmpty() ? ApplicationTitle() : message.title, message.text,
                    QMessageBox::Ok, parent);
    if (!message.detail.isEmpty())
        box.setDetailedText(message.detail);
    // exec() runs an event loop of its own, so timers, the display pass among them, go on firing
    // while the box is open; the call returns once it is closed.
    box.exec();
}

// The object name under which the constructor finds a box. It casts each index of m_boxes to Box,
// so the enumerators must run from 0 without gaps, and one added after txtSetID_1 would fall
// outside the array.
const char *BoxName(Box box)
{
    switch (box) {
    case Box::txtStationID: return "txtStationID";
    case Box::txtFunID: return "txtFunID";
    case Box::txtStartID: return "txtStartID";
    case Box::txtDataLength: return "txtDataLength";
    case Box::txtTimerSet: return "txtTimerSet";
    case Box::txtCommand: return "txtCommand";
    case Box::txtState: return "txtState";
    case Box::txtSetID_0: return "txtSetID_0";
    case Box::txtSetID_1: return "txtSetID_1";
    }
    return "";
}

// The memos the receive path writes, in PendingDisplay's order.
constexpr std::array<Box, 2> MemoBoxes{Box::txtCommand, Box::txtState};

// The place of a box in m_pending.memos: 0 for txtCommand, 1 for txtState, and -1 for the boxes
// that setText() writes at once.
int MemoSlot(Box box)
{
    for (std::size_t m = 0; m < MemoBoxes.size(); ++m)
        if (MemoBoxes[m] == box)
            return int(m);
    return -1;
}

// Asking the document whether it is empty spares building its text as a string just to compare it.
bool MemoShows(const QPlainTextEdit *memo, const QString &text)
{
    return memo->document()->isEmpty() ? text.isEmpty() : memo->toPlainText() == text;
}

// A write the control already shows cancels what was pending for it: no pass is due.
void Stage(std::optional<QString> &pending, const QString &text, bool shown)
{
    // With "12" on the screen, writing "13" and then "12" before the pass leaves nothing pending.
    if (shown)
        pending.reset();
    else
        pending = text;
}

// IndexedName("txtValue", 3) gives "txtValue_3", the form's naming for controls that come in
// arrays.
QString IndexedName(const char *array, int index)
{
    return QString::fromLatin1(array) + QLatin1Char('_') + QString::number(index);
}

} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("KX4816N传感器工具");
}

// The session receives this window as its Panel while the window has no controls yet: m_boxes,
// m_counters, m_lamps and txtValue hold null until the lookups in the body, so nothing may write
// through the Panel before then.
FrmMain::FrmMain(std::unique_ptr<SerialControl> port, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_messages([this](const Message &message) { ShowMessageBox(this, message); })
    , m_session(std::move(port), *this)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("带休眠功能KX4816N系列传感器工具软件"));
    setWindowIcon(WindowIcon());
    // A fixed light look: grey ground, black text, whatever the desktop's theme.
    QPalette grey = palette();
    grey.setColor(QPalette::Window, Grey);
    grey.setColor(QPalette::Button, Grey);
    grey.setColor(QPalette::Base, Qt::white);
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        grey.setColor(text, Qt::black);
    setPalette(grey);
    setAutoFillBackground(true);
    setFont(FormLayout::FormFont());

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("frmMainClient"));
    // Must come before the lookups below, which find the controls by object name among the
    // window's children.
    FormLayout::Build(m_client);
    setCentralWidget(m_client);
    // Single-shot, because each pass is asked for by a write; with nothing pending no timer runs.
    m_displayTimer.setSingleShot(true);
    connect(&m_displayTimer, &QTimer::timeout, this, &FrmMain::displayPass);
    m_menu = new MainMenu(menuBar());
    for (int i = 0; i < int(txtValue.size()); ++i)
        txtValue[std::size_t(i)] = findChild<QLineEdit *>(IndexedName("txtValue", i));
    for (int i = 0; i < int(cmdSet.size()); ++i)
        cmdSet[std::size_t(i)] = findChild<QPushButton *>(IndexedName("cmdSet", i));
    for (int i = 0; i < int(cmdRead.size()); ++i)
        cmdRead[std::size_t(i)] = findChild<QPushButton *>(IndexedName("cmdRead", i));
    for (int i = 0; i < int(txtSetID.size()); ++i)
        txtSetID[std::size_t(i)] = findChild<QLineEdit *>(IndexedName("txtSetID", i));
    for (std::size_t b = 0; b < m_boxes.size(); ++b)
        m_boxes[b] = control<QWidget>(BoxName(Box(b)));
    // Both arrays follow the order of their enums, since counterLabel() and lampImage() use the
    // enumerator's value as the index.
    m_counters = {control<QLabel>("lblCounter"), control<QLabel>("lblErrCounter")};
    m_lamps = {control<QLabel>("imgNotConnected"), control<QLabel>("ImgYellow"), control<QLabel>("imgConnected")};
    m_record = new UploadRecord(control<RecordView>("txtUp"), this);
    // The record's own draw is a pass the counters join.
    connect(m_record, &UploadRecord::drawn, this, [this] {
        // Once the counters are drawn, scheduleDisplay() stops a timer that was running for them
        // alone.
        showCounters();
        scheduleDisplay();
    });
    m_keeper = new ReadingsKeeper(m_session.exchange(), *m_menu, *m_record, *this, this);

    // Needed before the settings keeper and the network ports, which are given a reference to it,
    // and before wireControls() and wireReconnect(), which use the pointer.
    m_serialLink = std::make_unique<SerialLink>(m_session.port(), m_session.exchange(), *this, control<QComboBox>("Combo1"),
                                                control<QComboBox>("Combo2"));
    m_settings = new SettingsKeeper(*m_menu, *m_serialLink, *this, this);
    wireControls();
    wireMenu();
    wireFinder();
    wireReconnect();
    AddProvisioning(*this);
    m_networkPorts = new NetworkPorts(m_session, *m_menu, *m_serialLink, this);

    // The width is settled first because the menu bar's height can depend on it.
    const int clientWidth = FormLayout::Pixels(FormLayout::ClientWidthTwips);
    resize(clientWidth, FormLayout::Pixels(FormLayout::ClientHeightTwips) + menuBarHeight(clientWidth));
    // rect().center() is relative to the window itself, so the difference is the top left corner:
    // a screen centre of (959, 519) and a window centre of (399, 299) put it at (560, 220).
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// Defined here, where the window classes behind the unique_ptr members are complete; the header
// only declares them, and a destructor generated there could not delete them.
FrmMain::~FrmMain() = default;

void FrmMain::Form_Load()
{
    m_serialLink->Form_Load();
}

// The button's caption is the only record of the form's state: "校正" means collapsed, so the click
// expands. A changed caption has to be changed here in step, or the toggle stops working.
void FrmMain::cmdOpenADJ_Click()
{
    auto *toggle = control<QPushButton>("cmdOpenADJ");
    if (toggle->text() == QStringLiteral("校正")) {
        setOuterHeight(FormLayout::ExpandedHeightTwips);
        toggle->setText(QStringLiteral("收回"));
    } else {
        setOuterHeight(FormLayout::CollapsedHeightTwips);
        toggle->setText(QStringLiteral("校正"));
    }
}

void FrmMain::setMessageShower(MessageSeam::Shower shower)
{
    m_messages.setShower(std::move(shower));
}

void FrmMain::setFileChooser(FileChooser chooser)
{
    // The first keeper gets a copy and the second the moved original, so the order of these two
    // calls matters.
    m_keeper->setFileChooser(chooser);
    m_settings->setFileChooser(std::move(chooser));
}

Lamp FrmMain::frontLamp() const
{
    return m_pending.lamp ? *m_pending.lamp : shownFrontLamp();
}

Lamp FrmMain::shownFrontLamp() const
{
    // Children are kept back to front; raising one moves it to the end.
    const QObjectList &images = lampImage(Lamp::imgConnected)->parentWidget()->children();
    // The three lamps share one parent, and the last of its children is the one in front. If that
    // is neither imgConnected nor ImgYellow, the answer is imgNotConnected, even when the last
    // child is no lamp.
    const QObject *front = images.isEmpty() ? nullptr : images.last();
    for (Lamp lamp : {Lamp::imgConnected, Lamp::ImgYellow})
        if (front == lampImage(lamp))
            return lamp;
    return Lamp::imgNotConnected;
}

QString FrmMain::text(Box b) const
{
    if (const int slot = MemoSlot(b); slot >= 0 && m_pending.memos[std::size_t(slot)])
        return *m_pending.memos[std::size_t(slot)];
    QWidget *widget = box(b);
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    // The cast relies on every box being either a QLineEdit or a QPlainTextEdit.
    return static_cast<QPlainTextEdit *>(widget)->toPlainText();
}

void FrmMain::setText(Box b, const QString &text)
{
    if (const int slot = MemoSlot(b); slot >= 0) {
        Stage(m_pending.memos[std::size_t(slot)], text, MemoShows(static_cast<QPlainTextEdit *>(box(b)), text));
        scheduleDisplay();
        return;
    }
    auto *edit = static_cast<QLineEdit *>(box(b));
    // QLineEdit::setText() moves the cursor to the end and drops the selection and undo history,
    // so an unchanged text is not set again.
    if (edit->text() != text)
        edit->setText(text);
}

QString FrmMain::value(int index) const
{
    // at() throws std::out_of_range for an index outside 0 to 15.
    const std::optional<QString> &pending = m_pending.values.at(std::size_t(index));
    return pending ? *pending : txtValue.at(std::size_t(index))->text();
}

void FrmMain::setValue(int index, const QString &text)
{
    Stage(m_pending.values.at(std::size_t(index)), text, txtValue.at(std::size_t(index))->text() == text);
    scheduleDisplay();
}

void FrmMain::setValueBlack(int index)
{
    // Asking a widget for its palette asks whether its window is active: once black, a box
    // stays so (nothing else colours the values), and each reply asks again.
    if (m_blackValues.test(std::size_t(index)))
        return;
    QLineEdit *edit = txtValue.at(std::size_t(index));
    // Set before the colour is looked at, so a box found black already is not asked again either.
    m_blackValues.set(std::size_t(index));
    if (edit->palette().color(QPalette::Text) == Qt::black)
        return;
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, Qt::black);
    edit->setPalette(palette);
}

void FrmMain::appendRecord(const QString &text)
{
    m_record->append(text);
}

void FrmMain::clearRecord()
{
    m_record->clear();
}

QString FrmMain::counter(Counter c) const
{
    const std::optional<QString> &pending = m_pending.counters.at(std::size_t(c));
    return pending ? *pending : counterLabel(c)->text();
}

void FrmMain::setCounter(Counter c, const QString &caption)
{
    Stage(m_pending.counters.at(std::size_t(c)), caption, counterLabel(c)->text() == caption);
    scheduleDisplay();
}

void FrmMain::bringToFront(Lamp lamp)
{
    if (lamp == Lamp::ImgYellow) {
        m_pending.lamp = lamp;
        // The hold is counted from the first request: with requests at 0 and 30 ms, the pass still
        // comes at 50 ms. Starting the timer here also replaces any pass scheduled earlier.
        if (!m_heldForReply)
            m_displayTimer.start(HoldForReplyMs);
        m_heldForReply = true;
        return;
    }
    // The reply ends the hold: shown as soon as the pace allows.
    if (m_heldForReply)
        m_displayTimer.stop();
    m_heldForReply = false;
    // If the reply comes within the hold and imgConnected was in front all along, the staged
    // yellow lamp is dropped and never drawn.
    if (lamp == shownFrontLamp())
        m_pending.lamp.reset();
    else
        m_pending.lamp = lamp;
    // Has an effect only because the hold was cleared above; while it lasts, scheduleDisplay()
    // returns at once.
    scheduleDisplay();
}

void FrmMain::showPending()
{
    // Ends a hold as well. Both show functions empty what they handle, so no write stays pending
    // and the timer needs no new start.
    m_displayTimer.stop();
    m_heldForReply = false;
    const bool wrote = showWrites();
    const bool counted = showCounters();
    m_record->flushWithPass(DisplayPeriodMs);
    if (wrote || counted)
        m_sinceDisplay.start();
}

// The timer's pass: counters that alone would be drawn wait until they are due.
void FrmMain::displayPass()
{
    // The timer also fires when a hold runs out without a reply; unless the flag is cleared,
    // scheduleDisplay() would keep returning early.
    m_heldForReply = false;
    bool drew = showWrites();
    // The call stands on the left of || so that the record is flushed even when something was
    // drawn already.
    drew = m_record->flushWithPass(DisplayPeriodMs) || drew;
    // Counters last drawn 215 ms ago have 35 ms left and are drawn now; at 150 ms they have 100
    // left and, if nothing else drew, stay pending for scheduleDisplay() to time.
    if (drew || counterDelay() <= DisplayPeriodMs)
        drew = showCounters() || drew;
    // A pass that changed nothing does not restart the pace, so the next real write is not held up
    // by it.
    if (drew)
        m_sinceDisplay.start();
    scheduleDisplay();
}

// Setting the text a control already shows would still repaint it: only differences reach the widgets.
bool FrmMain::showWrites()
{
    bool changed = false;
    for (std::size_t m = 0; m < m_pending.memos.size(); ++m) {
        std::optional<QString> &pending = m_pending.memos[m];
        if (!pending)
            continue;
        auto *memo = static_cast<QPlainTextEdit *>(box(MemoBoxes[m]));
        // Compared again although Stage() did so, because the control may have changed since the
        // write was staged.
        if (!MemoShows(memo, *pending)) {
            memo->setPlainText(*pending);
            changed = true;
        }
        pending.reset();
    }
    for (std::size_t v = 0; v < m_pending.values.size(); ++v) {
        if (std::optional<QString> &pending = m_pending.values[v]) {
            if (txtValue[v]->text() != *pending) {
                txtValue[v]->setText(*pending);
                changed = true;
            }
            pending.reset();
        }
    }
    if (m_pending.lamp) {
        // Raising the lamp in front would still repaint it and everything behind it.
        if (*m_pending.lamp != shownFrontLamp()) {
            // raise() also moves the image to the end of its parent's children, which is where
            // shownFrontLamp() looks, so the front lamp needs no variable of its own.
            lampImage(*m_pending.lamp)->raise();
            changed = true;
        }
        m_pending.lamp.reset();
    }
    return changed;
}

bool FrmMain::showCounters()
{
    bool changed = false;
    for (std::size_t c = 0; c < m_pending.counters.size(); ++c) {
        if (std::optional<QString> &pending = m_pending.counters[c]) {
            if (m_counters[c]->text() != *pending) {
                m_counters[c]->setText(*pending);
                changed = true;
            }
            pending.reset();
        }
    }
    // The period runs from the last visible change, not from the last call.
    if (changed)
        m_sinceCounters.start();
    return changed;
}

// A pass no sooner than what is pending asks for; none when nothing would change.
void FrmMain::scheduleDisplay()
{
    // During a hold the timer belongs to bringToFront(); another write must not bring its pass
    // forward.
    if (m_heldForReply)
        return;
    const std::optional<int> delay = displayDelay();
    if (!delay) {
        // A later write has cancelled the last one pending, so the pass would find nothing to do.
        if (m_displayTimer.isActive())
            m_displayTimer.stop();
        return;
    }
    // A running timer is only ever brought forward. With 100 ms left for the counters, a new value
    // due in 15 ms restarts it at 15; with 10 ms left it is kept.
    if (!m_displayTimer.isActive() || m_displayTimer.remainingTime() > *delay)
        m_displayTimer.start(*delay);
}

std::optional<int> FrmMain::displayDelay() const
{
    const auto some = [](const auto &writes) {
        return std::any_of(writes.cbegin(), writes.cend(), [](const std::optional<QString> &w) { return w.has_value(); });
    };
    if (m_pending.lamp || some(m_pending.memos) || some(m_pending.values))
        return paceDelay();
    // Counters alone wait for the later of the two limits: 10 ms of pace and 180 ms of counter
    // period give 180.
    if (some(m_pending.counters))
        return std::max(paceDelay(), counterDelay());
    return std::nullopt;
}

// What is left of the period since the last pass.
int FrmMain::paceDelay() const
{
    // Before the first pass there is nothing to keep a distance from, so it may come at once.
    if (!m_sinceDisplay.isValid())
        return 0;
    // 15 ms after a pass 25 remain; after 300 ms the difference is negative and becomes 0.
    // Clamping in 64 bits comes before the conversion to int, so a long idle time cannot overflow
    // it.
    return int(std::clamp<qint64>(DisplayPeriodMs - m_sinceDisplay.elapsed(), 0, DisplayPeriodMs));
}

// What is left of the counters' period since they were last drawn.
int FrmMain::counterDelay() const
{
    if (!m_sinceCounters.isValid())
        return 0;
    // Counters drawn 70 ms ago have 180 ms left.
    return int(std::clamp<qint64>(CounterPeriodMs - m_sinceCounters.elapsed(), 0, CounterPeriodMs));
}

void FrmMain::showMessage(const Message &message)
{
    // The box opens over the window as it stands.
    showPending();
    m_messages.show(message);
}

// The menu's quit action triggers close() and so comes through here too.
void FrmMain::closeEvent(QCloseEvent *event)
{
    m_settings->saveLastSession();
    QMainWindow::closeEvent(event);
}

// The name and type must match a control on the form; a debug build stops at the assertion if they
// do not.
template<typename T>
T *FrmMain::control(const char *name) const
{
    T *found = findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT(found);
    return found;
}

QWidget *FrmMain::box(Box b) const
{
    return m_boxes.at(std::size_t(b));
}

QLabel *FrmMain::counterLabel(Counter c) const
{
    return m_counters.at(std::size_t(c));
}

QLabel *FrmMain::lampImage(Lamp lamp) const
{
    return m_lamps.at(std::size_t(lamp));
}

void FrmMain::setOuterHeight(int twips)
{
    // The height given is the frame's without a menu bar; the bar comes on top of it,
    // and the window system's decoration is not ours to size.
    const int decoration = frameGeometry().height() - geometry().height();
    // resize() sets the size without the frame, hence the subtraction: 500 pixels asked for, a bar
    // of 22 and a decoration of 30 give 492, which makes a frame of 522.
    resize(width(), FormLayout::Pixels(twips) + menuBarHeight(width()) - decoration);
}

int FrmMain::menuBarHeight(int windowWidth) const
{
    // Before the first layout pass the bar has no height yet; ask what it will take.
    const QMenuBar *bar = menuBar();
    return bar->hasHeightForWidth() ? bar->heightForWidth(windowWidth) : bar->sizeHint().height();
}

void FrmMain::wireControls()
{
    const auto onClick = [this](const char *button, auto handler) {
        connect(control<QPushButton>(button), &QPushButton::clicked, this, handler);
    };
    // The handlers capture the plain pointer, so m_serialLink must not be replaced after this.
    SerialLink *link = m_serialLink.get();
    // activated is emitted when the operator picks an entry, not when code sets the index, so
    // selecting one from code does not run the handler.
    connect(control<QComboBox>("Combo1"), &QComboBox::activated, this, [link] { link->Combo1_Click(); });
    connect(control<QComboBox>("Combo2"), &QComboBox::activated, this, [link] { link->Combo2_Click(); });
    onClick("cmdCom", [link] { link->cmdCom_Click(); });
    onClick("Command1", [link] { link->Command1_Click(); });
    onClick("cmdOpenADJ", [this] { cmdOpenADJ_Click(); });

    onClick("comDoOnce", [this] { m_session.liveReadings().comDoOnce_Click(); });
    onClick("cmdOneM", [this] { m_session.liveReadings().cmdOneM_Click(); });
    onClick("cmdStopOnce", [this] { m_session.liveReadings().cmdStopOnce_Click(); });
    onClick("Command2", [this] { m_session.liveReadings().Command2_Click(); });

    onClick("cmdReadAdd", [this] { m_session.deviceAddress().cmdReadAdd_Click(); });
    onClick("cmdChangeID", [this] { m_session.deviceAddress().cmdChangeID_Click(); });

    // One handler serves the whole array; k is captured by value, so each button passes on its own
    // index.
    for (int k = 0; k < int(cmdSet.size()); ++k)
        connect(cmdSet[std::size_t(k)], &QPushButton::clicked, this, [this, k] { m_session.parameters().cmdSet_Click(k); });
    onClick("Command3", [this] { m_session.parameters().Command3_Click(); });

    for (int k = 0; k < int(cmdRead.size()); ++k)
        connect(cmdRead[std::size_t(k)], &QPushButton::clicked, this, [this, k] { m_session.calibration().cmdRead_Click(k); });
    onClick("cmdCal", [this] { m_session.calibration().cmdCal_Click(); });
}

void FrmMain::wireMenu()
{
    m_record->setContextActions({m_menu->saveRecord(), m_menu->logToFile(), m_menu->stopLogging(), m_menu->trendChart()});
    connect(m_menu->quit(), &QAction::triggered, this, &QWidget::close);
    connect(m_menu->manual(), &QAction::triggered, this, [this] { showManual(); });
    connect(m_menu->fleetWindow(), &QAction::triggered, this, [this] { showFleet(); });
    connect(m_menu->about(), &QAction::triggered, this, [this] {
        showMessage({QStringLiteral("带休眠功能KX4816N系列传感器工具软件\n版本 %1\n\n"
                                    "自由软件，依 GNU 通用公共许可证第 3 版或更新版本发布。")
                         .arg(QStringLiteral(KX4816N_VERSION)),
                     QStringLiteral("关于"), false});
    });
}

void FrmMain::wireFinder()
{
    auto *find = new QAction(QStringLiteral("查找传感器(&F)…"), this);
    find->setObjectName(QStringLiteral("actFindSensor"));
    m_menu->addToolAction(find);
    connect(find, &QAction::triggered, this, [this] { showFinder(); });
}

void FrmMain::wireReconnect()
{
    Reconnector &reconnector = m_session.reconnector();
    auto *automatic = new QAction(QStringLiteral("自动重新连接(&R)"), this);
    automatic->setObjectName(QStringLiteral("actAutoReconnect"));
    automatic->setCheckable(true);
    // Set before toggled is connected, so taking over the reconnector's state does not call back
    // into it.
    automatic->setChecked(reconnector.isEnabled());
    m_menu->addToolAction(automatic);
    connect(automatic, &QAction::toggled, &reconnector, &Reconnector::setEnabled);
    // The listener keeps a reference into m_session, which is declared before m_serialLink and
    // therefore outlives it.
    m_serialLink->setOpenListener([&reconnector](const QString &identity) { reconnector.noteOpen(identity); });
    connect(&reconnector, &Reconnector::lost, this,
            [this] { recordLinkEvent(QStringLiteral("串口已断开，等待设备重新接入")); });
    connect(&reconnector, &Reconnector::reconnected, this, [this] {
        recordLinkEvent(QStringLiteral("串口已重新连接"));
        // Also ends a hold left by a request that was awaiting its reply when the line dropped.
        bringToFront(Lamp::imgConnected);
        m_serialLink->describePorts();
        // Polling that was running takes up again at its next tick.
        m_session.exchange().setPortReady(true);
    });
}

void FrmMain::recordLinkEvent(const QString &word)
{
    appendRecord(VerdictRecordLine(RecordTimeStamp(QDateTime::currentDateTime(), QLocale::system()), word));
}

// The window is made on the first call and kept for later ones. It has both a Qt parent and a
// unique_ptr; the member goes first at destruction and takes the window off the parent's list, so
// it is deleted once.
HelpWindow &FrmMain::showManual()
{
    if (!m_help)
        m_help = std::make_unique<HelpWindow>(this);
    ShowInFront(*m_help);
    return *m_help;
}

ProvisionDialog &FrmMain::showProvisioning()
{
    if (!m_provision)
        m_provision = std::make_unique<ProvisionDialog>(*this);
    m_provision->present();
    return *m_provision;
}

FleetWindow &FrmMain::showFleet()
{
    if (!m_fleet)
        m_fleet = std::make_unique<FleetWindow>(*this);
    ShowInFront(*m_fleet);
    return *m_fleet;
}

FinderDialog &FrmMain::showFinder()
{
    if (!m_finder)
        m_finder = std::make_unique<FinderDialog>(*this);
    ShowInFront(*m_finder);
    // Runs on each call, so choosing the menu entry again asks for a new search even if the finder
    // is already open.
    m_finder->startSearch();
    return *m_finder;
}
