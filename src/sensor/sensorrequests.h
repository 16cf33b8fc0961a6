#pragma once

#include "sensor/registermap.h"

class Panel;

// A read of count registers from first, to the device address and function code
// of the Modbus settings boxes; boxes that are no number or do not fit a byte give 0.
RequestBytes BoxReadRequest(const Panel &panel, quint16 first, quint8 count);
