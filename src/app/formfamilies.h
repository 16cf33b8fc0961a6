#pragma once

#include <QStringList>

// The CJK families the form asks Qt's font matcher for, which takes the first
// the system has; on the system this is built for (formfamilies_win.cpp,
// formfamilies_unix.cpp).
QStringList FormFamilies();
