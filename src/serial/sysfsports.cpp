/*
 * Walks root's tty class folder and builds a ListedPort for each entry that passes the parent and
 * driver checks. The uevent file gives the node's name and device numbers, and those numbers lead
 * to the udev record that describes the device. A file that cannot be read counts as empty, so a
 * port without a udev record is still listed, with blank texts and usb false.
 */
#include "serial/sysfsports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// KEY=value lines (uevent), or E:KEY=value lines (udev's database).
QByteArray Property(const QByteArray &lines, const QByteArray &prefix)
{
    for (const QByteArray &line : lines.split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

bool ListedWithoutParent(const QString &name)
{
    bool number = false;
    // rfcomm255 passes; rfcomm256 fails the range, and a bare "rfcomm" leaves number false.
    const int rfcomm = name.startsWith(QLatin1String("rfcomm")) ? name.mid(6).toInt(&number) : -1;
    return (number && rfcomm >= 0 && rfcomm <= 255) || name.startsWith(QLatin1String("tnt"))
        || name.startsWith(QLatin1String("ttyGS"));
}

QString Blanked(const QByteArray &value)
{
    return QString::fromLatin1(value).replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

std::optional<QList<ListedPort>> SysfsPorts(const QString &root)
{
    const QDir ttys(root + QStringLiteral("/sys/class/tty"));
    if (!ttys.exists())
        return std::nullopt;
    QList<ListedPort> ports;
    for (const QString &name : ttys.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString tty = ttys.filePath(name);
        const QFileInfo parent(tty + QStringLiteral("/device"));
        if (parent.exists()) {
            // The link's target ends in the driver's name. A type file that cannot be read
            // converts to 0 as well, which drops the slot.
            const QString driver = QFileInfo(parent.filePath() + QStringLiteral("/driver")).symLinkTarget();
            // An 8250 slot without a UART behind it (type 0, PORT_UNKNOWN).
            if (QFileInfo(driver).fileName() == QLatin1String("serial8250")
                && ReadAll(tty + QStringLiteral("/type")).trimmed().toInt() == 0)
                continue;
        } else if (!ListedWithoutParent(name)) {
            continue;
        }
        const QByteArray uevent = ReadAll(tty + QStringLiteral("/uevent"));
        const QByteArray devName = Property(uevent, "DEVNAME=");
        // MAJOR=188 and MINOR=0 lead to /run/udev/data/c188:0 under root.
        const QByteArray udev = ReadAll(QStringLiteral("%1/run/udev/data/c%2:%3")
                                            .arg(root, QString::fromLatin1(Property(uevent, "MAJOR=")),
                                                 QString::fromLatin1(Property(uevent, "MINOR="))));
        bool usb = false;
        // Only whether the id parses as hexadecimal matters: "0403" sets usb, a missing id leaves
        // it false.
        Property(udev, "E:ID_VENDOR_ID=").toInt(&usb, 16);
        ports << ListedPort{QStringLiteral("/dev/") + (devName.isEmpty() ? name : QString::fromLatin1(devName)),
                            Blanked(Property(udev, "E:ID_MODEL=")), Blanked(Property(udev, "E:ID_VENDOR=")),
                            QString::fromLatin1(Property(udev, "E:ID_SERIAL_SHORT=")), usb, false};
    }
    return ports;
}
