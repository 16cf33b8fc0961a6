#pragma once

#include "serial/portresolver.h"

#include <QString>

class QSerialPortInfo;

// What each system's naming file (portnames_win.cpp, portnames_unix.cpp) decides
// beside the resolution that portresolver.h declares.

// The device name a listed port goes by in ListedPort::device.
QString ListedDeviceName(const QSerialPortInfo &info);

// Whether a device that the system does not list is there all the same (a
// pseudo-terminal behind a link, say).
bool UnlistedDeviceExists(const QString &device);

// What two names of one device have in common; empty when a name gives nothing to compare.
QString DeviceKey(const QString &device);

// What an unlisted device is when it is no serial port: a terminal, a pseudo-terminal.
UnlistedDevice UnlistedDeviceKind(const QString &device);

// The kernel's list of active consoles, as ConsoleDevices() reads it; empty where there is none.
QString ActiveConsoles();
