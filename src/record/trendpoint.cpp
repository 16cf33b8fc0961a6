/*
 * Gives a frame's reading as a chart point; dividing by 1000.0 keeps the milliseconds as a
 * fraction.
 */
#include "record/trendpoint.h"

#include "sensor/receivedframe.h"

std::optional<TrendPoint> TrendPointOf(const ReceivedFrame &frame)
{
    if (!frame.reading)
        return std::nullopt;
    return TrendPoint{double(frame.when.toMSecsSinceEpoch()) / 1000.0, frame.reading->moisturePercent(),
                      frame.reading->volts()};
}
