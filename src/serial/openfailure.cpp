/*
 * Puts an OpenFailureCause into a sentence for the user, in Chinese or English. OpenFailureText()
 * picks the language from its argument, while SetOpenFailureWords() and OpenFailureWords() store
 * and return one setting for the whole program. The two language functions mirror each other case
 * by case, so a new kind of failure needs a sentence in both.
 */
#include "serial/openfailure.h"

namespace {

// Chinese applies until SetOpenFailureWords() is called.
FailureWords Words = FailureWords::Chinese;

QString Chinese(const OpenFailureCause &c)
{
    switch (c.kind) {
    case OpenFailureCause::AlreadyOpen:
        return QStringLiteral("%1 已由本程序打开").arg(c.device);
    case OpenFailureCause::Missing:
        // Three situations share this kind: a COM number that led to no device name, a number that
        // led to a device which is absent, and a device named directly by its path, where
        // comNumber is 0.
        if (c.device.isEmpty())
            return QStringLiteral("COM%1 后面没有设备").arg(c.comNumber);
        if (c.comNumber > 0)
            return QStringLiteral("%1: COM%2 后面没有设备").arg(c.device).arg(c.comNumber);
        return QStringLiteral("%1: 没有这个设备").arg(c.device);
    case OpenFailureCause::BadSettings:
        // Passing both texts in one arg() call fills the places in a single pass, so a percent
        // sign in the device name is not taken for a place to fill.
        return QStringLiteral("%1: 串口参数 %2 无效").arg(c.device, c.detail);
    case OpenFailureCause::NoSuchComPort:
        return QStringLiteral("%1: 系统中没有这个串口").arg(c.device);
    case OpenFailureCause::NoPermission:
        return QStringLiteral("%1: 没有读写权限；请执行 sudo adduser $USER dialout，然后重新登录").arg(c.device);
    case OpenFailureCause::InUse:
        return QStringLiteral("%1: 串口正被其他程序占用").arg(c.device);
    case OpenFailureCause::Busy:
        return QStringLiteral("%1: 串口正被占用").arg(c.device);
    case OpenFailureCause::Refused:
        return QStringLiteral("%1: 串口服务器拒绝连接").arg(c.device);
    case OpenFailureCause::HostUnknown:
        return QStringLiteral("%1: 找不到这个主机").arg(c.device);
    case OpenFailureCause::NoConnection:
        return QStringLiteral("%1: 串口服务器在 %2 秒内没有接受连接").arg(c.device, c.detail);
    case OpenFailureCause::Other:
        // Leaves the switch for the general sentence below, which shows detail as it stands.
        break;
    }
    return QStringLiteral("%1: %2").arg(c.device, c.detail);
}

// Uses the same fields and the same tests as Chinese(), so both languages tell the user the same
// facts.
QString English(const OpenFailureCause &c)
{
    switch (c.kind) {
    case OpenFailureCause::AlreadyOpen:
        return QStringLiteral("%1 is open in this program already").arg(c.device);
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
    return QStringLiteral("%1: %2").arg(c.device, c.detail);
}

} // namespace

QString OpenFailureText(const OpenFailureCause &cause, FailureWords words)
{
    // Only the argument decides here; the stored setting is not consulted, and any value other
    // than Chinese gives English.
    return words == FailureWords::Chinese ? Chinese(cause) : English(cause);
}

void SetOpenFailureWords(FailureWords words)
{
    Words = words;
}

FailureWords OpenFailureWords()
{
    return Words;
}
