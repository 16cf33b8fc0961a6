/*
 * Reads raw channel voltages into panel boxes and works out a straight line, resistance against
 * raw voltage, from two reference points. A read button sends a one-register request under its own
 * kind, and the decoder registered for that kind in the constructor later fills the box. The
 * calculation sends nothing: it takes four boxes, checks them and writes slope and offset to two
 * others.
 */
#include "sensor/calibration.h"

#include "sensor/exchange.h"
#include "sensor/numberrules.h"
#include "sensor/panel.h"
#include "sensor/sensorrequests.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

struct RawRead
{
    quint16 reg;
    qint16 kind;
    int box;
};

// cmdRead(0) and (1) read the same register; only the kind tells where the reply goes.
constexpr std::array<RawRead, 4> RawReads{{
    {MoistureRawRegister, MoistureLowRawKind, 6},
    {MoistureRawRegister, MoistureHighRawKind, 7},
    {TemperatureRawRegister, TemperatureLowRawKind, 12},
    {TemperatureRawRegister, TemperatureHighRawKind, 13},
}};

constexpr int CoefficientBox = 10; // item 5
constexpr int OffsetBox = 11;      // item 6
constexpr int LowVoltageBox = 12;  // item 7
constexpr int HighVoltageBox = 13; // item 8
constexpr int LowResistanceBox = 14;  // item 9
constexpr int HighResistanceBox = 15; // item 10

// Decimal digits that a double and a float hold exactly; WholeNumberText switches to exponent form
// beyond them.
constexpr int DoubleDigits = 15;
constexpr int SingleDigits = 7;

bool FitsSingle(double value)
{
    // False for infinity and for NaN too, since a comparison with NaN fails.
    return std::fabs(value) <= std::numeric_limits<float>::max();
}

// Item 5: the slope in resistance per raw unit, times a million, rounded down.
std::optional<double> CoefficientItem(double ratio)
{
    const double coefficient = RoundDown(1000000 * ratio);
    // Written as a negated range test so that NaN is refused as well.
    if (!(coefficient >= std::numeric_limits<qint32>::min() && coefficient <= std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return coefficient;
}

// Item 6: the resistance at raw voltage 0, taken in single precision before it is
// scaled by 100 and rounded down, and held in single precision again.
std::optional<float> OffsetItem(double zeroResistance)
{
    if (!FitsSingle(zeroResistance))
        return std::nullopt;
    const double offset = RoundDown(double(float(zeroResistance)) * 100);
    if (!FitsSingle(offset))
        return std::nullopt;
    return float(offset);
}

} // namespace

Calibration::Calibration(Exchange &exchange, Panel &panel)
    : m_exchange(exchange)
    , m_panel(panel)
{
    // The box is captured by value, one for each decoder. The decoders also hold this object, so
    // it must live as long as the exchange may call them. A reply that does not decode leaves its
    // box as it was.
    for (const RawRead &read : RawReads) {
        const int box = read.box;
        m_exchange.setDecoder(read.kind, [this, box](const QByteArray &received) {
            if (const std::optional<QString> text = DecodeRawVoltage(received))
                m_panel.setValue(box, *text);
        });
    }
}

void Calibration::cmdRead_Click(int index)
{
    // RawReads is indexed by button, so its order must match the indices of cmdRead_Click.
    if (index < 0 || index >= int(RawReads.size()))
        return;
    const RawRead &read = RawReads.at(std::size_t(index));
    m_exchange.SendChecked(BoxReadRequest(m_panel, read.reg, 1), read.kind);
}

void Calibration::cmdCal_Click()
{
    const std::optional<double> highResistance = ReadNumber(m_panel.value(HighResistanceBox));
    const std::optional<double> lowResistance = ReadNumber(m_panel.value(LowResistanceBox));
    const std::optional<double> highVoltage = ReadNumber(m_panel.value(HighVoltageBox));
    const std::optional<double> lowVoltage = ReadNumber(m_panel.value(LowVoltageBox));
    if (!highResistance || !lowResistance || !highVoltage || !lowVoltage) {
        m_panel.showMessage({QStringLiteral("你输入的值有误，请输入0-9的数据，不能含字母！"), {}, false});
        return;
    }
    const double denominator = *highVoltage - *lowVoltage;
    // The high voltage must lie above the low one: equal or reversed points stop here, and so does
    // NaN.
    if (!(denominator > 0)) {
        m_panel.showMessage({QStringLiteral("除数不能为零"), {}, false});
        return;
    }
    // Points of 100 at 1000 and 600 at 3000 give a slope of 500 / 2000 = 0.25, so item 5 is
    // 250000. The resistance at zero is 600 - 3000 * 0.25 = -150, so item 6 is -15000.
    const double ratio = (*highResistance - *lowResistance) / denominator;
    const std::optional<double> coefficient = CoefficientItem(ratio);
    const std::optional<float> offset = OffsetItem(*highResistance - *highVoltage * ratio);
    // Both results must fit before either box is written, so the two items always change together.
    if (!coefficient || !offset) {
        m_panel.showMessage({QStringLiteral("计算结果超出范围!"), {}, false});
        return;
    }
    m_panel.setValue(CoefficientBox, WholeNumberText(*coefficient, DoubleDigits));
    m_panel.setValue(OffsetBox, WholeNumberText(*offset, SingleDigits));
}

std::optional<QString> DecodeRawVoltage(const QByteArray &received)
{
    if (received.size() < 5)
        return std::nullopt;
    // The value follows address, function and byte count, high byte first: 12 and 28 give 3100.
    // The casts keep bytes above 127 from counting as negative where char is signed.
    const int value = quint8(received.at(3)) * 256 + quint8(received.at(4));
    if (value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return QString::number(value);
}

QString WholeNumberText(double whole, int exactDigits)
{
    whole += 0.0; // no "-0"
    const QString digits = QString::number(std::fabs(whole), 'f', 0);
    qsizetype significant = digits.size();
    // Trailing zeros cost no precision, so 12000000 counts two digits and stays plain even with a
    // limit of 7. Zero counts none and gives "0".
    while (significant > 0 && digits.at(significant - 1) == QLatin1Char('0'))
        --significant;
    if (significant <= exactDigits)
        return QString::number(whole, 'f', 0);
    QString text = QString::number(whole, 'E', exactDigits - 1);
    const qsizetype exponent = text.indexOf(QLatin1Char('E'));
    // Drops the mantissa's trailing zeros, then a bare point: 10000001 at 7 digits is first
    // "1.000000E+07" and ends as "1E+07".
    qsizetype mantissaEnd = exponent;
    while (text.at(mantissaEnd - 1) == QLatin1Char('0'))
        --mantissaEnd;
    if (text.at(mantissaEnd - 1) == QLatin1Char('.'))
        --mantissaEnd;
    return text.remove(mantissaEnd, exponent - mantissaEnd);
}
