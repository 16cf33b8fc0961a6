#include "serial/portfolder.h"

#include <QStandardPaths>

QString PortFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/kx4816n-tool/ports");
}

QString PortLinkPath(int number)
{
    return PortFolder() + QStringLiteral("/COM") + QString::number(number);
}
