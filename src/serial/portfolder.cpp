/*
 * Works out the folder that holds the COMn links and builds the path of one link, keeping the
 * folder under a mutex.
 */
#include "serial/portfolder.h"

#include "serial/runtimefolder.h"

#include <QMutex>

#include <optional>

QString PortFolder()
{
    static QMutex mutex;
    static std::optional<QString> workedOutFor; // XDG_RUNTIME_DIR at the last look
    static QString folder;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QMutexLocker lock(&mutex);
    // The optional starts empty, so the first call does the work even when the variable is unset.
    if (workedOutFor != runtime) {
        const QString tool = ToolRuntimeFolder();
        folder = tool.isEmpty() ? QString() : tool + QStringLiteral("/ports");
        workedOutFor = runtime;
    }
    return folder;
}

QString PortLinkPath(int number)
{
    const QString folder = PortFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/COM") + QString::number(number);
}
