// A day of 50 ms polling at full speed through the real receive path: the
// window, its exchange and decoders, with a fake serial control answering
// every request with a good frame at once. The event loop runs once per
// simulated second, so the record and the boxes are painted at that pace.
// Prints, per simulated hour, the cost per frame, the process's memory and
// the record's size; then how long clearing the record (active upload's
// start) takes at that size.
//   bench_longrun [hours]      (default 24)
#include "fakeserialcontrol.h"
#include "app/frmmain.h"
#include "app/paintingpool.h"
#include "app/uploadrecord.h"
#include "modbus/requestframe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int FramesPerSecond = 20;

double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

QByteArray LiveReply(int tick)
{
    QByteArray reply = QByteArray::fromHex("01030C");
    const quint16 values[6] = {quint16(3000 + tick % 500), 3300, 1000, 0, 5, 10};
    for (quint16 v : values)
        reply += char(v >> 8), reply += char(v & 0xFF);
    const Crc16Result crc = Crc16(reply, qint16(reply.size() - 1));
    reply += char(crc.HiByte);
    reply += char(crc.LoByte);
    return reply;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ConfinePaintingPool();
    const int hours = argc > 1 ? std::atoi(argv[1]) : 24;
    auto owned = std::make_unique<FakeSerialControl>();
    FakeSerialControl &port = *owned;
    FrmMain window(std::move(owned));
    window.setMessageShower([](const Message &m) { std::fprintf(stderr, "message: %s\n", qPrintable(m.text)); });
    window.Form_Load();
    window.show();
    QApplication::processEvents();
    const RecordLines &record = window.uploadRecord().lines();

    std::printf("hour  us/frame  RSS MiB  record lines\n");
    int tick = 0;
    for (int hour = 1; hour <= hours; ++hour) {
        QElapsedTimer timer;
        timer.start();
        for (int second = 0; second < 3600; ++second) {
            for (int f = 0; f < FramesPerSecond; ++f, ++tick) {
                window.liveReadings().Timer2_Timer();
                port.receive(LiveReply(tick));
            }
            QApplication::processEvents();
            // The fake keeps every frame and setting for tests to read; here that would be our growth, not the tool's.
            port.written.clear();
            port.calls.clear();
        }
        std::printf("%4d  %8.2f  %7.1f  %d\n", hour, double(timer.nsecsElapsed()) / 1e3 / (3600 * FramesPerSecond),
                    ResidentMiB(), int(record.count()));
        std::fflush(stdout);
    }
    const int lines = int(record.count());
    QElapsedTimer clear;
    clear.start();
    window.findChild<QPushButton *>("Command2")->click();
    QApplication::processEvents();
    std::printf("clearing the record of %d lines (active upload's start, with its repaint): %.2f ms\n", lines,
                double(clear.nsecsElapsed()) / 1e6);
    return 0;
}
