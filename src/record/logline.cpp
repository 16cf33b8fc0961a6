#include "record/logline.h"

#include "sensor/receivedframe.h"

#include <QStringList>

#include <cstdlib>

namespace {

QString HexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

QByteArray LogFileStart()
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + LogHeader().toUtf8();
}

QString LogHeader()
{
    return QStringLiteral("时间,土壤水分(%),电压(V),量程系数,有效帧,说明,接收数据\r\n");
}

QString LogLine(const ReceivedFrame &frame)
{
    const std::optional<LiveReading> &reading = frame.reading;
    const QStringList fields{LogTimeStamp(frame.when),
                             reading ? MoistureText(reading->moisture) : QString(),
                             reading ? VoltageText(reading->voltage) : QString(),
                             reading ? RangeText(reading->range) : QString(),
                             frame.good ? QStringLiteral("1") : QStringLiteral("0"),
                             frame.verdict,
                             HexOf(frame.bytes)};
    QStringList quoted;
    for (const QString &field : fields)
        quoted << CsvField(field);
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString LogTimeStamp(const QDateTime &when)
{
    const int offset = when.offsetFromUtc() / 60;
    const int magnitude = std::abs(offset);
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1:%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString CsvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}
