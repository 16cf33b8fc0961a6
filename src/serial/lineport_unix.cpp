#include "serial/lineport.h"

#include "serial/linesettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The lock that QSerialPort takes for the same device, so that the window and
// kx4816n-cli keep each other off one line: LCK..ttyUSB0, LCK..pts_3.
QString LockPath(const QString &device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString &folder : {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                                  QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
                                  QDir::tempPath()}) {
        const QFileInfo info(folder);
        if (info.isDir() && info.isWritable())
            return folder + QStringLiteral("/LCK..") + name;
    }
    return {};
}

speed_t Speed(qint32 baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

bool SetRaw(int fd, const LineSettings &line)
{
    termios tio{};
    const speed_t speed = Speed(line.baudRate);
    if (speed == B0 || ::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= line.dataBits == QSerialPort::Data5 ? CS5
        : line.dataBits == QSerialPort::Data6          ? CS6
        : line.dataBits == QSerialPort::Data7          ? CS7
                                                       : CS8;
    if (line.parity == QSerialPort::EvenParity)
        tio.c_cflag |= PARENB;
    else if (line.parity == QSerialPort::OddParity)
        tio.c_cflag |= PARENB | PARODD;
    if (line.stopBits == QSerialPort::TwoStop)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag |= IGNPAR;
    // A read takes what is there and never waits: poll() waits.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ::cfsetispeed(&tio, speed) == 0 && ::cfsetospeed(&tio, speed) == 0 && ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

OpenFailureCause::Kind KindOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return OpenFailureCause::Missing;
    case EACCES:
    case EPERM:
        return OpenFailureCause::NoPermission;
    case EBUSY:
        return OpenFailureCause::InUse;
    default:
        return OpenFailureCause::Other;
    }
}

} // namespace

bool LinePort::openDevice(const LineSettings &line, OpenFailureCause &cause)
{
    const QString lockPath = LockPath(m_opened);
    if (!lockPath.isEmpty()) {
        m_lock = std::make_unique<QLockFile>(lockPath);
        if (!m_lock->tryLock(0)) {
            m_lock.reset();
            cause.kind = QFileInfo::exists(m_opened) ? OpenFailureCause::InUse : OpenFailureCause::Missing;
            return false;
        }
    }
    const int fd = ::open(QFile::encodeName(m_opened).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int error = errno;
    if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0 || !SetRaw(fd, line)) {
        const int why = fd < 0 ? error : errno;
        if (fd >= 0)
            ::close(fd);
        m_lock.reset();
        cause.kind = KindOf(why);
        cause.detail = QString::fromLocal8Bit(std::strerror(why));
        return false;
    }
    m_handle = fd;
    m_readMinimum = 0;
    return true;
}

void LinePort::closeDevice()
{
    if (m_handle != -1) {
        ::ioctl(int(m_handle), TIOCNXCL);
        ::close(int(m_handle));
    }
    m_handle = -1;
    m_lock.reset();
}

bool LinePort::writeAll(const char *bytes, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(int(m_handle), bytes, std::size_t(size));
        if (n < 0 && errno == EAGAIN) {
            pollfd line{int(m_handle), POLLOUT, 0};
            if (::poll(&line, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0) {
            bytes += n;
            size -= n;
        }
    }
    return true;
}

LineWait::Wait LinePort::waitReadable(qint64 timeoutUs)
{
    if (m_handle == -1)
        return Failed;
    // poll() reports the line readable once VMIN bytes are in; a read still
    // takes whatever is there. Set when it changes, which a run of like
    // requests does only at its first.
    const int minimum = std::clamp(m_rThreshold, 1, 255);
    termios tio{};
    if (minimum != m_readMinimum && ::tcgetattr(int(m_handle), &tio) == 0) {
        tio.c_cc[VMIN] = cc_t(minimum);
        if (::tcsetattr(int(m_handle), TCSANOW, &tio) == 0)
            m_readMinimum = minimum;
    }
    pollfd line{int(m_handle), POLLIN, 0};
    const timespec timeout{time_t(timeoutUs / 1000000), long(timeoutUs % 1000000) * 1000};
    const int ready = ::ppoll(&line, 1, &timeout, nullptr);
    // A signal cut the wait short: the caller waits again for what is left.
    if (ready < 0)
        return errno == EINTR ? Readable : Failed;
    if (ready == 0)
        return TimedOut;
    if (line.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        closeDevice();
        return Failed;
    }
    return Readable;
}

qsizetype LinePort::readWaiting(char *into, qsizetype size)
{
    if (m_handle == -1)
        return 0;
    const ssize_t n = ::read(int(m_handle), into, std::size_t(size));
    return n > 0 ? qsizetype(n) : 0;
}
