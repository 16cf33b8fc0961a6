/*
 * Sorts the command line into help, version, an unknown argument or the plain window, and supplies
 * the texts for the first three. Arguments are read from left to right, and the first that decides
 * ends the reading; Qt's options are stepped over together with their values. Nothing is printed
 * here: the functions only return text.
 */
#include "app/toolarguments.h"

#include "version.h"

namespace {

// Qt's own options, which QGuiApplication and QApplication take out of the
// command line, with one dash or two; the first ones take a value.
const QStringList QtValueOptions{
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),          QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("session"),            QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("display"),            QStringLiteral("geometry"),
    QStringLiteral("title"),           QStringLiteral("name"),               QStringLiteral("qmljsdebugger"),
};
const QStringList QtFlagOptions{
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
    QStringLiteral("dograb"),  QStringLiteral("sync"),        QStringLiteral("testability"),
};

// "-style", "--style" and "-style=fusion" all name style.
QString QtOptionName(const QString &argument)
{
    // Expects at least one leading dash, which the caller has tested for.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    // Without "=" indexOf gives -1, and left(-1) returns the whole name.
    return name.left(name.indexOf(QLatin1Char('=')));
}

} // namespace

ToolRequest ReadToolArguments(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return {ToolRequest::Help, {}};
        if (argument == QLatin1String("--version"))
            return {ToolRequest::Version, {}};
        // An argument without a dash gets an empty name, which is in neither list, so it ends as
        // Unknown.
        const QString name = argument.startsWith(QLatin1Char('-')) ? QtOptionName(argument) : QString();
        if (QtFlagOptions.contains(name))
            continue;
        if (QtValueOptions.contains(name)) {
            // "-style fusion" steps over "fusion" as well, while "-style=fusion" carries its value
            // along. A value is thus not examined: "-title --help" asks for the window. A value
            // option at the very end moves i past the size, which simply ends the loop.
            if (!argument.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        return {ToolRequest::Unknown, argument};
    }
    return {};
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

QString ToolRefusal(const ToolRequest &request)
{
    const QString what = request.argument.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option")
                                                                       : QStringLiteral("unexpected argument");
    return QStringLiteral("kx4816n-tool: %1 %2\nTry 'kx4816n-tool --help'.\n").arg(what, request.argument);
}
