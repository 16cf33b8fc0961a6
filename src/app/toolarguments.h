#pragma once

#include <QString>
#include <QStringList>

// What kx4816n-tool's command line asks for. Its own options are --help (-h)
// and --version, answered before any window; Qt's own (-style NAME, -platform
// NAME, -reverse ...) go to QApplication; anything else is refused, also before
// a display is needed.
struct ToolRequest
{
    enum Kind { Window, Help, Version, Unknown };
    Kind kind = Window;
    QString argument; // Unknown: the first argument neither takes
};

// arguments: the command line without the program's name.
ToolRequest ReadToolArguments(const QStringList &arguments);

QString ToolHelp();
QString ToolVersion();
// What standard error says of an Unknown request.
QString ToolRefusal(const ToolRequest &request);
