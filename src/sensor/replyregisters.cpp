#include "sensor/replyregisters.h"

#include "sensor/panel.h"

QList<quint16> ReplyRegisters(const QByteArray &received)
{
    QList<quint16> values;
    if (received.size() < 3)
        return values;
    const int byteCount = quint8(received.at(2));
    for (int i = 3; i <= byteCount + 1 && i + 1 < received.size(); i += 2) {
        const quint16 value = quint16(quint8(received.at(i)) * 256 + quint8(received.at(i + 1)));
        values << (value == 0xFFFF ? quint16(0) : value);
    }
    return values;
}

void ApplyValueWrites(Panel &panel, const ValueWrites &writes)
{
    for (const ValueWrite &write : writes.texts)
        panel.setValue(write.index, write.text);
    for (int index : writes.black)
        panel.setValueBlack(index);
}
