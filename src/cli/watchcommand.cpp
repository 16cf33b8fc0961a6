/*
 * Polls the sensors in rounds laid on a grid of periods and hands each reading to the journal,
 * files, screen and broker. run calls prepare, which opens the outputs, and then turns the event
 * loop; startRound and pollNext work through the address list and set the timer for the next
 * round. A failed write in record, a stop signal or the last period leads to end, which leaves the
 * loop with the exit code.
 */
#include "cli/watchcommand.h"

#include "cli/journal.h"
#include "cli/mqttpublisher.h"
#include "cli/readingrecord.h"
#include "cli/recordfile.h"
#include "modbus/transaction.h"
#include "record/csv.h"
#include "sensor/registermap.h"
#include "serial/serialcontrol.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace {

// On the way out: for "offline" and the readings under way to be acknowledged.
constexpr int StopPatienceMs = 2000;

} // namespace

WatchCommand::WatchCommand(const CliOptions &options, SerialControl &port, Transaction &transaction,
                           QTextStream &out, QTextStream &err)
    : m_options(options)
    , m_watch(options.watch)
    , m_port(port)
    , m_transaction(transaction)
    , m_out(out)
    , m_err(err)
{
    // Single shot, because pollNext works out a new wait after each round.
    m_nextRound.setSingleShot(true);
    m_nextRound.setTimerType(Qt::PreciseTimer);
    connect(&m_nextRound, &QTimer::timeout, this, &WatchCommand::startRound);
    connect(&m_stop, &StopSignal::caught, this, &WatchCommand::requestStop);
}

// Defined here, where the types held by unique_ptr are complete; the header only declares them.
WatchCommand::~WatchCommand() = default;

int WatchCommand::run()
{
    // prepare reports success as ExitDone, which has to be 0 for this test.
    if (const int code = prepare())
        return code;
    if (m_publisher)
        m_publisher->start();
    m_clock.start();
    // Queued so that the first round runs inside exec: a quit called before the loop runs would
    // have no effect, and a failure in that round would not end the program.
    QTimer::singleShot(0, this, &WatchCommand::startRound);
    m_loop.exec();
    if (m_publisher)
        m_publisher->stop(StopPatienceMs);
    return m_code;
}

int WatchCommand::prepare()
{
    QString error;
    std::optional<MqttLogin> login;
    if (!m_watch.loginFile.isEmpty()) {
        login = ReadMqttLogin(m_watch.loginFile, &error);
        if (!login)
            return fail(ExitUsage, error);
    }
    if (!m_watch.caFile.isEmpty() && !QFileInfo(m_watch.caFile).isReadable())
        return fail(ExitUsage, QStringLiteral("--mqtt-ca %1: cannot read it").arg(m_watch.caFile));
    // An existing file goes on under its first line.
    const QString header = CsvLine(ReadingColumns()).trimmed();
    if (!m_watch.csvFile.isEmpty()) {
        m_csv = std::make_unique<RecordFile>(OutputFormat::Csv);
        if (!m_csv->open(m_watch.csvFile, header, &error))
            return fail(ExitRecordFailed, error);
    }
    const bool jsonlOut = m_watch.jsonlFile == QLatin1String("-");
    if (!m_watch.jsonlFile.isEmpty() && !jsonlOut) {
        m_jsonl = std::make_unique<RecordFile>(OutputFormat::Json);
        if (!m_jsonl->open(m_watch.jsonlFile, header, &error))
            return fail(ExitRecordFailed, error);
    }
    // JSON lines on standard output take the screen over, whatever the chosen format. Otherwise
    // the screen is used only when no file is written.
    if (jsonlOut)
        m_screen.emplace(m_out, OutputFormat::Json);
    else if (!m_csv && !m_jsonl)
        m_screen.emplace(m_out, m_options.format);
    // The journal exists only to feed the publisher, so without a broker neither is made.
    if (!m_watch.broker)
        return ExitDone;
    m_journal = std::make_unique<Journal>(m_watch.journalFile, m_watch.journalMax);
    if (!m_journal->open(&error))
        return fail(ExitRecordFailed, error);
    if (m_journal->unreadLines() > 0)
        say(QStringLiteral("journal %1: left out %2 lines that are no entry (a crash cuts the last one short)")
                .arg(m_journal->path())
                .arg(m_journal->unreadLines()));
    m_publisher = std::make_unique<MqttPublisher>(MqttSettings{*m_watch.broker, m_watch.topic, login, m_watch.caFile},
                                                  *m_journal, m_err);
    return ExitDone;
}

void WatchCommand::startRound()
{
    // Whole periods since the start: at 125000 ms with a period of 60000 this is 2.
    m_roundIndex = m_clock.elapsed() / m_watch.everyMs;
    m_next = 0;
    pollNext();
}

// Each poll runs to its end here, waiting on the line; the event loop turns
// between rounds (the next round's timer, a stop signal, the broker's news).
void WatchCommand::pollNext()
{
    while (!m_stopping && m_next < m_watch.addresses.size()) {
        const quint8 address = m_watch.addresses.at(m_next);
        TransactionResult result;
        // Stands as the result when the port cannot be opened again, so the failed poll is still
        // recorded.
        result.status = TransactionResult::PortError;
        if (lineReady())
            result = polled(RunTransaction(m_transaction, LiveReadRequest(address)));
        // record has already ended the loop with its exit code.
        if (!record(address, result))
            return;
        ++m_next;
    }
    if (m_stopping)
        return end(ExitDone);
    // Counts rounds carried out; periods skipped by a long round do not add to it.
    ++m_periodsDone;
    if (m_watch.periods > 0 && m_periodsDone >= m_watch.periods)
        return end(ExitDone);
    // The next period's start; one that this round overran is skipped.
    const qint64 due = (m_roundIndex + 1) * m_watch.everyMs;
    // With a period of 60000, a round 0 that ends at 130000 was due to be followed at 60000, so
    // the wait is 0; the next round then takes index 2, and period 1 gets none.
    m_nextRound.start(int(std::max<qint64>(0, due - m_clock.elapsed())));
}

// m_lineDown holds the message back until lineReady has opened the port again. The reference
// returned is the argument itself, so the caller must copy it within the same expression.
const TransactionResult &WatchCommand::polled(const TransactionResult &result)
{
    if (result.status == TransactionResult::PortError && !m_lineDown) {
        m_lineDown = true;
        say(QStringLiteral("the line on %1 failed; trying to open it again at each poll").arg(m_options.port.shown()));
    }
    return result;
}

bool WatchCommand::lineReady()
{
    if (m_port.PortOpen())
        return true;
    if (!m_port.setPortOpen(true))
        return false;
    m_lineDown = false;
    say(QStringLiteral("%1 is open again").arg(m_options.port.shown()));
    return true;
}

// Returns false once a write has failed and the loop has been told to quit; the caller must then
// stop polling. The journal comes before the other outputs, so the reading is in it when
// publishPending is called.
bool WatchCommand::record(quint8 address, const TransactionResult &result)
{
    const Record reading = ReadingRecord(QDateTime::currentDateTime(), address, result);
    QString error;
    if (m_journal && !m_journal->append(address, JsonLine(reading).toUtf8(), &error)) {
        end(fail(ExitRecordFailed, error));
        return false;
    }
    // droppedCount is a running total, so comparing it with the last one told gives one message
    // for each new loss.
    if (m_journal && m_journal->droppedCount() > m_droppedSaid) {
        m_droppedSaid = m_journal->droppedCount();
        say(QStringLiteral("the journal holds %1 readings, its --journal-max: dropped the oldest, of address %2 "
                           "(%3 dropped so far)")
                .arg(m_watch.journalMax)
                .arg(m_journal->lastDropped().address)
                .arg(m_droppedSaid));
    }
    for (RecordFile *file : {m_csv.get(), m_jsonl.get()})
        if (file && !file->write(reading, &error)) {
            end(fail(ExitRecordFailed, error));
            return false;
        }
    if (m_screen)
        m_screen->write(reading);
    if (m_publisher)
        m_publisher->publishPending();
    return true;
}

// During a transaction only the flag is set: pollNext records that poll and then ends. Between
// rounds nothing would look at the flag before the timer fires, so the loop is ended here.
void WatchCommand::requestStop()
{
    m_stopping = true;
    if (!m_transaction.isRunning())
        end(ExitDone);
}

void WatchCommand::end(int code)
{
    m_nextRound.stop();
    m_code = code;
    m_loop.quit();
}

// Hands the code back so that callers can report and return in one statement.
int WatchCommand::fail(int code, const QString &reason)
{
    say(reason);
    return code;
}

void WatchCommand::say(const QString &text)
{
    m_err << "kx4816n-cli: " << text << '\n';
    m_err.flush();
}
