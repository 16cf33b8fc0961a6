#include "parameters.h"

#include "exchange.h"
#include "numberrules.h"
#include "panel.h"
#include "sensorrequests.h"

#include <optional>

namespace {

constexpr qint16 StoreKind = 6;
constexpr qint16 ReadBackKind = 9;
constexpr int RowCount = 11;
constexpr int FirstRowBox = 3;
constexpr int FirstItemBox = 6;
constexpr quint8 FirstItemRegister = 0x06;
constexpr quint8 ItemCount = 8;

// Only the first rows have an upper bound; none has a lower one.
std::optional<QString> BoundRefusal(int row, float value)
{
    switch (row) {
    case 0:
        if (value > 1)
            return QStringLiteral("你输入的值有误，正确的值范围为0或1!");
        break;
    case 1:
        // Its message has always named 6500 for the bound 65000.
        if (value > 65000)
            return QStringLiteral("你输入的值有误，正确的值范围为6500!");
        break;
    case 2:
    case 3:
        if (value > 65000)
            return QStringLiteral("你输入的值有误，正确的值范围为0到65000!");
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Negative values go out in two's complement. The sum is single precision, as the
// value is, which brings -0.3 to 65536: no register holds that.
std::optional<quint16> RegisterValue(float value)
{
    if (value < 0)
        value += 65536.0f;
    const double whole = RoundHalfEven(value);
    if (!(whole >= 0 && whole <= 65535))
        return std::nullopt;
    return quint16(whole);
}

} // namespace

Parameters::Parameters(Exchange &exchange, Panel &panel)
    : m_exchange(exchange)
    , m_panel(panel)
{
    m_exchange.setDecoder(ReadBackKind, [this](const QByteArray &received) {
        ApplyValueWrites(m_panel, DecodeReadBack(received));
    });
}

void Parameters::cmdSet_Click(int index)
{
    if (index < 0 || index >= RowCount)
        return;
    const std::optional<float> value = ReadSingle(m_panel.value(index + FirstRowBox));
    if (!value) {
        m_panel.showMessage({QStringLiteral("你输入的值有误，请输入0-9的数据，不能含字母！"), {}, false});
        return;
    }
    if (const std::optional<QString> refusal = BoundRefusal(index, *value)) {
        m_panel.showMessage({*refusal, {}, false});
        return;
    }
    const std::optional<quint16> registerValue = RegisterValue(*value);
    if (!registerValue) {
        m_panel.showMessage({QStringLiteral("你输入的值有误，超出寄存器的取值范围!"), {}, false});
        return;
    }
    m_exchange.SendDirect({UniversalAddress, 0x06, 0x0A, quint8(index + 1), quint8(*registerValue >> 8),
                           quint8(*registerValue & 0xFF)},
                          StoreKind);
}

void Parameters::Command3_Click()
{
    m_exchange.SendChecked(BoxReadRequest(m_panel, FirstItemRegister, ItemCount), ReadBackKind);
}

ValueWrites DecodeReadBack(const QByteArray &received)
{
    ValueWrites writes;
    const QList<quint16> values = ReplyRegisters(received);
    for (int p = 0; p < values.size() && FirstItemBox + p < ValueBoxCount; ++p) {
        writes.texts << ValueWrite{FirstItemBox + p, QString::number(values.at(p))};
        // Colour follows the bare position, as in the live readings.
        writes.black << p;
    }
    return writes;
}
