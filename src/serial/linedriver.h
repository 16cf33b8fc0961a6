#pragma once

#include <QByteArray>
#include <QString>

class QSerialPort;
class QSocketNotifier;

// What QSerialPortControl asks of an open line's driver beyond QSerialPort, on
// the system this is built for (linedriver_unix.cpp, linedriver_win.cpp).
namespace LineDriver {

// Hands bytes to the driver at once, past Qt's write buffer and the event loop;
// returns how many it took (0 where the system offers no such way).
qint64 WriteNow(QSerialPort &port, const QByteArray &bytes);

// Bytes the driver has but holds back from Qt below the read minimum.
QByteArray TakeHeldBack(QSerialPort &port);

// Has the driver report the line readable only once bytes (1 to 255) are in,
// while a read still takes whatever is there; false where it cannot.
bool SetReadMinimum(QSerialPort &port, int bytes);

// The notifier through which Qt's event loop watches the open line for bytes, so
// that the line can go unwatched while a frame is still on its way; nullptr where
// Qt reads otherwise.
QSocketNotifier *ReadWatch(QSerialPort &port);

// Bytes in the driver that Qt has not read yet.
qint64 DriverBytes(QSerialPort &port);

// Whether the open line's device hung up or vanished (device: the path opened).
bool DeviceGone(QSerialPort &port, const QString &device);

} // namespace LineDriver
