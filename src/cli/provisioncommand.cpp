/*
 * Gives sensors their addresses one at a time, asking the operator to connect each.
 * ProvisionRefusal() checks the options beforehand; RunProvisionCommand() then builds a
 * ProvisionRun, which reads the files, loops over prompt, sensor and table, and chooses the exit
 * code. The batch object holds the rows and supplies the next address, so each outcome must be
 * added to it before the next prompt. The text functions turn an outcome into the reason shown on
 * err and written in the record.
 */
#include "cli/provisioncommand.h"

#include "cli/clioptions.h"
#include "cli/clisession.h"
#include "cli/recordwriter.h"
#include "record/batchtable.h"
#include "record/profile.h"
#include "sensor/provisioningbatch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Both bounds are allowed. Spaces around the number are dropped, while empty text, a fraction or a
// number too large for int gives none: " 12 " is 12, "12.5" is refused.
std::optional<int> WholeIn(const QString &text, int low, int high)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// An old address of 0 leaves its field empty instead of writing a 0 that would look like an
// address. The time is written in UTC.
Record RowRecord(const BatchRow &row, const QString &reason)
{
    return {{QStringLiteral("time"), row.time.toUTC().toString(Qt::ISODateWithMs), false, row.time},
            {QStringLiteral("old_address"), row.oldAddress ? QString::number(row.oldAddress) : QString(), true},
            {QStringLiteral("new_address"), QString::number(row.newAddress), true},
            {QStringLiteral("result"), ProvisionResultKey(row.result)},
            {QStringLiteral("reason"), reason}};
}

// Tells which step of writing the profile failed. A store names its row, a read-back that got no
// usable reply names only the address, and differing values are listed. Empty when the settings
// were done.
QString SettingsFailureText(const ProvisionOutcome &outcome, const TransactionPolicy &policy)
{
    const SettingsWriteResult &settings = outcome.settings;
    switch (settings.status) {
    case SettingsWriteResult::StoreFailed:
        return QStringLiteral("store of %1 at address %2: %3")
            .arg(RowName(settings.failedRow))
            .arg(outcome.newAddress)
            .arg(TransactionFailureText(settings.transaction, policy));
    case SettingsWriteResult::ReadBackFailed:
        return QStringLiteral("read-back at address %1: %2")
            .arg(outcome.newAddress)
            .arg(TransactionFailureText(settings.transaction, policy));
    case SettingsWriteResult::Differs:
        return ReadBackDifferenceText(settings.differences);
    case SettingsWriteResult::Done:
        break;
    }
    return {};
}

// Runs the batch: one sensor per line of input.
class ProvisionRun
{
public:
    // Options, writer, input and err are kept as references, so they must outlive the run. Without
    // --next the batch starts from 1 until readFiles() hands it the resumed rows.
    ProvisionRun(const CliOptions &options, SerialControl &port, RequestEngine &engine, RecordWriter &writer,
                 const LineSource &input, QTextStream &err)
        : m_options(options)
        , m_batch(options.provision.next > 0 ? options.provision.next : 1)
        , m_provisioning(port, engine)
        , m_writer(writer)
        , m_input(input)
        , m_err(err)
    {
        m_provisioning.setPolicy(options.policy);
        const ProvisionOptions &provision = options.provision;
        // --csv wins over --resume; with --resume alone the resumed file is itself rewritten. With
        // neither, the name stays empty and no table is written.
        m_tableFile = provision.tableFile.isEmpty() ? provision.resumeFile : provision.tableFile;
    }

    ProvisionCommandResult run();

private:
    std::optional<QString> readFiles();
    bool nextSensor(quint8 address);
    ProvisionCommandResult ending(bool lastFailed) const;

    const CliOptions &m_options;
    ProvisioningBatch m_batch;
    Provisioning m_provisioning;
    RecordWriter &m_writer;
    const LineSource &m_input;
    QTextStream &m_err;
    QString m_tableFile;
    // Counts this run's sensors only; rows from a resumed table do not add to it, so --count means
    // new sensors.
    int m_verified = 0;
};

// Nothing goes to the line before the profile and the tables have been read and checked.
std::optional<QString> ProvisionRun::readFiles()
{
    const ProvisionOptions &provision = m_options.provision;
    if (!provision.profileFile.isEmpty()) {
        const ProfileRead read = ReadProfile(provision.profileFile);
        if (!read.profile)
            return ProfileProblemText(provision.profileFile, read.problem);
        m_provisioning.setSettings(ProfileStores(*read.profile));
    }
    if (!provision.resumeFile.isEmpty()) {
        const BatchTableRead read = ReadBatchTable(provision.resumeFile);
        // An empty failure text means that the file could be read but is not such a table.
        if (!read.rows)
            return read.failure.isEmpty()
                ? QStringLiteral("%1: not a batch table of provision (columns time, utc_offset, old_address, "
                                 "new_address, result)")
                      .arg(provision.resumeFile)
                : QStringLiteral("%1: cannot read it: %2").arg(provision.resumeFile, read.failure);
        m_batch.resume(*read.rows);
    }
    // A table that cannot be written is found out before the first sensor, not after it.
    if (!m_tableFile.isEmpty()) {
        // This has to follow resume(): with --resume alone it writes over the very file that was
        // just read.
        const QString failure = WriteBatchTable(m_tableFile, m_batch.rows());
        if (!failure.isEmpty())
            return QStringLiteral("cannot write %1: %2").arg(m_tableFile, failure);
    }
    return std::nullopt;
}

ProvisionCommandResult ProvisionRun::run()
{
    if (const std::optional<QString> refusal = readFiles())
        return {ExitUsage, *refusal};
    // Only the last sensor tried decides this: one that failed and was followed by a verified one
    // does not fail the run.
    bool lastFailed = false;
    const int count = m_options.provision.count;
    // Failed sensors do not count, so --count 3 with one failure takes four prompts. A count of 0
    // goes on until the operator stops or the addresses run out.
    while (count == 0 || m_verified < count) {
        const std::optional<quint8> address = m_batch.nextAddress();
        if (!address)
            return {ExitCheckFailed, QStringLiteral("the batch has given every address up to %1").arg(LastBatchAddress)};
        m_err << QStringLiteral("Connect sensor %1 alone for address %2, then press Enter (q or end of input "
                                "ends the batch): ")
                     .arg(m_batch.rows().size() + 1)
                     .arg(*address);
        // The prompt has no line end and the next step waits for input, so without the flush the
        // operator might not see it.
        m_err.flush();
        const std::optional<QString> line = m_input();
        // Any line other than q, an empty one included, means that the sensor is connected.
        if (!line || line->trimmed() == QLatin1String("q")) {
            m_err << '\n';
            break;
        }
        // What happened on the line while the operator swapped sensors (a pulled
        // adapter, a pty whose far end closed) is heard before the next one is asked.
        QCoreApplication::processEvents();
        lastFailed = !nextSensor(*address);
        // The table is rewritten after failed sensors too. If that fails the run stops at once,
        // although the sensor may already hold its new address and its record has been written.
        if (!m_tableFile.isEmpty()) {
            const QString failure = WriteBatchTable(m_tableFile, m_batch.rows());
            if (!failure.isEmpty())
                return {ExitRecordFailed, QStringLiteral("cannot write %1: %2").arg(m_tableFile, failure)};
        }
    }
    return ending(lastFailed);
}

// Tries one sensor and reports it in three places: the batch, the record and the operator's text.
// True only when it verified.
bool ProvisionRun::nextSensor(quint8 address)
{
    const ProvisionOutcome outcome = RunProvisioning(m_provisioning, address);
    const BatchRow row{QDateTime::currentDateTime(), outcome.oldAddress, outcome.newAddress, outcome.failure};
    // Added before the messages below, so that rows().size() is this sensor's number, the same one
    // the prompt showed as size() + 1.
    m_batch.add(row);
    const QString reason = ProvisionFailureText(outcome, m_options.policy);
    m_writer.write(RowRecord(row, reason));
    if (row.verified()) {
        ++m_verified;
        m_err << QStringLiteral("Sensor %1 now at address %2, verified.\n").arg(m_batch.rows().size()).arg(address);
    } else {
        m_err << QStringLiteral("Sensor %1 not counted: %2. Address %3 is given to the next sensor.\n")
                     .arg(m_batch.rows().size())
                     .arg(reason)
                     .arg(address);
    }
    m_err.flush();
    return row.verified();
}

// A failed last sensor is reported ahead of a short count. With --count 5, q after three verified
// sensors gives "after 3 of 5 sensors"; without --count the same q is a success.
ProvisionCommandResult ProvisionRun::ending(bool lastFailed) const
{
    const int count = m_options.provision.count;
    if (lastFailed)
        return {ExitCheckFailed, QStringLiteral("the batch ended with a sensor that did not verify; %1 verified")
                                     .arg(m_verified)};
    if (count > 0 && m_verified < count)
        return {ExitCheckFailed, QStringLiteral("the batch ended after %1 of %2 sensors").arg(m_verified).arg(count)};
    return {ExitDone, {}};
}

} // namespace

// Fills *options as it goes, so after a refusal some fields may already be set. An option that is
// not given leaves next or count at its 0.
std::optional<QString> ProvisionRefusal(const QCommandLineParser &parser, ProvisionOptions *options)
{
    const auto value = [&parser](const char *name) { return parser.value(QLatin1String(name)); };
    const auto given = [&parser](const char *name) { return parser.isSet(QLatin1String(name)); };
    if (given("next")) {
        const std::optional<int> next = WholeIn(value("next"), 1, LastBatchAddress);
        if (!next)
            return QStringLiteral("--next %1: the first address must be 1 to %2 (248 to 255 are reserved, 250 is "
                                  "the address every sensor answers)")
                .arg(value("next"))
                .arg(LastBatchAddress);
        options->next = *next;
    } else if (!given("resume")) {
        return QStringLiteral("provision needs --next A, the first address to give, or --resume FILE");
    }
    if (given("count")) {
        // An explicit --count 0 is refused; a run without a limit is asked for by leaving the
        // option out.
        const std::optional<int> count = WholeIn(value("count"), 1, LastBatchAddress);
        if (!count)
            return QStringLiteral("--count %1: must be a whole number, 1 to %2").arg(value("count")).arg(LastBatchAddress);
        options->count = *count;
    }
    options->profileFile = value("profile");
    options->resumeFile = value("resume");
    options->tableFile = value("csv");
    return std::nullopt;
}

// Most cases quote the outcome's last transaction. A settings failure has a transaction of its
// own, in outcome.settings, and is worded from that.
QString ProvisionFailureText(const ProvisionOutcome &outcome, const TransactionPolicy &policy)
{
    const QString heard = TransactionFailureText(outcome.transaction, policy);
    switch (outcome.failure) {
    case ProvisionFailure::None:
        return {};
    case ProvisionFailure::NotFound:
        return QStringLiteral("no sensor answers at 250: %1").arg(heard);
    case ProvisionFailure::FindFailed:
        return QStringLiteral("the reply at 250 is not one sensor's (is more than one connected?): %1").arg(heard);
    case ProvisionFailure::ChangeRefused:
        return QStringLiteral("the sensor at %1 refused the address change: %2").arg(outcome.oldAddress).arg(heard);
    case ProvisionFailure::NotTaken:
        return QStringLiteral("no answer at the new address %1 (%2); the sensor still answers at %3")
            .arg(outcome.newAddress)
            .arg(heard)
            .arg(outcome.oldAddress);
    case ProvisionFailure::Vanished:
        return QStringLiteral("no answer at the new address %1 nor at %2: unplugged or silent, it may hold either")
            .arg(outcome.newAddress)
            .arg(outcome.oldAddress);
    case ProvisionFailure::SettingsFailed:
        return QStringLiteral("the profile did not verify: %1").arg(SettingsFailureText(outcome, policy));
    case ProvisionFailure::PortError:
        // A port error can also come from outside a transaction; then the transaction's text would
        // not describe it, and the fixed wording is used.
        return outcome.transaction.status == TransactionResult::PortError ? heard
                                                                          : QStringLiteral("the port does not open");
    }
    return {};
}

ProvisionCommandResult RunProvisionCommand(const CliOptions &options, SerialControl &port, RequestEngine &engine,
                                           RecordWriter &writer, const LineSource &input, QTextStream &err)
{
    ProvisionRun run(options, port, engine, writer, input, err);
    return run.run();
}
