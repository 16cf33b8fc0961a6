/*
 * Turns the recorded cause of a failed open into one line of text. OpenFailureReason() picks the
 * wording by the cause's kind and fills in the device and, for some kinds, the COM number or the
 * detail; PortOpenFailureText() puts the port and baud rate in front of that. Both only build
 * strings and keep no state.
 */
#include "cli/openfailurereason.h"

QString OpenFailureReason(const OpenFailureCause &c)
{
    switch (c.kind) {
    case OpenFailureCause::AlreadyOpen:
        return QStringLiteral("%1 is open in this program already").arg(c.device);
    // The device may be empty when only a COM number is known: number 7 alone gives "no device is
    // behind COM7".
    case OpenFailureCause::Missing:
        if (c.device.isEmpty())
            return QStringLiteral("no device is behind COM%1").arg(c.comNumber);
        if (c.comNumber > 0)
            return QStringLiteral("%1: no device is behind COM%2").arg(c.device).arg(c.comNumber);
        return QStringLiteral("%1: no such device").arg(c.device);
    case OpenFailureCause::BadSettings:
        return QStringLiteral("%1: the line settings %2 are not valid").arg(c.device, c.detail);
    case OpenFailureCause::NoSuchComPort:
        return QStringLiteral("%1: no such COM port").arg(c.device);
    case OpenFailureCause::NoPermission:
        return QStringLiteral("%1: no permission to read and write it; run sudo adduser $USER dialout, then log in again")
            .arg(c.device);
    case OpenFailureCause::InUse:
        return QStringLiteral("%1: in use by another program").arg(c.device);
    case OpenFailureCause::Busy:
        return QStringLiteral("%1: the port is busy").arg(c.device);
    case OpenFailureCause::Refused:
        return QStringLiteral("%1: the serial server refused the connection").arg(c.device);
    case OpenFailureCause::HostUnknown:
        return QStringLiteral("%1: no such host").arg(c.device);
    case OpenFailureCause::NoConnection:
        return QStringLiteral("%1: the serial server did not take the connection within %2 s").arg(c.device, c.detail);
    case OpenFailureCause::Other:
        break;
    }
    // Both texts go in with one arg() call, so a "%2" inside the device is not replaced.
    return QStringLiteral("%1: %2").arg(c.device, c.detail);
}

QString PortOpenFailureText(const QString &portShown, int baud, const std::optional<OpenFailureCause> &failure)
{
    // Without a cause the sentence ends after "baud".
    return QStringLiteral("%1: the port does not open at %2 baud%3")
        .arg(portShown)
        .arg(baud)
        .arg(failure ? QStringLiteral(": ") + OpenFailureReason(*failure) : QString());
}
