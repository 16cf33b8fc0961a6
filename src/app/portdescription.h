#pragma once

#include "serial/portresolver.h"

#include <QList>
#include <QString>

// What the operator is shown of COM<number>: the device path, then its
// description, maker ("厂商 ...") and serial number ("序列号 ...") where the
// system knows them, and what it is when it is no serial port, one to a line;
// "无设备" when nothing is behind it.
QString PortDescription(int number, const QList<ListedPort> &listed);
