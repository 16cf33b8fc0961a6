/*
 * Judges a Modbus RTU reply by its length, function byte and CRC. ReplyLengthFor gives the length
 * a request calls for, CheckReply applies it to the bytes received, and ReplyVerdictText words a
 * failure.
 */
#include "modbus/replycheck.h"

namespace {

constexpr int ExceptionLength = 5;

} // namespace

bool CrcHolds(const QByteArray &bytes, qsizetype offset, qsizetype length)
{
    if (offset < 0 || length < 3 || offset + length > bytes.size())
        return false;
    // The second argument is the index of the last byte covered, not a count: for 8 bytes, 6 are
    // checked and the index is 5. It is capped to fit a qint16.
    const Crc16Result crc = Crc16(bytes.mid(offset, length - 2), qint16(qMin<qsizetype>(length - 3, 0x7FFF)));
    const qsizetype end = offset + length;
    return quint8(bytes.at(end - 2)) == crc.HiByte && quint8(bytes.at(end - 1)) == crc.LoByte;
}

int ReplyLengthFor(const RequestFrame &request)
{
    switch (request.bytes[1]) {
    case 0x05:
    case 0x06:
    case 0x0F:
    case 0x10:
        return 8;
    default:
        return ExpectedReplyLength(request);
    }
}

ReplyCheck CheckReply(const QByteArray &received, int expectedLength)
{
    if (received.size() < 2)
        return {};
    // Tested before expectedLength: an exception has only 5 bytes, so measured against a longer
    // normal reply it would stay Incomplete.
    if (quint8(received.at(1)) & 0x80) {
        if (received.size() < ExceptionLength)
            return {};
        if (!CrcHolds(received, 0, ExceptionLength))
            return {ReplyStatus::BadCrc, ExceptionLength, 0};
        return {ReplyStatus::Exception, ExceptionLength, quint8(received.at(2))};
    }
    if (expectedLength < 3 || received.size() < expectedLength)
        return {};
    if (!CrcHolds(received, 0, expectedLength))
        return {ReplyStatus::BadCrc, expectedLength, 0};
    return {ReplyStatus::Good, expectedLength, 0};
}

QString ReplyVerdictText(const ReplyCheck &check)
{
    switch (check.status) {
    case ReplyStatus::BadCrc:
        return QStringLiteral("校验错误");
    case ReplyStatus::Exception:
        return QStringLiteral("异常应答 ") + FormatHex(check.exceptionCode);
    case ReplyStatus::Incomplete:
    case ReplyStatus::Good:
        break;
    }
    return {};
}
