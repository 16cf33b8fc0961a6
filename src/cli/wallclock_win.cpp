/*
 * Takes both values from one QDateTime, so they describe the same instant.
 */
#include "cli/wallclock.h"

#include <QDateTime>

WallTime WallClockNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return {now.toMSecsSinceEpoch(), now.offsetFromUtc()};
}
