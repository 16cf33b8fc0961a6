/*
 * Does the Unix side of the port on one non-blocking descriptor, a terminal device or a TCP
 * socket. An open ends either with the descriptor in m_handle or with the cause filled in; a
 * device also takes exclusive mode and, where a folder for it is found, a lock file, and
 * closeHandle gives both back. waitReadable says when to read and readDevice takes what is there.
 * A hang-up is noticed in waitReadable, which then closes the line itself.
 */
#include "serial/lineport.h"

#include "serial/linesettings.h"
#include "serial/serialserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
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
    // The first folder that exists and is writable wins, so the order matters: a program that
    // settles on another folder would not see this lock. With none, the path is empty and the
    // device is opened without a lock file.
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
    // B0 marks a rate without a constant here. SetRaw must refuse it, since on a terminal B0 means
    // hanging up.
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
    // Without CLOCAL the modem lines could hang up the line, without CREAD nothing would be
    // received.
    tio.c_cflag |= CLOCAL | CREAD;
    // The lines below only set bits, so what an earlier user left has to go first. CSIZE is a
    // field of several bits: CS7 set on top of CS8 could still read as CS8.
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
    // A byte with a framing error is dropped by the driver; otherwise it would be read as a zero
    // byte.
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
    // open gives EBUSY for a terminal that another process holds with TIOCEXCL.
    case EBUSY:
        return OpenFailureCause::InUse;
    default:
        return OpenFailureCause::Other;
    }
}

qint64 MonotonicMs()
{
    // This clock does not jump when the system time is set, so deadlines hold. 2 s and 345678901
    // ns give 2345.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A connection to address by deadlineMs: its socket, or -1 with errno set
// (ETIMEDOUT when the time ran out).
int Connect(const addrinfo &address, qint64 deadlineMs)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0)
        return -1;
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        // error is also the loop's state: these two values mean that the attempt is still going
        // on. An interrupted connect continues by itself and is waited for, not called again. An
        // interrupted poll comes round too, with the time left worked out anew.
        while (error == EINPROGRESS || error == EINTR) {
            pollfd connecting{fd, POLLOUT, 0};
            const qint64 leftMs = deadlineMs - MonotonicMs();
            const int ready = leftMs <= 0 ? 0 : ::poll(&connecting, 1, int(leftMs));
            if (ready == 0) {
                error = ETIMEDOUT;
            } else if (ready > 0) {
                // POLLOUT says only that the attempt is over. SO_ERROR says how: 0 for connected,
                // which ends the loop, or the reason it failed.
                socklen_t size = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            } else {
                error = errno;
            }
        }
    }
    if (error != 0) {
        ::close(fd);
        // close may change errno, and the caller reads the reason from it.
        errno = error;
        return -1;
    }
    // Each frame is written whole; Nagle's delay would only hold it back.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

bool LinePort::openServer(OpenFailureCause &cause)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    const QByteArray service = QByteArray::number(m_tcpPort);
    const int lookup = ::getaddrinfo(QFile::encodeName(m_host).constData(), service.constData(), &hints, &addresses);
    if (lookup != 0) {
        cause.kind = lookup == EAI_SYSTEM ? OpenFailureCause::Other : OpenFailureCause::HostUnknown;
        // EAI_SYSTEM points to errno for the real reason; the other codes have texts of their own.
        cause.detail = QString::fromLocal8Bit(lookup == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(lookup));
        return false;
    }
    // One deadline serves all addresses of the host, so three silent ones do not triple the wait.
    // The name lookup above is not counted in it.
    const qint64 deadlineMs = MonotonicMs() + SerialServer::ConnectPatienceMs;
    int fd = -1;
    int error = 0;
    for (const addrinfo *address = addresses; address && fd < 0 && error != ETIMEDOUT; address = address->ai_next) {
        fd = Connect(*address, deadlineMs);
        // Kept at once, before freeaddrinfo can disturb errno. If no address answers, the last one
        // tried decides the cause.
        error = fd < 0 ? errno : 0;
    }
    ::freeaddrinfo(addresses);
    if (fd < 0) {
        cause.kind = error == ECONNREFUSED ? OpenFailureCause::Refused
            : error == ETIMEDOUT           ? OpenFailureCause::NoConnection
                                           : OpenFailureCause::Other;
        // For NoConnection the detail is the patience in whole seconds, for the others the
        // system's message.
        cause.detail = cause.kind == OpenFailureCause::NoConnection ? QString::number(SerialServer::ConnectPatienceMs / 1000)
                                                                   : QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    m_handle = fd;
    return true;
}

bool LinePort::openDevice(const LineSettings &line, OpenFailureCause &cause)
{
    const QString lockPath = LockPath(m_opened);
    if (!lockPath.isEmpty()) {
        m_lock = std::make_unique<QLockFile>(lockPath);
        if (!m_lock->tryLock(0)) {
            m_lock.reset();
            // A lock that cannot be had for a device that is not there counts as Missing, not as
            // InUse.
            cause.kind = QFileInfo::exists(m_opened) ? OpenFailureCause::InUse : OpenFailureCause::Missing;
            return false;
        }
    }
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the line from
    // becoming the program's controlling terminal.
    const int fd = ::open(QFile::encodeName(m_opened).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int error = errno;
    if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0 || !SetRaw(fd, line)) {
        const int why = fd < 0 ? error : errno;
        if (fd >= 0)
            ::close(fd);
        // A failed open gives the lock back, or it would keep other programs off a line that is
        // not in use.
        m_lock.reset();
        cause.kind = KindOf(why);
        cause.detail = QString::fromLocal8Bit(std::strerror(why));
        return false;
    }
    m_handle = fd;
    // Matches the VMIN of 0 that SetRaw has just set, so the first waitReadable sets its own.
    m_readMinimum = 0;
    return true;
}

void LinePort::closeHandle()
{
    if (m_handle != -1) {
        // Exclusive mode belongs to the terminal, not to this descriptor, and could outlast it if
        // someone else has the line open. It can be lifted only before the close.
        if (!isServer())
            ::ioctl(int(m_handle), TIOCNXCL);
        ::close(int(m_handle));
    }
    m_handle = -1;
    // Released last, so that whoever gets the lock next finds the device already closed.
    m_lock.reset();
}

bool LinePort::writeAll(const char *bytes, qsizetype size)
{
    // A write may take only a part: after 5 of 8 bytes the loop goes on with the other 3. An
    // interrupted write matches none of the exits and is repeated.
    while (size > 0) {
        // A server gone away fails the write, it does not raise SIGPIPE.
        const ssize_t n = isServer() ? ::send(int(m_handle), bytes, std::size_t(size), MSG_NOSIGNAL)
                                     : ::write(int(m_handle), bytes, std::size_t(size));
        if (n < 0 && errno == EAGAIN) {
            // A full output buffer is waited out here, without a time limit, instead of calling
            // write over and over.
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
    // requests does only at its first. A server's frame comes in one or two
    // segments, not a wake-up a byte: a socket needs none.
    const int minimum = std::clamp(m_rThreshold, 1, 255);
    termios tio{};
    // The clamp turns a threshold of 0 into 1 byte and one of 300 into 255, the most VMIN can
    // hold. If setting it fails, m_readMinimum stays as it was and the next wait tries again.
    if (!isServer() && minimum != m_readMinimum && ::tcgetattr(int(m_handle), &tio) == 0) {
        tio.c_cc[VMIN] = cc_t(minimum);
        if (::tcsetattr(int(m_handle), TCSANOW, &tio) == 0)
            m_readMinimum = minimum;
    }
    // POLLRDHUP is needed for a socket because readDevice gives 0 both for an ended connection and
    // for one with nothing waiting.
    pollfd line{int(m_handle), short(isServer() ? POLLIN | POLLRDHUP : POLLIN), 0};
    // 2500000 µs become 2 s and 500000000 ns; poll would take whole milliseconds only.
    const timespec timeout{time_t(timeoutUs / 1000000), long(timeoutUs % 1000000) * 1000};
    const int ready = ::ppoll(&line, 1, &timeout, nullptr);
    // A signal cut the wait short: the caller waits again for what is left.
    if (ready < 0)
        return errno == EINTR ? Readable : Failed;
    if (ready == 0)
        return TimedOut;
    // A server that closed its end may have sent its last bytes first: those are read before the end is.
    int waiting = 0;
    // With 4 bytes still unread the line counts as readable; once they are read, the next wait
    // finds the end.
    const bool ended = (line.revents & POLLRDHUP) && ::ioctl(int(m_handle), FIONREAD, &waiting) == 0 && waiting == 0;
    if (ended || (line.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // The port is thus closed, and its lock free, before the caller sees Failed.
        closeDevice();
        return Failed;
    }
    return Readable;
}

qsizetype LinePort::readDevice(char *into, qsizetype size)
{
    if (m_handle == -1)
        return 0;
    const ssize_t n = ::read(int(m_handle), into, std::size_t(size));
    // An empty line, an ended connection and an error all give 0; waitReadable is what tells them
    // apart.
    return n > 0 ? qsizetype(n) : 0;
}
