#include "serial/qserialportcontrol.h"

#include "serial/linedriver.h"
#include "serial/linesettings.h"
#include "serial/portresolver.h"

#include <QSocketNotifier>

#include <algorithm>

QSerialPortControl::QSerialPortControl(QObject *parent)
    : SerialControl(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &QSerialPortControl::raiseReceiveIfDue);
    connect(m_port, &QSerialPort::errorOccurred, this, &QSerialPortControl::failLine);
    m_awaitTimer.setSingleShot(true);
    m_awaitTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_awaitTimer, &QTimer::timeout, this, &QSerialPortControl::checkAwaited);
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

std::optional<OpenFailureCause> QSerialPortControl::OpenFailure() const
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
        m_awaitStalled = false;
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
    m_awaitStalled = false;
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
    // Straight to the driver while Qt has nothing queued: on the line now, not
    // at the event loop's next turn, and without a write notifier to arm.
    const qint64 taken = m_port->bytesToWrite() == 0 ? LineDriver::WriteNow(*m_port, bytes) : 0;
    const QByteArray rest = bytes.mid(taken);
    if (!rest.isEmpty() && m_port->write(rest) != rest.size())
        return false;
    // The reply cannot be in before its own line time.
    m_awaitStalled = false;
    awaitFrame();
    return true;
}

QByteArray QSerialPortControl::Input()
{
    if (!m_port->isOpen())
        return {};
    const bool belowThreshold = m_port->bytesAvailable() < m_rThreshold;
    QByteArray bytes = m_port->readAll();
    // Taken before the threshold is met, the bytes the driver holds back are
    // waiting too. At the threshold, later arrivals wait for the next read.
    if (belowThreshold)
        bytes += LineDriver::TakeHeldBack(*m_port);
    m_awaitStalled = false;
    holdBackBelowThreshold();
    return bytes;
}

int QSerialPortControl::CommEvent() const
{
    return m_event;
}

bool QSerialPortControl::open()
{
    OpenFailureCause cause;
    // A device named by its path stands behind no COMn.
    cause.comNumber = m_device.isEmpty() ? m_commPort : 0;
    if (m_port->isOpen()) {
        cause.device = m_opened;
        return failOpen(cause, OpenFailureCause::AlreadyOpen);
    }
    m_opened = m_device.isEmpty() ? ResolvePortDevice(m_commPort) : m_device;
    cause.device = m_opened;
    if (m_opened.isEmpty())
        return failOpen(cause, OpenFailureCause::Missing);
    const std::optional<LineSettings> line = ParseLineSettings(m_settings);
    if (!line) {
        cause.detail = m_settings;
        return failOpen(cause, OpenFailureCause::BadSettings);
    }
    m_port->setPortName(SerialPortName(m_opened));
    m_port->setBaudRate(line->baudRate);
    m_port->setParity(line->parity);
    m_port->setDataBits(line->dataBits);
    m_port->setStopBits(line->stopBits);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        cause.detail = m_port->errorString();
        return failOpen(cause, OpenErrorKind(m_port->error(), m_opened));
    }
    m_openFailure.reset();
    m_heldBack = 0;
    m_readWatch = LineDriver::ReadWatch(*m_port);
    m_characterUs = CharacterMicroseconds(*line);
    m_awaitStalled = false;
    holdBackBelowThreshold();
    return true;
}

bool QSerialPortControl::failOpen(OpenFailureCause cause, OpenFailureCause::Kind kind)
{
    cause.kind = kind;
    m_openFailure = cause;
    return false;
}

void QSerialPortControl::close()
{
    if (!m_port->isOpen())
        return;
    m_closing = true;
    m_awaitTimer.stop();
    m_port->close();
    m_readWatch = nullptr;
    m_closing = false;
}

void QSerialPortControl::raiseReceiveIfDue()
{
    if (m_rThreshold > 0 && m_port->isOpen() && m_port->bytesAvailable() >= m_rThreshold)
        raise(EventReceive);
    else
        awaitFrame(); // the first bytes of a frame: the rest are on their way
    // The handler may have read, or left the bytes waiting: either way the next arrival counts.
    holdBackBelowThreshold();
}

bool QSerialPortControl::pacing() const
{
    return m_readWatch && m_characterUs > 0 && m_rThreshold > 1 && !m_awaitStalled;
}

// Each byte of a frame would wake a watcher of the line (a poll sleeping on it is woken
// at every arrival, whatever VMIN says): the line goes unwatched for the time the
// missing bytes take on it, and one look then finds them in.
void QSerialPortControl::awaitFrame()
{
    if (!m_port->isOpen() || !pacing())
        return;
    const qint64 waiting = waitingBytes();
    if (waiting >= m_rThreshold)
        return;
    m_awaitSeen = waiting;
    m_awaitLooks = 0;
    m_readWatch->setEnabled(false);
    lookAgainAfterMissing(waiting);
}

void QSerialPortControl::checkAwaited()
{
    if (!m_port->isOpen() || !m_readWatch)
        return;
    const qint64 waiting = waitingBytes();
    // Still coming, or after a request not yet begun (a real line sends the request first).
    const bool coming = waiting > m_awaitSeen || (waiting == 0 && ++m_awaitLooks == 1);
    if (waiting < m_rThreshold && coming && pacing()) {
        m_awaitSeen = waiting;
        lookAgainAfterMissing(waiting);
        return;
    }
    // A frame shorter than the threshold (an exception reply) or none: what
    // comes now is watched for as it arrives.
    m_awaitStalled = waiting < m_rThreshold;
    holdBackBelowThreshold();
    m_readWatch->setEnabled(true);
}

// One character more than the missing bytes take: a sender's pace is not the clock's.
void QSerialPortControl::lookAgainAfterMissing(qint64 waiting)
{
    m_awaitTimer.start(int((m_rThreshold - waiting + 1) * m_characterUs / 1000 + 1));
}

qint64 QSerialPortControl::waitingBytes()
{
    return m_port->bytesAvailable() + LineDriver::DriverBytes(*m_port);
}

// Poll reports the line readable only once the threshold's bytes are in, so
// that a reply wakes the program once; paced, the first byte of a frame is
// reported so that the rest can be awaited unwatched.
void QSerialPortControl::holdBackBelowThreshold()
{
    if (!m_port->isOpen())
        return;
    const qint64 missing = pacing() ? 1 : m_rThreshold - m_port->bytesAvailable();
    const int minimum = int(std::clamp<qint64>(missing, 1, 255));
    if (minimum != m_heldBack && LineDriver::SetReadMinimum(*m_port, minimum))
        m_heldBack = minimum;
}

void QSerialPortControl::failLine(QSerialPort::SerialPortError error)
{
    // Errors of a failed open, of a close, or of an already closed port are
    // not line failures; a dead device keeps repeating its error, and only the
    // first one, on a port still open, closes it and is reported.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError
        || m_closing || !m_port->isOpen())
        return;
    // QSerialPort reports EAGAIN from a read that raced its notifier as a
    // ResourceError: only a device that hung up or vanished is a failed line.
    if (!LineDriver::DeviceGone(*m_port, m_opened)) {
        m_port->clearError();
        return;
    }
    close();
    QMetaObject::invokeMethod(this, [this] { raise(EventLineError); }, Qt::QueuedConnection);
}

void QSerialPortControl::raise(int event)
{
    m_event = event;
    emit OnComm();
}
