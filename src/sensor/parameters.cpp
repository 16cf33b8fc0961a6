/*
 * Sends one store for each accepted cmdSet_Click and fills the item boxes from a read-back. A
 * store's text passes through single precision, the row's bound and the register range before
 * anything is sent; a refusal at any of these shows a message instead. Stores go out under
 * AddressKind, so their replies do not reach the decoder registered here for ReadBackKind.
 */
#include "sensor/parameters.h"

#include "sensor/exchange.h"
#include "sensor/numberrules.h"
#include "sensor/panel.h"
#include "sensor/sensorrequests.h"

#include <optional>

namespace {

constexpr int FirstRowBox = 3;
constexpr int FirstItemBox = 6;

// Rows 1 to 3 share a bound; the message of row 1 has always named 6500 for it.
std::optional<QString> BoundRefusal(int row, float value)
{
    const std::optional<int> bound = RowBound(row);
    // The bound is checked before rounding: 1.2 in row 0 is refused, though it would round to 1.
    if (!bound || value <= *bound)
        return std::nullopt;
    switch (row) {
    case 0:
        return QStringLiteral("你输入的值有误，正确的值范围为0或1!");
    case 1:
        return QStringLiteral("你输入的值有误，正确的值范围为6500!");
    default:
        return QStringLiteral("你输入的值有误，正确的值范围为0到65000!");
    }
}

// A negative value would go out in two's complement: -1 as a mode is 65535 to
// every sensor on the line. No register of the sensor holds a negative number.
std::optional<quint16> RegisterValue(float value)
{
    // Tested before rounding, so -0.4 is refused rather than stored as 0.
    if (value < 0)
        return std::nullopt;
    const double whole = RoundHalfEven(value);
    // Rows without a bound meet their upper limit here: 65535.4 is stored as 65535, while 65535.5
    // rounds to 65536 and is refused, as is infinity.
    if (!(whole >= 0 && whole <= 65535))
        return std::nullopt;
    return quint16(whole);
}

} // namespace

Parameters::Parameters(Exchange &exchange, Panel &panel)
    : m_exchange(exchange)
    , m_panel(panel)
{
    // The decoder captures this object, which must therefore stay alive as long as the exchange
    // may call it.
    m_exchange.setDecoder(ReadBackKind, [this](const QByteArray &received) {
        ApplyValueWrites(m_panel, DecodeReadBack(received));
    });
}

void Parameters::cmdSet_Click(int index)
{
    if (index < 0 || index >= ParameterRowCount)
        return;
    const RowStore store = RowStoreValue(index, m_panel.value(index + FirstRowBox));
    if (!store.value) {
        m_panel.showMessage({store.refusal, {}, false});
        return;
    }
    m_exchange.SendDirect(StoreRequest(index, *store.value), AddressKind);
}

void Parameters::Command3_Click()
{
    m_exchange.SendChecked(BoxReadRequest(m_panel, FirstItemRegister, ItemCount), ReadBackKind);
}

ValueWrites DecodeReadBack(const QByteArray &received)
{
    ValueWrites writes;
    const QList<quint16> values = ReplyRegisters(received);
    // A short reply leaves the remaining boxes as they were; registers beyond the last box are
    // dropped.
    for (int p = 0; p < values.size() && FirstItemBox + p < ValueBoxCount; ++p) {
        writes.texts << ValueWrite{FirstItemBox + p, QString::number(values.at(p))};
        // Colour follows the bare position, as in the live readings.
        writes.black << p;
    }
    return writes;
}

std::optional<int> RowBound(int row)
{
    if (row == 0)
        return 1;
    if (row >= 1 && row <= 3)
        return 65000;
    return std::nullopt;
}

RowStore RowStoreValue(int row, const QString &text)
{
    const std::optional<float> value = ReadSingle(text);
    if (!value)
        return {std::nullopt, QStringLiteral("你输入的值有误，请输入0-9的数据，不能含字母！")};
    // The order decides the message: 70000 meets the bound in rows 1 to 3, but the register range
    // in rows 4 to 10.
    if (const std::optional<QString> refusal = BoundRefusal(row, *value))
        return {std::nullopt, *refusal};
    const std::optional<quint16> registerValue = RegisterValue(*value);
    if (!registerValue)
        return {std::nullopt, QStringLiteral("你输入的值有误，超出寄存器的取值范围!")};
    return {registerValue, {}};
}
