#pragma once

#include "cli/clioptions.h"
#include "cli/wallclock.h"

#include <QByteArrayView>

#include <array>

class QTextStream;

// kx4816n-cli read's record of one good reply (time, address, the six live
// registers) as RecordWriter writes the same record, in UTF-8, formatted into
// one buffer kept from line to line: a read allocates nothing for its line.
class LiveLine
{
public:
    explicit LiveLine(OutputFormat format);

    // The line, and before the first in CSV the header with its byte-order mark;
    // valid until the next call.
    QByteArrayView format(const WallTime &when, quint8 address, const QByteArray &reply);

private:
    void append(char c) { m_text[m_size++] = c; }
    void append(QByteArrayView text);
    void appendKey(const char *key);
    void appendNumber(qint64 value, int width = 1);
    void appendIsoUtc(const WallTime &when);
    void appendCsvLocal(const WallTime &when);
    void appendDateTime(qint64 msecs, char between);
    void appendZone(int offsetSeconds);

    OutputFormat m_format;
    bool m_headerDone = false;
    bool m_firstField = true;
    // The header and a line with every register at its longest take some 200 characters.
    std::array<char, 512> m_text;
    qsizetype m_size = 0;
};

// Writes a line as it is to the stream's device (through the stream when it has none), flushed.
void WriteLine(QTextStream &out, QByteArrayView line);
