/*
 * Cuts complete frames out of a byte stream by testing successive positions and sliding on one
 * byte where no frame holds. take appends the new bytes to m_held, which carries an unfinished
 * tail over to the next call, so calls must follow the order of reading. The two functions at the
 * end derive character and silence times from the line settings.
 */
#include "modbus/uploadframefinder.h"

#include "serial/linesettings.h"
#include "modbus/replycheck.h"

#include <cmath>

namespace {

constexpr quint8 UploadByteCount = 6;

} // namespace

UploadFrameFinder::Found UploadFrameFinder::take(const QByteArray &bytes, qint64 nowUs)
{
    Found found;
    // The new bytes needed at least their own line time; anything longer since
    // the held bytes was a gap, and a frame has none.
    const qint64 lineTimeUs = bytes.size() * m_characterUs;
    if (!m_held.isEmpty() && nowUs - m_heldSinceUs > m_silenceUs + lineTimeUs) {
        found.dropped += int(m_held.size());
        m_held.clear();
    }
    m_held += bytes;
    qsizetype at = 0;
    while (m_held.size() - at >= FrameLength) {
        if (mayBeginFrame(at) && CrcHolds(m_held, at, FrameLength)) {
            found.frames << m_held.mid(at, FrameLength);
            at += FrameLength;
        } else {
            ++found.dropped;
            ++at;
        }
    }
    // The tail is too short for a whole frame, but leading bytes that cannot begin one can already
    // go.
    while (at < m_held.size() && !mayBeginFrame(at)) {
        ++found.dropped;
        ++at;
    }
    m_held.remove(0, at);
    m_heldSinceUs = nowUs;
    return found;
}

int UploadFrameFinder::needed() const
{
    // take leaves at most 10 bytes held, so this is 1 to 11.
    return FrameLength - int(m_held.size());
}

void UploadFrameFinder::clear()
{
    m_held.clear();
}

bool UploadFrameFinder::mayBeginFrame(qsizetype at) const
{
    const qsizetype available = m_held.size() - at;
    if (available >= 2 && (quint8(m_held.at(at + 1)) & 0x80))
        return false;
    return available < 3 || quint8(m_held.at(at + 2)) == UploadByteCount;
}

qint64 CharacterMicroseconds(const LineSettings &line)
{
    if (line.baudRate <= 0)
        return 0;
    const double stopBits = line.stopBits == QSerialPort::OneStop ? 1 : line.stopBits == QSerialPort::TwoStop ? 2 : 1.5;
    // 9600 baud, 8 data bits, no parity, one stop bit: 1 + 8 + 0 + 1 = 10 bits, 1041.67 us,
    // rounded up to 1042.
    const double bits = 1 + int(line.dataBits) + (line.parity == QSerialPort::NoParity ? 0 : 1) + stopBits;
    return qint64(std::ceil(bits * 1e6 / line.baudRate));
}

qint64 FrameSilenceMicroseconds(const LineSettings &line)
{
    if (line.baudRate > 19200)
        return 1750;
    return qint64(std::ceil(3.5 * double(CharacterMicroseconds(line))));
}
