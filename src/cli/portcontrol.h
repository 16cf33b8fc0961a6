#pragma once

#include "cli/clioptions.h"
#include "serial/serialcontrol.h"

#include <memory>

// The serial control that the port names: a serial server's connection, or a
// serial line on COMn or a device path; a line that its user waits on
// (LinePort) when waitOnLine, else one that the event loop drives.
std::unique_ptr<SerialControl> MakePortControl(const PortName &port, bool waitOnLine = false);
