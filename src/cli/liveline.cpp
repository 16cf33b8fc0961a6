/*
 * Formats one reply as a CSV, text or JSON line and writes it to a device as bytes. format()
 * starts the buffer anew, and each helper appends at m_size. appendKey() goes before each value
 * except the CSV zone, since it writes the separator and, outside CSV, the key. Nothing here grows
 * the buffer, so the header and the first line together must fit its 512 characters.
 */
#include "cli/liveline.h"

#include "sensor/livereadings.h"
#include "sensor/registermap.h"
#include "sensor/replyregisters.h"

#include <QFileDevice>
#include <QTextStream>

namespace {

// In register order: one index picks both the key here and the register in the reply.
const char *const LiveKeys[LiveRegisterCount] = {"moisture", "voltage", "range", "mode", "wake", "sleep"};
constexpr qint64 MsecsPerDay = 86400000;

struct Civil
{
    qint64 year;
    int month, day, hour, minute, second, msec;
};

// The proleptic Gregorian date and time of epoch milliseconds (days from
// civil, after Howard Hinnant's public-domain algorithm).
Civil CivilOf(qint64 msecs)
{
    qint64 days = msecs / MsecsPerDay;
    qint64 rest = msecs % MsecsPerDay;
    // Division rounds toward zero, so times before 1970 borrow a day: -1 ms becomes day -1 with
    // 86399999 ms, which is 23:59:59.999 on 1969-12-31.
    if (rest < 0) {
        rest += MsecsPerDay;
        --days;
    }
    // Counts days from 1 March of year 0, so that a leap day falls at the end of its year. Epoch
    // day 0 becomes 719468: era 4, day of era 135080, year of era 369, day of year 306.
    days += 719468;
    // Rounds down for negative days too, where plain division would round up.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    // Months count from March: 0 is March, 9 December, 10 January. January and February thus
    // belong to the next calendar year, which the line below adds: 369 + 1600 + 1 = 1970.
    const int month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, int(rest / 3600000), int(rest / 60000 % 60), int(rest / 1000 % 60), int(rest % 1000)};
}

} // namespace

LiveLine::LiveLine(OutputFormat format)
    : m_format(format)
{
}

QByteArrayView LiveLine::format(const WallTime &when, quint8 address, const QByteArray &reply)
{
    m_size = 0;
    const bool csv = m_format == OutputFormat::Csv;
    // The header shares the buffer with the first line, so both go out in one write.
    if (csv && !m_headerDone) {
        append("\xEF\xBB\xBFtime,address");
        for (const char *key : LiveKeys) {
            append(',');
            append(key);
        }
        append(",zone\r\n");
    }
    m_headerDone = true;
    if (m_format == OutputFormat::Json)
        append('{');
    m_firstField = true;
    appendKey("time");
    if (csv)
        appendCsvLocal(when);
    else
        appendIsoUtc(when);
    appendKey("address");
    appendNumber(address);
    // Registers beyond the six that have keys are left out; a shorter reply gives fewer fields.
    const int registers = qMin(ReplyRegisterCount(reply), int(LiveRegisterCount));
    for (int i = 0; i < registers; ++i) {
        appendKey(LiveKeys[i]);
        // The text is written straight into the buffer, and its length moves the end on.
        m_size += LiveTextInto(i, ReplyRegisterAt(reply, i), m_text.data() + m_size);
    }
    switch (m_format) {
    case OutputFormat::Csv:
        append(',');
        appendZone(when.offsetSeconds);
        append("\r\n");
        break;
    case OutputFormat::Json:
        append("}\n");
        break;
    case OutputFormat::Text:
        append('\n');
        break;
    }
    return QByteArrayView(m_text.data(), m_size);
}

void LiveLine::append(QByteArrayView text)
{
    std::copy(text.begin(), text.end(), m_text.begin() + m_size);
    m_size += text.size();
}

// The separator before the field, and its key where the format writes keys.
void LiveLine::appendKey(const char *key)
{
    // For "address" after the time, CSV gets a comma, text a space and address=, JSON a comma and
    // the quoted key with its colon.
    const bool first = m_firstField;
    m_firstField = false;
    switch (m_format) {
    case OutputFormat::Csv:
        if (!first)
            append(',');
        break;
    case OutputFormat::Text:
        if (!first)
            append(' ');
        append(key);
        append('=');
        break;
    case OutputFormat::Json:
        if (!first)
            append(',');
        append('"');
        append(key);
        append("\":");
        break;
    }
}

void LiveLine::appendNumber(qint64 value, int width)
{
    char reversed[24];
    int n = 0;
    const bool negative = value < 0;
    quint64 magnitude = negative ? quint64(-value) : quint64(value);
    // Digits come lowest first and are written out backwards. The loop runs at least once, so 0
    // gives a digit, and up to width, so 7 at width 3 gives 007.
    do {
        reversed[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 || n < width);
    if (negative)
        append('-');
    while (n > 0)
        append(reversed[--n]);
}

// Qt::ISODateWithMs of the UTC time, 2026-12-31T17:20:59.574Z, quoted in JSON.
void LiveLine::appendIsoUtc(const WallTime &when)
{
    const bool json = m_format == OutputFormat::Json;
    if (json)
        append('"');
    appendDateTime(when.msecs, 'T');
    append('Z');
    if (json)
        append('"');
}

// CsvTime's "yyyy-MM-dd HH:mm:ss.zzz" of the local time.
void LiveLine::appendCsvLocal(const WallTime &when)
{
    // The offset is added and the sum formatted as if it were UTC: at 28800 seconds, 17:20:59
    // becomes 01:20:59 of the next day.
    appendDateTime(when.msecs + qint64(when.offsetSeconds) * 1000, ' ');
}

void LiveLine::appendDateTime(qint64 msecs, char between)
{
    const Civil t = CivilOf(msecs);
    appendNumber(t.year, 4);
    append('-');
    appendNumber(t.month, 2);
    append('-');
    appendNumber(t.day, 2);
    append(between);
    appendNumber(t.hour, 2);
    append(':');
    appendNumber(t.minute, 2);
    append(':');
    appendNumber(t.second, 2);
    append('.');
    appendNumber(t.msec, 3);
}

// CsvZone's "UTC+08:00".
void LiveLine::appendZone(int offsetSeconds)
{
    const int minutes = offsetSeconds / 60;
    // The sign is split off before dividing: -12600 seconds are -210 minutes, shown as UTC-03:30.
    const int magnitude = minutes < 0 ? -minutes : minutes;
    append(minutes < 0 ? "UTC-" : "UTC+");
    appendNumber(magnitude / 60, 2);
    append(':');
    appendNumber(magnitude % 60, 2);
}

void WriteLine(QTextStream &out, QByteArrayView line)
{
    QIODevice *device = out.device();
    if (!device) {
        out << QString::fromUtf8(line);
        out.flush();
        return;
    }
    // Text still waiting in the stream goes out first, or the line would overtake it.
    out.flush();
    device->write(line.data(), line.size());
    if (auto *file = qobject_cast<QFileDevice *>(device))
        file->flush();
}
