#include "cli/portcontrol.h"

#include "serial/lineport.h"
#include "serial/qserialportcontrol.h"
#include "serial/tcpportcontrol.h"

namespace {

template<typename Line>
std::unique_ptr<SerialControl> MakeLine(const PortName &port)
{
    auto line = std::make_unique<Line>();
    line->setCommPort(port.comNumber);
    line->setDevice(port.device);
    return line;
}

} // namespace

std::unique_ptr<SerialControl> MakePortControl(const PortName &port, bool waitOnLine)
{
    if (!port.host.isEmpty()) {
        auto server = std::make_unique<TcpPortControl>();
        server->setServer(port.host, port.tcpPort);
        return server;
    }
    return waitOnLine ? MakeLine<LinePort>(port) : MakeLine<QSerialPortControl>(port);
}
