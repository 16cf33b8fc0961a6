#pragma once

#include <QString>

// Where links named COM1 ... COM25 point the tool at a device on systems
// without COM ports: <runtime location>/kx4816n-tool/ports.
QString PortFolder();

// The link for COMn inside PortFolder().
QString PortLinkPath(int number);
