#include "serial/openfailure.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

// Qt reports both a refused permission and a device held by another program
// (EBUSY, a lock file) as PermissionError: the device's own access bits tell them apart.
OpenFailureCause::Kind OpenErrorKind(QSerialPort::SerialPortError error, const QString &device)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return OpenFailureCause::Missing;
    case QSerialPort::PermissionError:
        if (!QFileInfo::exists(device))
            return OpenFailureCause::Missing;
        if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0)
            return OpenFailureCause::NoPermission;
        return OpenFailureCause::InUse;
    case QSerialPort::OpenError:
        return OpenFailureCause::Busy;
    default:
        return OpenFailureCause::Other;
    }
}
