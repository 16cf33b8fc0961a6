#pragma once

#include <QString>
#include <QStringList>

// What kx4816n-tool's command line asks for. Its own options are --help (-h)
// and --version, answered before any window; every other argument is Qt's
// (-style NAME, -platform NAME, -reverse ...) and goes to QApplication.
enum class ToolRequest { Window, Help, Version };

// arguments: the command line without the program's name.
ToolRequest ReadToolArguments(const QStringList &arguments);

QString ToolHelp();
QString ToolVersion();
