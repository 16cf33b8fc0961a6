// The tool on a paced line: the real window and QSerialPort backend polling
// kx4816n-sim (or listening to its upload frames) on a pseudo-terminal, with
// CPU per poll, the area repainted per poll cycle and the polls lost; then
// libmodbus polling the same simulated sensor at the same rate, as the peer (in
// upload mode a plain C reader of the frames).
//   bench_line [--baud 9600] [--interval 50] [--seconds 60] [--upload] [--paints] [--hidden] [--noise]
// --noise: 2 s into the measured time the simulator writes 1 MiB of noise in 4 KiB writes, for
// both sides; printed are the longest the event loop stood still (a 5 ms timer's worst lateness),
// the longest text txtState showed and the record's lines for it.
// Run under xvfb-run so that painting reaches an X server, as on a desktop.
#include "app/frmmain.h"
#include "app/paintingpool.h"
#include "app/uploadrecord.h"
#include "processusage.h"
#include "serial/qserialportcontrol.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMap>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

qint64 Area(const QRegion &region)
{
    qint64 area = 0;
    for (const QRect &rect : region)
        area += qint64(rect.width()) * rect.height();
    return area;
}

// A widget's name, or its parent's with its class for Qt's own inner widgets.
QString Name(const QWidget *widget)
{
    if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
        return widget->objectName();
    const QString own = QString::fromLatin1(widget->metaObject()->className());
    return widget->parentWidget() ? Name(widget->parentWidget()) + QLatin1Char('/') + own : own;
}

// Every paint event of the window's widgets, in window coordinates.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *window) : m_window(window) {}

    qint64 events = 0;
    QMap<QString, QPair<qint64, qint64>> byWidget; // paint events and their area per widget name
    qint64 summedArea = 0;
    qint64 unionArea = 0; // of the cycles closed so far
    QRegion cycle;

    void closeCycle()
    {
        unionArea += Area(cycle);
        cycle = QRegion();
    }
    void reset()
    {
        events = summedArea = unionArea = 0;
        byWidget.clear();
        cycle = QRegion();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->window() == m_window) {
                const QRegion region = static_cast<QPaintEvent *>(event)->region().translated(
                    widget->mapTo(m_window, QPoint(0, 0)));
                ++events;
                QPair<qint64, qint64> &own = byWidget[Name(widget)];
                ++own.first;
                own.second += Area(region);
                summedArea += Area(region);
                cycle += region;
            }
        }
        return false;
    }

private:
    QWidget *m_window;
};

QString StartSimulator(QProcess &sim, const QStringList &arguments)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(SIM_BINARY), arguments);
    sim.waitForStarted();
    while (!sim.canReadLine() && sim.waitForReadyRead(5000)) {
    }
    // "kx4816n-sim: /dev/pts/N linked as COMn"
    return QString::fromLocal8Bit(sim.readLine()).section(QLatin1Char(' '), 1, 1);
}

void Stop(QProcess &sim)
{
    sim.terminate();
    sim.waitForFinished(5000);
}

// Runs a peer against a simulated sensor of its own and returns the words it printed.
QStringList RunPeer(const QString &program, const QStringList &simArguments, const QString &baud, int interval,
                    int seconds, bool upload)
{
    QProcess peerSim;
    const QString device = StartSimulator(peerSim, simArguments);
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // An event loop, not waitForFinished: the simulator's output must keep being read, or it
    // blocks on a full pipe and stops answering.
    QEventLoop waiting;
    QObject::connect(&peer, &QProcess::finished, &waiting, &QEventLoop::quit);
    const QStringList arguments = upload ? QStringList{device, baud, QString::number(seconds)}
                                         : QStringList{device, baud, QString::number(interval), QString::number(seconds)};
    peer.start(program, arguments);
    if (peer.waitForStarted())
        waiting.exec();
    Stop(peerSim);
    return QString::fromLocal8Bit(peer.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ConfinePaintingPool();
    QCommandLineParser options;
    options.addOptions({{"baud", "Line rate", "rate", "9600"},
                        {"interval", "Polling interval in ms", "ms", "50"},
                        {"seconds", "Measured seconds", "s", "60"},
                        {"upload", "Listen to upload frames, one every interval, instead of polling"},
                        {"paints", "List the paint events per cycle of each widget"},
                        {"hidden", "Never show the window: the cost without drawing"},
                        {"noise", "1 MiB of noise in 4 KiB writes, 2 s into the measured time"}});
    options.process(app);
    const QString baud = options.value("baud");
    const int interval = options.value("interval").toInt();
    const int seconds = options.value("seconds").toInt();
    const bool upload = options.isSet("upload");
    const bool noise = options.isSet("noise");
    const QStringList noiseArguments = noise ? QStringList{"--noise-burst", "1048576", "--noise-after", "4000"} : QStringList();

    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QProcess sim;
    QStringList simArguments{"--com", "1", "--pace"};
    if (upload)
        simArguments << "--mode" << "1" << "--upload-interval" << QString::number(interval);
    StartSimulator(sim, simArguments + noiseArguments);

    FrmMain window(std::make_unique<QSerialPortControl>());
    window.setMessageShower([](const Message &m) { std::fprintf(stderr, "message: %s\n", qPrintable(m.text)); });
    window.Form_Load();
    if (!options.isSet("hidden"))
        window.show();
    auto *rates = window.findChild<QComboBox *>("Combo2");
    rates->setCurrentIndex(rates->findText(baud));
    emit rates->activated(rates->currentIndex());
    PaintCounter paints(&window);
    app.installEventFilter(&paints);

    std::vector<double> gaps;
    QElapsedTimer sinceReply;
    qint64 replies = 0;
    QObject::connect(&window.port(), &SerialControl::OnComm, &window, [&] {
        if (window.port().CommEvent() != SerialControl::EventReceive)
            return;
        if (sinceReply.isValid())
            gaps.push_back(double(sinceReply.nsecsElapsed()) / 1e6);
        sinceReply.start();
        ++replies;
    });
    QObject::connect(&window.liveReadings().Timer2(), &PollTimer::Timer, &paints, [&] { paints.closeCycle(); });

    // Two seconds to settle, then the measured time.
    if (upload) {
        window.findChild<QPushButton *>("Command2")->click();
    } else {
        window.findChild<QLineEdit *>("txtTimerSet")->setText(QString::number(interval));
        window.findChild<QPushButton *>("cmdOneM")->click();
    }
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    paints.reset();
    gaps.clear();
    replies = 0;
    const qint64 sentBefore = window.counter(Counter::lblCounter).toLongLong();
    QElapsedTimer run;
    run.start();
    const double cpuBefore = CpuMs();
    const long wakeUpsBefore = WakeUps();
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    // The event loop's stalls: how late a 5 ms timer comes at worst.
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceBeat;
    double worstStallMs = 0;
    int longestState = 0;
    QObject::connect(&beat, &QTimer::timeout, &app, [&] {
        worstStallMs = std::max(worstStallMs, double(sinceBeat.nsecsElapsed()) / 1e6 - beat.interval());
        sinceBeat.start();
        longestState = std::max(longestState, int(window.text(Box::txtState).size()));
    });
    if (noise) {
        sinceBeat.start();
        beat.start(5);
    }
    // In upload mode the cycle is a frame: close it at each one.
    if (upload)
        QObject::connect(&window.port(), &SerialControl::OnComm, &paints, [&] { paints.closeCycle(); });
    app.exec();
    const double cpu = CpuMs() - cpuBefore;
    const long wakeUps = WakeUps() - wakeUpsBefore;
    const double elapsedMs = double(run.nsecsElapsed()) / 1e6;
    window.liveReadings().cmdStopOnce_Click();
    paints.closeCycle();
    const qint64 windowArea = qint64(window.width()) * window.height();
    const qint64 sent = window.counter(Counter::lblCounter).toLongLong() - sentBefore;
    const qint64 cycles = upload ? replies : sent;

    std::printf("machine: %ld cores, this process on %d; line %s baud, %s every %d ms, %d s measured\n",
                sysconf(_SC_NPROCESSORS_ONLN), QThread::idealThreadCount(),
                qPrintable(baud), upload ? "upload frame" : "poll", interval, seconds);
    if (upload) {
        std::printf("kx4816n-tool upload: %lld frames (%.1f/s), CPU %.2f%% of a core, %.3f ms per frame, %.1f wake-ups per frame\n",
                    replies, replies * 1000.0 / elapsedMs, 100 * cpu / elapsedMs, cpu / std::max<qint64>(replies, 1),
                    double(wakeUps) / std::max<qint64>(replies, 1));
    } else {
        std::printf("kx4816n-tool: %lld polls sent, %lld answered, %lld lost; gaps median %.1f ms, worst %.1f ms\n",
                    sent, replies, std::max<qint64>(0, sent - replies - 1), Median(gaps),
                    gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()));
        std::printf("kx4816n-tool: CPU %.3f ms per poll (%.2f%% of a core), %.1f wake-ups per poll\n",
                    cpu / std::max<qint64>(sent, 1), 100 * cpu / elapsedMs, double(wakeUps) / std::max<qint64>(sent, 1));
    }
    std::printf("kx4816n-tool: repainted per cycle %.1f%% of the window (union), %.1f%% summed over %.1f paint events\n",
                100.0 * paints.unionArea / std::max<qint64>(cycles, 1) / windowArea,
                100.0 * paints.summedArea / std::max<qint64>(cycles, 1) / windowArea,
                double(paints.events) / std::max<qint64>(cycles, 1));
    if (noise) {
        const RecordLines &lines = window.uploadRecord().lines();
        qsizetype noiseLines = 0;
        qsizetype longestLine = 0;
        for (qsizetype i = 0; i < lines.count(); ++i) {
            const QString line = lines.line(i);
            noiseLines += line.contains(QStringLiteral("无效数据"));
            longestLine = std::max(longestLine, line.size());
        }
        std::printf("kx4816n-tool noise: worst stall %.1f ms; txtState at most %d characters; record %lld lines of noise, "
                    "longest line %lld characters\n",
                    worstStallMs, longestState, static_cast<long long>(noiseLines), static_cast<long long>(longestLine));
    }
    if (options.isSet("paints")) {
        for (auto it = paints.byWidget.cbegin(); it != paints.byWidget.cend(); ++it)
            std::printf("  %-28s %5.2f paint events, %5.1f%% of the window per cycle\n", qPrintable(it.key()),
                        double(it.value().first) / std::max<qint64>(cycles, 1),
                        100.0 * it.value().second / std::max<qint64>(cycles, 1) / windowArea);
    }
    Stop(sim);

    // The peer on a fresh simulated sensor, at the same rate for the same time.
    QStringList peerSimArguments{"--no-link", "--pace"};
    if (upload)
        peerSimArguments << "--mode" << "1" << "--upload-interval" << QString::number(interval);
    const QStringList figures = RunPeer(upload ? QStringLiteral(READER_BINARY) : QStringLiteral(PEER_BINARY),
                                        peerSimArguments + noiseArguments, baud, interval, seconds, upload);
    if (upload && figures.size() == 5) {
        std::printf("C reader:     %s frames, CPU %s%% of a core, %.3f ms per frame, %.1f wake-ups per frame\n",
                    qPrintable(figures[1]), qPrintable(figures[4]), figures[2].toDouble(), figures[3].toDouble());
    } else if (!upload && figures.size() == 6) {
        std::printf("libmodbus:    %s polls sent, %s answered; CPU %.3f ms per poll, %.1f wake-ups per poll; "
                    "repainted 0%% (no window); longest poll %.1f ms\n",
                    qPrintable(figures[1]), qPrintable(figures[2]), figures[3].toDouble(), figures[4].toDouble(),
                    figures[5].toDouble());
    } else {
        std::printf("peer failed\n");
    }
    return 0;
}
