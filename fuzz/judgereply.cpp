// The judge over arbitrary bytes: the first byte chooses the reply's form, the
// next six make the request, the rest is what came back. Beyond not crashing
// or reading past the bytes: a good or exception frame lies within what came
// and its CRC holds, a bad CRC is one of a frame that lies within it, an
// incomplete one names a length beyond what is there, and a good read yields
// a value per register.
#include "check.h"
#include "modbus/replyjudge.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 7)
        return 0;
    const ReplyForm form = ReplyForm(data[0] % 3);
    RequestBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = data[i + 1];
    const Expectation expected{BuildRequestFrame(bytes), form};
    // An exact copy of the rest, so that the sanitizers see any read past it.
    const QByteArray received(reinterpret_cast<const char *>(data) + 7, qsizetype(size - 7));
    const Judgement judged = Judge(expected, received);
    const bool within = judged.length > 0 && judged.length <= received.size();
    switch (judged.verdict) {
    case Verdict::Good:
        Check(within && CrcHolds(received, 0, judged.length), "a good reply is whole and its CRC holds");
        Check(judged.length == expected.length() || judged.length >= expected.shortest(),
              "a good reply has a length its request allows");
        if (form == ReplyForm::Read)
            Check(ReplyWords(received.left(judged.length)).size() == bytes[5], "a value per register");
        break;
    case Verdict::Exception:
        Check(judged.length == 5 && CrcHolds(received, 0, 5), "an exception reply is 5 sound bytes");
        Check(judged.exceptionCode == quint8(received.at(2)), "the exception code is its third byte");
        break;
    case Verdict::Incomplete:
        Check(judged.length > received.size(), "an incomplete reply lacks bytes");
        break;
    case Verdict::BadCrc:
        Check(within && !CrcHolds(received, 0, judged.length), "a bad CRC is one that does not hold");
        break;
    default:
        Check(judged.length == 0 || (within && CrcHolds(received, 0, judged.length)),
              "a foreign frame is sound, or no frame at all");
        break;
    }
    return 0;
}
