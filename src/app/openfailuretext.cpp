/*
 * Words the cause of a failed open for the operator. One function gives the detail line, filled
 * from the cause's device, COM number or detail; the other picks the headline, which differs only
 * when a serial server could not be reached.
 */
#include "app/openfailuretext.h"

QString OpenFailureText(const OpenFailureCause &c)
{
    switch (c.kind) {
    case OpenFailureCause::AlreadyOpen:
        return QStringLiteral("%1 已由本程序打开").arg(c.device);
    case OpenFailureCause::Missing:
        // Three forms, by what is known: with no device the COM number stands alone, as in "COM7
        // 后面没有设备"; with both, the device comes first; with a COM number of 0 or less the device is
        // named by itself.
        if (c.device.isEmpty())
            return QStringLiteral("COM%1 后面没有设备").arg(c.comNumber);
        if (c.comNumber > 0)
            return QStringLiteral("%1: COM%2 后面没有设备").arg(c.device).arg(c.comNumber);
        return QStringLiteral("%1: 没有这个设备").arg(c.device);
    case OpenFailureCause::BadSettings:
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
    // Leaves the switch for the general form, device and detail. With no default label, a compiler
    // can warn of a kind left out.
    case OpenFailureCause::Other:
        break;
    }
    return QStringLiteral("%1: %2").arg(c.device, c.detail);
}

QString OpenFailureHeadline(const std::optional<OpenFailureCause> &cause)
{
    // A failure without a cause counts as Other and so gets the headline of a port in use.
    switch (cause ? cause->kind : OpenFailureCause::Other) {
    case OpenFailureCause::Refused:
    case OpenFailureCause::HostUnknown:
    case OpenFailureCause::NoConnection:
        return QStringLiteral("无法连接串口服务器！");
    default:
        return QStringLiteral("串口已打开或被占用！");
    }
}
