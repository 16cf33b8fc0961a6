#pragma once

#include <QByteArray>

// Appends the CRC-16/MODBUS of the bytes so far, low-order byte first.
void AppendCrc(QByteArray &frame);

// True when the last two bytes are the CRC of the bytes before them.
bool HasValidCrc(const QByteArray &frame);
