#include "cli/portcontrol.h"

#include "serial/lineport.h"
#include "serial/qserialportcontrol.h"

namespace {

template<typename Line>
std::unique_ptr<Line> MakeLine(const PortName &port)
{
    auto line = std::make_unique<Line>();
    line->setCommPort(port.comNumber);
    line->setDevice(port.device);
    return line;
}

} // namespace

// A serial server is a socket either way: the event loop is told of it by
// LinePort's own events, without Qt Network.
std::unique_ptr<SerialControl> MakePortControl(const PortName &port, bool waitOnLine)
{
    if (!port.host.isEmpty()) {
        auto server = MakeLine<LinePort>(port);
        server->setServer(port.host, port.tcpPort);
        server->setRaisesEvents(!waitOnLine);
        return server;
    }
    if (waitOnLine)
        return MakeLine<LinePort>(port);
    return MakeLine<QSerialPortControl>(port);
}
