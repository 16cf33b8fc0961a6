#include "modbus/requestframe.h"

QByteArray RequestFrame::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

Crc16Result Crc16(const QByteArray &cmdstring, qint16 j)
{
    const int last = qMin(int(j), int(cmdstring.size()) - 1);
    quint16 crc = 0xFFFF;
    for (int i = 0; i <= last; ++i) {
        crc ^= quint8(cmdstring.at(i));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return {crc & 0xFF, quint8(crc >> 8)};
}

RequestFrame BuildRequestFrame(const RequestBytes &bytes)
{
    RequestFrame frame;
    std::copy(bytes.begin(), bytes.end(), frame.bytes.begin());
    const Crc16Result crc = Crc16(frame.toByteArray(), 5);
    frame.bytes[6] = quint8(crc.HiByte);
    frame.bytes[7] = crc.LoByte;
    return frame;
}

namespace {

// Hex digits by hand: QString::arg costs more than a frame's judging, and a
// received block is written out as it arrives.
void AppendHex(QString &text, quint8 b)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    text += QLatin1Char(Digits[b >> 4]);
    text += QLatin1Char(Digits[b & 0xF]);
}

} // namespace

QString FormatHex(quint8 bb)
{
    QString text;
    AppendHex(text, bb);
    return text;
}

QString RequestHex(const RequestFrame &frame)
{
    QString text;
    text.reserve(int(frame.bytes.size()) * 3);
    for (quint8 b : frame.bytes) {
        AppendHex(text, b);
        text += QLatin1Char(' ');
    }
    return text;
}

QString ReceivedHex(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() * 3);
    for (char b : bytes) {
        text += QLatin1Char(' ');
        AppendHex(text, quint8(b));
    }
    return text;
}

qint16 ExpectedReplyLength(const RequestFrame &frame)
{
    return qint16(2 * frame.bytes[5] + 5);
}
