#include "serial/portnames.h"
#include "serial/portresolver.h"

#include <QSerialPortInfo>

namespace {

const QString DevicePrefix = QStringLiteral("\\\\.\\");
const QString SlashedDevicePrefix = QStringLiteral("//./");

} // namespace

QString ListedDeviceName(const QSerialPortInfo &info)
{
    return info.portName();
}

// Port names are the device space's, which ignores case. A COM name is a device,
// not a path: looking it up as a file could reach the port itself.
QString DeviceKey(const QString &device)
{
    return device.toUpper();
}

// Windows lists every COM port: nothing unlisted is there to describe.
UnlistedDevice UnlistedDeviceKind(const QString &)
{
    return UnlistedDevice::Other;
}

// The kernel console of a Linux machine has no counterpart on a COM port.
QString ActiveConsoles()
{
    return {};
}

// A COM port is a name in the system's device space, not a file: what the system
// does not list is not there.
bool UnlistedDeviceExists(const QString &)
{
    return false;
}

QString ResolvePortDevice(int number, const QList<ListedPort> &)
{
    return QStringLiteral("COM") + QString::number(number);
}

QString ResolvePortDevice(int number)
{
    return ResolvePortDevice(number, {});
}

// CreateFile finds COM1 to COM9 by their bare names only: COM10 and above, and
// ports of other names (com0com's CNCA0), need the device space's \\.\ prefix.
// QSerialPort adds it to names that begin with an upper-case "COM" and to no
// other, so every name gets it here.
QString SerialPortName(const QString &device)
{
    if (device.startsWith(DevicePrefix) || device.startsWith(SlashedDevicePrefix))
        return DevicePrefix + device.mid(DevicePrefix.size());
    return DevicePrefix + device;
}
