#include "sensor/numberrules.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Returns the text without blanks and a leading '+', ready for from_chars.
std::optional<std::string> MatchedNumberBody(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([+-]?)(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString body = match.captured(2) + match.captured(3);
    if (match.captured(1) == QLatin1String("-"))
        body.prepend(QLatin1Char('-'));
    return body.toStdString();
}

// Polling reads the same few boxes, holding the same texts, at every tick: the
// expression runs once per text, not once per read.
std::optional<std::string> NumberBody(const QString &text)
{
    struct Matched
    {
        bool used = false;
        QString text;
        std::optional<std::string> body;
    };
    thread_local std::array<Matched, 8> recent;
    thread_local std::size_t next = 0;
    for (const Matched &m : recent)
        if (m.used && m.text == text)
            return m.body;
    Matched &slot = recent[next++ % recent.size()];
    slot = {true, text, MatchedNumberBody(text)};
    return slot.body;
}

// Whether the decimal text's magnitude is 1 or more (it overflows rather than underflows).
bool AtLeastOne(const std::string &body)
{
    const std::size_t e = body.find_first_of("eE");
    const std::string mantissa = body.substr(0, e);
    long exponent = 0;
    if (e != std::string::npos) {
        for (char c : body.substr(e + 1)) {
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
