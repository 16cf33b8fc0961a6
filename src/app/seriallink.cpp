/*
 * Opens, closes and reopens the serial port as the port and rate lists and the buttons ask, and
 * tells the user, stderr and a listener how each attempt went. Settings are always applied while
 * the port is closed or before it is opened again. Each attempt goes through reportOpen(), which
 * also refreshes the port descriptions, or stores the report while reports are held. A port number
 * that has a server is described by that server instead of by the system's port list.
 */
#include "app/seriallink.h"

#include "app/networkports.h"
#include "app/openfailuretext.h"
#include "app/portdescription.h"
#include "sensor/exchange.h"
#include "sensor/panel.h"
#include "serial/linesettings.h"
#include "serial/serialcontrol.h"

#include <QComboBox>

#include <cstdio>
#include <utility>

// The system's port list is the default source; setPortLister() replaces it.
SerialLink::SerialLink(SerialControl &port, Exchange &exchange, Panel &panel, QComboBox *Combo1, QComboBox *Combo2)
    : m_port(port)
    , m_exchange(exchange)
    , m_panel(panel)
    , m_Combo1(Combo1)
    , m_Combo2(Combo2)
    , m_lister(SystemPorts)
{
}

void SerialLink::setPortLister(PortLister lister)
{
    m_lister = std::move(lister);
}

void SerialLink::setOpenListener(OpenListener listener)
{
    m_openListener = std::move(listener);
}

void SerialLink::setServerOf(ServerOf serverOf)
{
    m_serverOf = std::move(serverOf);
}

// An empty string means the number has no server, which is also the answer when no lookup was set.
QString SerialLink::serverOf(int number) const
{
    return m_serverOf ? m_serverOf(number) : QString();
}

QString SerialLink::portDescription(int number, const QList<ListedPort> &listed) const
{
    const QString server = serverOf(number);
    return server.isEmpty() ? PortDescription(number, listed) : NetworkPortDescription(server);
}

void SerialLink::describePorts()
{
    describePorts(m_lister());
}

void SerialLink::holdPortReports()
{
    m_reportsHeld = true;
}

void SerialLink::releasePortReports()
{
    // The hold ends before the reports are told, so an open made meanwhile is reported directly.
    // One port listing serves all held reports, and the list is emptied before the loop starts, so
    // each is told once.
    m_reportsHeld = false;
    if (m_heldReports.isEmpty())
        return;
    const QList<ListedPort> listed = m_lister();
    describePorts(listed);
    for (const OpenReport &report : std::exchange(m_heldReports, {}))
        tellOpen(report, listed);
}

void SerialLink::describePorts(const QList<ListedPort> &listed)
{
    // The list's positions stand for port numbers less one: position 0 is COM1. Combo1_Click()
    // relies on the same order.
    for (int position = 0; position < m_Combo1->count(); ++position)
        m_Combo1->setItemData(position, portDescription(position + 1, listed), Qt::ToolTipRole);
    const QString open = m_port.PortOpen()
        ? QStringLiteral("COM%1: ").arg(m_port.CommPort()) + portDescription(m_port.CommPort(), listed)
        : QString();
    m_Combo1->setToolTip(open);
    m_Combo1->setAccessibleDescription(open);
}

bool SerialLink::portPresent(int number) const
{
    // A number with a server counts as present without asking the port lister.
    return !serverOf(number).isEmpty() || PortPresent(number, m_lister());
}

void SerialLink::Form_Load()
{
    m_panel.setText(Box::txtStationID, QStringLiteral("1"));
    m_Combo2->clear();
    m_Combo2->addItems({QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200")});
    m_commNum = 1;
    m_panel.setText(Box::txtDataLength, QStringLiteral("6"));
    m_commRate = 9600;
    // The rate is chosen while the port is expected to be closed, so Combo2_Click() only stores it
    // and applies the settings. Choosing the port further down is what opens it, which is why that
    // comes after the port's set-up.
    Select(m_Combo2, m_Combo2->findText(QStringLiteral("9600")), &SerialLink::Combo2_Click);

    m_port.setCommPort(1);
    m_port.setInputMode(1);
    m_port.setInputLen(0);
    m_port.setInBufferCount(0);
    m_port.setOutBufferCount(0);
    m_port.setSThreshold(0);
    m_port.setRThreshold(1);
    m_port.setInputMode(1);
    m_port.setSettings(LineSettings());

    Select(m_Combo1, m_Combo1->findText(QStringLiteral("COM") + QString::number(m_commNum)), &SerialLink::Combo1_Click);
    m_exchange.setPortReady(true);
}

// The open port is closed before the choice is checked, so an invalid choice leaves it closed. A
// failed open here is only reported through reportOpen(), without the message box of OpenFailed().
void SerialLink::Combo1_Click()
{
    if (m_port.PortOpen())
        m_port.setPortOpen(false);
    const int position = SelectedPosition(m_Combo1);
    if (position < 0) {
        m_panel.showMessage({QStringLiteral("请选择端口"), {}, false});
        return;
    }
    m_port.setCommPort(position + 1);
    m_commNum = qint16(m_port.CommPort());
    m_port.setSettings(LineSettings());
    if (m_port.PortOpen())
        return;
    reportOpen(m_port.setPortOpen(true));
    OpenOnComm();
    m_exchange.setPortReady(true);
}

void SerialLink::Combo2_Click()
{
    const int position = SelectedPosition(m_Combo2);
    bool ok = false;
    const int rate = position < 0 ? 0 : m_Combo2->itemText(position).toInt(&ok);
    // m_commRate is 16 bits wide and signed, so 19200 is taken but 38400 would not fit and is
    // ignored, as is text that is not a positive number. The port then stays untouched.
    if (!ok || rate <= 0 || rate > 32767)
        return;
    m_commRate = qint16(rate);
    // On a closed port the new rate waits for the next open; an open one is closed and reopened to
    // take it up.
    if (!m_port.PortOpen()) {
        m_port.setSettings(LineSettings());
        return;
    }
    m_port.setPortOpen(false);
    m_port.setSettings(LineSettings());
    const bool opened = m_port.setPortOpen(true);
    reportOpen(opened);
    if (!opened)
        OpenFailed();
}

// Pressed while the port is open, this closes and reopens it with the settings it has. The
// connected lamp comes to the front before the attempt, and OpenFailed() puts the other one there
// if it fails.
void SerialLink::cmdCom_Click()
{
    if (m_port.PortOpen()) {
        m_panel.bringToFront(Lamp::imgConnected);
        m_port.setPortOpen(false);
    } else {
        m_port.setSettings(LineSettings());
        m_panel.bringToFront(Lamp::imgConnected);
    }
    const bool opened = m_port.setPortOpen(true);
    reportOpen(opened);
    if (!opened)
        OpenFailed();
}

void SerialLink::Command1_Click()
{
    m_panel.bringToFront(Lamp::imgNotConnected);
    if (m_port.PortOpen())
        m_port.setPortOpen(false);
    // Described after closing, so the tip naming the open port is cleared.
    describePorts();
}

void SerialLink::OpenOnComm()
{
    m_port.setRThreshold(1);
    m_port.setInputMode(1);
}

QString SerialLink::LineSettings() const
{
    return LineSettingsText(m_commRate);
}

void SerialLink::reportOpen(bool opened)
{
    // The number and the failure text are taken now: by the time a held report is told, the port
    // may have been switched or opened again, and its last failure would be another one.
    const OpenReport report{m_port.CommPort(), opened, opened ? QString() : OpenFailureDetail()};
    if (m_reportsHeld) {
        m_heldReports << report;
        return;
    }
    const QList<ListedPort> listed = m_lister();
    describePorts(listed);
    tellOpen(report, listed);
}

void SerialLink::tellOpen(const OpenReport &report, const QList<ListedPort> &listed)
{
    const QString com = QStringLiteral("COM") + QString::number(report.comPort);
    // The description can span lines, so its line breaks become commas to keep the report on one
    // line.
    const QString line = report.opened
        ? com + QStringLiteral(" 已打开：") + portDescription(report.comPort, listed).replace(QLatin1Char('\n'), QStringLiteral(", "))
        : com + QStringLiteral(" 打开失败：") + report.failureDetail;
    std::fprintf(stderr, "kx4816n-tool: %s\n", line.toLocal8Bit().constData());
    const QString server = serverOf(report.comPort);
    // Only a successful open reaches the listener, with the server for a network port and the
    // device's identity otherwise.
    if (report.opened && m_openListener)
        m_openListener(server.isEmpty() ? DeviceIdentity(report.comPort, listed) : server);
}

QString SerialLink::OpenFailureDetail() const
{
    // Empty when the port gives no cause.
    const std::optional<OpenFailureCause> cause = m_port.OpenFailure();
    return cause ? OpenFailureText(*cause) : QString();
}

void SerialLink::OpenFailed()
{
    m_panel.bringToFront(Lamp::imgNotConnected);
    m_panel.showMessage({OpenFailureHeadline(m_port.OpenFailure()), QStringLiteral("出错提示"), true, OpenFailureDetail()});
}

void SerialLink::chooseRate(int baud)
{
    // A rate missing from the list is ignored. A listed one takes the same path as a choice by
    // hand, so an open port is reopened.
    const int position = m_Combo2->findText(QString::number(baud));
    if (position >= 0)
        Select(m_Combo2, position, &SerialLink::Combo2_Click);
}

void SerialLink::Select(QComboBox *list, int position, void (SerialLink::*handler)())
{
    // setCurrentIndex() signals nothing when the position is already current, so the handler is
    // called directly and runs in that case too.
    list->setCurrentIndex(position);
    (this->*handler)();
}

int SelectedPosition(const QComboBox *list)
{
    const int position = list->currentIndex();
    // In an editable list the typed text can differ from the current item; that counts as no
    // selection, as does an empty list.
    if (position < 0 || list->currentText() != list->itemText(position))
        return -1;
    return position;
}
