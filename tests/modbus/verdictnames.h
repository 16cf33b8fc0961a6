#pragma once

#include "modbus/replyjudge.h"

#include <QtTest>

Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(ReplyForm)

// By name, so that a failed comparison says which verdict it got.
inline const char *VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Incomplete: return "Incomplete";
    case Verdict::Good: return "Good";
    case Verdict::Exception: return "Exception";
    case Verdict::BadCrc: return "BadCrc";
    case Verdict::ForeignAddress: return "ForeignAddress";
    case Verdict::ForeignFunction: return "ForeignFunction";
    case Verdict::ForeignCount: return "ForeignCount";
    case Verdict::EchoDiffers: return "EchoDiffers";
    case Verdict::CutShort: return "CutShort";
    case Verdict::Noise: return "Noise";
    case Verdict::NoAnswer: return "NoAnswer";
    case Verdict::Late: return "Late";
    case Verdict::Unrequested: return "Unrequested";
    case Verdict::Upload: return "Upload";
    }
    return "?";
}

namespace QTest {
template<>
inline char *toString(const Verdict &verdict)
{
    return qstrdup(VerdictName(verdict));
}
} // namespace QTest

// The request's first six bytes from hex; the request's own CRC plays no part in judging.
inline Expectation Expect(const QByteArray &requestHex, ReplyForm form)
{
    const QByteArray raw = QByteArray::fromHex(requestHex);
    RequestBytes bytes{};
    for (std::size_t i = 0; i < bytes.size() && qsizetype(i) < raw.size(); ++i)
        bytes[i] = quint8(raw.at(qsizetype(i)));
    return {BuildRequestFrame(bytes), form};
}
