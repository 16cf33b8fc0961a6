// The network module's entry: the one object the tool's plugin loader asks for.
#include "app/networkmodule.h"
#include "serial/tcpportcontrol.h"
#include "serial/tcpserverprobe.h"

#include <QObject>

class NetworkModulePlugin : public QObject, public NetworkModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NetworkModule_iid)
    Q_INTERFACES(NetworkModule)

public:
    std::unique_ptr<ServerControl> makeControl() const override { return std::make_unique<TcpPortControl>(); }
    std::unique_ptr<ServerProbe> makeProbe() const override { return std::make_unique<TcpServerProbe>(); }
};

#include "networkmoduleplugin.moc"
