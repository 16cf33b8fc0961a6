/*
 * Runs the collector as a child process and checks what it leaves behind: records in files or on
 * standard output, messages as a subscriber prints them, exit codes and standard error. init()
 * sets up the folder, the runtime directory and the port that the start functions rely on; within
 * a test the simulator comes up before the collector, and the broker before its subscriber. Output
 * of successive subscribers and collectors gathers in m_heard and m_collectorSaid, so a test can
 * restart either and still judge the whole run. Readings are matched by a key of time and address,
 * built alike from CSV rows and JSON messages.
 */
#include "freeport.h"
#include "serial/portfolder.h"
#include "startprocess.h"
#include "stopprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>

// kx4816n-cli watch against kx4816n-sim on a pseudo-terminal linked as COM1,
// publishing to a real mosquitto that each test starts on 127.0.0.1 at a free
// port, with mosquitto_sub as the subscriber. Polls come 200 ms apart; every
// wait is for a condition, bounded.
namespace {

// Milliseconds, for each single wait and not for a whole test.
constexpr int Patience = 30000;
const QString Prefix = QStringLiteral("field");

// A reading as the subscriber and the files name it: its time and address.
QString Key(const QJsonObject &reading)
{
    // A reading of address 3 gives for example "2026-01-02T03:04:05.678Z@3"; csvKeys() builds the
    // same form from a row. A payload that is not a whole JSON object gives "@0", since missing
    // values read as an empty string and 0.
    return reading.value(QStringLiteral("time")).toString() + QLatin1Char('@')
        + QString::number(reading.value(QStringLiteral("address")).toInt());
}

// What stays of a list when each key is kept at its first place only.
QStringList FirstOccurrences(const QStringList &keys)
{
    // {a, b, a, c} gives {a, b, c}. QoS 1 allows a message to arrive more than once, so tests that
    // interrupt the delivery compare the order after this step.
    QStringList firsts;
    QSet<QString> seen;
    for (const QString &key : keys)
        if (!seen.contains(key)) {
            seen.insert(key);
            firsts << key;
        }
    return firsts;
}

} // namespace

class TestWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordsOfEachPoll_data();
    void recordsOfEachPoll();
    void aCsvFileGoesOnUnderItsHeader();
    void signalEndsCleanly();
    void everyReadingArrivesOnceInOrder();
    void brokerOutageLosesNothing();
    void killedCollectorLosesNothing();
    void loginFile_data();
    void loginFile();
    void loginReachesAPasswordBroker();

private:
    bool startSimulator();
    bool startBroker(const QStringList &settings = {});
    bool stopBroker();
    bool startSubscriber(const QStringList &arguments = {});
    void stopSubscriber();
    bool startCollector(const QStringList &arguments);
    QStringList watchArguments(const QStringList &more) const;
    QStringList mqttArguments() const;
    // Every message the subscribers printed for a topic below Prefix: "topic payload".
    QStringList messages();
    QStringList publishedKeys();
    QStringList statusMessages();
    QStringList csvKeys() const;
    // How often the collectors said this on standard error so far.
    int collectorSaid(const QByteArray &words);
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Declared before the processes, so it is destroyed after them; cleanup() keeps the same
    // order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<QProcess> m_broker;
    std::unique_ptr<QProcess> m_subscriber;
    std::unique_ptr<QProcess> m_collector;
    QString m_mosquitto;
    // Set once per test, so a broker started again within the test listens where the collector
    // looks for it.
    quint16 m_port = 0;
    QByteArray m_heard;  // what every subscriber of the test printed
    QByteArray m_collectorSaid;  // on standard error, by every collector of the test
};

void TestWatch::initTestCase()
{
    // The broker lies in sbin, which a user's PATH may lack.
    m_mosquitto = QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {"/usr/sbin", "/usr/local/sbin"});
    // A failure here keeps all the test functions from running, so a missing program is reported
    // once and not as a timeout in each test.
    QVERIFY2(!m_mosquitto.isEmpty(), "mosquitto is missing: scripts/install-deps installs it");
    for (const char *program : {"mosquitto_sub", "mosquitto_passwd"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty(),
                 "mosquitto-clients is missing: scripts/install-deps installs it");
}

void TestWatch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The CLI and the simulator meet at the COM1 link in this folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
    // Comes after the variable is set, so that a folder looked up through it lies in this test's
    // directory. The processes started later inherit the variable.
    QVERIFY(QDir().mkpath(PortFolder()));
    m_port = FreePort();
    m_heard.clear();
    m_collectorSaid.clear();
}

void TestWatch::cleanup()
{
    // Runs after a failed test too, so a process may be missing or have ended. The collector goes
    // before the broker and the simulator it talks to, and the folder goes last because the
    // processes keep files in it.
    for (std::unique_ptr<QProcess> *process : {&m_collector, &m_subscriber, &m_broker, &m_sim}) {
        if (*process)
            StopProcess(**process, Patience);
        process->reset();
    }
    m_dir.reset();
}

bool TestWatch::startSimulator()
{
    // The simulator is given address 3 alone, which is why address 9 stays silent in
    // recordsOfEachPoll().
    return StartProcess(m_sim, QStringLiteral(SIM_BINARY), {"--com", "1", "--address", "3"}, QProcess::StandardOutput,
                        "linked as COM1", Patience);
}

// settings: more lines of mosquitto.conf.
bool TestWatch::startBroker(const QStringList &settings)
{
    // Written anew at each start. Settings passed in take the place of the two defaults and are
    // not added to them, so a caller has to state both allow_anonymous and persistence itself.
    QFile conf(path(QStringLiteral("mosquitto.conf")));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Started as root (as CI runs), mosquitto would become the user mosquitto, who may not
    // read this folder; as anyone else, "user" has no effect.
    const QStringList lines = QStringList{QStringLiteral("listener %1 127.0.0.1").arg(m_port),
                                          QStringLiteral("log_dest stderr"), QStringLiteral("user root")}
        + (settings.isEmpty() ? QStringList{"allow_anonymous true", "persistence false"} : settings);
    conf.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    // Closing flushes the lines to disk before mosquitto reads them.
    conf.close();
    return StartProcess(m_broker, m_mosquitto, {"-c", conf.fileName()}, QProcess::StandardError, "running", Patience);
}

bool TestWatch::stopBroker()
{
    StopProcess(*m_broker, Patience);
    // A process ended by a signal it does not handle counts as a crash. The outage test needs the
    // orderly end, since that is when mosquitto saves its persistent sessions.
    return m_broker->exitStatus() == QProcess::NormalExit;
}

// Subscribed to every topic below Prefix at QoS 1; true once the broker said so.
bool TestWatch::startSubscriber(const QStringList &arguments)
{
    QByteArray said;
    // Line-buffered: into a pipe, its stdio would hold the lines back.
    const bool subscribed = StartProcess(m_subscriber, QStringLiteral("stdbuf"),
                                         QStringList{"-oL", "mosquitto_sub", "-d", "-h", "127.0.0.1", "-p",
                                                     QString::number(m_port), "-t", Prefix + "/#", "-v", "-q", "1"}
                                             + arguments,
                                         QProcess::StandardOutput, "received SUBACK", Patience, &said);
    // What was read while waiting for the SUBACK can already hold messages: a resumed session may
    // deliver its queue as soon as the client is connected. Without this line they would be lost
    // to messages().
    m_heard += said;
    return subscribed;
}

void TestWatch::stopSubscriber()
{
    // Called for its side effect of moving the output so far into m_heard; the read after the stop
    // takes what was printed until the end.
    messages();
    StopProcess(*m_subscriber, Patience);
    m_heard += m_subscriber->readAllStandardOutput();
}

bool TestWatch::startCollector(const QStringList &arguments)
{
    // Also called for its side effect: what the previous collector still has on standard error is
    // kept before its QProcess is destroyed below.
    if (m_collector)
        collectorSaid({});
    m_collector = std::make_unique<QProcess>();
    m_collector->start(QStringLiteral(CLI_BINARY), arguments);
    // Waits for the process only, not for a poll or a connection; the tests wait for those
    // themselves.
    return m_collector->waitForStarted(Patience);
}

QStringList TestWatch::watchArguments(const QStringList &more) const
{
    return QStringList{"watch", "--address", "3", "--every", "200ms", "--timeout", "100", "--retries", "0"} + more;
}

QStringList TestWatch::mqttArguments() const
{
    // The CSV file always comes along, because csvKeys() supplies the list that the published
    // readings are compared with.
    return {"--mqtt", QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port), "--topic", Prefix, "--csv",
            path(QStringLiteral("readings.csv"))};
}

QStringList TestWatch::messages()
{
    if (m_subscriber)
        m_heard += m_subscriber->readAllStandardOutput();
    QStringList found;
    // Everything heard is split again at each call, so a line that had arrived only in part is
    // whole the next time. The debug lines of mosquitto_sub -d do not start with "field/" and drop
    // out here.
    for (const QByteArray &line : m_heard.split('\n'))
        if (line.startsWith(Prefix.toUtf8() + '/'))
            found << QString::fromUtf8(line);
    return found;
}

QStringList TestWatch::publishedKeys()
{
    QStringList keys;
    for (const QString &message : messages()) {
        // The first space ends the topic: "field/3/reading {...}" splits into "field/3/reading"
        // and its JSON. Status messages fail the ending and are passed over.
        const qsizetype space = message.indexOf(QLatin1Char(' '));
        if (message.left(space).endsWith(QLatin1String("/reading")))
            keys << Key(QJsonDocument::fromJson(message.mid(space + 1).toUtf8()).object());
    }
    return keys;
}

QStringList TestWatch::statusMessages()
{
    // The space in the pattern closes the topic, so only field/status itself matches.
    return messages().filter(QRegularExpression(QStringLiteral("^%1/status ").arg(Prefix)));
}

int TestWatch::collectorSaid(const QByteArray &words)
{
    // Needs a started collector. The count runs over all collectors of the test and over text
    // already counted, so a wait for a second occurrence asks for 2, not for 1 more.
    m_collectorSaid += m_collector->readAllStandardError();
    return int(m_collectorSaid.count(words));
}

QStringList TestWatch::csvKeys() const
{
    QFile csv(path(QStringLiteral("readings.csv")));
    // A file not yet created gives an empty list, so a wait on the row count simply goes on.
    if (!csv.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // Leaves out the header line, which would otherwise pass the cell count below with a key of
    // its own.
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> cells = line.split(',');
        // A row has eight cells, time to status. The empty piece after the last line end has one,
        // and a row still being written is passed over until its eighth cell begins; by then its
        // time and address are complete.
        if (cells.size() == 8)
            keys << QString::fromUtf8(cells.at(0)) + QLatin1Char('@') + QString::fromUtf8(cells.at(2));
    }
    return keys;
}

void TestWatch::recordsOfEachPoll_data()
{
    QTest::addColumn<QStringList>("output");  // where the records go
    QTest::addColumn<QString>("file");        // empty: standard output
    QTest::addColumn<QString>("pattern");     // of the two periods' records, address 3 answering and 9 silent

    // Time and offset differ from run to run, so only their form is matched.
    const QString time = QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    const QString offset = QStringLiteral(R"([+-]\d\d:\d\d)");
    // The program's CSV form: a byte order mark, CR LF line ends.
    const QString csvOk = QStringLiteral(R"(%1,%2,3,33\.\d\d,3\.10,1\.00,0,ok\r\n)").arg(time, offset);
    // Four empty cells stand between address and status, so a silent address still fills eight
    // columns. JSON writes null in their place and text writes "".
    const QString csvSilent = QStringLiteral(R"(%1,%2,9,,,,,no-answer\r\n)").arg(time, offset);
    // The mark is optional here because decoding with QString::fromUtf8 can drop it;
    // aCsvFileGoesOnUnderItsHeader() checks its bytes.
    QTest::newRow("csv") << QStringList{"--csv", "r.csv"} << "r.csv"
                         << "^\uFEFF?time,utc_offset,address,moisture,voltage,range,mode,status\r\n" + csvOk + csvSilent
            + csvOk + csvSilent + "$";
    const QString jsonOk =
        QStringLiteral(R"(\{"time":"%1","utc_offset":"%2","address":3,"moisture":33\.\d\d,"voltage":3\.10,)"
                       R"("range":1\.00,"mode":0,"status":"ok"\}\n)")
            .arg(time, offset);
    const QString jsonSilent =
        QStringLiteral(R"(\{"time":"%1","utc_offset":"%2","address":9,"moisture":null,"voltage":null,"range":null,)"
                       R"("mode":null,"status":"no-answer"\}\n)")
            .arg(time, offset);
    QTest::newRow("jsonl file") << QStringList{"--jsonl", "r.jsonl"} << "r.jsonl"
                                << "^" + jsonOk + jsonSilent + jsonOk + jsonSilent + "$";
    QTest::newRow("jsonl on standard output") << QStringList{"--jsonl", "-"} << ""
                                              << "^" + jsonOk + jsonSilent + jsonOk + jsonSilent + "$";
    const QString textOk =
        QStringLiteral(R"(time=%1 utc_offset=%2 address=3 moisture=33\.\d\d voltage=3\.10 range=1\.00 mode=0 status=ok\n)")
            .arg(time, offset);
    const QString textSilent = QStringLiteral(
        R"(time=%1 utc_offset=%2 address=9 moisture="" voltage="" range="" mode="" status=no-answer\n)")
                                   .arg(time, offset);
    // With neither --csv nor --jsonl the records go to standard output as text.
    QTest::newRow("text on standard output") << QStringList{} << "" << "^" + textOk + textSilent + textOk + textSilent + "$";
}

void TestWatch::recordsOfEachPoll()
{
    QFETCH(QStringList, output);
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    QVERIFY(startSimulator());
    QProcess cli;
    // The rows name their files without a folder, so r.csv and r.jsonl land where path() looks for
    // them.
    cli.setWorkingDirectory(m_dir->path());
    cli.start(QStringLiteral(CLI_BINARY),
              QStringList{"watch", "--address", "3,9", "--every", "200ms", "--count", "2", "--timeout", "50",
                          "--retries", "0"}
                  + output);
    QVERIFY(cli.waitForFinished(Patience));
    // An address that does not answer is a record of its own and no failure: the exit code stays 0
    // and standard error stays empty.
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(cli.readAllStandardError(), QByteArray());
    QString records = QString::fromUtf8(cli.readAllStandardOutput());
    if (!file.isEmpty()) {
        // Records that go to a file must not show up on standard output as well.
        QCOMPARE(records, QString());
        QFile written(path(file));
        QVERIFY(written.open(QIODevice::ReadOnly));
        records = QString::fromUtf8(written.readAll());
    }
    // The patterns are anchored at both ends, so this also fixes the order: 3 then 9, twice, with
    // nothing before or between.
    QVERIFY2(QRegularExpression(pattern).match(records).hasMatch(), qPrintable(records));
}

void TestWatch::aCsvFileGoesOnUnderItsHeader()
{
    QVERIFY(startSimulator());
    // One poll per run. The path is absolute because QProcess::execute keeps the test's own
    // working directory.
    const QStringList arguments = watchArguments({"--count", "1", "--csv", path("r.csv")});
    QCOMPARE(QProcess::execute(QStringLiteral(CLI_BINARY), arguments), 0);
    QCOMPARE(QProcess::execute(QStringLiteral(CLI_BINARY), arguments), 0);
    QFile csv(path("r.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
    // One header and one row from each of the two runs; trimmed() takes off the last line end,
    // which would count as a fourth line.
    QCOMPARE(lines.size(), 3);
    // The header, with its byte order mark, comes from the first run alone. Splitting at the line
    // feed leaves the carriage return on the line.
    QCOMPARE(lines.count("\xEF\xBB\xBFtime,utc_offset,address,moisture,voltage,range,mode,status\r"), 1);

    QFile other(path("other.csv"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("a,b\n1,2\n");
    // The foreign content has to be on disk before the collector looks at the header.
    other.close();
    QProcess cli;
    cli.start(QStringLiteral(CLI_BINARY), watchArguments({"--count", "1", "--csv", other.fileName()}));
    QVERIFY(cli.waitForFinished(Patience));
    QCOMPARE(cli.exitCode(), 6);
    QVERIFY(cli.readAllStandardError().contains("holds other columns (a,b); give another --csv file"));
}

void TestWatch::signalEndsCleanly()
{
    QVERIFY(startSimulator());
    QVERIFY(startCollector(watchArguments({})));
    QTRY_VERIFY_WITH_TIMEOUT(m_collector->canReadLine(), Patience);
    // Takes the first record out of the buffer, so the rest read after the exit starts at a
    // record's beginning.
    QVERIFY(m_collector->readLine().contains("status=ok"));
    ::kill(pid_t(m_collector->processId()), SIGTERM);
    QVERIFY(m_collector->waitForFinished(Patience));
    // Dying of SIGTERM by default would show as CrashExit, so this proves that the collector
    // handles the signal and ends by itself.
    QCOMPARE(m_collector->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_collector->exitCode(), 0);
    // Each record is whole: the signal came between two of them.
    const QByteArray rest = m_collector->readAllStandardOutput();
    // Nothing may follow if the signal comes before the second poll.
    QVERIFY2(rest.isEmpty() || rest.endsWith("status=ok\n"), rest.constData());
}

void TestWatch::everyReadingArrivesOnceInOrder()
{
    QVERIFY(startSimulator());
    QVERIFY(startBroker());
    QVERIFY(startSubscriber());
    QVERIFY(startCollector(watchArguments(QStringList{"--count", "5"} + mqttArguments())));
    QVERIFY(m_collector->waitForFinished(Patience));
    QCOMPARE(m_collector->exitCode(), 0);
    const QStringList recorded = csvKeys();
    QCOMPARE(recorded.size(), 5);
    // Whole lists are compared, so a lost, repeated or misplaced reading fails. The wait is needed
    // because the subscriber may print after the collector has ended.
    QTRY_COMPARE_WITH_TIMEOUT(publishedKeys(), recorded, Patience);
    // Online at the connect, offline once on the way out: a clean DISCONNECT, so no last will besides.
    QTRY_COMPARE_WITH_TIMEOUT(statusMessages(), QStringList({Prefix + "/status online", Prefix + "/status offline"}),
                              Patience);
    QVERIFY(messages().filter(QStringLiteral("/reading ")).size() == 5);
    for (const QString &message : messages().filter(QStringLiteral("/reading ")))
        QVERIFY2(message.startsWith(Prefix + QStringLiteral("/3/reading {\"time\":")), qPrintable(message));
}

// The broker goes away for a while and comes back: the collector polls on, and
// every reading of the outage reaches the subscriber after it, in order. The
// broker keeps the subscriber's session (persistence, a fixed client id), as a
// consumer that must miss nothing would have it.
void TestWatch::brokerOutageLosesNothing()
{
    QVERIFY(startSimulator());
    const QStringList persistent{"allow_anonymous true", "persistence true",
                                 "persistence_location " + m_dir->path() + "/"};
    // A fixed client id with -c, which turns off the clean session, lets the second subscriber
    // take up the session of the first.
    const QStringList session{"-i", "tst-watch-subscriber", "-c"};
    QVERIFY(startBroker(persistent));
    QVERIFY(startSubscriber(session));
    QVERIFY(startCollector(watchArguments(mqttArguments())));
    QTRY_VERIFY_WITH_TIMEOUT(publishedKeys().size() >= 2, Patience);

    // Stopped before the broker, so that its last output is kept and the broker still sees it
    // leave.
    stopSubscriber();
    QVERIFY(stopBroker());
    // Counted once the broker is gone, so the three further rows awaited next were polled during
    // the outage.
    const int before = int(csvKeys().size());
    QTRY_VERIFY_WITH_TIMEOUT(csvKeys().size() >= before + 3, Patience);
    // Said once for the whole outage, not again at each failed attempt.
    QTRY_COMPARE_WITH_TIMEOUT(collectorSaid("lost mqtt://127.0.0.1"), 1, Patience);

    QVERIFY(startBroker(persistent));
    QVERIFY(startSubscriber(session));
    // The first connection counts too, so 2 means that the collector is back.
    QTRY_COMPARE_WITH_TIMEOUT(collectorSaid("connected to mqtt://127.0.0.1"), 2, Patience);
    ::kill(pid_t(m_collector->processId()), SIGTERM);
    QVERIFY(m_collector->waitForFinished(Patience));
    QCOMPARE(m_collector->exitCode(), 0);

    // Read after the collector has ended, so no row can be added while the lists are compared.
    const QStringList recorded = csvKeys();
    QVERIFY(recorded.size() >= before + 3);
    // m_heard still holds what the first subscriber printed, so the list covers the time before,
    // during and after the outage.
    QTRY_COMPARE_WITH_TIMEOUT(FirstOccurrences(publishedKeys()), recorded, Patience);
}

// kill -9 while publishing, then a restart: every reading of the CSV file
// reaches the subscriber; a reading comes twice only if the journal held it,
// unacknowledged, when the collector died.
void TestWatch::killedCollectorLosesNothing()
{
    QVERIFY(startSimulator());
    QVERIFY(startBroker());
    QVERIFY(startSubscriber());
    const QStringList arguments = watchArguments(mqttArguments());
    QVERIFY(startCollector(arguments));
    QTRY_VERIFY_WITH_TIMEOUT(publishedKeys().size() >= 3, Patience);
    // SIGKILL cannot be handled, so the collector gets no chance to disconnect or to tidy its
    // files.
    m_collector->kill();
    QVERIFY(m_collector->waitForFinished(Patience));
    // The broker's last will for the collector.
    QTRY_COMPARE_WITH_TIMEOUT(statusMessages().value(statusMessages().size() - 1), Prefix + "/status offline",
                              Patience);

    // Read before the restart, since the next collector changes the journal. No argument names the
    // file; it lies beside readings.csv.
    QFile journal(path("readings.journal"));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    QSet<QString> unacknowledged;
    QMap<QByteArray, QString> entries;
    // Replays the journal by entry number: "+1 3 {...}", "+2 3 {...}", "-1" leaves entry 2 alone.
    // The header line starts with neither sign and is skipped.
    for (const QByteArray &line : journal.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // The key of the map is the number without its sign. The payload is cut at its first brace
        // and not taken from the words, as it may contain spaces.
        if (line.startsWith('+'))
            entries.insert(words.at(0).mid(1), Key(QJsonDocument::fromJson(line.mid(line.indexOf('{'))).object()));
        else if (line.startsWith('-'))
            entries.remove(line.mid(1));
    }
    for (const QString &key : std::as_const(entries))
        unacknowledged.insert(key);
    const QStringList beforeRestart = csvKeys();

    QVERIFY(startCollector(watchArguments(QStringList{"--count", "2"} + mqttArguments())));
    QVERIFY(m_collector->waitForFinished(Patience));
    QCOMPARE(m_collector->exitCode(), 0);
    const QStringList recorded = csvKeys();
    // The restarted collector appends: the rows written before the kill are still there, unchanged
    // and in front.
    QCOMPARE(recorded.mid(0, beforeRestart.size()), beforeRestart);
    // The recorded readings that no subscriber has printed yet; it asks anew at each call, so the
    // wait below can watch the set run empty.
    const auto unpublished = [&] {
        const QStringList published = publishedKeys();
        return QSet<QString>(recorded.cbegin(), recorded.cend())
            .subtract(QSet<QString>(published.cbegin(), published.cend()));
    };
    QTRY_COMPARE_WITH_TIMEOUT(unpublished(), QSet<QString>(), Patience);
    const QStringList published = publishedKeys();
    QSet<QString> once;
    for (const QString &key : published) {
        // A published reading may be missing from the CSV file if the kill came between the two
        // writes, but then the journal must have held it.
        QVERIFY2(recorded.contains(key) || unacknowledged.contains(key), qPrintable(key));
        // A repeat is allowed only for a reading whose acknowledgement was not in the journal at
        // the kill.
        if (once.contains(key))
            QVERIFY2(unacknowledged.contains(key), qPrintable(key + " came twice, but was acknowledged"));
        once.insert(key);
    }
    // In the order they were taken: the journal's replay comes before the new readings.
    QStringList byTime = FirstOccurrences(published);
    // Keys begin with a UTC time of fixed width, so sorting them as text sorts them by time.
    byTime.sort();
    QCOMPARE(FirstOccurrences(published), byTime);
}

void TestWatch::loginFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("reason");
    // Modes are octal. Each row grants something beyond the owner: reading to group and others, to
    // the group, to others, or reading and writing to the group.
    QTest::newRow("0644: others read it") << 0644 << "permissions 0644 are too open";
    QTest::newRow("0640: its group reads it") << 0640 << "permissions 0640 are too open";
    QTest::newRow("0604: anyone but the group") << 0604 << "permissions 0604 are too open";
    QTest::newRow("0660: its group writes it") << 0660 << "permissions 0660 are too open";
}

void TestWatch::loginFile()
{
    QFETCH(int, mode);
    QFETCH(QString, reason);
    QFile login(path("login"));
    QVERIFY(login.open(QIODevice::WriteOnly));
    login.write("collector\nsecret\n");
    login.close();
    // Set explicitly, because the mode of a newly created file depends on the umask.
    QCOMPARE(::chmod(QFile::encodeName(login.fileName()).constData(), mode_t(mode)), 0);
    QVERIFY(startSimulator());
    QProcess cli;
    // No broker is started for this test; the run has to end over the file's mode, whatever the
    // address given.
    cli.start(QStringLiteral(CLI_BINARY),
              watchArguments({"--count", "1", "--mqtt", "mqtt://127.0.0.1:1", "--topic", Prefix, "--mqtt-auth",
                              login.fileName()}));
    QVERIFY(cli.waitForFinished(Patience));
    QCOMPARE(cli.exitCode(), 1);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // The message must be the first thing said and name the option, the file and the mode found.
    QVERIFY2(err.startsWith("kx4816n-cli: --mqtt-auth " + login.fileName() + ": " + reason), qPrintable(err));
    QVERIFY2(err.contains("chmod 600"), qPrintable(err));
    // Not even one poll is recorded, although the simulator would answer.
    QCOMPARE(cli.readAllStandardOutput(), QByteArray());
}

void TestWatch::loginReachesAPasswordBroker()
{
    const QString passwords = path("passwords");
    // -c creates the password file and -b takes the password from the arguments instead of asking
    // for it.
    QCOMPARE(QProcess::execute(QStringLiteral("mosquitto_passwd"), {"-b", "-c", passwords, "collector", "secret"}), 0);
    QFile login(path("login"));
    QVERIFY(login.open(QIODevice::WriteOnly));
    login.write("collector\nsecret\n");
    login.close();
    // Mode 0600, the one that the refusals in loginFile() tell the user to set.
    QVERIFY(login.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(startSimulator());
    QVERIFY(startBroker({"allow_anonymous false", "persistence false", "password_file " + passwords}));
    // Anonymous clients are turned away here, so the subscriber has to log in as well.
    QVERIFY(startSubscriber({"-u", "collector", "-P", "secret"}));
    QVERIFY(startCollector(watchArguments(QStringList{"--count", "2", "--mqtt-auth", login.fileName()} + mqttArguments())));
    QVERIFY(m_collector->waitForFinished(Patience));
    QCOMPARE(m_collector->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(publishedKeys(), csvKeys(), Patience);
}

// QProcess and the QTRY waits need an application object and its events, but no display.
QTEST_GUILESS_MAIN(TestWatch)
#include "tst_watch.moc"
