#pragma once

#include <QtGlobal>

#include <optional>

struct ReceivedFrame;

// One reading on the trend chart: seconds since the epoch (the chart's time
// axis), moisture in percent, voltage in volts.
struct TrendPoint
{
    double seconds = 0;
    double moisture = 0;
    double voltage = 0;
};

// A day at the fastest polling, 50 ms: what the chart keeps per series.
constexpr int TrendCapacity = 24 * 60 * 60 * 20;

// The reading a frame brings, if any.
std::optional<TrendPoint> TrendPointOf(const ReceivedFrame &frame);
