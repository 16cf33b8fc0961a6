#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <deque>
#include <vector>

class QIODevice;

// The upload record's lines as data: the newest `capacity` lines, each kept as
// UTF-8 in chunks of a few thousand lines, so that a line costs its bytes and
// four more, not a string and a block of a text document. Lines are numbered
// from the first ever appended; dropping the oldest does not renumber the rest.
class RecordLines
{
public:
    explicit RecordLines(qsizetype capacity);

    // text holds whole lines, each ending CR LF; a last line without one is taken whole too.
    void appendText(QStringView text);
    void clear();

    qsizetype capacity() const { return m_capacity; }
    qsizetype count() const { return m_count; }
    // The number of the oldest line kept, and one past the newest.
    qint64 firstNumber() const { return m_appended - m_count; }
    qint64 endNumber() const { return m_appended; }

    // index 0 is the oldest line kept; without its line end.
    QString line(qsizetype index) const;
    // Lines from..to-1 (indexes), each followed by `end`.
    QString text(qsizetype from, qsizetype to, QStringView end) const;
    // Every line kept, each ending CR LF, as UTF-8.
    bool write(QIODevice &device) const;

    // What the lines take in memory, their chunks' slack included.
    qsizetype bytesHeld() const;

private:
    struct Chunk
    {
        QByteArray bytes;
        // Where each line ends in bytes.
        std::vector<quint32> ends;
    };
    static constexpr qsizetype LinesPerChunk = 4096;

    void append(QStringView line);
    void dropOldest();
    const Chunk &chunkOf(qsizetype index, qsizetype *within) const;
    static QByteArrayView bytesOf(const Chunk &chunk, qsizetype within);

    qsizetype m_capacity;
    std::deque<Chunk> m_chunks;
    // Lines of the first chunk already dropped.
    qsizetype m_dropped = 0;
    qsizetype m_count = 0;
    qint64 m_appended = 0;
};
