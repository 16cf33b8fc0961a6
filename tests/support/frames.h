#pragma once

#include "modbus/requestframe.h"

#include <QByteArray>

// Bytes as a sensor sends them, its CRC appended (low byte first on the line).
inline QByteArray WithCrc(QByteArray bytes)
{
    const Crc16Result crc = Crc16(bytes, qint16(bytes.size() - 1));
    bytes.append(char(crc.HiByte)).append(char(crc.LoByte));
    return bytes;
}

// The 11-byte frame a sensor in active upload sends: moisture x100, voltage x1000, range x1000.
inline QByteArray UploadFrame(quint16 moisture, quint16 voltage, quint16 range = 1000)
{
    QByteArray bytes("\x01\x03\x06", 3);
    for (quint16 word : {moisture, voltage, range})
        bytes.append(char(word >> 8)).append(char(word & 0xFF));
    return WithCrc(bytes);
}
