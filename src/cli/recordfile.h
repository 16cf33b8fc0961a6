#pragma once

#include "cli/recordwriter.h"

#include <QFile>
#include <QString>
#include <QTextStream>

// A file that takes records one per line, each appended and synced to disk
// before write() returns. A CSV file that holds lines already goes on under
// its header, which must be the one given.
class RecordFile
{
public:
    explicit RecordFile(OutputFormat format);

    bool open(const QString &path, const QString &csvHeader, QString *error);
    bool write(const Record &record, QString *error);

private:
    bool headerFits(const QString &csvHeader, QString *error);

    OutputFormat m_format;
    QFile m_file;
    QTextStream m_stream;
    RecordWriter m_writer;
};
