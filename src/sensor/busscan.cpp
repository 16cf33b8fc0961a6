/*
 * Scans a range of addresses at several line rates, one request at a time, and gathers what
 * answers. The cycle runs from askNext through the transaction to onTransaction, then to conclude,
 * which files the slot's outcome and calls askNext again. An answer is held for a settle time
 * first, while onJudged watches the line for frames that turn it into a conflict. Entries are
 * keyed by rate and address and live through all passes of a scan. Every ending goes through
 * finish, and m_running turns away events that arrive afterwards.
 */
#include "sensor/busscan.h"

#include "modbus/requestengine.h"
#include "modbus/runtofinish.h"
#include "sensor/livereadings.h"
#include "sensor/registermap.h"
#include "serial/linesettings.h"
#include "serial/serialcontrol.h"

#include <algorithm>

namespace {

// An FTDI adapter's latency timer holds received bytes back up to 16 ms.
constexpr int AdapterLatencyMs = 16;

// Built for address 1, but used only for its length and that of its expected reply in the two
// timing functions below.
const RequestFrame LiveRequest = BuildRequestFrame(LiveReadRequest(1));

LineSettings LineAt(int baud)
{
    return ParseLineSettings(LineSettingsText(baud)).value_or(LineSettings{});
}

int WholeMs(qint64 us)
{
    // Rounds up, so a wait is not shorter than the line time: 10417 us gives 11 ms, 10000 us gives
    // 10.
    return int((us + 999) / 1000);
}

// Bytes that no sound frame explains: a reply garbled on the line, by a second sender above all.
bool Garbled(Verdict verdict)
{
    return verdict == Verdict::BadCrc || verdict == Verdict::CutShort || verdict == Verdict::Noise;
}

// A sound frame that is not the reply awaited; its first byte names its sender.
bool OtherFrame(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Late:
    case Verdict::Unrequested:
    case Verdict::ForeignAddress:
    case Verdict::ForeignCount:
    case Verdict::ForeignFunction:
    case Verdict::EchoDiffers:
        return true;
    default:
        return false;
    }
}

ScanEntry SensorEntry(int address, int baud, const QByteArray &reply)
{
    ScanEntry entry{ScanEntry::Sensor, address, baud, {}, Verdict::NoAnswer, 0};
    for (const ValueWrite &value : DecodeLiveValues(reply, 0).texts)
        if (value.index < LiveRegisterCount)
            entry.live << value.text;
    return entry;
}

} // namespace

bool ScanEntry::operator==(const ScanEntry &other) const
{
    return kind == other.kind && address == other.address && baud == other.baud && live == other.live
        && sign == other.sign && exceptionCode == other.exceptionCode;
}

BusScan::BusScan(SerialControl &port, RequestEngine &engine, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_transaction(engine)
{
    connect(&m_transaction, &Transaction::finished, this, &BusScan::onTransaction);
    connect(&engine, &RequestEngine::judged, this, &BusScan::onJudged);
    // Timers, not queued calls: a stopped scan leaves nothing behind.
    m_firstAsk.setSingleShot(true);
    // Fires once control is back in the event loop, so start returns before the first request goes
    // out.
    m_firstAsk.setInterval(0);
    connect(&m_firstAsk, &QTimer::timeout, this, &BusScan::askNext);
    m_settle.setSingleShot(true);
    m_settle.setTimerType(Qt::PreciseTimer);
    connect(&m_settle, &QTimer::timeout, this, &BusScan::conclude);
}

void BusScan::start(const ScanPlan &plan)
{
    m_plan = plan;
    m_entries.clear();
    m_pass = 1;
    m_rateIndex = 0;
    m_address = plan.from;
    m_done = 0;
    m_running = true;
    // With forMs 0 this has expired at once, which ends the scan after its first pass.
    m_deadline = QDeadlineTimer(plan.forMs);
    m_passClock.start();
    emit progress(progressNow());
    m_firstAsk.start();
}

void BusScan::stop()
{
    if (!m_running)
        return;
    // A Cancelled result that arrives during this call is ignored by onTransaction, so the scan
    // ends once, as Stopped.
    m_transaction.cancel();
    finish(ScanResult::Stopped);
}

void BusScan::askNext()
{
    // A slot connected to progress or entryChanged may have stopped the scan just before this
    // call.
    if (!m_running)
        return;
    if (m_address > m_plan.to) {
        ++m_rateIndex;
        m_address = m_plan.from;
    }
    // Every rate has been asked, so the pass is over. The deadline is looked at here even in the
    // first pass, to decide whether another follows.
    if (m_rateIndex == m_plan.rates.size()) {
        if (m_deadline.hasExpired()) {
            finish(ScanResult::Done);
            return;
        }
        ++m_pass;
        m_rateIndex = 0;
        m_done = 0;
        m_passClock.restart();
    }
    // Later passes may end at any address once the time is up; the first is not cut short.
    if (m_pass > 1 && m_deadline.hasExpired()) {
        finish(ScanResult::Done);
        return;
    }
    // The port is reopened only at the first address of a rate, and again in each pass. When it
    // fails, openAtRate has already finished the scan.
    if (m_address == m_plan.from && !openAtRate())
        return;
    // Cleared before the request starts, so whatever is judged from here on counts for the new
    // address.
    m_slot = {};
    m_transaction.start(LiveReadRequest(quint8(m_address)));
}

bool BusScan::openAtRate()
{
    m_port.setPortOpen(false);
    m_port.setSettings(LineSettingsText(rate()));
    if (!m_port.setPortOpen(true)) {
        finish(ScanResult::PortError, m_port.OpenFailure());
        return false;
    }
    // A time-out in the plan holds for all rates; otherwise it follows the rate just opened.
    m_transaction.setPolicy({m_plan.timeoutMs > 0 ? m_plan.timeoutMs : ScanTimeoutMs(rate()), 0, 0});
    return true;
}

// Answers and exception replies wait for m_settle, which later calls conclude. Silence and bad
// replies have nothing to wait for and conclude at once.
void BusScan::onTransaction(const TransactionResult &result)
{
    if (!m_running)
        return;
    switch (result.status) {
    case TransactionResult::Done:
        m_slot.reply = result.reply;
        m_settle.start(ScanSettleMs(rate()));
        return;
    case TransactionResult::ExceptionReply:
        m_slot.refused = true;
        m_slot.exceptionCode = result.exceptionCode;
        m_settle.start(ScanSettleMs(rate()));
        return;
    case TransactionResult::PortError:
        finish(ScanResult::PortError);
        return;
    case TransactionResult::Cancelled:
        return;
    case TransactionResult::BadReply:
        // A bad reply that is not garbled leaves no mark here; onJudged deals with frames from
        // other senders.
        if (Garbled(result.verdict))
            m_slot.garbled = result.verdict;
        break;
    case TransactionResult::NoAnswer:
        break;
    }
    conclude();
}

// Hears each judged frame while the scan runs, also during the settle time, when the transaction
// has already ended. A mark set then outweighs the good reply held in the slot.
void BusScan::onJudged(const Reception &reception)
{
    if (!m_running)
        return;
    if (Garbled(reception.verdict))
        m_slot.garbled = reception.verdict;
    else if (OtherFrame(reception.verdict))
        heardFrom(quint8(reception.bytes.at(0)), reception);
}

// Another frame from the address asked, or a second one from an address that
// answered before, is a doubled reply. A late reply is a good one from an
// address whose time was over: a slow sensor, or a loaded machine, not a conflict.
void BusScan::heardFrom(int address, const Reception &reception)
{
    if (address == m_address && reception.verdict != Verdict::Late) {
        m_slot.garbled = reception.verdict;
        return;
    }
    // Addresses above the current one have not been asked yet in this pass at this rate, so a
    // frame naming one is dropped.
    if (address < m_plan.from || address > m_address)
        return;
    if (reception.verdict == Verdict::Late)
        merge(SensorEntry(address, rate(), reception.bytes));
    else if (m_entries.count({rate(), address}) > 0)
        merge({ScanEntry::Conflict, address, rate(), {}, reception.verdict, 0});
}

// Files the slot by precedence: a garbled mark beats a good reply, which beats a refusal. An empty
// slot merges nothing, so a sensor that slept through this pass keeps its entry from an earlier
// one.
void BusScan::conclude()
{
    m_settle.stop();
    // NoAnswer is the slot's starting value and means that no mark was set.
    if (m_slot.garbled != Verdict::NoAnswer)
        merge({ScanEntry::Conflict, m_address, rate(), {}, m_slot.garbled, 0});
    else if (!m_slot.reply.isEmpty())
        merge(SensorEntry(m_address, rate(), m_slot.reply));
    else if (m_slot.refused)
        merge({ScanEntry::Refused, m_address, rate(), {}, Verdict::Exception, m_slot.exceptionCode});
    ++m_done;
    ++m_address;
    // m_rateIndex moves on only in askNext, so rate() is still valid here after the last address
    // of the last rate.
    emit progress(progressNow());
    askNext();
}

// A conflict stays one: two sensors at one address answer one at a time while the other sleeps.
void BusScan::merge(const ScanEntry &entry)
{
    // A new key makes a default entry, whose address 0 tells it from a known one. An equal entry
    // is dropped without a signal, while a changed one replaces the old, so a refusal can become a
    // sensor in a later pass.
    ScanEntry &known = m_entries[{entry.baud, entry.address}];
    if (known.address != 0 && (known.kind == ScanEntry::Conflict || known == entry))
        return;
    known = entry;
    emit entryChanged(entry);
}

// From the pace of the pass so far; before the first answer, as if every address were absent.
ScanProgress BusScan::progressNow() const
{
    const int perRate = m_plan.to - m_plan.from + 1;
    ScanProgress now{m_done, perRate * int(m_plan.rates.size()), m_pass, rate(), 0};
    qint64 passLeft = 0;
    if (m_done > 0) {
        // With 100 of 494 addresses done in 8000 ms, 8000 * 394 / 100 gives 31520 ms left.
        passLeft = m_passClock.elapsed() * (now.total - m_done) / m_done;
    } else {
        for (const int baud : m_plan.rates)
            passLeft += qint64(perRate) * ScanTimeoutMs(baud);
    }
    const qint64 deadlineLeft = m_deadline.remainingTime();
    // The first pass may outlast the deadline, so the longer time counts; later passes end with
    // it.
    now.msLeft = m_pass == 1 ? std::max(passLeft, deadlineLeft) : deadlineLeft;
    return now;
}

void BusScan::finish(ScanResult::Status status, const std::optional<OpenFailureCause> &openFailure)
{
    // Timers and m_running are cleared before finished is emitted, so a slot finds the scan idle
    // and may start another.
    m_firstAsk.stop();
    m_settle.stop();
    m_running = false;
    ScanResult result;
    result.status = status;
    for (const auto &[key, entry] : m_entries)
        result.entries << entry;
    // rate() is read only for a port error. After a completed last pass m_rateIndex equals the
    // number of rates and would be out of range.
    if (status == ScanResult::PortError) {
        result.failedBaud = rate();
        result.openFailure = openFailure;
    }
    emit finished(result);
}

int ScanTimeoutMs(int baud)
{
    // At 9600 baud the two frames take 27 ms when rounded up, which with the 50 ms turnaround
    // makes 77.
    const qint64 line = (qint64(LiveRequest.bytes.size()) + ExpectReply(LiveRequest).length())
        * CharacterMicroseconds(LineAt(baud));
    return WholeMs(line) + ScanTurnaroundMs;
}

int ScanSettleMs(int baud)
{
    const LineSettings line = LineAt(baud);
    // Reply and silence are added in microseconds and rounded up once, before the adapter's
    // latency is added.
    return WholeMs(ExpectReply(LiveRequest).length() * CharacterMicroseconds(line) + FrameSilenceMicroseconds(line))
        + AdapterLatencyMs;
}

ScanResult RunBusScan(BusScan &scan, const ScanPlan &plan)
{
    return RunToFinish(scan, &BusScan::finished, [&] { scan.start(plan); });
}
