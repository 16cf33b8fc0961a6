#pragma once

#include "serial/servercontrol.h"

#include <QtPlugin>

// What the network module (kx4816n-network) offers the tool: the serial servers'
// backend, with Qt Network and what that brings (Kerberos, libproxy), which the
// tool loads only when a COMn given a serial server is first selected or opened.
// What it makes is of the module's own copy of the serial classes: the tool calls
// it and connects to OnComm by its member, and never casts it.
class NetworkModule
{
public:
    virtual ~NetworkModule() = default;
    virtual std::unique_ptr<ServerControl> makeControl() const = 0;
    virtual std::unique_ptr<ServerProbe> makeProbe() const = 0;
};

#define NetworkModule_iid "org.kx4816n-tool.NetworkModule/1"
Q_DECLARE_INTERFACE(NetworkModule, NetworkModule_iid)

// The module's file name without its system's suffix.
inline constexpr char NetworkModuleName[] = "kx4816n-network";

// The module where modules are (app/modules.h), loaded at the first call and kept;
// nullptr, with the loader's reason in failure, when none loads.
const NetworkModule *LoadNetworkModule(const QString &programFolder, QString *failure);
