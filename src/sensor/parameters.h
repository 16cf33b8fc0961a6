#pragma once

#include "replyregisters.h"

class Exchange;
class Panel;

// Stores the working parameters and calibration items one register at a time,
// and reads calibration items 1 to 8 back into their boxes (RequestKind 9).
// The replies to stores are decoded by DeviceAddress.
class Parameters
{
public:
    Parameters(Exchange &exchange, Panel &panel);

    // index 0 to 10: stores txtValue(index + 3) at register 0x0A01 + index.
    void cmdSet_Click(int index);
    void Command3_Click();

private:
    Exchange &m_exchange;
    Panel &m_panel;
};

ValueWrites DecodeReadBack(const QByteArray &received);
