/*
 * Gives new sensors their addresses one after another and keeps a table of the results. The next
 * button takes the serial line and starts the provisioning with the batch's next address; progress
 * comes back through onStep and the result through onFinished, which adds a row and redraws
 * everything from the batch. The line stays held between sensors and goes back when the dialog
 * finishes. The batch decides the next address, so the first address and a reopened table both act
 * through it.
 */
#include "app/provisiondialog.h"

#include "app/frmmain.h"
#include "app/mainmenu.h"
#include "app/showinfront.h"
#include "record/batchtable.h"
#include "record/profile.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int StepTimeoutMs = 300;
constexpr int StepRetries = 1;
const QString Title = QStringLiteral("批量编址");
const QString TableFilter = QStringLiteral("CSV 表格 (*.csv)");

QTableWidgetItem *Cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Leaves out the editable flag: a cell can be selected, but the table cannot be made to differ
    // from the batch by typing.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// The same words fill the table's result column and the status line after a failure. There is no
// default label, so a compiler can warn of a result left out; the empty text is for a value
// outside the enumeration.
QString ProvisionResultWord(ProvisionFailure result)
{
    switch (result) {
    case ProvisionFailure::None:
        return QStringLiteral("已验证");
    case ProvisionFailure::NotFound:
        return QStringLiteral("未找到传感器");
    case ProvisionFailure::FindFailed:
        return QStringLiteral("应答有误（是否接入了多只？）");
    case ProvisionFailure::ChangeRefused:
        return QStringLiteral("传感器拒绝改地址");
    case ProvisionFailure::NotTaken:
        return QStringLiteral("验证失败：仍在原地址");
    case ProvisionFailure::Vanished:
        return QStringLiteral("验证失败：新旧地址均无应答");
    case ProvisionFailure::SettingsFailed:
        return QStringLiteral("设置方案验证失败");
    case ProvisionFailure::PortError:
        return QStringLiteral("串口故障");
    }
    return {};
}

// The window must already have its port, session and client area, since the provisioning and the
// loan take them while this dialog is being made.
ProvisionDialog::ProvisionDialog(FrmMain &window)
    : QDialog(&window)
    , m_window(window)
    , m_provisioning(window.port(), window.session().engine())
    , m_chooseFile([this](const FileRequest &request) { return ChooseFileByDialog(this, request); })
    , m_first(new QSpinBox(this))
    , m_nextLabel(new QLabel(this))
    , m_profileLabel(new QLabel(this))
    , m_status(new QLabel(this))
    , m_table(new QTableWidget(0, 4, this))
    , m_next(new QPushButton(QStringLiteral("下一只传感器(&N)"), this))
    , m_profile(new QPushButton(QStringLiteral("选择方案…"), this))
    , m_noProfile(new QPushButton(QStringLiteral("不用方案"), this))
    , m_open(new QPushButton(QStringLiteral("打开表格…"), this))
    , m_save(new QPushButton(QStringLiteral("保存表格…"), this))
    , m_loan(window.session(), *window.client(), ToolSession::LineUser::Provisioning)
{
    setObjectName(QStringLiteral("ProvisionDialog"));
    setWindowTitle(Title);
    // The rest of the program stays usable while the dialog is open; the loan, not modality, makes
    // the main form wait.
    setModal(false);
    m_first->setObjectName(QStringLiteral("spnProvisionFirst"));
    // A new spin box stands at 0, so this moves it to 1. The valueChanged connection is made
    // further down, and the move does not reach the batch.
    m_first->setRange(1, LastBatchAddress);
    m_nextLabel->setObjectName(QStringLiteral("lblProvisionNext"));
    m_profileLabel->setObjectName(QStringLiteral("lblProvisionProfile"));
    m_status->setObjectName(QStringLiteral("lblProvisionStatus"));
    m_status->setWordWrap(true);
    m_table->setObjectName(QStringLiteral("tblProvision"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("原地址"), QStringLiteral("新地址"), QStringLiteral("结果")});
    // Applies to every column, so the stretch of the result column has to be set after it.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    m_table->setMinimumSize(480, 220);
    m_next->setObjectName(QStringLiteral("cmdProvisionNext"));
    // Return starts the next sensor, which suits working through a batch by keyboard.
    m_next->setDefault(true);
    m_profile->setObjectName(QStringLiteral("cmdProvisionProfile"));
    m_noProfile->setObjectName(QStringLiteral("cmdProvisionNoProfile"));
    m_open->setObjectName(QStringLiteral("cmdProvisionOpen"));
    m_save->setObjectName(QStringLiteral("cmdProvisionSave"));

    auto *firstLabel = new QLabel(QStringLiteral("起始地址(&A)："), this);
    firstLabel->setBuddy(m_first);
    auto *addresses = new QHBoxLayout;
    addresses->addWidget(firstLabel);
    addresses->addWidget(m_first);
    addresses->addSpacing(16);
    addresses->addWidget(m_nextLabel, 1);
    auto *profile = new QHBoxLayout;
    profile->addWidget(new QLabel(QStringLiteral("设置方案："), this));
    profile->addWidget(m_profileLabel, 1);
    profile->addWidget(m_profile);
    profile->addWidget(m_noProfile);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_next, QDialogButtonBox::ActionRole);
    buttons->addButton(m_open, QDialogButtonBox::ActionRole);
    buttons->addButton(m_save, QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setText(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("cmdProvisionClose"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(addresses);
    layout->addLayout(profile);
    layout->addWidget(m_status);
    layout->addWidget(m_table);
    layout->addWidget(buttons);

    setPolicy({StepTimeoutMs, StepRetries, 0});
    connect(&m_provisioning, &Provisioning::stepStarted, this, &ProvisionDialog::onStep);
    connect(&m_provisioning, &Provisioning::finished, this, &ProvisionDialog::onFinished);
    connect(m_next, &QPushButton::clicked, this, &ProvisionDialog::nextSensor);
    connect(m_save, &QPushButton::clicked, this, &ProvisionDialog::saveTable);
    connect(m_open, &QPushButton::clicked, this, &ProvisionDialog::openTable);
    connect(m_profile, &QPushButton::clicked, this, &ProvisionDialog::chooseProfile);
    connect(m_noProfile, &QPushButton::clicked, this, [this] {
        // The file name and the settings are cleared together, or the label would say that only
        // the address is changed while a profile was still being written.
        m_profileFile.clear();
        m_provisioning.setSettings({});
        updateButtons();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_first, &QSpinBox::valueChanged, this, [this](int first) {
        m_batch.setFirst(first);
        showNext();
    });
    // Closed mid-sensor: the sensor is left as it is and the line goes back.
    connect(this, &QDialog::finished, this, [this] {
        // Asked before the cancel, after which there may be no run left to tell of.
        if (isRunning())
            m_status->setText(QStringLiteral("已中止：这只传感器未计入，请重新接入后再试。"));
        // The run ends before the line goes back, so that no step of it meets the main window's
        // polling on the same line.
        m_provisioning.cancel();
        m_loan.giveBack();
        updateButtons();
    });
    m_status->setText(QStringLiteral("请单独接入一只新传感器，然后按“下一只传感器”。"));
    showNext();
    updateButtons();
}

ProvisionDialog::~ProvisionDialog()
{
    // Destroying the dialog need not emit finished, so a run is cancelled here too, before the
    // members go. The loan's own end gives the line back.
    m_provisioning.cancel();
}

void ProvisionDialog::present()
{
    // A line that is busy does not keep the dialog from opening: the reason appears in the status
    // text, and nextSensor asks for the line again.
    takeLine();
    ShowInFront(*this);
}

void ProvisionDialog::nextSensor()
{
    const std::optional<quint8> address = m_batch.nextAddress();
    // The line is asked for last, so a used-up range or a running sensor does not take it. If it
    // is refused, takeLine has already put the reason in the status text.
    if (!address || isRunning() || !takeLine())
        return;
    m_provisioning.start(*address);
    updateButtons();
}

void ProvisionDialog::onStep(ProvisionStep step)
{
    // The step does not carry the address. The batch gets its new row only in onFinished, and the
    // first address is locked during a run, so nextAddress still gives the one being written.
    const int next = m_batch.nextAddress().value_or(0);
    switch (step) {
    case ProvisionStep::Find:
        m_status->setText(QStringLiteral("正在查找传感器（地址 250）…"));
        return;
    case ProvisionStep::Change:
        m_status->setText(QStringLiteral("正在写入新地址 %1…").arg(next));
        return;
    case ProvisionStep::Verify:
        m_status->setText(QStringLiteral("正在新地址 %1 验证…").arg(next));
        return;
    // This check tells the two failed verifications apart: a sensor still at its old address was
    // not changed, while one that answers at neither has vanished.
    case ProvisionStep::CheckOld:
        m_status->setText(QStringLiteral("新地址 %1 无应答，正在检查原地址…").arg(next));
        return;
    case ProvisionStep::Settings:
        m_status->setText(QStringLiteral("正在写入并验证设置方案…"));
        return;
    }
}

void ProvisionDialog::onFinished(const ProvisionOutcome &outcome)
{
    // Failures get a row as well. The row is added before showNext, which works out the next
    // address and the verified count from the batch.
    m_batch.add({QDateTime::currentDateTime(), outcome.oldAddress, outcome.newAddress, outcome.failure});
    // Counts rows, not verified sensors: after two verified and one failed, the next sensor is
    // reported as number 4, though at best it is the third verified.
    const int number = int(m_batch.rows().size());
    if (outcome.failure == ProvisionFailure::None)
        m_status->setText(QStringLiteral("第 %1 只传感器已设为地址 %2，已验证。请接入下一只。")
                              .arg(number)
                              .arg(outcome.newAddress));
    else
        m_status->setText(QStringLiteral("第 %1 只传感器未计入：%2。下一只仍用地址 %3。")
                              .arg(number)
                              .arg(ProvisionResultWord(outcome.failure))
                              .arg(outcome.newAddress));
    showRows();
    showNext();
    updateButtons();
}

void ProvisionDialog::showRows()
{
    const QList<BatchRow> &rows = m_batch.rows();
    // The table is filled again from the start each time, which serves both a new row and a
    // reopened table; setItem deletes the item it replaces.
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const BatchRow &row = rows.at(r);
        m_table->setItem(r, 0, Cell(row.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        // An old address of 0 stands for none and leaves the cell empty.
        m_table->setItem(r, 1, Cell(row.oldAddress ? QString::number(row.oldAddress) : QString()));
        m_table->setItem(r, 2, Cell(QString::number(row.newAddress)));
        m_table->setItem(r, 3, Cell(ProvisionResultWord(row.result)));
    }
    m_table->scrollToBottom();
}

void ProvisionDialog::showNext()
{
    const std::optional<quint8> next = m_batch.nextAddress();
    // No next address means that the range is used up, and the label then names the highest
    // address instead of the verified count.
    m_nextLabel->setText(next ? QStringLiteral("下一个地址：%1　已完成：%2 只").arg(*next).arg(m_batch.verifiedCount())
                              : QStringLiteral("地址已用完（最大 %1）").arg(LastBatchAddress));
}

void ProvisionDialog::updateButtons()
{
    // Nothing here follows the run, the rows or the profile by itself, so a handler that changes
    // one of them has to call this afterwards. A running sensor locks all of these controls, which
    // keeps its address and settings as they were at the start.
    const bool idle = !isRunning();
    m_next->setEnabled(idle && m_batch.nextAddress().has_value());
    m_open->setEnabled(idle);
    m_save->setEnabled(idle && !m_batch.rows().isEmpty());
    m_profile->setEnabled(idle);
    m_noProfile->setEnabled(idle && !m_profileFile.isEmpty());
    m_first->setEnabled(idle);
    m_profileLabel->setText(m_profileFile.isEmpty() ? QStringLiteral("不写入（只改地址）")
                                                    : QFileInfo(m_profileFile).fileName());
}

void ProvisionDialog::chooseProfile()
{
    const QString path = m_chooseFile({QStringLiteral("选择设置方案"), DocumentsFolder(),
                                       QStringLiteral("设置方案 (*.kxprofile)"), false, true});
    if (path.isEmpty())
        return;
    const ProfileRead read = ReadProfile(path);
    // An unreadable profile ends here with a message, and the one chosen before stays in use.
    if (!read.profile) {
        m_window.showMessage({QStringLiteral("无法使用设置方案 %1：文件不完整或有误。").arg(QFileInfo(path).fileName()),
                              Title, true});
        return;
    }
    m_profileFile = path;
    // The settings are taken from the file once; a later change to the file counts only when it is
    // chosen again.
    m_provisioning.setSettings(ProfileStores(*read.profile));
    updateButtons();
}

void ProvisionDialog::saveTable()
{
    const QString path = m_chooseFile({QStringLiteral("保存表格"), SuggestedPath(QStringLiteral("批量编址-"),
                                                                                  QStringLiteral(".csv")),
                                       TableFilter, true, false});
    // An empty path means that no file was chosen, so there is nothing to report.
    if (path.isEmpty())
        return;
    // An empty result means success; otherwise it is the reason, shown as the message's detail.
    const QString failure = WriteBatchTable(path, m_batch.rows());
    if (!failure.isEmpty())
        m_window.showMessage({QStringLiteral("无法保存表格：%1").arg(path), Title, true, failure});
}

// A batch taken up again continues after its last verified sensor.
void ProvisionDialog::openTable()
{
    const QString path = m_chooseFile({QStringLiteral("打开表格"), DocumentsFolder(), TableFilter, false, true});
    if (path.isEmpty())
        return;
    const BatchTableRead read = ReadBatchTable(path);
    // Without rows the batch stays as it was. The detail is the read's own reason, or, when there
    // is none, that the file is not a batch table.
    if (!read.rows) {
        m_window.showMessage({QStringLiteral("无法打开表格：%1").arg(path), Title, true,
                              read.failure.isEmpty() ? QStringLiteral("不是批量编址的表格。") : read.failure});
        return;
    }
    // The batch takes the rows before the count, the table and the next address are read from it.
    m_batch.resume(*read.rows);
    m_status->setText(QStringLiteral("已接续表格：%1 只已完成。请接入下一只。").arg(m_batch.verifiedCount()));
    showRows();
    showNext();
    updateButtons();
}

QString ProvisionDialog::statusText() const
{
    return m_status->text();
}

bool ProvisionDialog::takeLine()
{
    // Asking again while the line is held gives nothing back, so this can be called before each
    // sensor.
    const std::optional<QString> busy = m_loan.take();
    if (busy)
        m_status->setText(*busy);
    return !busy;
}

// Adds the menu entry that opens the dialog. The window's menu must exist by now; the action
// belongs to the window, and a click goes through its showProvisioning.
void AddProvisioning(FrmMain &window)
{
    auto *action = new QAction(QStringLiteral("批量编址(&B)…"), &window);
    action->setObjectName(QStringLiteral("actProvision"));
    window.mainMenu().addToolAction(action);
    QObject::connect(action, &QAction::triggered, &window, [&window] { window.showProvisioning(); });
}
