#pragma once

#include "serial/serialcontrol.h"
#include "serial/serialserver.h"

#include <QString>

#include <memory>

// The serial control on a serial server's connection, as the window's router drives it.
class ServerControl : public SerialControl
{
public:
    using SerialControl::SerialControl;

    // The server's host and TCP port; change them only while closed.
    virtual void setServer(const QString &host, quint16 port) = 0;
};

// Whether a serial server takes connections, asked without waiting: each call
// starts an attempt or reports how the last one went, so that looking once a
// second for a server that is away never holds the window.
class ServerProbe
{
public:
    virtual ~ServerProbe() = default;
    virtual bool answers(const SerialServer &server) = 0;
};

// Both need Qt Network: linked in from kx_serial_tcp (serverbackends_linked.cpp)
// or, in the tool, from the module it loads at the first serial server
// (app/serverbackends_loaded.cpp). Nothing, with the reason in failure, when
// that module does not load.
std::unique_ptr<ServerControl> MakeServerControl(QString *failure);
std::unique_ptr<ServerProbe> MakeServerProbe(QString *failure);
