#pragma once

#include <QByteArray>
#include <QString>

// The log file's calls into the system, by descriptor, on the system this is
// built for (appendfile_unix.cpp, appendfile_win.cpp). A failing call gives the
// C library's error number (errno), which each front end words.
namespace AppendFile {

// A descriptor that writes at the end of path, which is created if missing; -1 and *error when it cannot.
int Open(const QString &path, int *error);
void Close(int descriptor);
qint64 Size(int descriptor);

// Writes all of bytes at the end, or leaves the file as it was: what a failing
// write put there (a disk full mid-line) is cut off again. 0, or the error number.
int AppendWhole(int descriptor, const QByteArray &bytes);

// Forces what was written onto the disk.
void Sync(int descriptor);

enum class PathHolds {
    TheOpenFile,
    Nothing,     // deleted, or its folder is gone
    AnotherFile, // replaced (by a copy, a link or a rename), or what it is cannot be seen
};
PathHolds WhatPathHolds(const QString &path, int descriptor);

} // namespace AppendFile
