/*
 * Reads box texts in two stages: a hand scan accepts or refuses the whole text and strips it to
 * what from_chars takes, then from_chars converts it straight to the requested type. An empty
 * optional means the text is no number, while a number too large or too small for the type still
 * gives a value. The byte readers build on the double reader and turn both a refused text and an
 * out-of-range value into 0, so their callers cannot tell these from a typed 0.
 */
#include "sensor/numberrules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The blanks of the grammar: ASCII's space and tab to carriage return.
bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

// Returns the text without blanks and a leading '+', ready for from_chars:
// blanks, a sign, digits with a point (5, 5., .5, 5.5), an exponent, blanks.
// Scanned by hand: a regular expression's compilation cost a tenth of
// kx4816n-cli's start.
std::optional<std::string> NumberBody(const QString &text)
{
    qsizetype at = 0;
    qsizetype end = text.size();
    while (at < end && IsBlank(text.at(at)))
        ++at;
    while (end > at && IsBlank(text.at(end - 1)))
        --end;
    std::string body;
    const auto take = [&](auto accepts) {
        const bool taken = at < end && accepts(text.at(at).unicode());
        if (taken)
            body += char(text.at(at++).unicode());
        return taken;
    };
    const auto sign = [](char16_t c) { return c == u'+' || c == u'-'; };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto digits = [&] {
        qsizetype count = 0;
        while (take(digit))
            ++count;
        return count;
    };
    // from_chars takes a leading minus but no plus, so "+5" goes on as "5" and "-5" keeps its
    // sign.
    if (take(sign) && body == "+")
        body.clear();
    const qsizetype whole = digits();
    const qsizetype fraction = take([](char16_t c) { return c == u'.'; }) ? digits() : 0;
    // Digits on one side of the point are enough; a lone "." or "-" ends here.
    if (whole == 0 && fraction == 0)
        return std::nullopt;
    if (take([](char16_t c) { return c == u'e' || c == u'E'; })) {
        take(sign);
        if (digits() == 0)
            return std::nullopt;
    }
    // Leftover characters refuse the whole text, as in "12x" or "1 2".
    if (at != end)
        return std::nullopt;
    return body;
}

// Whether the decimal text's magnitude is 1 or more (it overflows rather than underflows).
bool AtLeastOne(const std::string &body)
{
    // from_chars reports too large and too small with the same error; the power of ten of the
    // first nonzero digit tells them apart.
    const std::size_t e = body.find_first_of("eE");
    const std::string mantissa = body.substr(0, e);
    long exponent = 0;
    if (e != std::string::npos) {
        for (char c : body.substr(e + 1)) {
            // The cap keeps a very long exponent from overflowing; its sign fails the digit test
            // and is applied afterwards.
            if (c >= '0' && c <= '9')
                exponent = std::min(exponent * 10 + (c - '0'), 1000000L);
        }
        if (body.find('-', e) != std::string::npos)
            exponent = -exponent;
    }
    const std::size_t point = mantissa.find('.');
    const std::size_t integerEnd = point == std::string::npos ? mantissa.size() : point;
    const std::size_t lead = mantissa.find_first_of("123456789");
    if (lead == std::string::npos)
        return false;
    // "250" gives 2 and "0.05" gives -2, so "0.05e400" comes to 398 and counts as large.
    const long leadPower = lead < integerEnd ? long(integerEnd - lead) - 1 : -long(lead - integerEnd);
    return leadPower + exponent >= 0;
}

template<typename Number>
std::optional<Number> Parse(const QString &text)
{
    const std::optional<std::string> body = NumberBody(text);
    if (!body)
        return std::nullopt;
    Number value{};
    const char *first = body->data();
    const char *last = first + body->size();
    const std::from_chars_result result = std::from_chars(first, last, value);
    // value is not set in this case, so the result is rebuilt: "-1e39" as a float becomes minus
    // infinity.
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = body->front() == '-';
        const Number magnitude = AtLeastOne(*body) ? std::numeric_limits<Number>::infinity() : Number(0);
        return negative ? -magnitude : magnitude;
    }
    if (result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    return value;
}

quint8 ByteOrZero(double rounded)
{
    // The range is tested before the cast, because converting a double outside it is undefined;
    // infinities give 0 too.
    return (rounded >= 0 && rounded <= 255) ? quint8(rounded) : quint8(0);
}

} // namespace

bool ReadsAsNumber(const QString &text)
{
    return NumberBody(text).has_value();
}

std::optional<double> ReadNumber(const QString &text)
{
    return Parse<double>(text);
}

std::optional<float> ReadSingle(const QString &text)
{
    return Parse<float>(text);
}

double RoundDown(double value)
{
    return std::floor(value);
}

double RoundHalfEven(double value)
{
    const double down = std::floor(value);
    // The fraction is never negative: -2.5 has down -3 and fraction 0.5, and as -3 is odd the
    // result is -2.
    const double fraction = value - down;
    if (fraction > 0.5)
        return down + 1;
    if (fraction < 0.5)
        return down;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

quint8 RoundedDownByte(const QString &text)
{
    const std::optional<double> value = ReadNumber(text);
    return value ? ByteOrZero(RoundDown(*value)) : quint8(0);
}

quint8 RoundedHalfEvenByte(const QString &text)
{
    const std::optional<double> value = ReadNumber(text);
    return value ? ByteOrZero(RoundHalfEven(*value)) : quint8(0);
}
