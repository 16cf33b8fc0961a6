#include "serial/portnames.h"
#include "serial/portfolder.h"
#include "serial/portresolver.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <optional>

namespace {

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

} // namespace

QString ListedDeviceName(const QSerialPortInfo &info)
{
    return info.systemLocation();
}

QString DeviceKey(const QString &device)
{
    return QFileInfo(device).canonicalFilePath();
}

UnlistedDevice UnlistedDeviceKind(const QString &device)
{
    if (device.startsWith(QLatin1String("/dev/pts/")))
        return UnlistedDevice::PseudoTerminal;
    static const QRegularExpression terminal(QStringLiteral("^/dev/(tty|console|tty[0-9]+)$"));
    return terminal.match(device).hasMatch() ? UnlistedDevice::Terminal : UnlistedDevice::Other;
}

QString ActiveConsoles()
{
    QFile active(QStringLiteral("/sys/class/tty/console/active"));
    return active.open(QIODevice::ReadOnly) ? QString::fromLatin1(active.readAll()) : QString();
}

bool UnlistedDeviceExists(const QString &device)
{
    return QFileInfo::exists(device);
}

QString ResolvePortDevice(int number, const QList<ListedPort> &listed)
{
    if (const std::optional<QString> linked = LinkedDevice(number))
        return *linked;
    return ListedDevice(number, listed);
}

QString ResolvePortDevice(int number)
{
    // Listing the system's ports costs milliseconds (udev walks every tty): only when no link decides.
    if (const std::optional<QString> linked = LinkedDevice(number))
        return *linked;
    return ListedDevice(number, SystemPorts());
}

QString SerialPortName(const QString &device)
{
    return device;
}
