/*
 * Works with direct system calls on the descriptor that QSerialPort has open, beside Qt's own
 * buffers. Most failures come back as an empty answer, not as an error; only DeviceGone takes a
 * failed call as a yes.
 */
#include "serial/linedriver.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace LineDriver {

qint64 WriteNow(QSerialPort &port, const QByteArray &bytes)
{
    // One write, not a loop: if the driver takes 5 of 8 bytes this returns 5, and the other 3 stay
    // with the caller.
    const ssize_t n = ::write(int(port.handle()), bytes.constData(), std::size_t(bytes.size()));
    return n > 0 ? qint64(n) : 0;
}

QByteArray TakeHeldBack(QSerialPort &port)
{
    QByteArray bytes;
    char buffer[256];
    ssize_t n = 0;
    // The descriptor is non-blocking, so an empty line ends the loop with an error instead of
    // waiting.
    while ((n = ::read(int(port.handle()), buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

// VMIN of a non-blocking line.
bool SetReadMinimum(QSerialPort &port, int bytes)
{
    const int fd = int(port.handle());
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    // cc_t holds one byte: 256 would turn into 0.
    tio.c_cc[VMIN] = cc_t(bytes);
    tio.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// QSerialPort makes its read notifier a child of its own once it opens the line.
QSocketNotifier *ReadWatch(QSerialPort &port)
{
    const int fd = int(port.handle());
    for (QSocketNotifier *notifier : port.findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly))
        if (notifier->type() == QSocketNotifier::Read && notifier->socket() == fd)
            return notifier;
    return nullptr;
}

qint64 DriverBytes(QSerialPort &port)
{
    int waiting = 0;
    return ::ioctl(int(port.handle()), FIONREAD, &waiting) == 0 ? waiting : 0;
}

bool DeviceGone(QSerialPort &port, const QString &device)
{
    // The time-out of 0 makes this a mere look; poll reports hang-up and error without being asked
    // for them.
    pollfd line{int(port.handle()), POLLIN, 0};
    if (::poll(&line, 1, 0) < 0)
        return true;
    return (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || !QFileInfo::exists(device);
}

} // namespace LineDriver
