#include "app/toolarguments.h"

#include "version.h"

ToolRequest ReadToolArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return ToolRequest::Help;
        if (argument == QLatin1String("--version"))
            return ToolRequest::Version;
    }
    return ToolRequest::Window;
}

QString ToolHelp()
{
    return QStringLiteral(R"(Usage: kx4816n-tool [OPTIONS]
Sets up and watches one KX4816N soil-moisture sensor over RS-485 (Modbus RTU),
in one window; every start begins from the same defaults.

Options:
  -h, --help   this text
  --version    the version
Qt's own options (-style NAME, -platform NAME, -reverse ...) are taken as Qt
takes them. kx4816n-cli does the window's work from scripts.
)");
}

QString ToolVersion()
{
    return QStringLiteral("kx4816n-tool " KX4816N_VERSION "\n");
}
