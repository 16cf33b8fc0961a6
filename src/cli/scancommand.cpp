/*
 * Turns the scan options into a plan, runs the bus scan with it and writes a record for each entry
 * found. ScanRefusal comes first: when it returns nothing, the plan has its rates filled in and
 * from is not above to, which RunScanCommand and its messages build on. After a refusal the plan
 * may be half changed and is not to be used.
 */
#include "cli/scancommand.h"

#include "cli/duration.h"
#include "cli/openfailurereason.h"

#include "cli/clioptions.h"
#include "sensor/sensorfinder.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {


struct LiveField
{
    const char *key;
    int index; // in the live block
};

// Reads a decimal address, spaces around it allowed; nothing for other text or a number outside 1
// to LastScanAddress.
std::optional<int> ScanAddress(const QString &text)
{
    bool ok = false;
    const int address = text.trimmed().toInt(&ok);
    if (!ok || address < 1 || address > LastScanAddress)
        return std::nullopt;
    return address;
}

// Refused leaves the switch and shares the final return, so a kind without a case would also read
// as "exception".
QString StatusWord(ScanEntry::Kind kind)
{
    switch (kind) {
    case ScanEntry::Sensor:
        return QStringLiteral("sensor");
    case ScanEntry::Conflict:
        return QStringLiteral("conflict");
    case ScanEntry::Refused:
        break;
    }
    return QStringLiteral("exception");
}

// "2400, 4800 and 9600"
QString RatesText(const QList<int> &rates)
{
    QStringList texts;
    for (const int rate : rates)
        texts << QString::number(rate);
    // takeLast needs at least one rate, which ScanRefusal sees to. A single rate leaves texts
    // empty and is returned alone, without "and".
    const QString last = texts.takeLast();
    return texts.isEmpty() ? last : texts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

std::optional<QString> ScanRefusal(const QCommandLineParser &parser, ScanPlan *plan)
{
    plan->rates.clear();
    for (const QString &text : parser.values(QStringLiteral("baud"))) {
        // Text that is no number reads as 0 and goes through the same lookup as a real rate.
        const int rate = text.toInt();
        if (!FinderRates().contains(rate))
            return QStringLiteral("--baud %1: the sensor runs at 2400, 4800, 9600 or 19200").arg(text);
        // A rate given twice is scanned once, at the place where it was first given.
        if (!plan->rates.contains(rate))
            plan->rates << rate;
    }
    if (plan->rates.isEmpty())
        plan->rates = FinderRates();
    const char *const ends[] = {"from", "to"};
    // Runs parallel to ends: the same index names the option and the plan member it sets.
    int *const targets[] = {&plan->from, &plan->to};
    for (int i = 0; i < 2; ++i) {
        const QString name = QLatin1String(ends[i]);
        if (!parser.isSet(name))
            continue;
        const std::optional<int> address = ScanAddress(parser.value(name));
        if (!address)
            return QStringLiteral("--%1 %2: scan addresses are 1 to %3").arg(name, parser.value(name)).arg(LastScanAddress);
        *targets[i] = *address;
    }
    if (parser.isSet(QStringLiteral("timeout")))
        plan->timeoutMs = parser.value(QStringLiteral("timeout")).trimmed().toInt();
    // Compared only after both ends are read, since an end that was not given keeps the plan's
    // value: --from alone can already pass the standing to.
    if (plan->from > plan->to)
        return QStringLiteral("--from %1 --to %2: the range is empty").arg(plan->from).arg(plan->to);
    if (parser.isSet(QStringLiteral("for"))) {
        const std::optional<int> ms = ReadDuration(parser.value(QStringLiteral("for")));
        if (!ms)
            return QStringLiteral("--for %1: must be a time such as 90s, 5m or 1h, at most a day")
                .arg(parser.value(QStringLiteral("for")));
        plan->forMs = *ms;
    }
    return std::nullopt;
}

Record ScanRecord(const ScanEntry &entry)
{
    Record record{{QStringLiteral("address"), QString::number(entry.address), true},
                  {QStringLiteral("baud"), QString::number(entry.baud), true},
                  {QStringLiteral("status"), StatusWord(entry.kind)}};
    // The live block but its range coefficient.
    const LiveField fields[] = {{"moisture", 0}, {"voltage", 1}, {"mode", 3}, {"wake", 4}, {"sleep", 5}};
    for (const LiveField &field : fields) {
        // An entry whose live block is too short gets an empty value, not a missing field, so each
        // record has the same eight keys and the CSV columns stay aligned.
        const bool known = field.index < entry.live.size();
        record << Field{QLatin1String(field.key), known ? entry.live.at(field.index) : QString(), known};
    }
    return record;
}

ScanCommandResult RunScanCommand(const ScanPlan &plan, const QString &portShown, SerialControl &port,
                                 RequestEngine &engine, RecordWriter &writer)
{
    BusScan scan(port, engine);
    const ScanResult result = RunBusScan(scan, plan);
    // Written before the status is looked at, so that entries the scan brought back are put out
    // even when the port failed.
    for (const ScanEntry &entry : result.entries)
        writer.write(ScanRecord(entry));
    if (result.status == ScanResult::PortError)
        return {ExitPort, PortOpenFailureText(portShown, result.failedBaud, result.openFailure)};
    // Conflicts and refusals are entries too, so they count as an answer here.
    if (result.entries.isEmpty())
        return {ExitNoAnswer, QStringLiteral("no sensor answers on %1 at %2 baud, addresses %3 to %4")
                                  .arg(portShown, RatesText(plan.rates))
                                  .arg(plan.from)
                                  .arg(plan.to)};
    return {ExitDone, {}};
}
