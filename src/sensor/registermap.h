#pragma once

#include "modbus/requestframe.h"

#include <QtGlobal>

// The KX4816N as the tool talks to it: its registers, the request kinds under
// which good replies reach their decoders, and the byte layout of every request
// the window and kx4816n-cli send. Nothing else writes a register number.

// Request kinds. The numbers are the tool's own and never change: tests and the
// log's history know them.
constexpr qint16 LiveKind = 1;            // live values: single reads, polling, active upload
constexpr qint16 MoistureLowRawKind = 3;  // raw moisture voltage, into item 1
constexpr qint16 MoistureHighRawKind = 4; // raw moisture voltage, into item 2
constexpr qint16 AddressChangeKind = 5;
constexpr qint16 AddressKind = 6; // the address read, and the stores: both replies name the answering address
constexpr qint16 TemperatureLowRawKind = 7;  // raw temperature voltage, into item 7
constexpr qint16 TemperatureHighRawKind = 8; // raw temperature voltage, into item 8
constexpr qint16 ReadBackKind = 9;           // calibration items 1 to 8

// The two functions the sensor takes.
constexpr quint8 ReadFunction = 0x03;
constexpr quint8 WriteFunction = 0x06;

// Every sensor answers at this address as well as at its own, under its own.
constexpr quint8 UniversalAddress = 250;

// The live block, which the upload frame carries too as far as the range coefficient:
// moisture x100 (%), voltage x1000 (V), range coefficient x1000, mode, wake and sleep time.
constexpr quint16 MoistureRegister = 0x0000;
constexpr quint16 ModeRegister = 0x0003;
constexpr quint8 LiveRegisterCount = 6;
constexpr quint16 FirstItemRegister = 0x0006; // calibration items 1 to 8
constexpr quint8 ItemCount = 8;
constexpr quint16 MoistureRawRegister = 0x000E;
constexpr quint16 TemperatureRawRegister = 0x000F;

// Stores go one register at a time to their own block, row by row: mode, wake,
// sleep, then items 1 to 8; reads show the stored values at ModeRegister onwards.
constexpr quint16 FirstStoreRegister = 0x0A01;
constexpr int ParameterRowCount = 11;
constexpr int FirstItemRow = 3;
constexpr quint16 AddressChangeRegister = 0x0B00;

// count registers from first; the window's reads take the function from its box.
constexpr RequestBytes ReadRequest(quint8 address, quint16 first, quint8 count, quint8 function = ReadFunction)
{
    return {address, function, quint8(first >> 8), quint8(first & 0xFF), 0x00, count};
}

// One register: the first byte of the reply is the answering sensor's address.
constexpr RequestBytes AddressReadRequest(quint8 address = UniversalAddress)
{
    return ReadRequest(address, MoistureRegister, 1);
}

constexpr RequestBytes LiveReadRequest(quint8 address)
{
    return ReadRequest(address, MoistureRegister, LiveRegisterCount);
}

// Mode, wake, sleep and items 1 to 8: what the stores of every row left.
constexpr RequestBytes ParameterReadRequest(quint8 address)
{
    return ReadRequest(address, ModeRegister, quint8(ParameterRowCount));
}

// Row 0 to 10 of the store block.
constexpr RequestBytes StoreRequest(int row, quint16 value, quint8 address = UniversalAddress)
{
    const quint16 reg = quint16(FirstStoreRegister + row);
    return {address, WriteFunction, quint8(reg >> 8), quint8(reg & 0xFF), quint8(value >> 8), quint8(value & 0xFF)};
}

// Sent to the present address; the sensor answers under the new one.
constexpr RequestBytes AddressChangeRequest(quint8 present, quint8 next)
{
    return {present, WriteFunction, quint8(AddressChangeRegister >> 8), quint8(AddressChangeRegister & 0xFF), 0x00,
            next};
}
