#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

// Bytes 0 to 5 of a request: address, function, register or value high/low, count high/low.
using RequestBytes = std::array<quint8, 6>;

// An 8-byte Modbus RTU request, in line order; bytes 6 and 7 are the CRC, low-order byte first.
struct RequestFrame
{
    std::array<quint8, 8> bytes{};

    QByteArray toByteArray() const;
};

// CRC-16/MODBUS: init 0xFFFF, reflected polynomial 0xA001, no final XOR.
// HiByte is the CRC's low-order byte, sent first; LoByte its high-order byte, sent second.
struct Crc16Result
{
    qint32 HiByte = 0;
    quint8 LoByte = 0;
};

// CRC over cmdstring[0..j]; j is clamped to the bytes that exist.
Crc16Result Crc16(const QByteArray &cmdstring, qint16 j);

RequestFrame BuildRequestFrame(const RequestBytes &bytes);

// Two uppercase hex digits: 0x0A gives "0A".
QString FormatHex(quint8 bb);

// "01 03 00 00 00 01 84 0A ": two digits and a space per byte.
QString RequestHex(const RequestFrame &frame);

// " 01 03 02": a space and two digits per byte, as received bytes are shown.
QString ReceivedHex(const QByteArray &bytes);

// Reply length of a function-03 request: address, function, byte count,
// two bytes per register, two CRC bytes. The count's high byte does not enter.
qint16 ExpectedReplyLength(const RequestFrame &frame);
