#pragma once

#include "cli/clioptions.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QTextStream;

struct Field
{
    QString key;
    QString value;
    bool number = false;  // json writes it bare, or null when empty
    QDateTime time{};     // a time, whose value is ISO 8601 UTC: csv gives it in the CSV form of record/csv.h
};

using Record = QList<Field>;

// Writes records one per line in the chosen format, flushing each: csv, in the
// CSV form of the window's log file, puts the keys of the first record in a
// header line before it, and a record's time offset from UTC last, as "zone".
class RecordWriter
{
public:
    RecordWriter(QTextStream &out, OutputFormat format);

    void write(const Record &record);
    // Appending to a file that has its header line already.
    void setHeaderWritten();

private:
    void writeCsv(const Record &record);

    QTextStream &m_out;
    OutputFormat m_format;
    bool m_headerDone = false;
};

QString TextLine(const Record &record);
QString JsonLine(const Record &record);
