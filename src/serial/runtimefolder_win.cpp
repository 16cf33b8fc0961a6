#include "serial/runtimefolder.h"

#include <QStandardPaths>

// Windows's runtime location is the user's own local application data.
QString ToolRuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/kx4816n-tool");
}
