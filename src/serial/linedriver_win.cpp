#include "serial/linedriver.h"

// Windows's serial driver has no read minimum like VMIN, and QSerialPort reads it
// through overlapped I/O of its own: nothing here goes past Qt.
namespace LineDriver {

qint64 WriteNow(QSerialPort &, const QByteArray &)
{
    return 0;
}

QByteArray TakeHeldBack(QSerialPort &)
{
    return {};
}

bool SetReadMinimum(QSerialPort &, int)
{
    return false;
}

QSocketNotifier *ReadWatch(QSerialPort &)
{
    return nullptr;
}

qint64 DriverBytes(QSerialPort &)
{
    return 0;
}

// QSerialPort's ResourceError on Windows is the driver's own: the device was removed.
bool DeviceGone(QSerialPort &, const QString &)
{
    return true;
}

} // namespace LineDriver
