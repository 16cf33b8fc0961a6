#pragma once

#include "modbus/requestframe.h"

#include <QByteArray>
#include <QString>

#include <optional>

class Exchange;
class Panel;

// Reads the address of the sensor on the line and gives it a new one. Its
// decoders put the answering address into txtSetID(0) and txtStationID, also
// for the replies to parameter stores, which come back under the same kind.
class DeviceAddress
{
public:
    DeviceAddress(Exchange &exchange, Panel &panel);

    void cmdReadAdd_Click();
    void cmdChangeID_Click();

private:
    void showAddress(const std::optional<QString> &address);

    Exchange &m_exchange;
    Panel &m_panel;
};

// The decimal text of the reply's byte at index, if it was received.
std::optional<QString> ReplyAddress(const QByteArray &received, int index);

// The address a judged change reply gives: the value of the echo, else the byte at index 3.
std::optional<QString> ChangedAddress(const QByteArray &received);

// The message of the first check that refuses an address change.
std::optional<QString> ChangeRefusal(const QString &presentText, const QString &newText);
