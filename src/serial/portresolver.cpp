#include "portresolver.h"

#include "portfolder.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

#include <algorithm>

namespace {

#ifndef Q_OS_WIN
QString listedPortDevice(int number)
{
    QStringList devices;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        devices << port.systemLocation();
    std::sort(devices.begin(), devices.end());
    return number >= 1 && number <= devices.size() ? devices.at(number - 1) : QString();
}
#endif

} // namespace

QString ResolvePortDevice(int number)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM") + QString::number(number);
#else
    const QFileInfo link(PortLinkPath(number));
    // The device's own name, so that two links to one device share its lock.
    if (link.isSymLink())
        return link.exists() ? link.canonicalFilePath() : link.symLinkTarget();
    if (link.exists())
        return link.absoluteFilePath();
    return listedPortDevice(number);
#endif
}
