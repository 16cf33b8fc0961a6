#include "cli/readingrecord.h"

#include "sensor/livereadings.h"

namespace {

// The live registers a reading keeps: moisture, voltage, range coefficient, mode.
const char *const ValueKeys[] = {"moisture", "voltage", "range", "mode"};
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

QString OffsetText(int seconds)
{
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString ReadingStatus(const TransactionResult &result)
{
    switch (result.status) {
    case TransactionResult::Done:
        return QStringLiteral("ok");
    case TransactionResult::ExceptionReply:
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

Record ReadingRecord(const QDateTime &when, quint8 address, const TransactionResult &result)
{
    Record record{{QStringLiteral("time"), when.toUTC().toString(Qt::ISODateWithMs)},
                  {QStringLiteral("utc_offset"), OffsetText(when.offsetFromUtc())},
                  {QStringLiteral("address"), QString::number(address), true}};
    QStringList values(ValueCount);
    if (result.status == TransactionResult::Done)
        for (const ValueWrite &value : DecodeLiveValues(result.reply, 0).texts)
            if (value.index < ValueCount)
                values[value.index] = value.text;
    for (int i = 0; i < ValueCount; ++i)
        record << Field{QLatin1String(ValueKeys[i]), values.at(i), true};
    record << Field{QStringLiteral("status"), ReadingStatus(result)};
    return record;
}

QStringList ReadingKeys()
{
    QStringList keys;
    for (const Field &field : ReadingRecord(QDateTime::currentDateTime(), 1, {}))
        keys << field.key;
    return keys;
}
