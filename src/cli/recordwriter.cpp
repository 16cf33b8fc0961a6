#include "cli/recordwriter.h"

#include <QTextStream>

namespace {

QString Quoted(QString value)
{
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
        m_out << TextLine(record);
        break;
    case OutputFormat::Csv: {
        QStringList keys;
        QStringList values;
        for (const Field &field : record) {
            keys << field.key;
            values << field.value;
        }
        if (!m_headerDone)
            m_out << CsvLine(keys) << '\n';
        m_headerDone = true;
        m_out << CsvLine(values);
        break;
    }
    case OutputFormat::Json:
        m_out << JsonLine(record);
        break;
    }
    m_out << '\n';
    m_out.flush();
}

void RecordWriter::setHeaderWritten()
{
    m_headerDone = true;
}

QString TextLine(const Record &record)
{
    QStringList fields;
    for (const Field &field : record) {
        const bool plain = !field.value.isEmpty() && !field.value.contains(QLatin1Char(' '))
            && !field.value.contains(QLatin1Char('"')) && !field.value.contains(QLatin1Char('\\'));
        fields << field.key + QLatin1Char('=') + (plain ? field.value : Quoted(field.value));
    }
    return fields.join(QLatin1Char(' '));
}

QString CsvLine(const QStringList &cells)
{
    QStringList quoted;
    for (QString cell : cells) {
        if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n'))) {
            cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
            cell = QLatin1Char('"') + cell + QLatin1Char('"');
        }
        quoted << cell;
    }
    return quoted.join(QLatin1Char(','));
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
