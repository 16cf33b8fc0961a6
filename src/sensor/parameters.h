#pragma once

#include "sensor/replyregisters.h"

#include <QString>

#include <optional>

class Exchange;
class Panel;

// Stores the working parameters and calibration items one register at a time,
// always through the universal address, and reads calibration items 1 to 8
// back into their boxes. The replies to stores are decoded by DeviceAddress.
class Parameters
{
public:
    Parameters(Exchange &exchange, Panel &panel);

    // index 0 to 10: stores txtValue(index + 3) in row index.
    void cmdSet_Click(int index);
    void Command3_Click();

private:
    Exchange &m_exchange;
    Panel &m_panel;
};

ValueWrites DecodeReadBack(const QByteArray &received);

// The bound above which row 0 to 10 refuses a value, for the rows that have one.
std::optional<int> RowBound(int row);

// The register value that row 0 to 10 stores for a box text, or the message that refuses the text.
struct RowStore
{
    std::optional<quint16> value;
    QString refusal;
};
RowStore RowStoreValue(int row, const QString &text);
