/*
 * Sets the application's name and version, then hands the arguments without the program's own name
 * to RunCli() and returns its exit code.
 */
#include "cli/clisession.h"
#include "version.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kx4816n-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KX4816N_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunCli(QCoreApplication::arguments().mid(1), out, err);
}
