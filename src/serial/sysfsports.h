#pragma once

#include "serial/portresolver.h"

#include <QList>
#include <QString>

#include <optional>

// The serial ports under root's /sys/class/tty, as QSerialPortInfo's udev
// listing finds them, read straight from sysfs and udev's database (root:
// empty on the system, a folder in the tests). Listed: a tty with a parent device
// (of the serial8250 driver only when its UART type is known), and a
// Bluetooth, tty0tty or gadget port without one. Description, maker and
// serial number are udev's ID_MODEL, ID_VENDOR (underscores read as blanks)
// and ID_SERIAL_SHORT; usb: ID_VENDOR_ID is given. Nothing when root has no
// /sys/class/tty. The console flag is left to the caller.
std::optional<QList<ListedPort>> SysfsPorts(const QString &root);
