/*
 * Edits its own copy of the servers by COM number and passes each change to the setter at once, so
 * closing the dialog neither saves nor undoes anything. The combo box holds the COM number that
 * assign and remove act on, and selecting a table row fills it and the address field. After each
 * change the table is rebuilt from the copy.
 */
#include "app/networkportsdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

NetworkPortsDialog::NetworkPortsDialog(const QMap<int, SerialServer> &servers, Setter setter, QWidget *parent)
    : QDialog(parent)
    , m_servers(servers)
    , m_setter(std::move(setter))
    , m_table(new QTableWidget(0, 2, this))
    , m_com(new QComboBox(this))
    , m_address(new QLineEdit(this))
    , m_problem(new QLabel(this))
{
    setObjectName(QStringLiteral("dlgNetworkPorts"));
    setWindowTitle(QStringLiteral("网络串口"));
    auto *intro = new QLabel(QStringLiteral("给串口号指定一台串口服务器（RS-485 转以太网，透明传输 RTU）的地址，"
                                            "打开该串口时即连接这台服务器。服务器的串口参数请设为与传感器相同。"),
                             this);
    intro->setWordWrap(true);

    m_table->setObjectName(QStringLiteral("tblNetworkPorts"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("串口号"), QStringLiteral("服务器地址")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are for choosing only; an address is changed through the field below, where it is
    // checked first.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAccessibleName(QStringLiteral("已指定的网络串口"));

    m_com->setObjectName(QStringLiteral("cboNetworkCom"));
    // Each entry carries its number as data, so chosen() need not take "COM7" apart.
    for (int number = 1; number <= PortRouter::ComCount; ++number)
        m_com->addItem(QStringLiteral("COM%1").arg(number), number);
    m_address->setObjectName(QStringLiteral("txtNetworkAddress"));
    m_address->setPlaceholderText(QStringLiteral("192.168.1.20:4001"));
    m_problem->setObjectName(QStringLiteral("lblNetworkProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("串口号(&C)"), m_com);
    fields->addRow(QStringLiteral("主机:端口(&A)"), m_address);

    auto *assignButton = new QPushButton(QStringLiteral("指定(&S)"), this);
    assignButton->setObjectName(QStringLiteral("cmdNetworkAssign"));
    auto *removeButton = new QPushButton(QStringLiteral("删除(&D)"), this);
    removeButton->setObjectName(QStringLiteral("cmdNetworkRemove"));
    auto *actions = new QHBoxLayout;
    actions->addWidget(assignButton);
    actions->addWidget(removeButton);
    actions->addStretch();
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_table);
    layout->addLayout(fields);
    layout->addLayout(actions);
    layout->addWidget(m_problem);
    layout->addWidget(close);

    connect(assignButton, &QPushButton::clicked, this, &NetworkPortsDialog::assign);
    connect(m_address, &QLineEdit::returnPressed, this, &NetworkPortsDialog::assign);
    connect(removeButton, &QPushButton::clicked, this, &NetworkPortsDialog::remove);
    // A Close button has the reject role, so the box reports it as rejected.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) { choose(row); });
    showServers();
    resize(460, 380);
}

bool NetworkPortsDialog::assign()
{
    // An address that cannot be read changes the problem label and nothing else: the copy, the
    // setter and the table are left alone, and the typed text stays for correction.
    const std::optional<SerialServer> server = ReadSerialServer(m_address->text());
    if (!server) {
        m_problem->setText(QStringLiteral("地址应为 主机:端口，例如 192.168.1.20:4001"));
        return false;
    }
    m_problem->clear();
    // Inserting replaces an earlier address of the same COM number. The copy and the setter are
    // both told, since the copy is not tied to the router's map.
    m_servers.insert(chosen(), *server);
    m_setter(chosen(), server);
    showServers();
    return true;
}

void NetworkPortsDialog::remove()
{
    m_problem->clear();
    // Removing a number that has no server does nothing to the copy; the setter is called all the
    // same.
    m_servers.remove(chosen());
    m_setter(chosen(), std::nullopt);
    m_address->clear();
    showServers();
}

int NetworkPortsDialog::chosen() const
{
    return m_com->currentData().toInt();
}

void NetworkPortsDialog::choose(int row)
{
    // The signal gives row -1 when no cell is current, and there would be no item to read.
    if (row < 0 || row >= m_table->rowCount())
        return;
    // For the row of COM7 this reads 7, and findData(7) gives index 6, as the list starts at COM1.
    const int number = m_table->item(row, 0)->data(Qt::UserRole).toInt();
    m_com->setCurrentIndex(m_com->findData(number));
    m_address->setText(m_servers.value(number).url());
}

void NetworkPortsDialog::showServers()
{
    // Rebuilding can move the current cell, which would run choose() and put a row's address into
    // the field, for example right after remove() has cleared it.
    const QSignalBlocker quiet(m_table);
    m_table->setRowCount(int(m_servers.size()));
    int row = 0;
    // QMap iterates in key order, so the rows stand by COM number whatever the order they were
    // assigned in.
    for (auto it = m_servers.cbegin(); it != m_servers.cend(); ++it, ++row) {
        auto *com = new QTableWidgetItem(QStringLiteral("COM%1").arg(it.key()));
        com->setData(Qt::UserRole, it.key());
        m_table->setItem(row, 0, com);
        m_table->setItem(row, 1, new QTableWidgetItem(it.value().url()));
    }
}
