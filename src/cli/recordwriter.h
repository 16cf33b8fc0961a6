#pragma once

#include "cli/clioptions.h"

#include <QList>
#include <QString>

class QTextStream;

struct Field
{
    QString key;
    QString value;
    bool number = false;  // json writes it bare, or null when empty
};

using Record = QList<Field>;

// Writes records one per line in the chosen format, flushing each: csv puts the
// keys of the first record in a header line before it.
class RecordWriter
{
public:
    RecordWriter(QTextStream &out, OutputFormat format);

    void write(const Record &record);
    // Appending to a file that has its header line already.
    void setHeaderWritten();

private:
    QTextStream &m_out;
    OutputFormat m_format;
    bool m_headerDone = false;
};

QString TextLine(const Record &record);
QString CsvLine(const QStringList &cells);
QString JsonLine(const Record &record);
