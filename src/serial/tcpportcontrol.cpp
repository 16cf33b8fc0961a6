#include "serial/tcpportcontrol.h"

#include "serial/linesettings.h"
#include "serial/serialserver.h"

#include <QTcpSocket>

TcpPortControl::TcpPortControl(QObject *parent)
    : ServerControl(parent)
    , m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpPortControl::raiseReceiveIfDue);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpPortControl::failLine);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpPortControl::failLine);
}

TcpPortControl::~TcpPortControl()
{
    // Closing here keeps the socket's last signals away from a half-destroyed object.
    close();
}

void TcpPortControl::setServer(const QString &host, quint16 port)
{
    m_host = host;
    m_tcpPort = port;
}

void TcpPortControl::setCommPort(int number)
{
    m_commPort = number;
}

int TcpPortControl::CommPort() const
{
    return m_commPort;
}

void TcpPortControl::setSettings(const QString &settings)
{
    m_settings = settings;
}

QString TcpPortControl::Settings() const
{
    return m_settings;
}

bool TcpPortControl::setPortOpen(bool open)
{
    if (open)
        return this->open();
    close();
    return true;
}

bool TcpPortControl::PortOpen() const
{
    return m_open;
}

QString TcpPortControl::DevicePath() const
{
    const QString host = m_host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(m_host) : m_host;
    return QStringLiteral("tcp://%1:%2").arg(host).arg(m_tcpPort);
}

std::optional<OpenFailureCause> TcpPortControl::OpenFailure() const
{
    return m_openFailure;
}

void TcpPortControl::setInputMode(int) {}
void TcpPortControl::setInputLen(int) {}
void TcpPortControl::setSThreshold(int) {}

void TcpPortControl::setInBufferCount(int count)
{
    if (count == 0 && m_open)
        m_socket->skip(m_socket->bytesAvailable());
}

// What the socket took is on its way to the server already; nothing can call it back.
void TcpPortControl::setOutBufferCount(int) {}

void TcpPortControl::setRThreshold(int threshold)
{
    m_rThreshold = threshold;
    // Bytes that already wait would raise no readyRead of their own; the event
    // comes from the event loop, as it would from the line.
    if (threshold > 0 && m_open && m_socket->bytesAvailable() >= threshold)
        QMetaObject::invokeMethod(this, &TcpPortControl::raiseReceiveIfDue, Qt::QueuedConnection);
}

int TcpPortControl::RThreshold() const
{
    return m_rThreshold;
}

bool TcpPortControl::setOutput(const QByteArray &bytes)
{
    if (!m_open || m_socket->write(bytes) != bytes.size())
        return false;
    // On its way now, not at the event loop's next turn: the reply's time-out starts with the write.
    m_socket->flush();
    return true;
}

QByteArray TcpPortControl::Input()
{
    return m_open ? m_socket->readAll() : QByteArray();
}

int TcpPortControl::CommEvent() const
{
    return m_event;
}

bool TcpPortControl::open()
{
    if (m_open)
        return failOpen(OpenFailureCause::AlreadyOpen);
    if (!ParseLineSettings(m_settings))
        return failOpen(OpenFailureCause::BadSettings, m_settings);
    m_socket->connectToHost(m_host, m_tcpPort);
    if (!m_socket->waitForConnected(SerialServer::ConnectPatienceMs)) {
        const QAbstractSocket::SocketError error = m_socket->error();
        const QString detail = m_socket->errorString();
        m_socket->abort();
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return failOpen(OpenFailureCause::Refused);
        case QAbstractSocket::HostNotFoundError:
            return failOpen(OpenFailureCause::HostUnknown);
        case QAbstractSocket::SocketTimeoutError:
            return failOpen(OpenFailureCause::NoConnection, QString::number(SerialServer::ConnectPatienceMs / 1000));
        default:
            return failOpen(OpenFailureCause::Other, detail);
        }
    }
    // Each frame is written whole; Nagle's delay would only hold it back.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_openFailure.reset();
    m_open = true;
    return true;
}

bool TcpPortControl::failOpen(OpenFailureCause::Kind kind, const QString &detail)
{
    OpenFailureCause cause;
    cause.kind = kind;
    cause.device = DevicePath();
    cause.detail = detail;
    m_openFailure = cause;
    return false;
}

void TcpPortControl::close()
{
    m_open = false;
    m_socket->abort();
}

void TcpPortControl::raiseReceiveIfDue()
{
    if (m_rThreshold > 0 && m_open && m_socket->bytesAvailable() >= m_rThreshold)
        raise(EventReceive);
}

void TcpPortControl::failLine()
{
    // Errors of a connect that failed, of a close, or after the first failure
    // are not a line failing now.
    if (!m_open)
        return;
    close();
    QMetaObject::invokeMethod(this, [this] { raise(EventLineError); }, Qt::QueuedConnection);
}

void TcpPortControl::raise(int event)
{
    m_event = event;
    emit OnComm();
}
