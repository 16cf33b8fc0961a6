/*
 * Searches for one sensor over the rates of Combo2 and offers the find to the main window, with
 * the bus scan panel built in below. The search and the panel's scan share one loan of the serial
 * line, taken through takePort and given back when either ends. startSearch clears the old result,
 * SensorFinder reports through onTrying and onFinished, and useFound copies a success into the
 * window. While one of the two runs, the controls that start the other are turned off.
 */
#include "app/finderdialog.h"

#include "app/busscanpanel.h"
#include "app/fleetwindow.h"
#include "app/frmmain.h"
#include "serial/portresolver.h"
#include "serial/serialcontrol.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int TryTimeoutMs = 300;
constexpr int TryRetries = 1;

} // namespace

FinderDialog::FinderDialog(FrmMain &window)
    : QDialog(&window)
    , m_window(window)
    , m_finder(window.port(), window.session().engine())
    , m_status(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
    , m_use(new QPushButton(QStringLiteral("使用"), this))
    , m_again(new QPushButton(QStringLiteral("重新查找"), this))
    , m_scanPanel(new BusScanPanel(window, this))
    , m_loan(window.session(), *window.client(), ToolSession::LineUser::Finder)
{
    setObjectName(QStringLiteral("FinderDialog"));
    setWindowTitle(QStringLiteral("查找传感器"));
    setModal(false);
    m_status->setObjectName(QStringLiteral("lblFinderStatus"));
    m_status->setWordWrap(true);
    m_status->setMinimumWidth(360);
    m_cancel->setObjectName(QStringLiteral("cmdFinderCancel"));
    m_use->setObjectName(QStringLiteral("cmdFinderUse"));
    m_again->setObjectName(QStringLiteral("cmdFinderAgain"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_use, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_again, QDialogButtonBox::ActionRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);
    layout->addWidget(m_scanPanel);

    // Set before the first search can start; setPolicy replaces it for later ones.
    setPolicy({TryTimeoutMs, TryRetries, 0});
    connect(&m_finder, &SensorFinder::trying, this, &FinderDialog::onTrying);
    connect(&m_finder, &SensorFinder::finished, this, &FinderDialog::onFinished);
    // One button with two jobs: during a search it only cancels and the dialog stays open,
    // otherwise it closes. onFinished changes its caption to match.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (isSearching())
            cancelSearch();
        else
            close();
    });
    connect(m_use, &QPushButton::clicked, this, [this] {
        useFound();
        close();
    });
    connect(m_again, &QPushButton::clicked, this, &FinderDialog::startSearch);
    connect(m_scanPanel, &BusScanPanel::scanning, this, &FinderDialog::onScanning);
    // Closed while searching or scanning: it ends and the port goes back.
    connect(this, &QDialog::finished, this, &FinderDialog::cancelSearch);
    connect(this, &QDialog::finished, m_scanPanel, &BusScanPanel::stopScan);
}

// Both are ended here in the body, while m_loan and the child widgets still exist for the handlers
// that may run.
FinderDialog::~FinderDialog()
{
    cancelSearch();
    m_scanPanel->stopScan();
}

void FinderDialog::setPolicy(const TransactionPolicy &policy)
{
    m_finder.setPolicy(policy);
}

void FinderDialog::startSearch()
{
    if (isSearching() || m_scanPanel->isScanning())
        return;
    // Taken before anything is reset, so a refusal leaves the previous result and buttons as they
    // were and only the status text changes.
    if (!takePort())
        return;
    // Forgets the last find, so that useFound cannot apply it after a search that fails or is
    // cancelled.
    m_result = {};
    m_scanPanel->setStartAllowed(false);
    m_use->setEnabled(false);
    m_again->setEnabled(false);
    m_cancel->setText(QStringLiteral("取消"));
    m_progress->setRange(0, int(comboRates().size()));
    m_progress->setValue(0);
    m_status->setText(QStringLiteral("正在查找…"));
    m_finder.start(comboRates());
}

// Also runs whenever the dialog closes and from the destructor, so it is called with no search
// under way too.
void FinderDialog::cancelSearch()
{
    m_finder.cancel();
}

void FinderDialog::useFound()
{
    // Only a successful search changes the window; after any other outcome this does nothing.
    if (m_result.status != FinderResult::Found)
        return;
    m_window.serialLink().chooseRate(m_result.baud);
    const QString address = QString::number(m_result.address);
    // The address goes into two boxes, unlike the panel's useRow, which fills txtStationID alone.
    m_window.setText(Box::txtSetID_0, address);
    m_window.setText(Box::txtStationID, address);
}

QString FinderDialog::statusText() const
{
    return m_status->text();
}

void FinderDialog::onTrying(int baud, int index, int count)
{
    m_progress->setValue(index);
    // The index counts from 0, the text from 1: index 1 of 4 rates shows 2/4, while the bar stands
    // at 1 because one rate is done.
    m_status->setText(QStringLiteral("正在以 %1 波特查找（%2/%3）…").arg(baud).arg(index + 1).arg(count));
}

// Every outcome comes through here, cancelling included, so this is where the search gives the
// line back and the controls are released.
void FinderDialog::onFinished(const FinderResult &result)
{
    m_result = result;
    m_loan.giveBack();
    m_scanPanel->setStartAllowed(true);
    m_progress->setValue(m_progress->maximum());
    m_cancel->setText(QStringLiteral("关闭"));
    m_again->setEnabled(true);
    switch (result.status) {
    case FinderResult::Found:
        m_status->setText(QStringLiteral("找到传感器：波特率 %1，地址 %2。").arg(result.baud).arg(result.address));
        // startSearch turned this button off, and only a find turns it on again.
        m_use->setEnabled(true);
        m_use->setDefault(true);
        break;
    case FinderResult::NotFound:
        m_status->setText(QStringLiteral("在 %1 波特下都没有传感器应答。\n可能的原因：\n"
                                         "· 传感器在休眠：等到它醒来的时间，或唤醒它后再查找；\n"
                                         "· RS-485 的 A、B 两线接反；\n"
                                         "· 端口不对：%2。")
                              .arg(rateList(), portNamed()));
        break;
    case FinderResult::PortError:
        m_status->setText(QStringLiteral("串口打不开：%1。").arg(portNamed()));
        break;
    case FinderResult::Cancelled:
        m_status->setText(QStringLiteral("已取消查找。"));
        break;
    }
}

// The search and the scan take turns on the line.
void FinderDialog::onScanning(bool on)
{
    m_again->setEnabled(!on);
    if (on) {
        // An earlier find can no longer be applied by this button once a scan begins; it stays off
        // afterwards until another search succeeds.
        m_use->setEnabled(false);
        if (!takePort())
            m_scanPanel->stopScan();
    } else {
        m_loan.giveBack();
    }
}

// True when the line is ours. Otherwise the reason for the refusal is shown in the status label,
// and nothing needs giving back.
bool FinderDialog::takePort()
{
    // The line is one: the 多传感器 window stops first and gives it back.
    if (FleetWindow *fleet = m_window.fleet())
        fleet->stopPolling();
    // A value here is the refusal's text; an empty optional means the loan was granted.
    if (const std::optional<QString> busy = m_loan.take()) {
        m_status->setText(*busy);
        return false;
    }
    return true;
}

// "2400、4800、9600、19200"
QString FinderDialog::rateList() const
{
    QStringList rates;
    for (const int rate : comboRates())
        rates << QString::number(rate);
    return rates.join(QStringLiteral("、"));
}

// Read afresh at each call, so the search follows whatever Combo2 lists at that moment. The items
// must be plain numbers, as toInt turns other text into 0.
QList<int> FinderDialog::comboRates() const
{
    const auto *combo2 = m_window.client()->findChild<QComboBox *>(QStringLiteral("Combo2"));
    QList<int> rates;
    for (int i = 0; i < combo2->count(); ++i)
        rates << combo2->itemText(i).toInt();
    return rates;
}

// "COM1 (/dev/ttyUSB0)": the port and the device behind it.
QString FinderDialog::portNamed() const
{
    const int number = m_window.port().CommPort();
    const QString device = ResolvePortDevice(number);
    const QString com = QStringLiteral("COM%1").arg(number);
    // Without a device the text says so, which points the operator to a wrong port number.
    if (device.isEmpty())
        return com + QStringLiteral(" 没有对应的设备");
    // Where the device is itself called COM3, the name is given once; otherwise the text reads
    // like COM3 是 /dev/ttyUSB0.
    return device == com ? com : QStringLiteral("%1 是 %2").arg(com, device);
}
