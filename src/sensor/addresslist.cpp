/*
 * Turns an address list such as "3,5,7-12" into numbers and writes numbers back in the same form.
 * Reading is all or nothing: one bad item, reversed range or repeated address refuses the whole
 * text. Writing keeps the given order and does no checks of its own.
 */
#include "sensor/addresslist.h"

#include <QStringList>

namespace {

constexpr int HighestAddress = 250;

std::optional<int> AddressNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > HighestAddress)
        return std::nullopt;
    return n;
}

} // namespace

std::optional<QList<quint8>> ReadAddressList(const QString &text)
{
    QList<quint8> addresses;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const QStringList ends = item.split(QLatin1Char('-'));
        const std::optional<int> first = AddressNumber(ends.first());
        // A single number splits into one part, so first and last are the same and "7" becomes the
        // range 7 to 7. Empty text gives one empty item, which is no number and so refuses the
        // list.
        const std::optional<int> last = AddressNumber(ends.last());
        if (ends.size() > 2 || !first || !last || *first > *last)
            return std::nullopt;
        for (int address = *first; address <= *last; ++address) {
            if (addresses.contains(quint8(address)))
                return std::nullopt;
            addresses << quint8(address);
        }
    }
    return addresses;
}

QString AddressListText(const QList<quint8> &addresses)
{
    QStringList items;
    for (qsizetype i = 0; i < addresses.size();) {
        qsizetype end = i;
        // The sum is an int, so 255 is not followed by 0.
        while (end + 1 < addresses.size() && addresses.at(end + 1) == addresses.at(end) + 1)
            ++end;
        // For 3,4,7,8,9 the first run has end - i = 1 and stays "3,4"; the second has 2 and
        // becomes "7-9".
        if (end - i >= 2) {
            items << QStringLiteral("%1-%2").arg(addresses.at(i)).arg(addresses.at(end));
        } else {
            for (qsizetype k = i; k <= end; ++k)
                items << QString::number(addresses.at(k));
        }
        i = end + 1;
    }
    return items.join(QLatin1Char(','));
}
