#pragma once

#include <QSerialPort>
#include <QString>

// Why a port did not open, in a form that either program puts into its own words.
struct OpenFailureCause
{
    enum Kind {
        AlreadyOpen,   // this program holds it already
        Missing,       // nothing is behind COMn, or no device has this path
        BadSettings,   // the settings text does not parse
        NoSuchComPort, // the system has no COM port of this name
        NoPermission,  // the device is there, its access bits keep this user out
        InUse,         // another program holds it
        Busy,          // the driver refused to open it
        Refused,       // a serial server: nothing listens at its address and port
        HostUnknown,   // a serial server: its host name does not resolve
        NoConnection,  // a serial server: the connection did not come up in time
        Other,         // the system's own words say why
    };

    Kind kind = Other;
    QString device;    // what the open went to or tried; empty when COMn named none
    int comNumber = 0; // the COMn that named the device; 0 when it was named by its path
    QString detail;    // the settings text (BadSettings) or the system's words (Other)
};

// The cause behind QSerialPort's error at an open of device, as the system
// this is built for reports it (openfailure_win.cpp, openfailure_unix.cpp).
OpenFailureCause::Kind OpenErrorKind(QSerialPort::SerialPortError error, const QString &device);
