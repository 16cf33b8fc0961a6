#pragma once

#include "serial/portfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

// A private runtime location for the test, so that the COMn links it makes
// are the only ones the resolver sees.
class PortLinks
{
public:
    PortLinks()
    {
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        QDir().mkpath(PortFolder());
    }

    QString runtimePath() const { return m_runtime.path(); }

    // The target is written as given, so it may be relative to the folder.
    bool link(int number, const QString &target)
    {
        QFile::remove(PortLinkPath(number));
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(PortLinkPath(number)).constData()) == 0;
    }

private:
    QTemporaryDir m_runtime;
};
