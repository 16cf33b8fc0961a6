/*
 * Puts the outcome of one poll into a CSV row. The transaction's status decides the status word
 * first, and only for a missing or bad reply does the frame's verdict refine it; the value cells
 * are filled only when the poll is done.
 */
#include "record/readingline.h"

#include "record/csv.h"
#include "sensor/livereadings.h"

#include <cstdlib>

namespace {

// The value columns from moisture to mode in ReadingColumns(); both must change together.
constexpr int ValueCount = 4;

QString VerdictStatus(Verdict verdict)
{
    switch (verdict) {
    case Verdict::BadCrc:
        return QStringLiteral("bad-crc");
    case Verdict::CutShort:
        return QStringLiteral("cut-short");
    case Verdict::ForeignAddress:
    case Verdict::ForeignFunction:
    case Verdict::ForeignCount:
    case Verdict::EchoDiffers:
    case Verdict::Unrequested:
    case Verdict::Upload:
        return QStringLiteral("foreign-reply");
    case Verdict::Noise:
        return QStringLiteral("noise");
    case Verdict::Late:
        return QStringLiteral("late-reply");
    case Verdict::Incomplete:
    case Verdict::Good:
    case Verdict::Exception:
    case Verdict::NoAnswer:
        break;
    }
    return QStringLiteral("no-answer");
}

} // namespace

QString ReadingStatus(const TransactionResult &result)
{
    switch (result.status) {
    case TransactionResult::Done:
        return QStringLiteral("ok");
    case TransactionResult::ExceptionReply:
        // Padded with a zero to two decimal digits: code 2 gives exception-02.
        return QStringLiteral("exception-%1").arg(result.exceptionCode, 2, 10, QLatin1Char('0'));
    case TransactionResult::PortError:
    case TransactionResult::Cancelled:
        return QStringLiteral("line-failed");
    case TransactionResult::NoAnswer:
    case TransactionResult::BadReply:
        break;
    }
    return VerdictStatus(result.verdict);
}

QStringList ReadingValues(const TransactionResult &result)
{
    // Starts with four empty texts, so the row keeps its width when nothing was decoded; texts
    // with an index of 4 or more are dropped.
    QStringList values(ValueCount);
    if (result.status == TransactionResult::Done)
        for (const ValueWrite &value : DecodeLiveValues(result.reply, 0).texts)
            if (value.index < ValueCount)
                values[value.index] = value.text;
    return values;
}

QString UtcOffsetText(int seconds)
{
    // The sign is kept apart, as / and % of a negative number would carry it into both parts:
    // -12600 s is 210 minutes, written -03:30.
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QStringList ReadingColumns()
{
    return {QStringLiteral("time"),  QStringLiteral("utc_offset"), QStringLiteral("address"),
            QStringLiteral("moisture"), QStringLiteral("voltage"), QStringLiteral("range"),
            QStringLiteral("mode"),  QStringLiteral("status")};
}

QString ReadingCsvLine(const QDateTime &when, quint8 address, const TransactionResult &result)
{
    // Three leading cells, four values and the status match the eight names of ReadingColumns().
    // The offset is read from when itself, since the UTC copy's is zero.
    return CsvLine(QStringList{when.toUTC().toString(Qt::ISODateWithMs), UtcOffsetText(when.offsetFromUtc()),
                               QString::number(address)}
                   + ReadingValues(result) + QStringList{ReadingStatus(result)});
}
