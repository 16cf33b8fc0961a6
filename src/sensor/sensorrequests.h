#pragma once

#include "modbus/requestframe.h"

class Panel;

// Every sensor answers at this address as well as at its own.
constexpr quint8 UniversalAddress = 250;

// One register from 250: the first byte of the reply is the answering sensor's address.
constexpr RequestBytes AddressReadRequest{UniversalAddress, 0x03, 0x00, 0x00, 0x00, 0x01};

// A function-03 request to the device address and function code of the Modbus
// settings boxes; boxes that are no number or do not fit a byte give 0.
RequestBytes BoxReadRequest(const Panel &panel, quint8 firstRegister, quint8 count);
