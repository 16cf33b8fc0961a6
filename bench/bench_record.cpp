// Prints what the upload record and the log file cost per received frame.
//
// The record: time per appended line and the process's resident memory at 1k,
// 100k, 1M and 3M lines, for the record as the window keeps it (lines kept as
// data, the newest 1,000,000, drawn in batches, only those in view) beside the
// text box it replaced (a line inserted and scrolled to at a time, nothing
// dropped; taken to 100k lines only, as its memory grows without bound). Lines come in batches of 14
// per 16 ms, as from a sensor uploading at 850 frames a second. Each runs in
// a process of its own, so that one's memory does not hide in the other's.
// "Painted" lets the window paint after every batch (offscreen); "unpainted"
// is the record's own work alone.
//
// The log: time per line of LogFile::write beside a write followed by an
// fdatasync in the caller, in the folder given (default: the current one).
// Figures only; no pass/fail.
#include "fakeserialcontrol.h"
#include "app/frmmain.h"
#include "app/paintingpool.h"
#include "record/logfile.h"
#include "sensor/receivedframe.h"
#include "app/uploadrecord.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Batch = 14;
const QString Line = QStringLiteral("2026/12/31 05:06:07 33.33 3.10 1.00\r\n");

double ResidentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

// Appends lines one batch per "frame of the display" and lets the window draw.
struct RecordRun
{
    std::function<void(const QString &)> append;
    std::function<void()> draw;
    qint64 lines = 0;

    void fill(qint64 upTo, int batch)
    {
        const QString lines1 = Line.repeated(batch);
        while (lines + batch <= upTo) {
            append(lines1);
            draw();
            lines += batch;
        }
    }
    // Microseconds per line: the median of 5 runs of 20 batches at the upload pace.
    double measure()
    {
        std::vector<double> runs;
        QElapsedTimer timer;
        for (int r = 0; r < 5; ++r) {
            timer.start();
            const qint64 start = lines;
            fill(lines + 20 * Batch, Batch);
            runs.push_back(double(timer.nsecsElapsed()) / 1e3 / double(lines - start));
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }
};

// The peer is the record's old widget: a text box in txtUp's place.
QPlainTextEdit *PeerBox(FrmMain &window)
{
    QWidget *ours = window.findChild<QWidget *>(QStringLiteral("txtUp"));
    auto *box = new QPlainTextEdit(ours->parentWidget());
    box->setGeometry(ours->geometry());
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ours->hide();
    box->show();
    return box;
}

void Record(bool peer)
{
    FrmMain window(std::make_unique<FakeSerialControl>());
    window.setMessageShower([](const Message &) {});
    window.show();
    QApplication::processEvents();
    UploadRecord *record = &window.uploadRecord();
    QPlainTextEdit *box = peer ? PeerBox(window) : nullptr;
    RecordRun run;
    if (peer) {
        run.append = [box](const QString &text) {
            for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                QScrollBar *scroll = box->verticalScrollBar();
                const bool following = scroll->value() == scroll->maximum();
                QTextCursor end(box->document());
                end.movePosition(QTextCursor::End);
                end.insertText(line + QLatin1Char('\n'));
                if (following)
                    scroll->setValue(scroll->maximum());
            }
        };
    } else {
        run.append = [record](const QString &text) {
            for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                record->append(line + QStringLiteral("\r\n"));
        };
        run.draw = [record] { record->flush(); };
    }
    bool painting = true;
    const auto draw = run.draw;
    run.draw = [draw, &painting] {
        if (draw)
            draw();
        if (painting)
            QApplication::processEvents();
    };
    const char *name = peer ? "per line, unbounded" : "batched, newest 1M";
    const double before = ResidentMegabytes();
    for (qint64 checkpoint : {qint64(1000), qint64(100000), qint64(1000000), qint64(3000000)}) {
        if (peer && checkpoint > 100000)
            break;
        run.fill(checkpoint - 100 * Batch, 1000);
        run.fill(checkpoint - 100 * Batch, Batch);
        const double perLine = run.measure();
        painting = false;
        const double unpainted = run.measure();
        painting = true;
        QApplication::processEvents();
        const qint64 kept = peer ? box->document()->blockCount() - 1 : record->lines().count();
        const double growth = ResidentMegabytes() - before;
        std::printf("record %-22s at %8lld lines: %7.2f us per line painted, %6.2f unpainted; resident %6.1f MB (+%.1f MB, "
                    "%.0f B per line kept), %lld lines kept",
                    name, static_cast<long long>(run.lines), perLine, unpainted, ResidentMegabytes(), growth,
                    growth * 1e6 / double(std::max<qint64>(kept, 1)), static_cast<long long>(kept));
        if (!peer)
            std::printf(", the lines' own %.1f B per line", double(record->lines().bytesHeld()) / double(kept));
        std::printf("\n");
        std::fflush(stdout);
    }
}

void LogCost(const QString &folder)
{
    QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("bench-log-XXXXXX")));
    const ReceivedFrame frame{QDateTime::currentDateTime(), QByteArray::fromHex("0103060D050C1C03E8ABCD"), 1, true, {},
                              LiveReading{3333, 3100, 1000}};
    const int lines = 2000;
    LogFile log;
    log.open(dir.filePath(QStringLiteral("ours.csv")));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < lines; ++i)
        log.write(frame);
    const double ours = double(timer.nsecsElapsed()) / 1e3 / lines;
    log.close();

    QFile peer(dir.filePath(QStringLiteral("peer.csv")));
    peer.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    const QByteArray bytes = QByteArrayLiteral("2026-12-31T13:05:07.042+08:00,33.33,3.10,1.00,1,,01 03 06 0D 05 0C 1C 03 E8 AB CD\r\n");
    timer.start();
    for (int i = 0; i < lines; ++i) {
        peer.write(bytes);
        ::fdatasync(peer.handle());
    }
    const double synced = double(timer.nsecsElapsed()) / 1e3 / lines;
    std::printf("log file in %s: LogFile::write %.1f us per line; write + fdatasync in the caller %.1f us per line\n",
                qPrintable(QDir(folder).absolutePath()), ours, synced);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ConfinePaintingPool();
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == QLatin1String("--record")) {
        Record(false);
        return 0;
    }
    if (args.size() > 1 && args[1] == QLatin1String("--record-peer")) {
        Record(true);
        return 0;
    }
    for (const char *which : {"--record", "--record-peer"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(which)});
        child.waitForFinished(-1);
    }
    LogCost(args.size() > 1 ? args[1] : QDir::currentPath());
    return 0;
}
