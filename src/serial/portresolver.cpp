#include "serial/portresolver.h"

#include "serial/portfolder.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

const ListedPort *FindListed(const QString &device, const QList<ListedPort> &listed)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    for (const ListedPort &port : listed) {
        if (port.device == device || (!canonical.isEmpty() && QFileInfo(port.device).canonicalFilePath() == canonical))
            return &port;
    }
    return nullptr;
}

#ifndef Q_OS_WIN
// The device a link in the port folder names for COM<number>, if there is one.
std::optional<QString> LinkedDevice(int number)
{
    const QFileInfo link(PortLinkPath(number));
    // The device's own name, so that two links to one device share its lock.
    if (link.isSymLink())
        return link.exists() ? link.canonicalFilePath() : link.symLinkTarget();
    if (link.exists())
        return link.absoluteFilePath();
    return std::nullopt;
}

QString ListedDevice(int number, const QList<ListedPort> &listed)
{
    const QList<ListedPort> ordered = OrderedPorts(listed);
    return number >= 1 && number <= ordered.size() ? ordered.at(number - 1).device : QString();
}
#endif

} // namespace

QList<ListedPort> SystemPorts()
{
    QList<ListedPort> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
#ifdef Q_OS_WIN
        const QString device = info.portName();
#else
        const QString device = info.systemLocation();
#endif
        ports << ListedPort{device, info.description(), info.manufacturer(), info.serialNumber(),
                            info.hasVendorIdentifier()};
    }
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

QString ResolvePortDevice(int number, const QList<ListedPort> &listed)
{
#ifdef Q_OS_WIN
    Q_UNUSED(listed);
    return QStringLiteral("COM") + QString::number(number);
#else
    if (const std::optional<QString> linked = LinkedDevice(number))
        return *linked;
    return ListedDevice(number, listed);
#endif
}

QString ResolvePortDevice(int number)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM") + QString::number(number);
#else
    // Listing the system's ports costs milliseconds (udev walks every tty): only when no link decides.
    if (const std::optional<QString> linked = LinkedDevice(number))
        return *linked;
    return ListedDevice(number, SystemPorts());
#endif
}

QString PortDescription(int number, const QList<ListedPort> &listed)
{
    const QString device = ResolvePortDevice(number, listed);
    const ListedPort *port = device.isEmpty() ? nullptr : FindListed(device, listed);
    if (!port && !QFileInfo::exists(device))
        return QStringLiteral("无设备");
    QStringList lines{device};
    if (port && !port->description.isEmpty())
        lines << port->description;
    if (port && !port->manufacturer.isEmpty())
        lines << QStringLiteral("厂商 ") + port->manufacturer;
    if (port && !port->serialNumber.isEmpty())
        lines << QStringLiteral("序列号 ") + port->serialNumber;
    return lines.join(QLatin1Char('\n'));
}
