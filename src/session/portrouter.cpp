/*
 * Passes calls on the port to one of two backends, the serial line or a serial server's
 * connection, and keeps the choice in m_active. route() makes the choice from m_commPort and
 * m_servers, and only while the active backend is closed; OnComm comes back through forward(). The
 * number, the input modes and the send threshold are also stored here, so that a backend coming
 * into use can be given them.
 */
#include "session/portrouter.h"

PortRouter::PortRouter(std::unique_ptr<SerialControl> line, QObject *parent)
    : SerialControl(parent)
    , m_line(std::move(line))
    , m_active(m_line.get())
{
    connect(m_line.get(), &SerialControl::OnComm, this, &PortRouter::forward);
}

PortRouter::~PortRouter() = default;

void PortRouter::setServer(int number, const std::optional<SerialServer> &server)
{
    if (server)
        m_servers.insert(number, *server);
    else
        m_servers.remove(number);
}

std::optional<SerialServer> PortRouter::server(int number) const
{
    const auto found = m_servers.constFind(number);
    return found == m_servers.cend() ? std::nullopt : std::optional<SerialServer>(*found);
}

bool PortRouter::onServer() const
{
    return m_server && m_active == m_server.get();
}

void PortRouter::route()
{
    // An open port keeps its backend. setCommPort() still records the new number and hands it to
    // that backend, but a server given to the number counts only from the next route() with the
    // port closed.
    if (m_active->PortOpen())
        return;
    const std::optional<SerialServer> served = server(m_commPort);
    // Each routing starts without the last one's failure, so a COMn without a server works again
    // after a server's backend could not be made.
    m_serverMissing.reset();
    if (served && !makeServerControl(*served))
        return;
    SerialControl *next = served ? static_cast<SerialControl *>(m_server.get()) : m_line.get();
    if (served)
        m_server->setServer(served->host, served->port);
    // The backend coming into use takes the settings and receive threshold from the one it
    // replaces, so m_active must still be the old one until these calls are done.
    if (next != m_active) {
        next->setSettings(m_active->Settings());
        next->setRThreshold(m_active->RThreshold());
        next->setInputMode(m_inputMode);
        next->setInputLen(m_inputLen);
        next->setSThreshold(m_sThreshold);
        next->setCommPort(m_commPort);
        m_active = next;
    }
}

bool PortRouter::makeServerControl(const SerialServer &server)
{
    if (m_server)
        return true;
    QString failure;
    m_server = MakeServerControl(&failure);
    if (!m_server) {
        OpenFailureCause cause;
        cause.device = server.url();
        cause.comNumber = m_commPort;
        cause.detail = failure;
        m_serverMissing = cause;
        return false;
    }
    connect(m_server.get(), &SerialControl::OnComm, this, &PortRouter::forward);
    return true;
}

// Only the backend in use speaks: the other's last queued event belongs to a closed port.
void PortRouter::forward()
{
    if (sender() == m_active)
        emit OnComm();
}

void PortRouter::setCommPort(int number)
{
    m_commPort = number;
    route();
    m_active->setCommPort(number);
}

int PortRouter::CommPort() const
{
    return m_commPort;
}

void PortRouter::setSettings(const QString &settings)
{
    m_active->setSettings(settings);
}

QString PortRouter::Settings() const
{
    return m_active->Settings();
}

bool PortRouter::setPortOpen(bool open)
{
    if (open)
        route();
    // Here m_active is still the serial line; passing the call on would open the local device of
    // this COMn in place of its server.
    if (open && m_serverMissing)
        return false;
    return m_active->setPortOpen(open);
}

bool PortRouter::PortOpen() const
{
    return m_active->PortOpen();
}

QString PortRouter::DevicePath() const
{
    return m_active->DevicePath();
}

std::optional<OpenFailureCause> PortRouter::OpenFailure() const
{
    return m_serverMissing ? m_serverMissing : m_active->OpenFailure();
}

void PortRouter::setInputMode(int mode)
{
    m_inputMode = mode;
    m_active->setInputMode(mode);
}

void PortRouter::setInputLen(int length)
{
    m_inputLen = length;
    m_active->setInputLen(length);
}

void PortRouter::setInBufferCount(int count)
{
    m_active->setInBufferCount(count);
}

void PortRouter::setOutBufferCount(int count)
{
    m_active->setOutBufferCount(count);
}

void PortRouter::setSThreshold(int threshold)
{
    m_sThreshold = threshold;
    m_active->setSThreshold(threshold);
}

void PortRouter::setRThreshold(int threshold)
{
    m_active->setRThreshold(threshold);
}

int PortRouter::RThreshold() const
{
    return m_active->RThreshold();
}

bool PortRouter::setOutput(const QByteArray &bytes)
{
    return m_active->setOutput(bytes);
}

QByteArray PortRouter::Input()
{
    return m_active->Input();
}

int PortRouter::CommEvent() const
{
    return m_active->CommEvent();
}
