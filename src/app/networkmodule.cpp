/*
 * Casts the loaded plugin object to the module's interface; a null object stays null.
 */
#include "app/networkmodule.h"

#include "app/modules.h"

const NetworkModule *LoadNetworkModule(const QString &programFolder, QString *failure)
{
    return qobject_cast<NetworkModule *>(LoadModule(programFolder, QLatin1String(NetworkModuleName), failure));
}
