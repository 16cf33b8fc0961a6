// Active upload against kx4816n-sim: the mode started at random moments while
// the simulated sensor uploads at the pace of the line. Prints, per line speed,
// the frames shown with wrong values (good frames only: a record line of noise is
// counted apart) and the frames lost per start, beside the same figures for plain
// threshold framing (each 11 bytes from the start on taken as a frame) over the
// very bytes the tool read. Figures only.
#include "sensor/exchange.h"
#include "app/frmmain.h"
#include "app/paintingpool.h"
#include "sensor/livereadings.h"
#include "serial/qserialportcontrol.h"
#include "serial/serialcontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int FrameLength = 11;

struct Setting
{
    int baud;
    int intervalMs;
    int listenMs; // per start
};

struct SentFrame
{
    QDateTime when;
    QByteArray bytes;
};

struct Start
{
    QDateTime begun;
    QByteArray stream; // every byte read while listening
    QList<ReceivedFrame> found;
};

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QList<SentFrame> SentFrames(const QString &logPath)
{
    QList<SentFrame> frames;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return frames;
    while (!log.atEnd()) {
        const QStringList fields = QString::fromUtf8(log.readLine()).simplified().split(QLatin1Char(' '));
        if (fields.size() > 2 && fields.at(1) == QLatin1String("OUT"))
            frames << SentFrame{QDateTime::fromString(fields.at(0), Qt::ISODateWithMs),
                                QByteArray::fromHex(fields.mid(2).join(QString()).toLatin1())};
    }
    return frames;
}

void Measure(const Setting &setting, quint32 seed, const QString &simBinary, const QString &runtime)
{
    const QString logPath = runtime + QStringLiteral("/upload-%1.log").arg(setting.baud);
    QFile::remove(logPath);
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(simBinary, {QStringLiteral("--com"), QStringLiteral("1"), QStringLiteral("--mode"), QStringLiteral("1"),
                          QStringLiteral("--upload-interval"), QString::number(setting.intervalMs),
                          QStringLiteral("--pace"), QStringLiteral("--log"), logPath});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_upload: the simulator did not start\n");
        return;
    }
    sim.readLine();

    FrmMain window(std::make_unique<QSerialPortControl>());
    window.setMessageShower([](const Message &m) { std::fprintf(stderr, "message: %s\n", qPrintable(m.text)); });
    window.Form_Load();
    auto *baud = window.findChild<QComboBox *>(QStringLiteral("Combo2"));
    baud->setCurrentIndex(baud->findText(QString::number(setting.baud)));
    emit baud->activated(baud->currentIndex());

    QList<Start> starts;
    QObject::connect(&window.exchange(), &Exchange::frameReceived, &window, [&starts](const ReceivedFrame &frame) {
        if (!starts.isEmpty())
            starts.last().found << frame;
    });
    // Connected after the exchange: its handler has shown the bytes read.
    QObject::connect(&window.port(), &SerialControl::OnComm, &window, [&] {
        if (!starts.isEmpty() && window.port().CommEvent() == SerialControl::EventReceive)
            starts.last().stream += QByteArray::fromHex(window.text(Box::txtState).toLatin1());
    });

    QRandomGenerator random(seed);
    Wait(500);
    for (int i = 0; i < 20; ++i) {
        Wait(int(random.bounded(setting.intervalMs)));
        starts << Start{QDateTime::currentDateTime(), {}, {}};
        window.liveReadings().Command2_Click();
        Wait(setting.listenMs);
    }
    sim.terminate();
    sim.waitForFinished();

    const QList<SentFrame> sent = SentFrames(logPath);
    QSet<QByteArray> sentBytes;
    for (const SentFrame &frame : sent)
        sentBytes.insert(frame.bytes);
    // 10 bits a byte at the baud rate.
    const qint64 airtimeMs = (FrameLength * 10 * 1000 + setting.baud - 1) / setting.baud;

    int found = 0, wrong = 0, noise = 0, mostLost = 0, totalLost = 0, windows = 0, wrongWindows = 0, startsMisaligned = 0;
    for (const Start &start : std::as_const(starts)) {
        int good = 0;
        for (const ReceivedFrame &frame : start.found) {
            // A record line of bytes judged not to be a frame (the tail of the frame under way at
            // the start) reaches neither the boxes nor the readings kept.
            if (!frame.good) {
                ++noise;
                continue;
            }
            ++found;
            sentBytes.contains(frame.bytes) ? ++good : ++wrong;
        }
        if (!start.found.isEmpty()) {
            const QDateTime until = start.found.last().when.addMSecs(-airtimeMs / 2);
            const QDateTime from = start.begun.addMSecs(-airtimeMs);
            const int expected = int(std::count_if(sent.cbegin(), sent.cend(), [&](const SentFrame &frame) {
                return frame.when >= from && frame.when <= until;
            }));
            const int lost = qMax(0, expected - good);
            mostLost = qMax(mostLost, lost);
            totalLost += lost;
        }
        bool misaligned = false;
        for (qsizetype at = 0; at + FrameLength <= start.stream.size(); at += FrameLength) {
            ++windows;
            if (!sentBytes.contains(start.stream.mid(at, FrameLength))) {
                ++wrongWindows;
                misaligned = true;
            }
        }
        startsMisaligned += misaligned;
    }
    std::printf("%5d baud, a frame every %4d ms, %d starts, %d ms each (seed %u):\n", setting.baud,
                setting.intervalMs, int(starts.size()), setting.listenMs, seed);
    std::printf("  frame finder:       %5d frames shown, %d with wrong values; frames lost per start: most %d, "
                "mean %.2f; %d record lines of noise\n",
                found, wrong, mostLost, double(totalLost) / double(starts.size()), noise);
    std::printf("  threshold framing:  %5d frames shown, %d with wrong values (%.1f%%); %d of %d starts misaligned\n",
                windows, wrongWindows, windows ? 100.0 * wrongWindows / windows : 0.0, startsMisaligned,
                int(starts.size()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir runtime;
    // The tool and the simulator meet at the COM1 link in this folder.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    ConfinePaintingPool();
    const quint32 seed = argc > 1 ? QString::fromLocal8Bit(argv[1]).toUInt() : 4816;
    Measure({19200, 10, 1000}, seed, QStringLiteral(SIM_BINARY), runtime.path());
    Measure({9600, 2000, 6500}, seed, QStringLiteral(SIM_BINARY), runtime.path());
    return 0;
}
