#include "sensor/livereading.h"

#include "sensor/replyregisters.h"

qint32 SignedMoisture(qint32 value)
{
    return value > 20000 ? value - 65536 : value;
}

qint32 SignedVoltage(qint32 value)
{
    return value > 32768 ? value - 65536 : value;
}

std::optional<LiveReading> DecodeLiveReading(const QByteArray &frame)
{
    const QList<quint16> values = ReplyRegisters(frame);
    if (values.size() < 3)
        return std::nullopt;
    return LiveReading{SignedMoisture(values.at(0)), SignedVoltage(values.at(1)), values.at(2)};
}

QString FormatHundredths(qint32 value, qint32 divisor)
{
    const qint64 magnitude = qAbs(qint64(value));
    const qint64 hundredths = (magnitude * 200 + divisor) / (2 * qint64(divisor));
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(hundredths / 100) + QLatin1Char('.')
        + QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0'));
}

QString MoistureText(qint32 hundredths)
{
    return FormatHundredths(hundredths, 100);
}

QString VoltageText(qint32 millivolts)
{
    return FormatHundredths(millivolts, 1000);
}

QString RangeText(qint32 thousandths)
{
    return FormatHundredths(thousandths, 1000);
}
