#include "modbus/replyjudge.h"

#include <QList>

namespace {

constexpr quint8 ExceptionFlag = 0x80;
constexpr int ExceptionLength = 5;
constexpr int EchoLength = 8;
constexpr int ReadOverhead = 5; // address, function, byte count, CRC
constexpr quint8 LastDeviceAddress = 250;

quint8 At(const QByteArray &bytes, qsizetype at)
{
    return quint8(bytes.at(at));
}

bool IsWrite(quint8 function)
{
    return function == 0x05 || function == 0x06 || function == 0x0F || function == 0x10;
}

bool IsRead(quint8 function)
{
    return function >= 0x01 && function <= 0x04;
}

// The echo repeats register and value (or count) of the request.
bool EchoMatches(const Expectation &expected, const QByteArray &bytes, qsizetype offset)
{
    for (int i = 2; i < 6; ++i)
        if (At(bytes, offset + i) != expected.request.bytes[std::size_t(i)])
            return false;
    return true;
}

Judgement JudgeRead(const Expectation &expected, const QByteArray &bytes, qsizetype offset, qsizetype n)
{
    const int due = expected.length();
    if (n < 3)
        return {Verdict::Incomplete, due};
    const int told = At(bytes, offset + 2) + ReadOverhead;
    if (told == due) {
        if (n < due)
            return {Verdict::Incomplete, due};
        return {CrcHolds(bytes, offset, due) ? Verdict::Good : Verdict::BadCrc, due};
    }
    // Another byte count: a sound reply of that length, or the awaited reply with its count damaged.
    if (n >= told && CrcHolds(bytes, offset, told))
        return {Verdict::ForeignCount, told};
    // The awaited length came: its count is damaged, unless a sound frame of that length says otherwise.
    if (n >= due && (n >= told || told > due))
        return {CrcHolds(bytes, offset, due) ? Verdict::ForeignCount : Verdict::BadCrc, due};
    return {Verdict::Incomplete, int(n < qMin(told, due) ? qMin(told, due) : qMax(told, due))};
}

Judgement JudgeEcho(const Expectation &expected, const QByteArray &bytes, qsizetype offset, qsizetype n)
{
    if (n < EchoLength)
        return {Verdict::Incomplete, EchoLength};
    if (!CrcHolds(bytes, offset, EchoLength))
        return {Verdict::BadCrc, EchoLength};
    return {EchoMatches(expected, bytes, offset) ? Verdict::Good : Verdict::EchoDiffers, EchoLength};
}

// Besides the echo, the sensor's own short reply: the new address at index 3.
Judgement JudgeAddressChange(const Expectation &expected, const QByteArray &bytes, qsizetype offset, qsizetype n)
{
    const quint8 newAddress = expected.request.bytes[5];
    for (const int length : {6, 7}) {
        if (n < length)
            return {Verdict::Incomplete, length};
        if (CrcHolds(bytes, offset, length) && At(bytes, offset + 3) == newAddress)
            return {Verdict::Good, length};
    }
    return JudgeEcho(expected, bytes, offset, n);
}

} // namespace

int Expectation::length() const
{
    switch (form) {
    case ReplyForm::Read:
        return 2 * request.bytes[5] + ReadOverhead;
    case ReplyForm::Echo:
    case ReplyForm::AddressChange:
        break;
    }
    return EchoLength;
}

Expectation ExpectReply(const RequestFrame &request)
{
    return {request, IsWrite(request.bytes[1]) ? ReplyForm::Echo : ReplyForm::Read};
}

Expectation ExpectAddressChange(const RequestFrame &request)
{
    return {request, ReplyForm::AddressChange};
}

bool CrcHolds(const QByteArray &bytes, qsizetype offset, qsizetype length)
{
    if (offset < 0 || length < 3 || offset + length > bytes.size())
        return false;
    quint16 crc = 0xFFFF;
    for (qsizetype i = offset; i < offset + length - 2; ++i) {
        crc ^= At(bytes, i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    const qsizetype end = offset + length;
    return At(bytes, end - 2) == (crc & 0xFF) && At(bytes, end - 1) == (crc >> 8);
}

Judgement Judge(const Expectation &expected, const QByteArray &bytes, qsizetype offset)
{
    const qsizetype n = bytes.size() - offset;
    if (n < 2)
        return {Verdict::Incomplete, ExceptionLength};
    const quint8 from = At(bytes, offset);
    const bool addressFits = expected.anyAddress() ? from >= 1 && from <= LastDeviceAddress
                                                   : from == expected.address();
    const quint8 function = At(bytes, offset + 1);
    const bool exception = function == (expected.function() | ExceptionFlag);
    if (!addressFits || (function != expected.function() && !exception)) {
        const Verdict verdict = addressFits ? Verdict::ForeignFunction : Verdict::ForeignAddress;
        return {verdict, SoundFrameAt(bytes, offset)};
    }
    if (exception) {
        if (n < ExceptionLength)
            return {Verdict::Incomplete, ExceptionLength};
        if (!CrcHolds(bytes, offset, ExceptionLength))
            return {Verdict::BadCrc, ExceptionLength};
        return {Verdict::Exception, ExceptionLength, At(bytes, offset + 2)};
    }
    switch (expected.form) {
    case ReplyForm::Read:
        return JudgeRead(expected, bytes, offset, n);
    case ReplyForm::Echo:
        return JudgeEcho(expected, bytes, offset, n);
    case ReplyForm::AddressChange:
        break;
    }
    return JudgeAddressChange(expected, bytes, offset, n);
}

int SoundFrameAt(const QByteArray &bytes, qsizetype offset)
{
    const qsizetype n = bytes.size() - offset;
    if (offset < 0 || n < ExceptionLength)
        return 0;
    const quint8 function = At(bytes, offset + 1);
    int length = 0;
    if (function & ExceptionFlag)
        length = ExceptionLength;
    else if (IsRead(function))
        length = At(bytes, offset + 2) + ReadOverhead;
    else if (IsWrite(function))
        length = EchoLength;
    return n >= length && CrcHolds(bytes, offset, length) ? length : 0;
}

bool UploadFrameAt(const QByteArray &bytes, qsizetype offset)
{
    return offset >= 0 && bytes.size() - offset >= UploadFrameLength && At(bytes, offset + 1) == 0x03
        && At(bytes, offset + 2) == 2 * 3 && CrcHolds(bytes, offset, UploadFrameLength);
}

QList<quint16> ReplyWords(const QByteArray &reply)
{
    QList<quint16> words;
    for (qsizetype i = 3; i + 3 < reply.size(); i += 2)
        words << quint16(At(reply, i) << 8 | At(reply, i + 1));
    return words;
}
