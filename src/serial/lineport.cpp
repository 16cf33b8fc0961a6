#include "serial/lineport.h"

#include "serial/linesettings.h"
#include "serial/portresolver.h"

#include <QLockFile>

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

void LinePort::setRThreshold(int threshold)
{
    m_rThreshold = threshold;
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
    return 0;
}

bool LinePort::open()
{
    OpenFailureCause cause;
    // A device named by its path stands behind no COMn.
    cause.comNumber = m_device.isEmpty() ? m_commPort : 0;
    cause.kind = OpenFailureCause::AlreadyOpen;
    if (PortOpen()) {
        cause.device = m_opened;
        m_openFailure = cause;
        return false;
    }
    m_opened = m_device.isEmpty() ? ResolvePortDevice(m_commPort) : m_device;
    cause.device = m_opened;
    const std::optional<LineSettings> line = ParseLineSettings(m_settings);
    if (m_opened.isEmpty()) {
        cause.kind = OpenFailureCause::Missing;
    } else if (!line) {
        cause.kind = OpenFailureCause::BadSettings;
        cause.detail = m_settings;
    } else if (openDevice(*line, cause)) {
        m_openFailure.reset();
        m_earlyCount = 0;
        return true;
    }
    m_openFailure = cause;
    return false;
}
