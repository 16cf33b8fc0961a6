/*
 * Appends to a file through runtime descriptors and compares the file behind a descriptor with the
 * one a path names now. The descriptor from Open serves the other calls until Close. AppendWhole
 * takes the size before writing, so that a failure after some bytes can cut the file back to it.
 */
#include "record/appendfile.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>

// Through the C runtime, whose errno carries the system's reason (ERROR_DISK_FULL
// becomes ENOSPC). It opens files without FILE_SHARE_DELETE, so Windows refuses
// to delete or rename the log while it is open; a replacement shows only where
// another program went round that.
namespace AppendFile {

namespace {

std::wstring NativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

int Open(const QString &path, int *error)
{
    // _O_BINARY keeps the runtime from turning LF into CR LF, which would make CR CR LF of a line
    // end already in the bytes; _O_NOINHERIT keeps child processes from holding the file open.
    const int descriptor = ::_wopen(NativePath(path).c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                                    _S_IREAD | _S_IWRITE);
    if (descriptor < 0)
        *error = errno;
    return descriptor;
}

void Close(int descriptor)
{
    ::_close(descriptor);
}

qint64 Size(int descriptor)
{
    const qint64 size = ::_filelengthi64(descriptor);
    return size < 0 ? 0 : size;
}

int AppendWhole(int descriptor, const QByteArray &bytes)
{
    const qint64 before = Size(descriptor);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const int written = ::_write(descriptor, bytes.constData() + done, unsigned(bytes.size() - done));
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            if (done > 0)
                ::_chsize_s(descriptor, before);
            return error;
        }
        done += written;
    }
    return 0;
}

void Sync(int descriptor)
{
    ::_commit(descriptor);
}

PathHolds WhatPathHolds(const QString &path, int descriptor)
{
    // Access 0 lets the file be queried without asking to read or write it, so the log's own open
    // descriptor does not stand in the way.
    const HANDLE there = ::CreateFileW(NativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (there == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathHolds::Nothing
                                                                               : PathHolds::AnotherFile;
    }
    BY_HANDLE_FILE_INFORMATION opened{};
    BY_HANDLE_FILE_INFORMATION found{};
    // Volume serial number and file index together identify a file. If either query fails, same is
    // false and the answer is AnotherFile. The descriptor still owns its handle, so just the one
    // opened here is closed.
    const bool same = ::GetFileInformationByHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)), &opened)
        && ::GetFileInformationByHandle(there, &found) && opened.dwVolumeSerialNumber == found.dwVolumeSerialNumber
        && opened.nFileIndexHigh == found.nFileIndexHigh && opened.nFileIndexLow == found.nFileIndexLow;
    ::CloseHandle(there);
    return same ? PathHolds::TheOpenFile : PathHolds::AnotherFile;
}

} // namespace AppendFile
