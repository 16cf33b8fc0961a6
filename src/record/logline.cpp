/*
 * Builds the log's header row and one CSV row per frame. A cell is tied to its heading by position
 * alone, so the two lists must keep the same order and length.
 */
#include "record/logline.h"

#include "record/csv.h"
#include "sensor/receivedframe.h"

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

QString LogLine(const ReceivedFrame &frame)
{
    // A frame without a reading still gets its line; three empty cells hold the places of the
    // columns after them.
    const std::optional<LiveReading> &reading = frame.reading;
    return CsvLine({CsvTime(frame.when),
                    reading ? MoistureText(reading->moisture) : QString(),
                    reading ? VoltageText(reading->voltage) : QString(),
                    reading ? RangeText(reading->range) : QString(),
                    frame.good ? QStringLiteral("1") : QStringLiteral("0"),
                    frame.verdict,
                    HexOf(frame.bytes),
                    CsvZone(frame.when)});
}
