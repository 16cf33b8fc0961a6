#include "record/trendpoint.h"

#include "modbus/receivedframe.h"

std::optional<TrendPoint> TrendPointOf(const ReceivedFrame &frame, qint16 liveKind)
{
    if (!frame.good || frame.kind != liveKind)
        return std::nullopt;
    bool moistureRead = false;
    bool voltageRead = false;
    const double moisture = frame.moisture.toDouble(&moistureRead);
    const double voltage = frame.voltage.toDouble(&voltageRead);
    if (!moistureRead || !voltageRead)
        return std::nullopt;
    return TrendPoint{double(frame.when.toMSecsSinceEpoch()) / 1000.0, moisture, voltage};
}
