/*
 * Puts together the tooltip of one COM number, a line per known fact and none for an empty one.
 */
#include "app/portdescription.h"

#include <QStringList>

namespace {

QString UnlistedNote(UnlistedDevice unlisted)
{
    // An empty note means that no line is added, as for Other.
    switch (unlisted) {
    case UnlistedDevice::PseudoTerminal:
        return QStringLiteral("伪终端（模拟传感器或其他程序）");
    case UnlistedDevice::Terminal:
        return QStringLiteral("终端，不是串口");
    case UnlistedDevice::Other:
        break;
    }
    return {};
}

} // namespace

QString PortDescription(int number, const QList<ListedPort> &listed)
{
    const std::optional<PortFacts> facts = PortFactsOf(number, listed);
    if (!facts)
        return QStringLiteral("无设备");
    QStringList lines{facts->device};
    // A device missing from the system's list has none of these facts, and its text is the path
    // and perhaps the note.
    if (const std::optional<ListedPort> &port = facts->listed) {
        if (!port->description.isEmpty())
            lines << port->description;
        if (!port->manufacturer.isEmpty())
            lines << QStringLiteral("厂商 ") + port->manufacturer;
        if (!port->serialNumber.isEmpty())
            lines << QStringLiteral("序列号 ") + port->serialNumber;
        if (port->console)
            lines << QStringLiteral("内核控制台");
    }
    // Asked outside the block above, because the note does not depend on a listed port.
    if (const QString note = UnlistedNote(facts->unlisted); !note.isEmpty())
        lines << note;
    return lines.join(QLatin1Char('\n'));
}
