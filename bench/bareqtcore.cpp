// The CLI's start-up floor: a program that links Qt Core, makes its application
// object and ends, and nothing else.
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return 0;
}
