/*
 * Runs one simulator from start to stop: options, pty, link, then the event loop until a stop
 * signal quits it. The link comes after Start because it needs the pty's path. Exit code 2 means
 * bad options, 1 a failed start or link.
 */
#include "cli/stopsignal.h"
#include "portlink.h"
#include "simoptions.h"
#include "simulator.h"
#include "version.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kx4816n-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KX4816N_VERSION));

    SimOptions options;
    QString error;
    if (!ParseOptions(QCoreApplication::arguments(), &options, &error)) {
        std::fprintf(stderr, "kx4816n-sim: %s\n", qPrintable(error));
        return 2;
    }

    Simulator simulator(options);
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "kx4816n-sim: %s\n", qPrintable(error));
        return 1;
    }
    // Declared after simulator and so destroyed before it: the link goes while the pty it points
    // at is still open.
    PortLink link;
    if (options.link && !link.Create(options.comNumber, simulator.SlavePath(), &error)) {
        std::fprintf(stderr, "kx4816n-sim: %s\n", qPrintable(error));
        return 1;
    }

    StopSignal watch;
    QObject::connect(&watch, &StopSignal::caught, &app, &QCoreApplication::quit);

    if (options.link)
        std::printf("kx4816n-sim: %s linked as COM%d\n", qPrintable(simulator.SlavePath()), options.comNumber);
    else
        std::printf("kx4816n-sim: %s not linked\n", qPrintable(simulator.SlavePath()));
    // Stdout into a pipe is block-buffered; without the flush a program waiting for the pty path
    // would see it only at exit.
    std::fflush(stdout);
    const int code = app.exec();
    // What the sensors hold on the way out, for a test to check address changes by.
    QStringList addresses;
    for (const quint8 address : simulator.Addresses())
        addresses << QString::number(address);
    std::printf("kx4816n-sim: stopped at addresses %s\n", qPrintable(addresses.join(QLatin1Char(','))));
    return code;
}
