// The checked transaction's judgement of a reply over arbitrary bytes: the first
// six bytes make the request, the rest is what came back. Beyond not crashing or
// reading past the bytes, a good reply has exactly the request's reply length
// and a CRC that holds, an exception is five bytes, an incomplete one names a
// length beyond what is there, and a good read yields a value per register.
#include "check.h"
#include "modbus/replycheck.h"
#include "modbus/transaction.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    RequestBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = data[i];
    const RequestFrame request = BuildRequestFrame(bytes);
    // An exact copy of the rest, so that the sanitizers see any read past it.
    const QByteArray received(reinterpret_cast<const char *>(data) + 6, qsizetype(size - 6));
    const ReplyVerdict verdict = JudgeReply(request, received);
    switch (verdict.kind) {
    case ReplyVerdict::Good:
        Check(received.size() == ReplyLengthFor(request), "a good reply has the request's reply length");
        Check(CrcHolds(received, 0, received.size()), "a good reply's CRC holds");
        if (ReplyLengthFor(request) != 8)
            Check(ReplyWords(received).size() == (received.size() - 5) / 2, "a value per register");
        break;
    case ReplyVerdict::Exception:
        Check(received.size() == 5 && CrcHolds(received, 0, 5), "an exception reply is 5 sound bytes");
        break;
    case ReplyVerdict::Incomplete:
        Check(verdict.due > received.size(), "an incomplete reply lacks bytes");
        break;
    case ReplyVerdict::Bad:
        Check(!verdict.reason.isEmpty(), "a bad reply says why");
        break;
    }
    return 0;
}
