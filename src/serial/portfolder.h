#pragma once

#include <QString>

// Where links named COM1 ... COM25 point the tool at a device on systems
// without COM ports: ToolRuntimeFolder()/ports; empty when there is no such
// folder to trust. Worked out once for each value of XDG_RUNTIME_DIR, so the
// port list's 25 entries cost one look.
QString PortFolder();

// The link for COMn inside PortFolder(); empty when PortFolder() is.
QString PortLinkPath(int number);
