/*
 * Takes 16-bit registers, high byte first, out of a raw reply whose data begins after 3 bytes, and
 * passes a decoder's collected writes on to the panel.
 */
#include "sensor/replyregisters.h"

#include "sensor/panel.h"

QList<quint16> ReplyRegisters(const QByteArray &received)
{
    QList<quint16> values;
    const int count = ReplyRegisterCount(received);
    for (int index = 0; index < count; ++index)
        values << ReplyRegisterAt(received, index);
    return values;
}

int ReplyRegisterCount(const QByteArray &received)
{
    if (received.size() < 3)
        return 0;
    const qsizetype announced = quint8(received.at(2)) / 2;
    // A reply of 8 bytes that announces 6 gives min(3, 2) = 2 registers, so the odd last byte is
    // not read.
    const qsizetype arrived = (received.size() - 3) / 2;
    return int(qMin(announced, arrived));
}

quint16 ReplyRegisterAt(const QByteArray &received, int index)
{
    // index must lie below ReplyRegisterCount for the same bytes; index 1 reads bytes 5 and 6.
    const qsizetype at = 3 + 2 * qsizetype(index);
    const quint16 value = quint16(quint8(received.at(at)) * 256 + quint8(received.at(at + 1)));
    return value == 0xFFFF ? quint16(0) : value;
}

void ApplyValueWrites(Panel &panel, const ValueWrites &writes)
{
    for (const ValueWrite &write : writes.texts)
        panel.setValue(write.index, write.text);
    for (int index : writes.black)
        panel.setValueBlack(index);
}
