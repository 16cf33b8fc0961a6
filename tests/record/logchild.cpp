// A tool that logs upload frames as fast as it can through the real exchange
// and says on stdout how many lines it has written, until it is killed.
// Argument: the log file's path.
#include "sensor/exchange.h"
#include "fakepanel.h"
#include "fakeserialcontrol.h"
#include "sensor/livereadings.h"
#include "record/logfile.h"
#include "frames.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    FakeSerialControl port;
    FakePanel panel;
    RequestEngine engine(port);
    Exchange exchange(engine, port, panel);
    LiveReadings live(exchange, panel);
    LogFile log;
    if (log.open(QString::fromLocal8Bit(argv[1])) != 0)
        return 1;
    quint64 written = 0;
    QObject::connect(&exchange, &Exchange::frameReceived, [&](const ReceivedFrame &frame) {
        if (log.write(frame).outcome == LogWrite::Written)
            ++written;
    });
    port.setPortOpen(true);
    live.Command2_Click();
    for (quint16 n = 0;; ++n) {
        panel.record.clear();
        port.receive(UploadFrame(n % 10000, 3000 + n % 500));
        std::printf("%llu\n", static_cast<unsigned long long>(written));
        std::fflush(stdout);
    }
}
