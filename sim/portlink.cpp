#include "portlink.h"

#include "serial/portfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A link to a pty, or to nothing, is left over from an earlier simulator; a link
// to anything else (a USB adapter, say) was put there by the user and stays.
bool IsStale(const QFileInfo &link)
{
    const QString target = link.symLinkTarget();
    return !QFileInfo::exists(target) || target.startsWith(QStringLiteral("/dev/pts/"));
}

} // namespace

PortLink::~PortLink()
{
    const QFileInfo link(m_path);
    if (!m_path.isEmpty() && link.isSymLink() && link.symLinkTarget() == m_target)
        QFile::remove(m_path);
}

bool PortLink::Create(int comNumber, const QString &target, QString *error)
{
    const QString path = PortLinkPath(comNumber);
    if (path.isEmpty()) {
        *error = QStringLiteral("no port folder of this user's alone to link COM%1 in").arg(comNumber);
        return false;
    }
    if (!QDir().mkpath(PortFolder())) {
        *error = QStringLiteral("cannot make %1").arg(PortFolder());
        return false;
    }
    const QFileInfo existing(path);
    if (existing.isSymLink() && IsStale(existing)) {
        QFile::remove(path);
    } else if (existing.exists() || existing.isSymLink()) {
        *error = QStringLiteral("%1 exists and is not a simulator's link; leave it or choose another --com")
                     .arg(path);
        return false;
    }
    if (!QFile::link(target, path)) {
        *error = QStringLiteral("cannot link %1 to %2").arg(path, target);
        return false;
    }
    m_path = path;
    m_target = target;
    return true;
}
