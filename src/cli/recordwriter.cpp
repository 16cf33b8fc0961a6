/*
 * Renders records as text, CSV or JSON lines on a text stream. write picks the form by the format
 * given at construction. TextLine and JsonLine build their line from the record alone, without a
 * newline, while CSV also depends on whether the header has gone out, which m_headerDone
 * remembers.
 */
#include "cli/recordwriter.h"

#include "record/csv.h"

#include <QTextStream>

namespace {

QString Quoted(QString value)
{
    // Backslashes go first: done after the quotes, this would also double the ones just put before
    // them.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString JsonString(const QString &value)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

} // namespace

RecordWriter::RecordWriter(QTextStream &out, OutputFormat format)
    : m_out(out)
    , m_format(format)
{
}

void RecordWriter::write(const Record &record)
{
    switch (m_format) {
    case OutputFormat::Text:
        m_out << TextLine(record) << '\n';
        break;
    case OutputFormat::Csv:
        writeCsv(record);
        break;
    case OutputFormat::Json:
        m_out << JsonLine(record) << '\n';
        break;
    }
    m_out.flush();
}

void RecordWriter::writeCsv(const Record &record)
{
    QStringList keys;
    QStringList cells;
    QDateTime stamped;
    for (const Field &field : record) {
        keys << field.key;
        cells << (field.time.isValid() ? CsvTime(field.time) : field.value);
        if (field.time.isValid())
            stamped = field.time;
    }
    // The last valid time in the record gives the zone; without one the column is left out.
    if (stamped.isValid()) {
        keys << QStringLiteral("zone");
        cells << CsvZone(stamped);
    }
    // The keys come from this record alone, so later records need the same fields in the same
    // order to fit the columns.
    if (!m_headerDone)
        m_out << CsvStart(keys);
    m_headerDone = true;
    m_out << CsvLine(cells);
}

void RecordWriter::setHeaderWritten()
{
    m_headerDone = true;
}

QString TextLine(const Record &record)
{
    QStringList fields;
    for (const Field &field : record) {
        // An empty value is quoted too, giving key="".
        const bool plain = !field.value.isEmpty() && !field.value.contains(QLatin1Char(' '))
            && !field.value.contains(QLatin1Char('"')) && !field.value.contains(QLatin1Char('\\'));
        fields << field.key + QLatin1Char('=') + (plain ? field.value : Quoted(field.value));
    }
    return fields.join(QLatin1Char(' '));
}

QString JsonLine(const Record &record)
{
    QStringList members;
    for (const Field &field : record)
        members << JsonString(field.key) + QLatin1Char(':')
                + (!field.number              ? JsonString(field.value)
                       : field.value.isEmpty() ? QStringLiteral("null")
                                               : field.value);
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}
