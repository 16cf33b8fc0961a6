/*
 * Keeps the newest lines in a queue of chunks: append() fills the last chunk and opens another
 * when it is full, while dropOldest() counts off lines at the front and frees a chunk once all its
 * lines are gone. Reading turns an index into a chunk and a place in it through chunkOf() and
 * bytesOf().
 */
#include "record/recordlines.h"

#include <QIODevice>

RecordLines::RecordLines(qsizetype capacity)
    : m_capacity(qMax<qsizetype>(1, capacity))
{
}

void RecordLines::appendText(QStringView text)
{
    const QStringView end = u"\r\n";
    // A line end that closes the text leaves nothing behind it, so no empty line is added;
    // "a\r\nb" gives a and b.
    while (!text.isEmpty()) {
        const qsizetype at = text.indexOf(end);
        if (at < 0) {
            append(text);
            return;
        }
        append(text.left(at));
        text = text.mid(at + end.size());
    }
}

void RecordLines::append(QStringView line)
{
    if (m_chunks.empty() || qsizetype(m_chunks.back().ends.size()) == LinesPerChunk) {
        // A full chunk gives back what its growth reserved.
        if (!m_chunks.empty())
            m_chunks.back().bytes.squeeze();
        m_chunks.emplace_back();
        m_chunks.back().ends.reserve(std::size_t(LinesPerChunk));
    }
    Chunk &chunk = m_chunks.back();
    chunk.bytes += line.toUtf8();
    chunk.ends.push_back(quint32(chunk.bytes.size()));
    ++m_count;
    ++m_appended;
    if (m_count > m_capacity)
        dropOldest();
}

void RecordLines::dropOldest()
{
    // Dropped lines still hold their bytes until their chunk goes. The capacity is at least 1, so
    // the newest line stays and a chunk freed here was a full one.
    --m_count;
    if (++m_dropped < qsizetype(m_chunks.front().ends.size()))
        return;
    m_chunks.pop_front();
    m_dropped = 0;
}

void RecordLines::clear()
{
    // m_appended stays as it is, so line numbers go on after a clear instead of starting again.
    m_chunks.clear();
    m_dropped = 0;
    m_count = 0;
}

const RecordLines::Chunk &RecordLines::chunkOf(qsizetype index, qsizetype *within) const
{
    // Every chunk but the last is full, so the place is arithmetic, not a search.
    const qsizetype at = index + m_dropped;
    *within = at % LinesPerChunk;
    return m_chunks[std::size_t(at / LinesPerChunk)];
}

QByteArrayView RecordLines::bytesOf(const Chunk &chunk, qsizetype within)
{
    // A line begins where the one before it ends; the first of a chunk has no entry before it and
    // begins at 0.
    const qsizetype begin = within == 0 ? 0 : qsizetype(chunk.ends[std::size_t(within - 1)]);
    return QByteArrayView(chunk.bytes).sliced(begin, qsizetype(chunk.ends[std::size_t(within)]) - begin);
}

QString RecordLines::line(qsizetype index) const
{
    qsizetype within = 0;
    const Chunk &chunk = chunkOf(index, &within);
    return QString::fromUtf8(bytesOf(chunk, within));
}

QString RecordLines::text(qsizetype from, qsizetype to, QStringView end) const
{
    QString text;
    for (qsizetype i = from; i < to; ++i) {
        text += line(i);
        text += end;
    }
    return text;
}

bool RecordLines::write(QIODevice &device) const
{
    for (qsizetype i = 0; i < m_count; ++i) {
        qsizetype within = 0;
        const Chunk &chunk = chunkOf(i, &within);
        const QByteArrayView bytes = bytesOf(chunk, within);
        if (device.write(bytes.data(), bytes.size()) < 0 || device.write("\r\n", 2) < 0)
            return false;
    }
    return true;
}

qsizetype RecordLines::bytesHeld() const
{
    qsizetype held = 0;
    for (const Chunk &chunk : m_chunks)
        held += chunk.bytes.capacity() + qsizetype(chunk.ends.capacity() * sizeof(quint32)) + qsizetype(sizeof(Chunk));
    return held;
}
