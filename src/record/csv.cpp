/*
 * Builds CSV text from cells and formats times for it. CsvLine passes each cell through CsvField,
 * and CsvStart is such a line behind the byte order mark, so it belongs once, at the top of a
 * file.
 */
#include "record/csv.h"

#include <cstdlib>

QString CsvStart(const QStringList &names)
{
    return QChar(0xFEFF) + CsvLine(names);
}

QString CsvLine(const QStringList &cells)
{
    QStringList quoted;
    for (const QString &cell : cells)
        quoted << CsvField(cell);
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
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

QString CsvTime(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString CsvZone(const QDateTime &when)
{
    const int offset = when.offsetFromUtc() / 60;
    // An offset of -210 minutes gives 210, then 3 and 30: UTC-03:30. The sign comes from offset,
    // since -30 / 60 is 0 and would lose it.
    const int magnitude = std::abs(offset);
    return QStringLiteral("UTC%1%2:%3")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}
