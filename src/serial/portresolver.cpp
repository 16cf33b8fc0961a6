#include "serial/portresolver.h"

#include "serial/portnames.h"

#include <QSerialPortInfo>
#include <QStringList>

#include <algorithm>

namespace {

const ListedPort *FindListed(const QString &device, const QList<ListedPort> &listed)
{
    const QString key = DeviceKey(device);
    for (const ListedPort &port : listed) {
        if (port.device == device || (!key.isEmpty() && DeviceKey(port.device) == key))
            return &port;
    }
    return nullptr;
}

} // namespace

QList<ListedPort> SystemPorts()
{
    QList<ListedPort> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        ports << ListedPort{ListedDeviceName(info), info.description(), info.manufacturer(), info.serialNumber(),
                            info.hasVendorIdentifier()};
    return ports;
}

QList<ListedPort> OrderedPorts(QList<ListedPort> ports)
{
    std::sort(ports.begin(), ports.end(), [](const ListedPort &a, const ListedPort &b) {
        if (a.usb != b.usb)
            return a.usb;
        return a.device < b.device;
    });
    return ports;
}

bool PortPresent(int number, const QList<ListedPort> &listed)
{
    const QString device = ResolvePortDevice(number, listed);
    return !device.isEmpty() && (FindListed(device, listed) || UnlistedDeviceExists(device));
}

QString PortDescription(int number, const QList<ListedPort> &listed)
{
    if (!PortPresent(number, listed))
        return QStringLiteral("无设备");
    const QString device = ResolvePortDevice(number, listed);
    const ListedPort *port = FindListed(device, listed);
    QStringList lines{device};
    if (port && !port->description.isEmpty())
        lines << port->description;
    if (port && !port->manufacturer.isEmpty())
        lines << QStringLiteral("厂商 ") + port->manufacturer;
    if (port && !port->serialNumber.isEmpty())
        lines << QStringLiteral("序列号 ") + port->serialNumber;
    return lines.join(QLatin1Char('\n'));
}
