/*
 * Pushes a file's written bytes, or a folder's entries, to the disk with fdatasync or fsync, and
 * gives false when a step before or during the sync fails.
 */
#include "cli/disksync.h"

#include <QFile>
#include <QFileDevice>

#include <fcntl.h>
#include <unistd.h>

bool SyncToDisk(QFileDevice &file)
{
    return file.flush() && ::fdatasync(file.handle()) == 0;
}

bool SyncFolder(const QString &path)
{
    const int folder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
}
