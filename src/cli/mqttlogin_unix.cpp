/*
 * Judges a file by its mode bits: any right for group or others, as in 0640, gives a reason, while
 * 0600 or 0400 gives an empty text.
 */
#include "cli/mqttlogin.h"

#include <QFile>

#include <sys/stat.h>

QString LoginFileExposure(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("cannot see its permissions");
    const mode_t mode = status.st_mode & 07777;
    if ((mode & 077) == 0)
        return {};
    return QStringLiteral("permissions %1 are too open: others than its owner may read the password; "
                          "make it the owner's alone (chmod 600 %2)")
        .arg(mode, 4, 8, QLatin1Char('0'))
        .arg(path);
}
