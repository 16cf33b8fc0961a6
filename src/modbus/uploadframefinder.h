#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

struct LineSettings;

// Finds the frames a sensor sends unasked in a byte stream that may have been
// joined in the middle of one: an 11-byte frame (address, function, byte count
// 6, three values, CRC) whose CRC holds. Bytes before a frame are dropped, and
// so is a partial frame that the line's silence ended. Bytes that may still
// begin a frame are held for the next call.
class UploadFrameFinder
{
public:
    static constexpr int FrameLength = 11;

    struct Found
    {
        QList<QByteArray> frames;
        int dropped = 0; // bytes that belonged to no frame
    };

    // nowUs: a monotonic time in microseconds at which bytes were read.
    Found take(const QByteArray &bytes, qint64 nowUs);

    // The bytes that must still arrive before a frame can be complete, at least 1.
    int needed() const;

    void clear();
    void setSilenceUs(qint64 silenceUs) { m_silenceUs = silenceUs; }
    void setCharacterUs(qint64 characterUs) { m_characterUs = characterUs; }

private:
    bool mayBeginFrame(qsizetype at) const;

    QByteArray m_held;
    qint64 m_heldSinceUs = 0;
    qint64 m_silenceUs = 0;
    qint64 m_characterUs = 0;
};

// The time one character takes on the line: start bit, data bits, parity, stop bits.
qint64 CharacterMicroseconds(const LineSettings &line);

// The silence that ends an RTU frame: 3.5 character times, and above 19200 baud
// the fixed 1750 us that Modbus prescribes.
qint64 FrameSilenceMicroseconds(const LineSettings &line);
