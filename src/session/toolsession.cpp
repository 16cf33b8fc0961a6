/*
 * Builds the port and the objects that share it, and lends the line to one other user at a time.
 * borrowLine() saves the port's state before it quiets polling, exchange and reconnector;
 * giveBackLine() restores it, and does nothing when the line is not lent.
 */
#include "session/toolsession.h"

#include "serial/serialcontrol.h"

ToolSession::ToolSession(std::unique_ptr<SerialControl> port, Panel &panel)
    : m_port(std::make_unique<PortRouter>(std::move(port)))
    , m_engine(*m_port)
    , m_exchange(m_engine, *m_port, panel)
    , m_liveReadings(m_exchange, panel)
    , m_deviceAddress(m_exchange, panel)
    , m_parameters(m_exchange, panel)
    , m_calibration(m_exchange, panel)
    , m_reconnector(*m_port)
{
}

ToolSession::~ToolSession()
{
    giveBackLine();
}

bool ToolSession::borrowLine(LineUser user)
{
    if (m_user)
        return *m_user == user;
    m_user = user;
    m_wasOpen = m_port->PortOpen();
    m_settings = m_port->Settings();
    m_rThreshold = m_port->RThreshold();
    m_pollingEnabled = m_liveReadings.Timer2().isEnabled();
    m_liveReadings.Timer2().setEnabled(false);
    m_engine.cancel();
    m_exchange.setSuspended(true);
    m_reconnector.setSuspended(true);
    return true;
}

void ToolSession::giveBackLine()
{
    if (!m_user)
        return;
    m_user.reset();
    m_engine.cancel();
    // Closed first, so the settings go back onto a closed port, which reopens only if it was open
    // before the loan.
    m_port->setPortOpen(false);
    m_port->setSettings(m_settings);
    if (m_wasOpen)
        m_port->setPortOpen(true);
    m_port->setRThreshold(m_rThreshold);
    m_exchange.setSuspended(false);
    m_reconnector.setSuspended(false);
    m_liveReadings.Timer2().setEnabled(m_pollingEnabled);
}
