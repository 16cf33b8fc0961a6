// Prints how long the window takes to come up and how the upload record
// behaves as it grows by a line per frame for hours. Figures only; no pass/fail.
#include "fakeserialcontrol.h"
#include "app/frmmain.h"
#include "app/paintingpool.h"
#include "app/uploadrecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double StartUpMilliseconds()
{
    QElapsedTimer timer;
    timer.start();
    FrmMain window(std::make_unique<FakeSerialControl>());
    window.setMessageShower([](const Message &) {});
    window.Form_Load();
    window.show();
    QApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

void StartUp()
{
    std::vector<double> runs;
    for (int i = 0; i < 20; ++i)
        runs.push_back(StartUpMilliseconds());
    std::sort(runs.begin(), runs.end());
    std::printf("window start-up: median %.2f ms, worst %.2f ms (20 runs)\n", runs[runs.size() / 2], runs.back());
}

void RecordGrowth()
{
    FrmMain window(std::make_unique<FakeSerialControl>());
    window.setMessageShower([](const Message &) {});
    window.show();
    const QString line = QStringLiteral("2026/12/31 05:06:07 33.33 3.10 1.00\r\n");
    const int batch = 20000;
    QElapsedTimer timer;
    for (int done = 0; done < 5 * batch; done += batch) {
        timer.start();
        for (int i = 0; i < batch; ++i)
            window.appendRecord(line);
        // The record draws at display pace; here all of it at once.
        window.uploadRecord().flush();
        QApplication::processEvents();
        std::printf("record lines %6d-%6d: %.2f us per line\n", done, done + batch,
                    double(timer.nsecsElapsed()) / 1e3 / batch);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ConfinePaintingPool();
    StartUp();
    RecordGrowth();
    return 0;
}
