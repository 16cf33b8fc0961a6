#include "app/console.h"
#include "app/frmmain.h"
#include "app/qttranslations.h"
#include "app/toolarguments.h"
#include "serial/qserialportcontrol.h"

#include <QApplication>

#include <cstdio>

namespace {

int Answer(const QString &text)
{
    UseCallersConsole();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before QApplication, which would open the display and, on Windows, the window.
    switch (ReadToolArguments(arguments)) {
    case ToolRequest::Help:
        return Answer(ToolHelp());
    case ToolRequest::Version:
        return Answer(ToolVersion());
    case ToolRequest::Window:
        break;
    }

    QApplication app(argc, argv);
    // QSettings keeps the last session under these names: ~/.config/kx4816n-tool/kx4816n-tool.conf,
    // HKEY_CURRENT_USER\Software\kx4816n-tool\kx4816n-tool.
    QApplication::setOrganizationName(QStringLiteral("kx4816n-tool"));
    QApplication::setApplicationName(QStringLiteral("kx4816n-tool"));
    LoadQtChinese();

    FrmMain window(std::make_unique<QSerialPortControl>());
    window.Form_Load();
    window.show();
    return app.exec();
}
