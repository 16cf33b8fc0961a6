/*
 * Lets the operator scan a serial line for sensors and hand one of them to the main window.
 * startScan passes the chosen rates, address range and duration to BusScan, whose signals then
 * drive the rest: progress fills the bar and status, each changed entry updates the table, and the
 * end gives the counts. m_rows and the table run in parallel, row for row, and useRow and the
 * buttons rely on that. The scanning signal tells the owner when the line is needed and when it is
 * free again.
 */
#include "app/busscanpanel.h"

#include "app/frmmain.h"
#include "app/seriallink.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order must match both LiveIndex and the header labels set in the constructor.
enum Column { AddressColumn, BaudColumn, MoistureColumn, VoltageColumn, ModeColumn, WakeColumn, SleepColumn,
              KindColumn, ColumnCount };

// Where each column's text sits in the live block.
constexpr int LiveIndex[] = {-1, -1, 0, 1, 3, 4, 5, -1};

QComboBox *Combo2Of(FrmMain &window)
{
    return window.client()->findChild<QComboBox *>(QStringLiteral("Combo2"));
}

QString KindText(const ScanEntry &entry)
{
    switch (entry.kind) {
    case ScanEntry::Sensor:
        return QStringLiteral("传感器");
    case ScanEntry::Conflict:
        return QStringLiteral("地址冲突");
    case ScanEntry::Refused:
        break;
    }
    // Padded to two digits: code 2 reads as 02.
    return QStringLiteral("异常应答 %1").arg(entry.exceptionCode, 2, 10, QLatin1Char('0'));
}

QSpinBox *AddressBox(int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(1, LastScanAddress);
    box->setValue(value);
    return box;
}

} // namespace

BusScanPanel::BusScanPanel(FrmMain &window, QWidget *parent)
    : QGroupBox(QStringLiteral("扫描总线"), parent)
    , m_window(window)
    , m_scan(window.port(), window.session().engine())
    , m_rate(new QComboBox(this))
    , m_from(AddressBox(1, this))
    , m_to(AddressBox(LastScanAddress, this))
    , m_minutes(new QSpinBox(this))
    , m_start(new QPushButton(QStringLiteral("扫描总线"), this))
    , m_stop(new QPushButton(QStringLiteral("停止"), this))
    , m_use(new QPushButton(QStringLiteral("使用此传感器"), this))
    , m_progress(new QProgressBar(this))
    , m_status(new QLabel(this))
    , m_table(new QTableWidget(0, ColumnCount, this))
{
    // The rates offered are a copy of Combo2's items as they are now, behind a first item that
    // stands for all of them; chosenRates relies on that first place.
    setObjectName(QStringLiteral("grpScanBus"));
    m_rate->setObjectName(QStringLiteral("cboScanBaud"));
    m_rate->addItem(QStringLiteral("全部"));
    const QComboBox *combo2 = Combo2Of(window);
    for (int i = 0; i < combo2->count(); ++i)
        m_rate->addItem(combo2->itemText(i));
    m_from->setObjectName(QStringLiteral("spnScanFrom"));
    m_to->setObjectName(QStringLiteral("spnScanTo"));
    m_minutes->setObjectName(QStringLiteral("spnScanMinutes"));
    m_minutes->setRange(0, 24 * 60);
    m_minutes->setSuffix(QStringLiteral(" 分钟"));
    // Qt shows this text in place of the minimum, so 0 minutes reads as a single pass.
    m_minutes->setSpecialValueText(QStringLiteral("扫描一遍"));
    m_start->setObjectName(QStringLiteral("cmdScanBus"));
    m_stop->setObjectName(QStringLiteral("cmdScanStop"));
    m_use->setObjectName(QStringLiteral("cmdScanUse"));
    m_progress->setObjectName(QStringLiteral("prgScan"));
    m_status->setObjectName(QStringLiteral("lblScanStatus"));
    m_table->setObjectName(QStringLiteral("tblScan"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("地址"), QStringLiteral("波特率"), QStringLiteral("湿度(%)"),
                                        QStringLiteral("电压(V)"), QStringLiteral("模式"), QStringLiteral("唤醒时间"),
                                        QStringLiteral("休眠时间"), QStringLiteral("状态")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Every column whole, so that a row reads without scrolling sideways.
    m_table->setMinimumSize(560, 160);

    auto *range = new QHBoxLayout;
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("至"), this));
    range->addWidget(m_to);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("波特率"), m_rate);
    form->addRow(QStringLiteral("地址"), range);
    form->addRow(QStringLiteral("持续扫描"), m_minutes);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    buttons->addWidget(m_use);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(m_table);
    layout->addLayout(buttons);

    connect(m_start, &QPushButton::clicked, this, &BusScanPanel::startScan);
    connect(m_stop, &QPushButton::clicked, this, &BusScanPanel::stopScan);
    connect(m_use, &QPushButton::clicked, this, [this] { useRow(m_table->currentRow()); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) { useRow(row); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &BusScanPanel::updateButtons);
    connect(&m_scan, &BusScan::progress, this, &BusScanPanel::onProgress);
    connect(&m_scan, &BusScan::entryChanged, this, &BusScanPanel::onEntry);
    connect(&m_scan, &BusScan::finished, this, &BusScanPanel::onFinished);
    updateButtons();
}

void BusScanPanel::setTimeoutMs(int ms)
{
    m_timeoutMs = ms;
}

void BusScanPanel::startScan()
{
    if (isScanning() || !m_startAllowed)
        return;
    // The rows are emptied before the table: should clearing the table change the selection,
    // updateButtons finds no entry for any row and turns m_use off.
    m_rows.clear();
    m_table->setRowCount(0);
    // Sent before the scan starts, so that a directly connected slot can deal with the line first.
    emit scanning(true);
    // The two boxes may be filled in either order: 20 to 5 scans 5 to 20.
    const int from = std::min(m_from->value(), m_to->value());
    const int to = std::max(m_from->value(), m_to->value());
    m_scan.start({chosenRates(), from, to, qint64(m_minutes->value()) * 60000, m_timeoutMs});
    updateButtons();
}

void BusScanPanel::stopScan()
{
    m_scan.stop();
}

void BusScanPanel::useRow(int row)
{
    // Conflicts and refusals are turned away here as well as by the button, because a double click
    // on a row comes straight to this method.
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).kind != ScanEntry::Sensor)
        return;
    // Taken as a copy, so that nothing done to m_rows while the scan stops can alter the address
    // and rate used below.
    const ScanEntry entry = m_rows.at(row);
    stopScan();
    m_window.serialLink().chooseRate(entry.baud);
    m_window.setText(Box::txtStationID, QString::number(entry.address));
}

// The owner's veto on starting, held apart from isScanning: both must agree before m_start is
// enabled. It does not stop a scan that is already running.
void BusScanPanel::setStartAllowed(bool allowed)
{
    m_startAllowed = allowed;
    updateButtons();
}

QString BusScanPanel::statusText() const
{
    return m_status->text();
}

void BusScanPanel::onProgress(const ScanProgress &progress)
{
    m_progress->setRange(0, progress.total);
    m_progress->setValue(progress.done);
    // The pass is named from the second one on; in the first, %1 becomes an empty text and the
    // sentence starts with the rate.
    const QString pass = progress.pass > 1 ? QStringLiteral("第 %1 遍，").arg(progress.pass) : QString();
    m_status->setText(QStringLiteral("%1正在以 %2 波特扫描（%3/%4），剩余约 %5")
                          .arg(pass)
                          .arg(progress.baud)
                          .arg(progress.done)
                          .arg(progress.total)
                          .arg(TimeLeftText(progress.msLeft)));
}

// Called for new and for changed entries alike. An entry whose address and rate are already listed
// overwrites its row, so repeated passes do not lengthen the table.
void BusScanPanel::onEntry(const ScanEntry &entry)
{
    int row = rowOf(entry);
    if (row < 0) {
        row = int(m_rows.size());
        // Both lists grow at the end together, which keeps row numbers equal to indices in m_rows.
        m_rows << entry;
        m_table->insertRow(row);
    }
    m_rows[row] = entry;
    for (int column = 0; column < ColumnCount; ++column) {
        QString text;
        if (column == AddressColumn)
            text = QString::number(entry.address);
        else if (column == BaudColumn)
            text = QString::number(entry.baud);
        else if (column == KindColumn)
            text = KindText(entry);
        else if (LiveIndex[column] < entry.live.size())
            text = entry.live.at(LiveIndex[column]);
        // The table owns its items and deletes the one it replaces.
        m_table->setItem(row, column, new QTableWidgetItem(text));
    }
    updateButtons();
}

void BusScanPanel::onFinished(const ScanResult &result)
{
    // The line is offered back first, whatever the outcome, before the result is shown.
    emit scanning(false);
    m_progress->setValue(m_progress->maximum());
    int sensors = 0;
    int conflicts = 0;
    for (const ScanEntry &entry : result.entries) {
        // Each comparison adds 1 or 0. Refused entries are in the table but in neither count.
        sensors += entry.kind == ScanEntry::Sensor;
        conflicts += entry.kind == ScanEntry::Conflict;
    }
    const QString counted = QStringLiteral("找到 %1 个传感器，%2 个地址冲突。").arg(sensors).arg(conflicts);
    switch (result.status) {
    case ScanResult::Done:
        m_status->setText(QStringLiteral("扫描完成：") + counted);
        break;
    case ScanResult::Stopped:
        m_status->setText(QStringLiteral("已停止扫描：") + counted);
        break;
    // Shows the rate that failed instead of the counts.
    case ScanResult::PortError:
        m_status->setText(QStringLiteral("串口在 %1 波特下打不开。").arg(result.failedBaud));
        break;
    }
    updateButtons();
}

void BusScanPanel::updateButtons()
{
    m_start->setEnabled(!isScanning() && m_startAllowed);
    m_stop->setEnabled(isScanning());
    const int row = m_table->currentRow();
    // The current row is -1 when there is none, and it can briefly disagree with m_rows while rows
    // are added or cleared, so both bounds are checked before at().
    m_use->setEnabled(row >= 0 && row < m_rows.size() && m_rows.at(row).kind == ScanEntry::Sensor);
}

// Address and rate together identify an entry: the same address answering at two rates gets two
// rows. Returns -1 for an entry not listed yet.
int BusScanPanel::rowOf(const ScanEntry &entry) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).address == entry.address && m_rows.at(row).baud == entry.baud)
            return row;
    return -1;
}

// A single rate when one is picked, else all items after the first, in Combo2's order.
QList<int> BusScanPanel::chosenRates() const
{
    if (m_rate->currentIndex() > 0)
        return {m_rate->currentText().toInt()};
    QList<int> rates;
    for (int i = 1; i < m_rate->count(); ++i)
        rates << m_rate->itemText(i).toInt();
    return rates;
}

QString TimeLeftText(qint64 ms)
{
    // Rounds up, so that 1 ms left still shows 1 second and 0 appears only at 0. For 61001 ms this
    // gives 62 seconds, shown as 1 分 02 秒.
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 秒").arg(seconds);
    return QStringLiteral("%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
