// The number rules over arbitrary box texts: the three readers agree on what is
// a number, agree with the grammar, and the byte readers give 0 for the rest.
#include "check.h"
#include "sensor/numberrules.h"

#include <cmath>
#include <cstdint>

namespace {

// Blanks are ASCII white space; a no-break space or an ideographic space is not one.
bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

// The grammar spelled out once more, character class by character class; digits are ASCII.
bool MatchesGrammar(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
            ++i;
        return i - from;
    };
    while (i < n && IsBlank(text.at(i)))
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            ++i;
        if (digits() == 0)
            return false;
    }
    while (i < n && IsBlank(text.at(i)))
        ++i;
    return i == n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool number = ReadsAsNumber(text);
    const std::optional<double> value = ReadNumber(text);
    const std::optional<float> single = ReadSingle(text);
    Check(number == value.has_value() && number == single.has_value(), "the readers agree on what is a number");
    Check(number == MatchesGrammar(text), "a number is what the grammar says");
    if (!number) {
        Check(RoundedDownByte(text) == 0 && RoundedHalfEvenByte(text) == 0, "no number gives byte 0");
        return 0;
    }
    Check(!std::isnan(*value) && !std::isnan(*single), "a number is never NaN");
    Check(std::signbit(*value) == std::signbit(*single) || *value == 0, "both precisions share a sign");
    const double down = RoundDown(*value);
    const double even = RoundHalfEven(*value);
    if (std::isfinite(*value)) {
        Check(down <= *value && *value - down <= 1 && down == std::trunc(down), "rounded down: a whole number within one below");
        Check(std::fabs(even - *value) <= 0.5, "rounded to nearest lies within a half");
        Check(std::fmod(even, 2.0) == 0 || std::fabs(even - *value) < 0.5, "a half goes to the even neighbour");
    }
    const quint8 byteDown = RoundedDownByte(text);
    Check(byteDown == ((down >= 0 && down <= 255) ? quint8(down) : 0), "rounded-down byte or 0");
    const quint8 byteEven = RoundedHalfEvenByte(text);
    Check(byteEven == ((even >= 0 && even <= 255) ? quint8(even) : 0), "rounded-to-nearest byte or 0");
    return 0;
}
