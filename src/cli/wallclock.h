#pragma once

#include <QtGlobal>

// The time now as the records write it: milliseconds since the epoch, and the
// local offset from UTC in force then.
struct WallTime
{
    qint64 msecs = 0;
    int offsetSeconds = 0;
};

// Read without QDateTime::currentDateTime's look at the zone file at every
// call (wallclock_unix.cpp, wallclock_win.cpp).
WallTime WallClockNow();
