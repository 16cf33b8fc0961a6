/*
 * Polls a list of sensor addresses through one FleetPoller on the main window's port and shows,
 * logs and charts what comes back. Edits to the list go through setAddresses, which updates the
 * poller first and then the table, so row n stands for the poller's nth address. startPolling
 * borrows the line, opens the port if needed and starts the poller; each polled signal then
 * reaches onPolled, which feeds the row, the log and the trend. stopPolling halts the poller
 * before handing the line back. updateControls derives the buttons and the status text from the
 * poller, log and table.
 */
#include "app/fleetwindow.h"

#include "app/busscanpanel.h"
#include "app/fileerrortext.h"
#include "app/finderdialog.h"
#include "app/frmmain.h"
#include "app/showinfront.h"
#include "app/trendmodule.h"
#include "sensor/addresslist.h"
#include "sensor/exchange.h"
#include "sensor/livereadings.h"
#include "sensor/numberrules.h"
#include "sensor/registermap.h"
#include "sensor/replyregisters.h"
#include "serial/serialcontrol.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order must match the header labels set in buildControls. ColumnCount stays last, so its
// value is the number of real columns, here 7.
enum Column { AddressColumn, MoistureColumn, VoltageColumn, RangeColumn, ModeColumn, SeenColumn, StatusColumn,
              ColumnCount };

const QString ChoicesGroup = QStringLiteral("fleetWindow");
const QString DefaultInterval = QStringLiteral("1000");

// The default branch serves ModeColumn: showRow fills the address, last-seen and status cells
// itself and passes just the four value columns here.
QString LiveText(int column, const LiveReading &reading, quint16 mode)
{
    switch (column) {
    case MoistureColumn:
        return MoistureText(reading.moisture);
    case VoltageColumn:
        return VoltageText(reading.voltage);
    case RangeColumn:
        return RangeText(reading.range);
    default:
        return QString::number(mode);
    }
}

quint16 ModeOf(const TransactionResult &result)
{
    // A reply too short to hold the mode register gives 0 instead of an index past the end of the
    // list.
    const QList<quint16> values = ReplyRegisters(result.reply);
    return values.size() > ModeRegister ? values.at(ModeRegister) : 0;
}

QString SettingKey(const char *name)
{
    // "interval" becomes "fleetWindow/interval"; saving and restoring both build their keys here,
    // so they cannot drift apart.
    return ChoicesGroup + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

// Port errors and cancelled polls share one wording. NoAnswer and BadReply leave the switch, and
// the verdict chooses the word for them.
QString FleetStatusText(const TransactionResult &result)
{
    switch (result.status) {
    case TransactionResult::Done:
        return QStringLiteral("正常");
    case TransactionResult::ExceptionReply:
        return VerdictWord(Verdict::Exception, result.exceptionCode);
    case TransactionResult::PortError:
    case TransactionResult::Cancelled:
        return QStringLiteral("串口已断开");
    case TransactionResult::NoAnswer:
    case TransactionResult::BadReply:
        break;
    }
    // A verdict with no word of its own is shown with the no-answer word.
    const QString word = VerdictWord(result.verdict, result.exceptionCode);
    return word.isEmpty() ? VerdictWord(Verdict::NoAnswer) : word;
}

// Qt::Window makes this a separate top-level window although the main window is its parent and
// deletes it. The poller is built on the main window's own port and engine, so both share one
// line, which the loan arbitrates.
FleetWindow::FleetWindow(FrmMain &window)
    : QWidget(&window, Qt::Window)
    , m_window(window)
    , m_poller(window.port(), window.session().engine())
    , m_chooser([this](const FileRequest &request) { return ChooseFileByDialog(this, request); })
    , m_loan(window.session(), *window.client(), ToolSession::LineUser::Fleet)
{
    setObjectName(QStringLiteral("FleetWindow"));
    setWindowTitle(QStringLiteral("多传感器"));
    // The widget pointers are null until buildControls has run, so the connections must come after
    // it.
    buildControls();
    wireControls();
    // The main window's timer box supplies the first interval if its text reads as a number;
    // otherwise the box starts at 1000.
    m_interval->setText(ReadsAsNumber(window.text(Box::txtTimerSet)) ? window.text(Box::txtTimerSet) : DefaultInterval);
    showLine();
    updateControls();
}

// Runs while the child widgets still exist, since saveChoices reads the interval box and
// stopPolling updates the controls. After a normal close both calls simply repeat what closeEvent
// did.
FleetWindow::~FleetWindow()
{
    stopPolling();
    saveChoices();
}

void FleetWindow::buildControls()
{
    const auto button = [this](const QString &caption, const char *name) {
        auto *made = new QPushButton(caption, this);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    m_line = new QLabel(this);
    m_line->setObjectName(QStringLiteral("lblFleetLine"));
    m_addresses = new QLineEdit(this);
    m_addresses->setObjectName(QStringLiteral("txtFleetAddresses"));
    m_addresses->setPlaceholderText(QStringLiteral("如 3,5,7-12"));
    m_interval = new QLineEdit(this);
    m_interval->setObjectName(QStringLiteral("txtFleetInterval"));
    m_add = button(QStringLiteral("添加(&D)"), "cmdFleetAdd");
    m_remove = button(QStringLiteral("移除所选"), "cmdFleetRemove");
    m_scanned = button(QStringLiteral("加入扫描到的传感器"), "cmdFleetScanned");
    m_restore = button(QStringLiteral("恢复上次列表"), "cmdFleetRestore");
    m_start = button(QStringLiteral("开始(&S)"), "cmdFleetStart");
    m_stop = button(QStringLiteral("停止(&T)"), "cmdFleetStop");
    // The two radio buttons exclude each other because they share this window as parent, so
    // checking either one clears the other.
    m_oneFile = new QRadioButton(QStringLiteral("一个文件"), this);
    m_oneFile->setObjectName(QStringLiteral("optFleetOneFile"));
    m_oneFile->setChecked(true);
    m_perSensor = new QRadioButton(QStringLiteral("每个传感器一个文件"), this);
    m_perSensor->setObjectName(QStringLiteral("optFleetPerSensor"));
    m_logStart = button(QStringLiteral("记录到文件…"), "cmdFleetLog");
    m_logStop = button(QStringLiteral("停止记录"), "cmdFleetLogStop");
    m_logState = new QLabel(this);
    m_logState->setObjectName(QStringLiteral("lblFleetLog"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblFleetStatus"));
    // Starts with no rows; setAddresses creates them along with the poller's list.
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("tblFleet"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("地址"), QStringLiteral("土壤水分(%)"), QStringLiteral("电压(V)"),
                                        QStringLiteral("量程系数"), QStringLiteral("模式"), QStringLiteral("最后应答"),
                                        QStringLiteral("状态")});
    m_table->verticalHeader()->hide();
    // Whole-row selection matters to removeSelected: selectedRows() reports a row only when all
    // its columns are selected.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The cells mirror the poller's state, so text typed into them would change nothing but the
    // display.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this policy the table would not emit customContextMenuRequested, which opens the row
    // menu.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->setMinimumSize(600, 220);

    auto *addressLabel = new QLabel(QStringLiteral("地址(&A)"), this);
    // The buddy is what lets the label's Alt+A shortcut move the focus to the box.
    addressLabel->setBuddy(m_addresses);
    auto *intervalLabel = new QLabel(QStringLiteral("周期(毫秒)(&I)"), this);
    intervalLabel->setBuddy(m_interval);
    auto *grid = new QGridLayout;
    grid->addWidget(addressLabel, 0, 0);
    grid->addWidget(m_addresses, 0, 1);
    grid->addWidget(m_add, 0, 2);
    grid->addWidget(m_remove, 0, 3);
    grid->addWidget(m_scanned, 0, 4);
    grid->addWidget(m_restore, 0, 5);
    grid->addWidget(intervalLabel, 1, 0);
    grid->addWidget(m_interval, 1, 1);
    grid->addWidget(m_start, 1, 2);
    grid->addWidget(m_stop, 1, 3);
    auto *logRow = new QHBoxLayout;
    logRow->addWidget(new QLabel(QStringLiteral("记录："), this));
    logRow->addWidget(m_oneFile);
    logRow->addWidget(m_perSensor);
    logRow->addWidget(m_logStart);
    logRow->addWidget(m_logStop);
    logRow->addWidget(m_logState, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_line);
    layout->addLayout(grid);
    layout->addWidget(m_table, 1);
    layout->addLayout(logRow);
    layout->addWidget(m_status);
}

void FleetWindow::wireControls()
{
    connect(m_add, &QPushButton::clicked, this, &FleetWindow::addAddresses);
    connect(m_addresses, &QLineEdit::returnPressed, this, &FleetWindow::addAddresses);
    connect(m_remove, &QPushButton::clicked, this, &FleetWindow::removeSelected);
    connect(m_scanned, &QPushButton::clicked, this, &FleetWindow::addScanned);
    connect(m_restore, &QPushButton::clicked, this, &FleetWindow::restoreChoices);
    connect(m_start, &QPushButton::clicked, this, &FleetWindow::startPolling);
    connect(m_stop, &QPushButton::clicked, this, &FleetWindow::stopPolling);
    // startLogging is overloaded, so qOverload<> names the version without arguments, the one that
    // asks for a file.
    connect(m_logStart, &QPushButton::clicked, this, qOverload<>(&FleetWindow::startLogging));
    connect(m_logStop, &QPushButton::clicked, this, &FleetWindow::stopLogging);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &FleetWindow::updateControls);
    // The row is turned into an address at the moment of the click, because edits to the list move
    // sensors between rows.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (const std::optional<quint8> address = addressOfRow(row))
            showTrend(*address);
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, &FleetWindow::showRowMenu);
    connect(&m_poller, &FleetPoller::polled, this, &FleetWindow::onPolled);
}

// Trend windows call m_chooser through this window at the time of each request, so a new chooser
// also serves charts that are already open.
void FleetWindow::setFileChooser(FileChooser chooser)
{
    m_chooser = std::move(chooser);
}

void FleetWindow::setPolicy(const TransactionPolicy &policy)
{
    m_poller.setPolicy(policy);
}

void FleetWindow::addAddresses()
{
    const std::optional<QList<quint8>> read = ReadAddressList(m_addresses->text());
    // The text is taken whole or not at all: one address above LastScanAddress rejects the entire
    // list, even if it parsed. The box is then left as it is, so the operator can correct it.
    const bool own = read && std::all_of(read->cbegin(), read->cend(), [](quint8 a) { return a <= LastScanAddress; });
    if (!own) {
        say(QStringLiteral("你输入的地址格式有误，应为 1 到 %1 的地址和范围，用逗号分隔，如 3,5,7-12!").arg(LastScanAddress));
        return;
    }
    // Works on a copy and appends only what is new, keeping the existing order: with 3,5 listed,
    // "5,7-9" gives 3,5,7,8,9.
    QList<quint8> addresses = m_poller.addresses();
    for (const quint8 address : *read)
        if (!addresses.contains(address))
            addresses << address;
    setAddresses(addresses);
    m_addresses->clear();
}

void FleetWindow::removeSelected()
{
    // The poller's list stays unchanged until setAddresses, so the selected row numbers still
    // point at the right sensors throughout the loop.
    QList<quint8> addresses = m_poller.addresses();
    for (const QModelIndex &row : m_table->selectionModel()->selectedRows())
        if (const std::optional<quint8> address = addressOfRow(row.row()))
            addresses.removeAll(*address);
    setAddresses(addresses);
}

void FleetWindow::addScanned()
{
    // The finder may be null; that is treated like a scan without entries, and the operator is
    // told where to scan.
    FinderDialog *finder = m_window.finder();
    const QList<ScanEntry> entries = finder ? finder->scanPanel().entries() : QList<ScanEntry>();
    if (entries.isEmpty()) {
        say(QStringLiteral("还没有扫描总线的结果：请先在“工具 → 查找传感器…”的“扫描总线”中扫描。"), false);
        return;
    }
    // The rate is the first comma-separated field of the port settings: "9600,n,8,1" gives 9600.
    const int baud = m_window.port().Settings().section(QLatin1Char(','), 0, 0).toInt();
    QList<quint8> addresses = m_poller.addresses();
    int elsewhere = 0;
    for (const ScanEntry &entry : entries) {
        if (entry.kind != ScanEntry::Sensor)
            continue;
        // One port polls at one rate, so a sensor found at another rate is counted for the message
        // and left out. One at the right rate that is already listed is neither added nor counted.
        if (entry.baud != baud)
            ++elsewhere;
        else if (!addresses.contains(quint8(entry.address)))
            addresses << quint8(entry.address);
    }
    setAddresses(addresses);
    if (elsewhere > 0)
        say(QStringLiteral("有 %1 个传感器是在其他波特率下找到的，没有加入：本窗口在 %2 波特下轮询。").arg(elsewhere).arg(baud),
            false);
}

// The only way the list changes. The poller must be updated first, because the rows are then drawn
// from its sensors, taken to be in the same order. Rewriting each row lets the sensors below a
// removed one move up: removing 5 from 3,5,7 puts 7 in row 1. updateControls comes last since the
// start button depends on the list.
void FleetWindow::setAddresses(const QList<quint8> &addresses)
{
    m_poller.setAddresses(addresses);
    m_table->setRowCount(int(addresses.size()));
    for (int row = 0; row < addresses.size(); ++row)
        showRow(row, m_poller.sensors().at(row));
    updateControls();
}

// The list and the interval are checked before the line is borrowed, so a refusal there leaves the
// main window's use of the port undisturbed.
void FleetWindow::startPolling()
{
    if (isPolling())
        return;
    if (m_poller.addresses().isEmpty()) {
        say(QStringLiteral("请先添加要轮询的传感器地址。"), false);
        return;
    }
    // Passing this check is what allows the unchecked dereference of ReadNumber further down; the
    // two must agree on what counts as a number.
    if (const std::optional<QString> refusal = IntervalRefusal(m_interval->text())) {
        say(*refusal, false);
        return;
    }
    if (const std::optional<QString> busy = m_loan.take()) {
        say(*busy, false);
        return;
    }
    // An already open port is used as it is. If opening fails the loan must be returned here, as
    // polling never started and the stop button remains disabled.
    if (!m_window.port().PortOpen() && !m_window.port().setPortOpen(true)) {
        m_loan.giveBack();
        say(QStringLiteral("串口打不开：COM%1。").arg(m_window.port().CommPort()));
        return;
    }
    // The interval is rounded to whole milliseconds and set before updateControls, which shows the
    // poller's value rather than the text in the box.
    m_poller.setIntervalMs(int(RoundHalfEven(*ReadNumber(m_interval->text()))));
    m_poller.start();
    updateControls();
}

// Also runs when nothing is being polled, on closing and in the destructor. The poller stops
// first, so that it is no longer running when the main window gets the line back.
void FleetWindow::stopPolling()
{
    m_poller.stop();
    m_loan.giveBack();
    updateControls();
}

void FleetWindow::startLogging()
{
    const QString path = m_chooser({QStringLiteral("记录到文件"), SuggestedPath(QStringLiteral("kx4816n-多传感器-"), QStringLiteral(".csv")),
                                    QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"), false});
    // An empty path means no file was chosen, and any current log continues untouched.
    if (!path.isEmpty())
        startLogging(path);
}

void FleetWindow::startLogging(const QString &path)
{
    const FleetLog::Split split = m_perSensor->isChecked() ? FleetLog::Split::PerSensor : FleetLog::Split::OneFile;
    QString failed;
    // open returns 0 on success. The message names the path in failed rather than the one asked
    // for, because with one file per sensor the names differ.
    if (const int error = m_log.open(path, split, m_poller.addresses(), &failed))
        say(QStringLiteral("无法打开记录文件 %1：%2").arg(failed, FileErrorText(error)));
    updateControls();
}

void FleetWindow::stopLogging()
{
    m_log.close();
    updateControls();
}

// Returns the sensor's one chart, making it on first use. m_trends keeps the window, so the caller
// must not delete it, and taking the sensor off the list does not remove its chart.
QWidget *FleetWindow::showTrend(quint8 address)
{
    // operator[] inserts an empty entry for a new address, which the failure branch below has to
    // take out again.
    MadeTrendWindow &trend = m_trends[address];
    if (!trend.window) {
        trend = MakeTrendWindow([this](const FileRequest &request) { return m_chooser(request); },
                                [this](const Message &message) { m_window.showMessage(message); });
        if (!trend.window) {
            // The message needs trend.failure, so it comes before erase, which ends the reference.
            // Erasing matters because keepTrendPoint takes an entry to mean a chart exists;
            // without one, points go on collecting in m_history.
            m_window.showMessage(TrendModuleMissing(trend.failure));
            m_trends.erase(address);
            return nullptr;
        }
        trend.window->setWindowTitle(QStringLiteral("趋势图 - 地址 %1").arg(address));
        // Hands the readings gathered so far to the new chart in their stored order, then drops
        // them; from here on keepTrendPoint adds new points to the chart directly.
        if (const auto kept = m_history.find(address); kept != m_history.end()) {
            for (int i = 0; i < kept->second.size(); ++i)
                trend.add(kept->second.at(i));
            m_history.erase(kept);
        }
    }
    ShowInFront(*trend.window);
    return trend.window.get();
}

// The interval is stored as typed, without a check, since startPolling judges the text whenever
// polling begins.
void FleetWindow::saveChoices() const
{
    QSettings settings;
    settings.setValue(SettingKey("addresses"), AddressListText(m_poller.addresses()));
    settings.setValue(SettingKey("interval"), m_interval->text());
    settings.setValue(SettingKey("perSensor"), m_perSensor->isChecked());
}

void FleetWindow::restoreChoices()
{
    const QSettings settings;
    const std::optional<QList<quint8>> addresses = ReadAddressList(settings.value(SettingKey("addresses")).toString());
    // Without a readable list nothing is restored, neither the interval nor the log choice.
    if (!addresses) {
        say(QStringLiteral("没有可恢复的上次列表。"), false);
        return;
    }
    // While polling, the box keeps the interval the running poller was started with.
    if (!isPolling())
        m_interval->setText(settings.value(SettingKey("interval"), DefaultInterval).toString());
    // An open log keeps its split, so the radio buttons must not be changed to say otherwise.
    if (!m_log.isOpen())
        (settings.value(SettingKey("perSensor")).toBool() ? m_perSensor : m_oneFile)->setChecked(true);
    // Replaces the current list instead of adding to it, unlike addAddresses and addScanned.
    setAddresses(*addresses);
}

QString FleetWindow::statusText() const
{
    return m_status->text();
}

void FleetWindow::closeEvent(QCloseEvent *event)
{
    stopPolling();
    stopLogging();
    saveChoices();
    event->accept();
}

// Each finished poll arrives here, failed ones included.
void FleetWindow::onPolled(const FleetSensor &sensor)
{
    const int row = int(m_poller.addresses().indexOf(sensor.address));
    // An address no longer in the list has index -1; its row is skipped, but the poll is still
    // logged.
    if (row >= 0)
        showRow(row, sensor);
    logPoll(sensor);
    // A sensor can keep an earlier reading after a failed poll. Requiring Done stops that old
    // value from being plotted again. The time goes in as seconds with a fraction: 1500 ms becomes
    // 1.5.
    if (const std::optional<LiveReading> reading = sensor.reading();
        reading && sensor.last && sensor.last->status == TransactionResult::Done)
        keepTrendPoint(sensor.address, {double(sensor.lastSeen.toMSecsSinceEpoch()) / 1000.0,
                                        reading->moisturePercent(), reading->volts()});
}

// Value cells stay blank until there is a reading. ModeOf dereferences lastGood, so this relies on
// a reading existing only together with a good reply.
void FleetWindow::showRow(int row, const FleetSensor &sensor)
{
    const std::optional<LiveReading> reading = sensor.reading();
    for (int column = 0; column < ColumnCount; ++column) {
        QString text;
        if (column == AddressColumn)
            text = QString::number(sensor.address);
        else if (column == SeenColumn)
            text = sensor.lastSeen.isValid() ? RecordTimeStamp(sensor.lastSeen, QLocale::system()) : QString();
        else if (column == StatusColumn)
            text = sensor.last ? FleetStatusText(*sensor.last) : QStringLiteral("未轮询");
        else if (reading)
            text = LiveText(column, *reading, ModeOf(*sensor.lastGood));
        // Cells are created once, with the table owning them, and later touched only if their text
        // differs, which spares repaints and column resizing on every poll.
        QTableWidgetItem *item = m_table->item(row, column);
        if (!item)
            m_table->setItem(row, column, new QTableWidgetItem(text));
        else if (item->text() != text)
            item->setText(text);
    }
}

void FleetWindow::logPoll(const FleetSensor &sensor)
{
    if (!m_log.isOpen() || !sensor.last)
        return;
    const FleetLog::Written written = m_log.write(QDateTime::currentDateTime(), sensor.address, *sensor.last);
    // The recreated and replaced notices go to the status line, where they last until the next
    // updateControls. A failure refreshes the controls at once and reports in a message box.
    switch (written.write.outcome) {
    case LogWrite::Written:
        return;
    case LogWrite::Recreated:
        m_status->setText(QStringLiteral("记录文件 %1 已被删除，已在原处重新创建，继续记录").arg(written.path));
        return;
    case LogWrite::Replaced:
        m_status->setText(QStringLiteral("记录文件 %1 已被另一个文件替换，继续记录到这个文件").arg(written.path));
        return;
    case LogWrite::Failed:
        updateControls();
        // After the poll's handler has returned: a modal box must not run inside it.
        QTimer::singleShot(0, this, [this, written] {
            // written is captured by copy because the local is gone when this runs. With this
            // window as the timer's context, the call is dropped if the window is destroyed first.
            say(QStringLiteral("写入记录文件 %1 失败，已停止记录：%2").arg(written.path, FileErrorText(written.write.error)));
        });
        return;
    }
}

// A point goes either to the chart or to the history, never to both, so opening the chart neither
// repeats nor loses readings.
void FleetWindow::keepTrendPoint(quint8 address, const TrendPoint &point)
{
    if (const auto trend = m_trends.find(address); trend != m_trends.end()) {
        trend->second.add(point);
        return;
    }
    m_history[address].append(point);
}

void FleetWindow::showLine()
{
    const SerialControl &port = m_window.port();
    m_line->setText(QStringLiteral("串口 COM%1，%2 波特（与主窗口相同）")
                        .arg(port.CommPort())
                        .arg(port.Settings().section(QLatin1Char(','), 0, 0)));
}

// Rebuilds the state from scratch, so it can be called after any change, in any order. The
// selection signal calls it too, which keeps the remove button in step.
void FleetWindow::updateControls()
{
    const bool polling = isPolling();
    const bool listed = !m_poller.addresses().isEmpty();
    m_start->setEnabled(!polling && listed);
    m_stop->setEnabled(polling);
    m_interval->setEnabled(!polling);
    m_remove->setEnabled(m_table->selectionModel()->hasSelection());
    m_oneFile->setEnabled(!m_log.isOpen());
    m_perSensor->setEnabled(!m_log.isOpen());
    m_logStop->setEnabled(m_log.isOpen());
    // With one file per sensor, the label shows a sample file name made from the first listed
    // address, or from 1 when the list is empty.
    const quint8 example = listed ? m_poller.addresses().first() : 1;
    const QString logged = m_log.split() == FleetLog::Split::PerSensor
        ? QStringLiteral("每个传感器一个文件，如 %1").arg(QFileInfo(SensorLogPath(m_log.path(), example)).fileName())
        : m_log.path();
    m_logState->setText(m_log.isOpen() ? logged : QStringLiteral("未记录"));
    showLine();
    m_status->setText(polling ? QStringLiteral("正在轮询 %1 个传感器，每 %2 毫秒一轮；主窗口的定时读取已暂停。")
                                    .arg(m_poller.addresses().size())
                                    .arg(m_poller.intervalMs())
                              : QStringLiteral("已停止。"));
}

void FleetWindow::showRowMenu(const QPoint &at)
{
    // The position is in viewport coordinates, hence rowAt here and the viewport's mapToGlobal
    // below. Beneath the last row rowAt gives -1, which yields no address and no menu.
    const std::optional<quint8> address = addressOfRow(m_table->rowAt(at.y()));
    if (!address)
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("趋势图(&T)"), this, [this, address] { showTrend(*address); });
    // Removes just the sensor under the pointer, whatever is selected. The address is captured
    // instead of the row and the list is read again on the click, because polls continue while the
    // menu is open.
    menu.addAction(QStringLiteral("移除(&R)"), this, [this, address] {
        QList<quint8> addresses = m_poller.addresses();
        addresses.removeAll(*address);
        setAddresses(addresses);
    });
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

// The inverse of the indexOf lookup in onPolled; a row outside the list, such as the -1 of a click
// on empty space, gives nullopt.
std::optional<quint8> FleetWindow::addressOfRow(int row) const
{
    const QList<quint8> addresses = m_poller.addresses();
    if (row < 0 || row >= addresses.size())
        return std::nullopt;
    return addresses.at(row);
}

// Messages go through the main window under this window's title; warning is false for hints and
// refusals that are not errors.
void FleetWindow::say(const QString &text, bool warning)
{
    m_window.showMessage({text, QStringLiteral("多传感器"), warning});
}
