#include "serial/openfailure.h"

// QSerialPort turns ERROR_ACCESS_DENIED into PermissionError and
// ERROR_FILE_NOT_FOUND into DeviceNotFoundError. A COM port admits one program
// at a time and needs no rights of its own: access denied means another
// program holds it.
OpenFailureCause::Kind OpenErrorKind(QSerialPort::SerialPortError error, const QString &)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return OpenFailureCause::NoSuchComPort;
    case QSerialPort::PermissionError:
        return OpenFailureCause::InUse;
    case QSerialPort::OpenError:
        return OpenFailureCause::Busy;
    default:
        return OpenFailureCause::Other;
    }
}
