#include "serial/qserialportcontrol.h"

#include "serial/linesettings.h"
#include "serial/portresolver.h"

#include <QFileInfo>

#include <algorithm>

#ifndef Q_OS_WIN
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

QSerialPortControl::QSerialPortControl(QObject *parent)
    : SerialControl(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &QSerialPortControl::raiseReceiveIfDue);
    connect(m_port, &QSerialPort::errorOccurred, this, &QSerialPortControl::failLine);
}

QSerialPortControl::~QSerialPortControl()
{
    // Closing here, guarded, keeps errors of the close away from a half-destroyed object.
    close();
}

void QSerialPortControl::setCommPort(int number)
{
    m_commPort = number;
}

QString QSerialPortControl::DevicePath() const
{
    return m_opened;
}

QString QSerialPortControl::OpenFailure() const
{
    return m_openFailure;
}

int QSerialPortControl::CommPort() const
{
    return m_commPort;
}

void QSerialPortControl::setDevice(const QString &device)
{
    m_device = device;
}

void QSerialPortControl::setSettings(const QString &settings)
{
    m_settings = settings;
}

QString QSerialPortControl::Settings() const
{
    return m_settings;
}

bool QSerialPortControl::setPortOpen(bool open)
{
    if (open)
        return this->open();
    close();
    return true;
}

bool QSerialPortControl::PortOpen() const
{
    return m_port->isOpen();
}

void QSerialPortControl::setInputMode(int) {}
void QSerialPortControl::setInputLen(int) {}
void QSerialPortControl::setSThreshold(int) {}

void QSerialPortControl::setInBufferCount(int count)
{
    // clear() empties Qt's read buffer as well as the driver's.
    if (count == 0 && m_port->isOpen()) {
        m_port->clear(QSerialPort::Input);
        holdBackBelowThreshold();
    }
}

void QSerialPortControl::setOutBufferCount(int count)
{
    if (count == 0 && m_port->isOpen())
        m_port->clear(QSerialPort::Output);
}

void QSerialPortControl::setRThreshold(int threshold)
{
    m_rThreshold = threshold;
    holdBackBelowThreshold();
    // Bytes that already wait would raise no readyRead of their own; the event
    // comes from the event loop, as it would from the line.
    if (threshold > 0 && m_port->bytesAvailable() >= threshold)
        QMetaObject::invokeMethod(this, &QSerialPortControl::raiseReceiveIfDue, Qt::QueuedConnection);
}

int QSerialPortControl::RThreshold() const
{
    return m_rThreshold;
}

bool QSerialPortControl::setOutput(const QByteArray &bytes)
{
    if (!m_port->isOpen())
        return false;
#ifndef Q_OS_WIN
    // Straight to the driver while Qt has nothing queued: on the line now, not
    // at the event loop's next turn, and without a write notifier to arm.
    if (m_port->bytesToWrite() == 0) {
        const ssize_t n = ::write(int(m_port->handle()), bytes.constData(), std::size_t(bytes.size()));
        if (n == bytes.size())
            return true;
        if (n > 0)
            return m_port->write(bytes.mid(n)) == bytes.size() - n;
    }
#endif
    return m_port->write(bytes) == bytes.size();
}

QByteArray QSerialPortControl::Input()
{
    if (!m_port->isOpen())
        return {};
#ifndef Q_OS_WIN
    const bool belowThreshold = m_port->bytesAvailable() < m_rThreshold;
#endif
    QByteArray bytes = m_port->readAll();
#ifndef Q_OS_WIN
    // Taken before the threshold is met, the bytes the driver holds back are
    // waiting too. At the threshold, later arrivals wait for the next read.
    char buffer[256];
    ssize_t n = 0;
    while (belowThreshold && (n = ::read(int(m_port->handle()), buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(n));
#endif
    holdBackBelowThreshold();
    return bytes;
}

int QSerialPortControl::CommEvent() const
{
    return m_event;
}

bool QSerialPortControl::open()
{
    if (m_port->isOpen()) {
        m_openFailure = QStringLiteral("%1 已由本程序打开").arg(m_opened);
        return false;
    }
    m_opened = m_device.isEmpty() ? ResolvePortDevice(m_commPort) : m_device;
    const std::optional<LineSettings> line = ParseLineSettings(m_settings);
    if (m_opened.isEmpty()) {
        m_openFailure = QStringLiteral("COM%1 后面没有设备").arg(m_commPort);
        return false;
    }
    if (!line) {
        m_openFailure = QStringLiteral("%1: 串口参数 %2 无效").arg(m_opened, m_settings);
        return false;
    }
    m_port->setPortName(m_opened);
    m_port->setBaudRate(line->baudRate);
    m_port->setParity(line->parity);
    m_port->setDataBits(line->dataBits);
    m_port->setStopBits(line->stopBits);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    const bool opened = m_port->open(QIODevice::ReadWrite);
    m_openFailure = opened ? QString() : failureReason();
    if (opened) {
        m_heldBack = 0;
        holdBackBelowThreshold();
    }
    return opened;
}

// Qt reports both a refused permission and a device held by another program
// (EBUSY, a lock file) as PermissionError: the device's own access bits tell them apart.
QString QSerialPortControl::failureReason() const
{
    const QString device = m_opened;
    // A device named by its path stands behind no COMn.
    const QString missing = m_device.isEmpty() ? QStringLiteral("%1: COM%2 后面没有设备").arg(device).arg(m_commPort)
                                               : QStringLiteral("%1: 没有这个设备").arg(device);
    switch (m_port->error()) {
    case QSerialPort::DeviceNotFoundError:
        return missing;
    case QSerialPort::PermissionError:
#ifndef Q_OS_WIN
        if (!QFileInfo::exists(device))
            return missing;
        if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0)
            return QStringLiteral("%1: 没有读写权限；请执行 sudo adduser $USER dialout，然后重新登录").arg(device);
#endif
        return QStringLiteral("%1: 串口正被其他程序占用").arg(device);
    case QSerialPort::OpenError:
        return QStringLiteral("%1: 串口正被占用").arg(device);
    default:
        return QStringLiteral("%1: %2").arg(device, m_port->errorString());
    }
}

void QSerialPortControl::close()
{
    if (!m_port->isOpen())
        return;
    m_closing = true;
    m_port->close();
    m_closing = false;
}

void QSerialPortControl::raiseReceiveIfDue()
{
    if (m_rThreshold > 0 && m_port->isOpen() && m_port->bytesAvailable() >= m_rThreshold)
        raise(EventReceive);
    // The handler may have read, or left the bytes waiting: either way the next arrival counts.
    holdBackBelowThreshold();
}

// VMIN of a non-blocking line: poll reports it readable only once that many
// bytes are in, while a read still takes whatever is there.
void QSerialPortControl::holdBackBelowThreshold()
{
#ifndef Q_OS_WIN
    if (!m_port->isOpen())
        return;
    const qint64 missing = m_rThreshold - m_port->bytesAvailable();
    const int vmin = int(std::clamp<qint64>(missing, 1, 255));
    if (vmin == m_heldBack)
        return;
    const int fd = int(m_port->handle());
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return;
    tio.c_cc[VMIN] = cc_t(vmin);
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) == 0)
        m_heldBack = vmin;
#endif
}

void QSerialPortControl::failLine(QSerialPort::SerialPortError error)
{
    // Errors of a failed open, of a close, or of an already closed port are
    // not line failures; a dead device keeps repeating its error, and only the
    // first one, on a port still open, closes it and is reported.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError
        || m_closing || !m_port->isOpen())
        return;
    if (!deviceGone()) {
        m_port->clearError();
        return;
    }
    close();
    QMetaObject::invokeMethod(this, [this] { raise(EventLineError); }, Qt::QueuedConnection);
}

// QSerialPort reports EAGAIN from a read that raced its notifier as a
// ResourceError: only a device that hung up or vanished is a failed line.
bool QSerialPortControl::deviceGone() const
{
#ifndef Q_OS_WIN
    pollfd line{int(m_port->handle()), POLLIN, 0};
    if (::poll(&line, 1, 0) < 0)
        return true;
    return (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || !QFileInfo::exists(m_opened);
#else
    return true;
#endif
}

void QSerialPortControl::raise(int event)
{
    m_event = event;
    emit OnComm();
}
