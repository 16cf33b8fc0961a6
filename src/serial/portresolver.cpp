/*
 * Lists the system's serial ports and answers questions about COM numbers from such a list: which
 * port a device is, whether it is present, and what identifies it. SystemPorts() gives the list,
 * taking over one that ListSystemPortsAhead() began on another thread if there is one. The
 * functions that take a list work on the caller's copy, so several questions can share one
 * listing.
 */
#include "serial/portresolver.h"

#include "serial/portfolder.h"
#include "serial/portnames.h"
#include "serial/sysfsports.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

// The result points into listed and is valid only as long as that list stays unchanged. An empty
// key never matches, or two devices without a key would pass for the same one.
const ListedPort *FindListed(const QString &device, const QList<ListedPort> &listed)
{
    const QString key = DeviceKey(device);
    for (const ListedPort &port : listed) {
        if (port.device == device || (!key.isEmpty() && DeviceKey(port.device) == key))
            return &port;
    }
    return nullptr;
}

// Straight from sysfs where the system has it: QSerialPortInfo's udev walk
// resolves every path of every tty, some ten thousand system calls for the
// virtual consoles alone.
QList<ListedPort> ListSystemPorts()
{
    std::optional<QList<ListedPort>> ports = SysfsPorts(QString());
    if (!ports) {
        ports.emplace();
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            *ports << ListedPort{ListedDeviceName(info), info.description(), info.manufacturer(), info.serialNumber(),
                                 info.hasVendorIdentifier(), false};
    }
    const QStringList consoles = ConsoleDevices(ActiveConsoles());
    for (ListedPort &port : *ports)
        port.console = consoles.contains(port.device);
    return *ports;
}

// A listing on a thread of its own; ports holds what it found once it has finished.
class ListingAhead : public QThread
{
public:
    // A program that ends before taking the list waits for it rather than cut it off.
    ~ListingAhead() override { wait(); }

    QList<ListedPort> ports;

protected:
    void run() override { ports = ListSystemPorts(); }
};

std::unique_ptr<ListingAhead> &Ahead()
{
    static std::unique_ptr<ListingAhead> ahead;
    return ahead;
}

} // namespace

QList<ListedPort> SystemPorts()
{
    // Moving the listing out empties the slot, so it serves one call and later calls list the
    // ports afresh.
    const std::unique_ptr<ListingAhead> ahead = std::move(Ahead());
    if (!ahead)
        return ListSystemPorts();
    ahead->wait();
    return ahead->ports;
}

void ListSystemPortsAhead()
{
    // Replacing a listing nobody took destroys it, and its destructor waits for its thread to end.
    Ahead() = std::make_unique<ListingAhead>();
    Ahead()->start();
}

QStringList ConsoleDevices(const QString &activeConsoles)
{
    QStringList devices;
    // The text "tty0 ttyS0" followed by a newline gives /dev/tty0 and /dev/ttyS0; trimming removes
    // the newline, which would spoil the comparison with device names.
    for (const QString &name : activeConsoles.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        devices << QStringLiteral("/dev/") + name.trimmed();
    return devices;
}

QList<ListedPort> OrderedPorts(QList<ListedPort> ports)
{
    ports.removeIf([](const ListedPort &port) { return port.console; });
    // USB ports come first, then names in text order: ttyS0, ttyUSB0 and ttyACM0 become ttyACM0,
    // ttyUSB0, ttyS0, while ttyUSB10 precedes ttyUSB2.
    std::sort(ports.begin(), ports.end(), [](const ListedPort &a, const ListedPort &b) {
        if (a.usb != b.usb)
            return a.usb;
        return a.device < b.device;
    });
    return ports;
}

std::optional<ListedPort> ListedPortOf(const QString &device, const QList<ListedPort> &listed)
{
    const ListedPort *port = FindListed(device, listed);
    return port ? std::optional<ListedPort>(*port) : std::nullopt;
}

bool PortPresent(int number, const QList<ListedPort> &listed)
{
    const QString device = ResolvePortDevice(number, listed);
    return !device.isEmpty() && (FindListed(device, listed) || UnlistedDeviceExists(device));
}

QString DeviceIdentity(int number, const QList<ListedPort> &listed)
{
    if (!PortPresent(number, listed))
        return {};
    const QString device = ResolvePortDevice(number, listed);
    const ListedPort *port = FindListed(device, listed);
    // The operator's link says which device COMn is, whatever node it points at now.
    if (QFileInfo(PortLinkPath(number)).isSymLink())
        return QStringLiteral("link ") + PortLinkPath(number);
    // A USB serial number stays with the device when it gets another node; without one only the
    // path is left to identify it.
    if (port && port->usb && !port->serialNumber.isEmpty())
        return QStringLiteral("usb ") + port->serialNumber;
    return QStringLiteral("path ") + device;
}

QString DeviceIdentity(int number)
{
    return DeviceIdentity(number, SystemPorts());
}

std::optional<PortFacts> PortFactsOf(int number, const QList<ListedPort> &listed)
{
    if (!PortPresent(number, listed))
        return std::nullopt;
    const QString device = ResolvePortDevice(number, listed);
    const std::optional<ListedPort> port = ListedPortOf(device, listed);
    // The kind is looked up only for an unlisted device; for a listed one Other is just a filler.
    return PortFacts{device, port, port ? UnlistedDevice::Other : UnlistedDeviceKind(device)};
}
