#pragma once

#include "requestframe.h"

class Panel;

// Every sensor answers at this address as well as at its own.
constexpr quint8 UniversalAddress = 250;

// A function-03 request to the device address and function code of the Modbus
// settings boxes; boxes that are no number or do not fit a byte give 0.
RequestBytes BoxReadRequest(const Panel &panel, quint8 firstRegister, quint8 count);
