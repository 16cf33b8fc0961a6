/*
 * Reads the address of the answering sensor and changes it on request. Both buttons only send; the
 * decoders registered in the constructor show the address when the reply comes. A change is
 * checked by ChangeRefusal first, and nothing is sent if it gives a message.
 */
#include "sensor/deviceaddress.h"

#include "sensor/exchange.h"
#include "sensor/numberrules.h"
#include "sensor/panel.h"
#include "sensor/sensorrequests.h"

namespace {

// The length that tells a standard echo from the sensor's own shorter or longer reply.
constexpr int EchoLength = 8;

} // namespace

DeviceAddress::DeviceAddress(Exchange &exchange, Panel &panel)
    : m_exchange(exchange)
    , m_panel(panel)
{
    // An ordinary reply names its sender in byte 0. The decoders hold this object, so it must live
    // as long as the exchange may call them.
    m_exchange.setDecoder(AddressKind, [this](const QByteArray &received) {
        showAddress(ReplyAddress(received, 0));
    });
    m_exchange.setDecoder(AddressChangeKind, [this](const QByteArray &received) {
        showAddress(ChangedAddress(received));
    });
}

void DeviceAddress::cmdReadAdd_Click()
{
    m_exchange.SendDirect(AddressReadRequest(), AddressKind);
}

void DeviceAddress::cmdChangeID_Click()
{
    const QString presentText = m_panel.text(Box::txtSetID_0);
    const QString newText = m_panel.text(Box::txtSetID_1);
    if (const std::optional<QString> refusal = ChangeRefusal(presentText, newText)) {
        m_panel.showMessage({*refusal, {}, false});
        return;
    }
    // The checks have passed, so both numbers, rounded down, fit a byte.
    m_exchange.SendDirect(AddressChangeRequest(RoundedDownByte(presentText), RoundedDownByte(newText)),
                          AddressChangeKind, ReplyForm::AddressChange);
}

void DeviceAddress::showAddress(const std::optional<QString> &address)
{
    // A reply too short to hold the address leaves both boxes as they were.
    if (!address)
        return;
    m_panel.setText(Box::txtSetID_0, *address);
    m_panel.setText(Box::txtStationID, *address);
}

std::optional<QString> ReplyAddress(const QByteArray &received, int index)
{
    if (index >= received.size())
        return std::nullopt;
    return QString::number(quint8(received.at(index)));
}

std::optional<QString> ChangedAddress(const QByteArray &received)
{
    // The standard echo holds the new address as its value; the sensor's own reply at index 3.
    return ReplyAddress(received, received.size() == EchoLength ? 5 : 3);
}

std::optional<QString> ChangeRefusal(const QString &presentText, const QString &newText)
{
    const std::optional<double> present = ReadNumber(presentText);
    if (!present)
        return QStringLiteral("你输入的原设备地址格式有误!");
    const std::optional<double> next = ReadNumber(newText);
    if (!next)
        return QStringLiteral("你输入的目标设备地址格式有误!");
    // The checks see the same rounding as the request, so 0.5 counts as 0 and is refused, while
    // 250.9 passes as 250.
    const double from = RoundDown(*present);
    const double to = RoundDown(*next);
    // The order decides which message appears: 0 as the present address with 300 as the new one
    // stops here, before the upper limit is looked at.
    if (from == 0 || to == 0)
        return QStringLiteral("请指定正确的设备地址，正确值范围为1-250");
    if (to > 250)
        return QStringLiteral("请指定正确的设备地址，正确值范围为1-250!");
    // Passed by the checks above, yet fitting no address byte.
    if (from < 0 || from > 255)
        return QStringLiteral("请指定正确的原设备地址，正确值范围为1-255!");
    if (to < 0)
        return QStringLiteral("请指定正确的设备地址，正确值范围为1-250!");
    return std::nullopt;
}
