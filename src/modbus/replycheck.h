#pragma once

#include "modbus/requestframe.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// How a Modbus RTU master judges the reply at the start of the bytes it read.
enum class ReplyStatus {
    Incomplete, // fewer bytes than the reply needs: nothing judged
    Good,       // the CRC holds over the expected length
    BadCrc,     // the CRC does not hold
    Exception,  // a 5-byte exception reply (function | 0x80) whose CRC holds
};

struct ReplyCheck
{
    ReplyStatus status = ReplyStatus::Incomplete;
    int length = 0;           // the bytes that make the judged frame; 0 when incomplete
    quint8 exceptionCode = 0; // for Exception: byte 2 of the reply
};

// Whether bytes[offset + length - 2] and the byte after hold the CRC-16/MODBUS
// of the bytes before them from offset, low-order byte first. False for a range
// that does not lie within bytes or is shorter than 3 bytes.
bool CrcHolds(const QByteArray &bytes, qsizetype offset, qsizetype length);

// The length of the normal reply to a request: 8 for the writes (05, 06, 0F,
// 10), whose reply echoes address, register and value or count; otherwise a
// read of registers: 2 x count + 5.
int ReplyLengthFor(const RequestFrame &request);

// Judges the reply at the start of received: an exception reply by its 5
// bytes, any other reply by expectedLength bytes. Bytes behind the frame
// are not looked at.
ReplyCheck CheckReply(const QByteArray &received, int expectedLength);

// What the upload record says of a frame that fails: "校验错误" or "异常应答 02";
// empty for Good and Incomplete.
QString ReplyVerdictText(const ReplyCheck &check);
