#include "serial/runtimefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Other users can make names in the temporary folder: one planted as a link
// or left open to them is refused, not repaired.
QString PrivateTemporaryFolder()
{
    const QString path = QDir::tempPath() + QStringLiteral("/kx4816n-tool-") + QString::number(::getuid());
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if ((::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) || ::lstat(name.constData(), &status) != 0)
        return {};
    const FolderFacts facts{S_ISLNK(status.st_mode), S_ISDIR(status.st_mode), unsigned(status.st_uid),
                            unsigned(status.st_mode & 07777)};
    if (!IsPrivateFolder(facts, unsigned(::getuid()))) {
        std::fprintf(stderr, "%s: %s is not a folder of this user's alone: no COMn links are read from it\n",
                     qPrintable(QCoreApplication::applicationName()), name.constData());
        return {};
    }
    return path;
}

} // namespace

QString ToolRuntimeFolder()
{
    // Qt's runtime location warns on every call when the variable is missing.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return PrivateTemporaryFolder();
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/kx4816n-tool");
}
