#pragma once

#include "record/profile.h"

#include <QtGlobal>

// What kx4816n-sim holds from the start, as a profile of its address 1 on COM1 at 9600 baud.
inline Profile SimulatedProfile()
{
    Profile profile;
    profile.rows = {"0", "10", "360", "200", "2200", "0", "10000", "11619", "9590", "352", "2352"};
    profile.modbus = {"1", "3", "0", "6"};
    return profile;
}

// The profile's text with the first from replaced by to: a file gone wrong in one place.
inline QByteArray EditedProfileText(const Profile &profile, const char *from, const char *to)
{
    QByteArray text = ProfileText(profile);
    const qsizetype at = text.indexOf(from);
    Q_ASSERT(at >= 0);
    return text.replace(at, qsizetype(qstrlen(from)), to);
}
