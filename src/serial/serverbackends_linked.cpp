/*
 * Builds the TCP control and probe directly; no module is loaded, so the failure text stays
 * untouched.
 */
#include "serial/servercontrol.h"

#include "serial/tcpportcontrol.h"
#include "serial/tcpserverprobe.h"

std::unique_ptr<ServerControl> MakeServerControl(QString *)
{
    return std::make_unique<TcpPortControl>();
}

std::unique_ptr<ServerProbe> MakeServerProbe(QString *)
{
    return std::make_unique<TcpServerProbe>();
}
