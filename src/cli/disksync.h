#pragma once

#include <QString>

class QFileDevice;

// What the system holds of an open file, on the disk before this returns: a
// reading counts as recorded only then (disksync_unix.cpp, disksync_win.cpp).
bool SyncToDisk(QFileDevice &file);

// A rename in a folder, on the disk: where a replaced file's new name lives.
bool SyncFolder(const QString &path);
