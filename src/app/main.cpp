#include "app/frmmain.h"
#include "serial/qserialportcontrol.h"
#include "app/qttranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kx4816n-tool"));
    LoadQtChinese();

    FrmMain window(std::make_unique<QSerialPortControl>());
    window.Form_Load();
    window.show();
    return app.exec();
}
