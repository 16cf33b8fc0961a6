#pragma once

#include "cli/clioptions.h"
#include "serial/serialcontrol.h"

#include <memory>

// The serial control that the port names: a serial server's connection, or a
// serial line on COMn or a device path.
std::unique_ptr<SerialControl> MakePortControl(const PortName &port);
