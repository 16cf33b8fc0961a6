#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's whole contents; empty when there is none to read (not yet written, gone).
inline QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
