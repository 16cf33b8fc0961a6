#include "app/afterfirstpaint.h"
#include "app/console.h"
#include "app/fontsahead.h"
#include "app/frmmain.h"
#include "app/paintingpool.h"
#include "app/qttranslations.h"
#include "app/seriallink.h"
#include "app/toolarguments.h"
#include "serial/portresolver.h"
#include "serial/qserialportcontrol.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

int Answer(const QString &text, std::FILE *stream = stdout, int code = 0)
{
    UseCallersConsole();
    std::fputs(text.toLocal8Bit().constData(), stream);
    return code;
}

// As kx4816n-cli exits on arguments it does not take.
constexpr int ExitUsage = 1;

constexpr int ReportsAtTheLatestMs = 2000;

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before QApplication, which would open the display and, on Windows, the window.
    const ToolRequest request = ReadToolArguments(arguments);
    switch (request.kind) {
    case ToolRequest::Help:
        return Answer(ToolHelp());
    case ToolRequest::Version:
        return Answer(ToolVersion());
    case ToolRequest::Unknown:
        return Answer(ToolRefusal(request), stderr, ExitUsage);
    case ToolRequest::Window:
        break;
    }

    // For the open of COM1 where no link names it, and then for the port list's tooltips.
    ListSystemPortsAhead();
    FontsAhead fonts;
    QApplication app(argc, argv);
    fonts.wait();
    ConfinePaintingPool();
    // QSettings keeps the last session under these names: ~/.config/kx4816n-tool/kx4816n-tool.conf,
    // HKEY_CURRENT_USER\Software\kx4816n-tool\kx4816n-tool.
    QApplication::setOrganizationName(QStringLiteral("kx4816n-tool"));
    QApplication::setApplicationName(QStringLiteral("kx4816n-tool"));
    LoadQtChinese();

    FrmMain window(std::make_unique<QSerialPortControl>());
    window.serialLink().holdPortReports();
    window.Form_Load();
    window.show();
    // A window that starts minimized is painted only when restored; the reconnector needs
    // to know the open device before that. Stopped at the first paint: an idle tool never wakes.
    QTimer atTheLatest;
    atTheLatest.setSingleShot(true);
    const auto release = [&window, &atTheLatest] {
        atTheLatest.stop();
        window.serialLink().releasePortReports();
    };
    QObject::connect(&atTheLatest, &QTimer::timeout, &window, release);
    atTheLatest.start(ReportsAtTheLatestMs);
    AfterFirstPaint(&window, release);
    return app.exec();
}
