#include "cli/wallclock.h"

#include <ctime>

// localtime_r takes the zone once per process (glibc re-reads it only for localtime).
WallTime WallClockNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return {qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000, int(local.tm_gmtoff)};
}
