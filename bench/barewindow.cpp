// The start-up floor: a bare Qt Widgets window of the tool's client size that
// shows one Chinese caption, and nothing else.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(14205 / 15, 5610 / 15);
    QLabel caption(QStringLiteral("带休眠功能KX4816N系列传感器工具软件"), &window);
    caption.move(8, 8);
    window.show();
    return app.exec();
}
