/*
 * Builds and checks the two CRC bytes that close a frame; the check recomputes them through
 * AppendCrc and compares.
 */
#include "rtu.h"

#include "modbus/requestframe.h"

void AppendCrc(QByteArray &frame)
{
    const Crc16Result crc = Crc16(frame, qint16(frame.size() - 1));
    frame.append(char(crc.HiByte));
    frame.append(char(crc.LoByte));
}

bool HasValidCrc(const QByteArray &frame)
{
    if (frame.size() < 3)
        return false;
    QByteArray body = frame.left(frame.size() - 2);
    AppendCrc(body);
    return body == frame;
}
