/*
 * Turns a typed duration into whole milliseconds, or nullopt when the text does not fit the
 * pattern or the result is out of range.
 */
#include "cli/duration.h"

#include <QRegularExpression>

#include <cmath>

std::optional<int> ReadDuration(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)(ms|s|m|h)?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString unit = match.captured(2);
    const double scale = unit == QLatin1String("ms") ? 1
        : unit == QLatin1String("m")                 ? 60000
        : unit == QLatin1String("h")                 ? 3600000
                                                     : 1000;
    // 1.5h gives 1.5 * 3600000 = 5400000; 0.4ms rounds to 0 and is refused below.
    const double ms = std::round(match.captured(1).toDouble() * scale);
    // A day at most: a longer period is a collector that never collects.
    if (ms < 1 || ms > 86400000)
        return std::nullopt;
    return int(ms);
}
