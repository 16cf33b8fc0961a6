/*
 * Gets the serial server's control and probe from the network module, loaded from the program's
 * own folder; when Module returns null, so do both makers, with failure passed to the loader.
 */
#include "serial/servercontrol.h"

#include "app/networkmodule.h"

#include <QCoreApplication>

namespace {

const NetworkModule *Module(QString *failure)
{
    return LoadNetworkModule(QCoreApplication::applicationDirPath(), failure);
}

} // namespace

std::unique_ptr<ServerControl> MakeServerControl(QString *failure)
{
    const NetworkModule *module = Module(failure);
    return module ? module->makeControl() : nullptr;
}

std::unique_ptr<ServerProbe> MakeServerProbe(QString *failure)
{
    const NetworkModule *module = Module(failure);
    return module ? module->makeProbe() : nullptr;
}
