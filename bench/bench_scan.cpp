// The bus scan over 247 addresses on a paced line: the real serial backend and
// engine against kx4816n-sim --pace with three sensors on a pseudo-terminal, at
// 9600 and 19200 baud, beside the floor the line sets: every absent address its
// whole time-out, every sensor its request, its reply and the settling after it.
//   bench_scan [--addresses 3,5,9]
#include "modbus/requestengine.h"
#include "sensor/busscan.h"
#include "serial/linesettings.h"
#include "serial/qserialportcontrol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Request and the live block's reply: 8 + 17 characters.
constexpr int ExchangeCharacters = 25;

qint64 FloorMs(int baud, int present)
{
    const qint64 exchangeUs = ExchangeCharacters * CharacterMicroseconds(*ParseLineSettings(LineSettingsText(baud)));
    const qint64 absent = qint64(LastScanAddress - present) * ScanTimeoutMs(baud);
    return absent + present * ((exchangeUs + 999) / 1000 + ScanSettleMs(baud));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption addresses(QStringLiteral("addresses"), QStringLiteral("The simulated sensors."),
                                       QStringLiteral("list"), QStringLiteral("3,5,9"));
    parser.addOption(addresses);
    parser.addHelpOption();
    parser.process(app);
    const int present = int(parser.value(addresses).split(QLatin1Char(',')).size());

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(SIM_BINARY),
              {QStringLiteral("--no-link"), QStringLiteral("--pace"), QStringLiteral("--addresses"),
               parser.value(addresses)});
    if (!sim.waitForStarted() || !sim.waitForReadyRead())
        return 1;
    const QString device = QRegularExpression(QStringLiteral("(/dev/pts/[0-9]+)"))
                               .match(QString::fromUtf8(sim.readLine()))
                               .captured(1);

    QSerialPortControl port;
    port.setDevice(device);
    RequestEngine engine(port);
    BusScan scan(port, engine);
    std::printf("%-6s %6s %10s %10s %6s %s\n", "baud", "found", "scan (s)", "floor (s)", "ratio", "per absent");
    for (const int baud : {9600, 19200}) {
        QElapsedTimer clock;
        clock.start();
        const ScanResult result = RunBusScan(scan, {{baud}, 1, LastScanAddress, 0, 0});
        const double seconds = double(clock.elapsed()) / 1000;
        const double floor = double(FloorMs(baud, present)) / 1000;
        std::printf("%-6d %6d %10.2f %10.2f %6.3f %d ms\n", baud, int(result.entries.size()), seconds, floor,
                    seconds / floor, ScanTimeoutMs(baud));
    }
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
