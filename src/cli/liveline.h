#pragma once

#include "cli/clioptions.h"
#include "cli/wallclock.h"

#include <QByteArray>

class QTextStream;

// kx4816n-cli read's record of one good reply (time, address, the six live
// registers) as RecordWriter writes the same record, in UTF-8, formatted into
// one buffer kept from line to line: a read allocates nothing for its line.
class LiveLine
{
public:
    explicit LiveLine(OutputFormat format);

    // The line, and before the first in CSV the header with its byte-order mark.
    const QByteArray &format(const WallTime &when, quint8 address, const QByteArray &reply);

private:
    void appendKey(const char *key);
    void appendNumber(qint64 value, int width = 1);
    void appendIsoUtc(const WallTime &when);
    void appendCsvLocal(const WallTime &when);
    void appendDateTime(qint64 msecs, char between);
    void appendZone(int offsetSeconds);

    OutputFormat m_format;
    bool m_headerDone = false;
    bool m_firstField = true;
    QByteArray m_line;
};

// Writes a line as it is to the stream's device (through the stream when it has none), flushed.
void WriteLine(QTextStream &out, const QByteArray &line);
