#pragma once

#include <QString>

// The device behind COM<number>, for QSerialPort::setPortName. On Windows the
// system's own COMn. Elsewhere: the target of the link PortLinkPath(number)
// when that link exists (even a dangling one, so that opening it fails);
// otherwise the number-th port the system lists, by device path; otherwise
// an empty name, which no port opens. Lists the system's ports, so call it
// when opening, not per request.
QString ResolvePortDevice(int number);
