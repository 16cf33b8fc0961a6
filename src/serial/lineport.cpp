/*
 * Keeps the part of the line that is the same on each system: stored settings, the order of
 * opening and closing, and the way bytes reach the reader. Without a notifier, readWaiting goes
 * straight to the device. With one, takeArrived moves the socket's bytes into m_arrived and raises
 * OnComm at the threshold, and readWaiting empties that buffer first. Device, server and line
 * settings are only stored, and take effect at the next open.
 */
#include "serial/lineport.h"

#include "serial/linesettings.h"
#include "serial/portresolver.h"
#include "serial/serialserver.h"

#include <QLockFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cstring>

LinePort::LinePort(QObject *parent)
    : SerialControl(parent)
{
}

LinePort::~LinePort()
{
    closeDevice();
}

void LinePort::setCommPort(int number)
{
    m_commPort = number;
}

int LinePort::CommPort() const
{
    return m_commPort;
}

void LinePort::setDevice(const QString &device)
{
    m_device = device;
}

void LinePort::setServer(const QString &host, quint16 port)
{
    m_host = host;
    m_tcpPort = port;
}

void LinePort::setRaisesEvents(bool raises)
{
    m_raisesEvents = raises;
}

void LinePort::setSettings(const QString &settings)
{
    m_settings = settings;
}

QString LinePort::Settings() const
{
    return m_settings;
}

bool LinePort::setPortOpen(bool open)
{
    if (open)
        return this->open();
    closeDevice();
    return true;
}

bool LinePort::PortOpen() const
{
    return m_handle != -1;
}

QString LinePort::DevicePath() const
{
    return m_opened;
}

std::optional<OpenFailureCause> LinePort::OpenFailure() const
{
    return m_openFailure;
}

void LinePort::setInputMode(int) {}
void LinePort::setInputLen(int) {}
void LinePort::setSThreshold(int) {}
void LinePort::setOutBufferCount(int) {}

// With 5 bytes waiting, a drop from 8 to 5 queues the event, so OnComm comes after this call has
// returned and not inside it.
void LinePort::setRThreshold(int threshold)
{
    m_rThreshold = threshold;
    // Bytes that already wait would raise no event of their own.
    if (m_notifier && threshold > 0 && m_arrived.size() >= threshold)
        QMetaObject::invokeMethod(this, [this] { raise(EventReceive); }, Qt::QueuedConnection);
}

int LinePort::RThreshold() const
{
    return m_rThreshold;
}

void LinePort::setInBufferCount(int count)
{
    if (count != 0)
        return;
    char discarded[256];
    // Reading is the way to discard: the loop empties m_arrived first and then the device.
    while (readWaiting(discarded, sizeof discarded) > 0) {
    }
}

bool LinePort::setOutput(const QByteArray &bytes)
{
    return PortOpen() && writeAll(bytes.constData(), bytes.size());
}

QByteArray LinePort::Input()
{
    QByteArray bytes;
    char block[256];
    qsizetype n = 0;
    while ((n = readWaiting(block, sizeof block)) > 0)
        bytes.append(block, n);
    return bytes;
}

int LinePort::CommEvent() const
{
    return m_event;
}

qsizetype LinePort::readWaiting(char *into, qsizetype size)
{
    if (m_arrived.isEmpty())
        return readDevice(into, size);
    // One call draws on one source. With 5 bytes in m_arrived and 10 in the device it gives at
    // most the 5, so callers repeat until they get 0.
    const qsizetype n = std::min(size, m_arrived.size());
    std::memcpy(into, m_arrived.constData(), std::size_t(n));
    m_arrived.remove(0, n);
    return n;
}

bool LinePort::open()
{
    OpenFailureCause cause;
    // A device named by its path, or a server, stands behind no COMn.
    cause.comNumber = m_device.isEmpty() && !isServer() ? m_commPort : 0;
    // Opening an open line fails but leaves it as it is, and the cause names the device held now.
    cause.kind = OpenFailureCause::AlreadyOpen;
    if (PortOpen()) {
        cause.device = m_opened;
        m_openFailure = cause;
        return false;
    }
    // A server goes before a device path, and a path before COMn.
    m_opened = isServer()            ? SerialServer{m_host, m_tcpPort}.url()
        : m_device.isEmpty() ? ResolvePortDevice(m_commPort)
                             : m_device;
    cause.device = m_opened;
    // The settings must parse for a server as well, although only openDevice is given their
    // values.
    const std::optional<LineSettings> line = ParseLineSettings(m_settings);
    if (m_opened.isEmpty()) {
        cause.kind = OpenFailureCause::Missing;
    } else if (!line) {
        cause.kind = OpenFailureCause::BadSettings;
        cause.detail = m_settings;
    } else if (isServer() ? openServer(cause) : openDevice(*line, cause)) {
        m_openFailure.reset();
        m_earlyCount = 0;
        if (isServer() && m_raisesEvents)
            watchServer();
        return true;
    }
    m_openFailure = cause;
    return false;
}

void LinePort::closeDevice()
{
    // Closed maybe inside the notifier's own signal: it goes once that is over.
    if (m_notifier) {
        // Disabled at once, because the descriptor it watches is closed below, before the deferred
        // deletion runs.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_arrived.clear();
    closeHandle();
}

void LinePort::watchServer()
{
    m_notifier = new QSocketNotifier(m_handle, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LinePort::takeArrived);
}

// The socket is read at once, so that the notifier does not fire again for
// bytes short of the threshold.
void LinePort::takeArrived()
{
    // On Unix a hang-up found here has already closed the port when the event is raised; a
    // server's last bytes are still taken in first.
    if (waitReadable(0) == Failed) {
        raise(EventLineError);
        return;
    }
    char block[256];
    qsizetype n = 0;
    while ((n = readDevice(block, sizeof block)) > 0)
        m_arrived.append(block, n);
    // The threshold counts unread bytes: at 5, arrivals of 3 and then 4 raise nothing at 3 and the
    // event at 7.
    if (m_rThreshold > 0 && m_arrived.size() >= m_rThreshold)
        raise(EventReceive);
}

void LinePort::raise(int event)
{
    // Set before the signal, so that a slot can ask CommEvent what happened.
    m_event = event;
    emit OnComm();
}
