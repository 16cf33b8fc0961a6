/*
 * Turns the raw registers of a live block into signed numbers, and numbers into text with two
 * decimals. The sign is settled first, as registers arrive as unsigned 16-bit values. Formatting
 * then works on integers alone and serves all three quantities, which differ only in divisor.
 */
#include "sensor/livereading.h"

#include "sensor/replyregisters.h"

qint32 SignedMoisture(qint32 value)
{
    // 65411 becomes -125, shown as -1.25; 20000 is the highest value left as it is.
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
    char text[HundredthsTextSize];
    // No terminator is written, so the text is bounded by the returned length.
    return QString::fromLatin1(text, FormatHundredthsInto(value, divisor, text));
}

int FormatHundredthsInto(qint32 value, qint32 divisor, char *out)
{
    const qint64 magnitude = qAbs(qint64(value));
    // 1235 over 1000 gives (247000 + 1000) / 2000 = 124, thus 1.24. The divisor must be positive.
    qint64 hundredths = (magnitude * 200 + divisor) / (2 * qint64(divisor));
    // Written from the last digit back: two decimals, the point, the whole part, the sign.
    char reversed[HundredthsTextSize];
    int n = 0;
    reversed[n++] = char('0' + hundredths % 10);
    reversed[n++] = char('0' + hundredths / 10 % 10);
    reversed[n++] = '.';
    hundredths /= 100;
    do {
        reversed[n++] = char('0' + hundredths % 10);
        hundredths /= 10;
    } while (hundredths > 0);
    if (value < 0)
        reversed[n++] = '-';
    for (int i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return n;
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
