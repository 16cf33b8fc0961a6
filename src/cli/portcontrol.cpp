#include "cli/portcontrol.h"

#include "serial/qserialportcontrol.h"
#include "serial/tcpportcontrol.h"

std::unique_ptr<SerialControl> MakePortControl(const PortName &port)
{
    if (!port.host.isEmpty()) {
        auto server = std::make_unique<TcpPortControl>();
        server->setServer(port.host, port.tcpPort);
        return server;
    }
    auto line = std::make_unique<QSerialPortControl>();
    line->setCommPort(port.comNumber);
    line->setDevice(port.device);
    return line;
}
