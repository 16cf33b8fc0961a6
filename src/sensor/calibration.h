#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class Exchange;
class Panel;

// Calibration items: the raw channel voltages read into items 1, 2, 7 and 8
// (the raw kinds of the register map), and the temperature constants, items 5 and 6,
// worked out from two reference points. Nothing here stores an item.
class Calibration
{
public:
    Calibration(Exchange &exchange, Panel &panel);

    // index 0 to 3: items 1 and 2 from the moisture channel, 7 and 8 from the temperature channel.
    void cmdRead_Click(int index);
    void cmdCal_Click();

private:
    Exchange &m_exchange;
    Panel &m_panel;
};

// The text of the raw voltage in a one-register reply; none when it is short
// or the value does not fit a signed 16-bit number.
std::optional<QString> DecodeRawVoltage(const QByteArray &received);

// A whole number as decimal digits, or in exponent form (1.234568E+07) when it
// has more significant digits than its type holds exactly.
QString WholeNumberText(double whole, int exactDigits);
