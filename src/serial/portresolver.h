#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A serial port as the system lists it.
struct ListedPort
{
    QString device; // system location, e.g. /dev/ttyUSB0 or COM3
    QString description;
    QString manufacturer;
    QString serialNumber;
    bool usb = false; // reports a USB vendor id
    // The kernel writes its console here: never numbered as COMn, used only through a link.
    bool console = false;
};

// The ports the system lists now.
QList<ListedPort> SystemPorts();
// Starts listing the system's ports on a thread of its own; the next SystemPorts() takes
// that list, waiting for it if need be. Listing takes milliseconds (udev reads every tty):
// at start-up it runs beside the building of the window, not in its way.
void ListSystemPortsAhead();

// USB serial adapters first, then the others, each group sorted by device path;
// the kernel's console ports are left out.
QList<ListedPort> OrderedPorts(QList<ListedPort> ports);

// The devices named in the kernel's list of active consoles ("tty0 ttyS0").
QStringList ConsoleDevices(const QString &activeConsoles);

// The device behind COM<number>. On Windows the system's own COMn. Elsewhere:
// the target of the link PortLinkPath(number) when that link exists (even a
// dangling one, so that opening it fails); otherwise the number-th of
// OrderedPorts(listed); otherwise an empty name, which no port opens.
QString ResolvePortDevice(int number, const QList<ListedPort> &listed);
// The same over SystemPorts(), listed only when no link names the device:
// listing costs milliseconds, so call it when opening, not per request.
QString ResolvePortDevice(int number);

// A device as ResolvePortDevice gives it or a user names it, in the form that
// QSerialPort::setPortName opens on this system.
QString SerialPortName(const QString &device);

// The listed port of device (by name, or by what its names have in common); nothing when unlisted.
std::optional<ListedPort> ListedPortOf(const QString &device, const QList<ListedPort> &listed);

// What makes the device behind COM<number> the same one when it comes back: the
// link that names it, else its USB serial number, else its path; empty when
// nothing is there.
QString DeviceIdentity(int number, const QList<ListedPort> &listed);
// The same over SystemPorts().
QString DeviceIdentity(int number);

// Whether a device is behind COM<number>: one the system lists, or one there unlisted
// (a pseudo-terminal behind a link).
bool PortPresent(int number, const QList<ListedPort> &listed);

// What an unlisted device is, when it is no serial port.
enum class UnlistedDevice { Other, PseudoTerminal, Terminal };

// What the system shows of the device behind one COMn, for the front ends to word.
struct PortFacts
{
    QString device;
    std::optional<ListedPort> listed; // what the system lists of it
    UnlistedDevice unlisted = UnlistedDevice::Other;
};

// Nothing when no device is behind COM<number>.
std::optional<PortFacts> PortFactsOf(int number, const QList<ListedPort> &listed);
