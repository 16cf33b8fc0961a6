#include "record/logline.h"

#include "record/csv.h"
#include "modbus/receivedframe.h"

namespace {

QString HexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

QByteArray LogFileStart()
{
    return CsvStart({QStringLiteral("时间"), QStringLiteral("土壤水分(%)"), QStringLiteral("电压(V)"),
                     QStringLiteral("量程系数"), QStringLiteral("有效帧"), QStringLiteral("说明"),
                     QStringLiteral("接收数据"), QStringLiteral("时区")})
        .toUtf8();
}

QString LogLine(const ReceivedFrame &frame, qint16 readingsKind)
{
    const bool readings = frame.good && frame.kind == readingsKind;
    return CsvLine({CsvTime(frame.when),
                    readings ? frame.moisture : QString(),
                    readings ? frame.voltage : QString(),
                    readings ? frame.range : QString(),
                    frame.good ? QStringLiteral("1") : QStringLiteral("0"),
                    frame.verdict,
                    HexOf(frame.bytes),
                    CsvZone(frame.when)});
}
