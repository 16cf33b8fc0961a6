#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// "3,5,7-12": addresses 1 to 250, each once, in the order written; none when
// the text is not such a list. kx4816n-cli's --address and the 多传感器 window's
// box take the same grammar.
std::optional<QList<quint8>> ReadAddressList(const QString &text);

// The list written back in that grammar, runs of three or more as ranges: "3,5,7-12".
QString AddressListText(const QList<quint8> &addresses);
