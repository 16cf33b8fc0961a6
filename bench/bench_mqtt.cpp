// Readings through kx4816n-cli watch's journal and MQTT publisher to a local mosquitto at
// QoS 1: the live rate (each reading appended and synced, published, its PUBACK taken out
// of the journal), and the drain of a backlog that an outage left in the journal. The peer
// is mosquitto_pub -l -q 1, publishing the same payloads from standard input with no
// journal. bench/README.md has the figures.
#include "freeport.h"
#include "cli/journal.h"
#include "cli/mqttpublisher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>


#include <cstdio>
#include <memory>

namespace {

// Times three phases against a broker it starts on a free local port: live publishing, the
// mosquitto_pub peer, and a backlog drained after an outage. In the first and last, readings are
// appended to a journal, the publisher sends them, and an empty journal is the sign that all were
// acknowledged. Acknowledgements arrive through the event loop, so waiting means running it. The
// order matters: the first broker also serves the peer, is then stopped to make the outage, and is
// started again on the same port, which the settings hold.
const QByteArray Payload = QByteArrayLiteral(
    R"({"time":"2026-05-01T00:30:00.250Z","utc_offset":"+08:00","address":3,"moisture":33.35,"voltage":3.11,)"
    R"("range":1.00,"mode":0,"status":"ok"})");

// Returns once the broker's log says it is running, so that a client can connect straight away. If
// it ends or stays silent for 10 s, the process is returned all the same.
std::unique_ptr<QProcess> StartBroker(const QTemporaryDir &dir, quint16 port)
{
    QFile conf(dir.filePath(QStringLiteral("mosquitto.conf")));
    conf.open(QIODevice::WriteOnly);
    // Without persistence a restarted broker holds nothing from before, and a queue limit of 0
    // means no limit. The log must go to standard error, because the wait below reads it.
    conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest stderr\n"
                              "user root\nmax_queued_messages 0\n")
                   .arg(port)
                   .toUtf8());
    conf.close();
    auto broker = std::make_unique<QProcess>();
    // Waiting and reading act on the current channel, which would otherwise be standard output.
    broker->setReadChannel(QProcess::StandardError);
    broker->start(QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {"/usr/sbin"}), {"-c", conf.fileName()});
    QByteArray said;
    // The text is gathered up, since the word may be split over two reads.
    while (!said.contains("running") && broker->waitForReadyRead(10000))
        said += broker->readAll();
    return broker;
}

// Runs the event loop until done() holds or a minute has passed.
template<typename Done>
bool Await(Done done)
{
    const QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Asks once more, so a condition met in the last pass counts even if the minute is over.
    return done();
}

// 5,000 readings in 2,000,000,000 ns give 2,500. The time must not be zero.
double PerSecond(qint64 count, qint64 ns)
{
    return count * 1e9 / double(ns);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int live = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    const int backlog = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;
    QTemporaryDir dir;
    const quint16 port = FreePort();
    QTextStream err(stderr);
    std::unique_ptr<QProcess> broker = StartBroker(dir, port);
    MqttSettings settings{{QStringLiteral("127.0.0.1"), port, false}, QStringLiteral("bench"), std::nullopt, {}};

    {
        Journal journal(dir.filePath(QStringLiteral("live.journal")), live + 1);
        QString error;
        journal.open(&error);
        MqttPublisher publisher(settings, journal, err);
        publisher.start();
        // Connecting comes before the clock starts and is not in the rate.
        Await([&] { return publisher.isConnected(); });
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < live; ++i) {
            journal.append(3, Payload, &error);
            publisher.publishPending();
            // Handles acknowledgements between readings, so that they do not all pile up until the
            // end.
            QCoreApplication::processEvents();
        }
        // Waits for the rest; the clock is read afterwards, so the rate includes this tail.
        const bool drained = Await([&] { return journal.entries().empty(); });
        std::printf("live: %d readings, each synced, published and acknowledged: %.0f per second%s\n", live,
                    PerSecond(live, clock.nsecsElapsed()), drained ? "" : " (not all acknowledged)");
        publisher.stop(2000);
    }

    {
        QProcess peer;
        QElapsedTimer clock;
        // Started before the process, so the peer's start-up and connection count in its rate.
        clock.start();
        peer.start(QStringLiteral("mosquitto_pub"),
                   {"-h", "127.0.0.1", "-p", QString::number(port), "-q", "1", "-t", "bench/3/reading", "-l"});
        peer.waitForStarted();
        for (int i = 0; i < live; ++i)
            peer.write(Payload + '\n');
        // End of input is what makes mosquitto_pub -l finish once its lines are sent.
        peer.closeWriteChannel();
        peer.waitForFinished(120000);
        std::printf("peer: mosquitto_pub -l -q 1, %d payloads, no journal: %.0f per second\n", live,
                    PerSecond(live, clock.nsecsElapsed()));
    }

    {
        broker->terminate();
        // The old broker must be gone before the backlog is built and its port is used again.
        broker->waitForFinished();
        Journal journal(dir.filePath(QStringLiteral("backlog.journal")), backlog + 1);
        QString error;
        journal.open(&error);
        MqttPublisher publisher(settings, journal, err);
        publisher.start();
        QElapsedTimer clock;
        clock.start();
        // No events are handled in this loop, so the figure is for the journal alone.
        for (int i = 0; i < backlog; ++i)
            journal.append(3, Payload, &error);
        std::printf("outage: %d readings appended and synced, broker away: %.0f per second\n", backlog,
                    PerSecond(backlog, clock.nsecsElapsed()));
        broker = StartBroker(dir, port);
        Await([&] { return publisher.isConnected(); });
        // Restarted once connected, so the broker's start and the wait for reconnection stay out
        // of the drain figure.
        clock.restart();
        const bool drained = Await([&] { return journal.entries().empty(); });
        std::printf("drain: %d readings published and acknowledged after the broker came back: %.0f per second "
                    "(%.2f s)%s\n",
                    backlog, PerSecond(backlog, clock.nsecsElapsed()), clock.nsecsElapsed() / 1e9,
                    drained ? "" : " (not all acknowledged)");
        publisher.stop(2000);
    }
    broker->terminate();
    broker->waitForFinished();
    return 0;
}
