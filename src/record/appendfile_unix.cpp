/*
 * Appends to a file through POSIX descriptors and tells whether a path still names the file a
 * descriptor has open. The other calls work on the descriptor that Open returns, and the caller
 * closes it. AppendWhole notes the size first, so that a write failing part way can be cut back to
 * it.
 */
#include "record/appendfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AppendFile {

namespace {

void CutBack(int descriptor, qint64 size)
{
    // A signal can interrupt the truncation, so that error is retried; others end the loop.
    while (::ftruncate(descriptor, size) != 0 && errno == EINTR) {
    }
}

} // namespace

int Open(const QString &path, int *error)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        *error = errno;
    return descriptor;
}

void Close(int descriptor)
{
    ::close(descriptor);
}

qint64 Size(int descriptor)
{
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 ? qint64(status.st_size) : 0;
}

int AppendWhole(int descriptor, const QByteArray &bytes)
{
    const qint64 before = Size(descriptor);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error has hit the end of the device.
            const int error = written < 0 ? errno : ENOSPC;
            if (done > 0)
                CutBack(descriptor, before);
            return error;
        }
        // write may take part of the bytes: 30 of 50 leaves done at 30, and the next pass sends
        // the other 20.
        done += written;
    }
    return 0;
}

void Sync(int descriptor)
{
    ::fdatasync(descriptor);
}

PathHolds WhatPathHolds(const QString &path, int descriptor)
{
    struct stat opened {};
    struct stat there {};
    if (::stat(QFile::encodeName(path).constData(), &there) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathHolds::Nothing : PathHolds::AnotherFile;
    if (::fstat(descriptor, &opened) != 0)
        return PathHolds::AnotherFile;
    // Another file can stand under the same name; device and inode together identify the file
    // itself.
    return opened.st_dev == there.st_dev && opened.st_ino == there.st_ino ? PathHolds::TheOpenFile : PathHolds::AnotherFile;
}

} // namespace AppendFile
