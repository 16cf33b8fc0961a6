/*
 * Turns a command line into one run against the sensor and an exit code. RunCli parses the
 * arguments, answers help and version on its own, and otherwise builds a session, whose run()
 * picks the method for the command. The session holds the port, the engine on that port, the
 * transaction on that engine and the record writer, and its methods share them. Commands that call
 * openPort() do so before their first transaction; find, scan and provision hand the port over as
 * it is. Failures go through fail(), which prints the reason to the error stream and hands back
 * the code to return.
 */
#include "cli/clisession.h"

#include "cli/liveline.h"
#include "cli/openfailurereason.h"
#include "cli/portcontrol.h"
#include "cli/provisioncommand.h"
#include "cli/recordoutput.h"
#include "cli/scancommand.h"
#include "cli/stopsignal.h"
#include "cli/watchcommand.h"
#include "record/profile.h"
#include "sensor/livereadings.h"
#include "sensor/parameters.h"
#include "sensor/registermap.h"
#include "sensor/sensorfinder.h"
#include "serial/lineport.h"
#include "serial/linesettings.h"
#include "serial/portresolver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

namespace {

// The highest COM number that ports() tries, counting from COM1.
constexpr int ComCount = 25;

// The commands that run one transaction after another and wait for each:
// they wait on the line itself, with no event loop between request and reply.
bool WaitsOnLine(CliCommand command)
{
    // The constructor asks this when it makes the port and again before casting it to LinePort,
    // and read() repeats that cast. A command whose method makes the cast must be in this list.
    return command == CliCommand::Read || command == CliCommand::Set || command == CliCommand::Address
        || command == CliCommand::Profile || command == CliCommand::Apply || command == CliCommand::Watch;
}

Field Number(const QString &key, qint64 value)
{
    // The third member marks the value as a number; the text fields in ports() leave it out.
    return {key, QString::number(value), true};
}

QString VerdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::BadCrc:
        return QStringLiteral("a reply whose CRC does not hold");
    case Verdict::ForeignAddress:
        return QStringLiteral("a reply from another device address");
    case Verdict::ForeignFunction:
        return QStringLiteral("a reply of another function");
    case Verdict::ForeignCount:
        return QStringLiteral("a reply with another byte count");
    case Verdict::EchoDiffers:
        return QStringLiteral("an echo that differs from the request");
    case Verdict::CutShort:
        return QStringLiteral("a reply cut short");
    case Verdict::Noise:
        return QStringLiteral("bytes that make no frame");
    case Verdict::Late:
        return QStringLiteral("a late reply to an earlier request");
    case Verdict::Unrequested:
        return QStringLiteral("a frame nobody asked for");
    case Verdict::Upload:
        return QStringLiteral("an upload frame");
    case Verdict::Exception:
        return QStringLiteral("an exception reply");
    // These have no phrase of their own and share the last return. With no default label, a
    // compiler that warns about unhandled enumerators can point out a newly added verdict.
    case Verdict::Incomplete:
    case Verdict::Good:
    case Verdict::NoAnswer:
        break;
    }
    return QStringLiteral("no answer");
}

// "2400: no answer (...); 4800: ..."
QString triesText(const QList<RateTry> &tries)
{
    QStringList texts;
    for (const RateTry &rate : tries)
        texts << QStringLiteral("%1: %2").arg(rate.baud).arg(TransactionFailureText(rate.result, {}));
    return texts.join(QStringLiteral("; "));
}

} // namespace

// path is just the opening words: profile() passes a whole phrase there, so the same texts serve a
// profile that was not written. ProfileError::None gives an empty text.
QString ProfileProblemText(const QString &path, const ProfileProblem &problem)
{
    switch (problem.error) {
    case ProfileError::None:
        break;
    case ProfileError::Unreadable:
        // One arg call with both texts replaces the markers in a single pass, so a path that
        // itself holds "%2" is left as it stands.
        return QStringLiteral("%1: cannot read it: %2").arg(path, problem.detail);
    case ProfileError::NotJson:
        return QStringLiteral("%1: not JSON").arg(path)
            + (problem.detail.isEmpty() ? QString() : QStringLiteral(": ") + problem.detail);
    case ProfileError::NotAProfile:
        return QStringLiteral("%1: not a kx4816n profile (no \"kx4816n-profile\" key)").arg(path);
    case ProfileError::OtherVersion:
        return QStringLiteral("%1: profile version %2; this kx4816n-cli reads version 1").arg(path, problem.value);
    case ProfileError::Missing:
        return QStringLiteral("%1: %2 is missing").arg(path, problem.key);
    case ProfileError::WrongType:
        return QStringLiteral("%1: %2 has the wrong type (%3): the sensor and modbus values, port and parity are "
                              "quoted texts; baud, data and stop whole numbers")
            .arg(path, problem.key, problem.value);
    case ProfileError::RefusedValue:
        // A row of 0 or more is a sensor value, and StoreRefusalReason names the row itself. A
        // negative row means one of the line settings, described by key and value.
        if (problem.row >= 0)
            return QStringLiteral("%1: ").arg(path) + StoreRefusalReason(problem.row, problem.value);
        return QStringLiteral("%1: %2 %3: the sensor's line is 2400, 4800, 9600 or 19200 baud, no parity, 8 data "
                              "bits, 1 stop bit")
            .arg(path, problem.key, problem.value);
    }
    return {};
}

// Empty for Done. A failed line, a cancel and an exception reply return at once, without tries or
// timeout. The rest take their words from the verdict: no answer after 3 tries at a 200 ms
// timeout, with no bytes received, gives "no answer (3 tries, 200 ms each)".
QString TransactionFailureText(const TransactionResult &result, const TransactionPolicy &policy)
{
    QString text;
    switch (result.status) {
    case TransactionResult::Done:
        return {};
    case TransactionResult::PortError:
        return QStringLiteral("the line failed; the port is closed");
    case TransactionResult::Cancelled:
        return QStringLiteral("cancelled");
    case TransactionResult::ExceptionReply:
        return QStringLiteral("exception reply, code %1").arg(result.exceptionCode);
    case TransactionResult::NoAnswer:
    case TransactionResult::BadReply:
        text = VerdictText(result.verdict);
        break;
    }
    // Whatever bytes did arrive are shown in hex after the verdict.
    if (!result.reply.isEmpty())
        text += QStringLiteral(": ") + ReceivedHex(result.reply).trimmed();
    return QStringLiteral("%1 (%2 tries, %3 ms each)").arg(text).arg(result.tries).arg(policy.timeoutMs);
}

QString ReadBackDifferenceText(const QList<StoreDifference> &differences)
{
    QStringList texts;
    for (const StoreDifference &difference : differences)
        texts << QStringLiteral("%1 stored %2, the sensor holds %3")
                     .arg(RowName(difference.row))
                     .arg(difference.stored)
                     .arg(difference.held);
    return QStringLiteral("read-back differs: ") + texts.join(QStringLiteral("; "));
}

// m_engine is built on *m_port and m_transaction on m_engine, so the class must declare them in
// that order: C++ initialises members in declaration order, whatever order this list has.
CliSession::CliSession(const CliOptions &options, QTextStream &out, QTextStream &err)
    : m_options(options)
    , m_out(out)
    , m_err(err)
    , m_writer(out, options.format)
    , m_port(MakePortControl(options.port, WaitsOnLine(options.command)))
    , m_engine(*m_port)
    , m_transaction(m_engine)
{
    // A serial server for find, scan or provision is a LinePort too, but raises
    // events: the engine listens for it through the event loop, as for a tty.
    if (WaitsOnLine(options.command))
        m_engine.setLine(static_cast<LinePort *>(m_port.get()));
    // This covers the commands that run m_transaction. find() and set() build their own helpers on
    // the engine and must give those the policy themselves.
    m_transaction.setPolicy(options.policy);
    m_port->setSettings(LineSettingsText(options.baud));
}

int CliSession::run()
{
    switch (m_options.command) {
    case CliCommand::Ports:
        return ports();
    case CliCommand::Find:
        return find();
    case CliCommand::Read:
        return read();
    case CliCommand::Set:
        return set();
    case CliCommand::Address:
        return address();
    case CliCommand::Profile:
        return profile();
    case CliCommand::Apply:
        return apply();
    case CliCommand::Scan:
        return scan();
    case CliCommand::Watch:
        return watch();
    case CliCommand::Provision:
        return provision();
    // Help and Version would land here, but RunCli answers both before it builds a session.
    default:
        return ExitUsage;
    }
}

int CliSession::ports()
{
    // One listing for all: each costs a walk of every tty through udev.
    const QList<ListedPort> listed = SystemPorts();
    for (int n = 1; n <= ComCount; ++n) {
        const QString device = ResolvePortDevice(n, listed);
        if (device.isEmpty())
            continue;
        // A device that resolves but is not in the listing still gets its record, with the texts
        // of a default ListedPort.
        const ListedPort port = ListedPortOf(device, listed).value_or(ListedPort{});
        m_writer.write({{QStringLiteral("port"), QStringLiteral("COM%1").arg(n)},
                        {QStringLiteral("device"), device},
                        {QStringLiteral("description"), port.description},
                        {QStringLiteral("maker"), port.manufacturer},
                        {QStringLiteral("serial"), port.serialNumber}});
    }
    // Finding no port at all is also a success, with no records written.
    return ExitDone;
}

int CliSession::find()
{
    // The finder works through FinderRates(), and the address in the options plays no part; both
    // the rate and the address written come from its result.
    SensorFinder finder(*m_port, m_engine);
    finder.setPolicy(m_options.policy);
    const FinderResult result = RunFinder(finder, FinderRates());
    switch (result.status) {
    case FinderResult::Found:
        m_writer.write({Number(QStringLiteral("baud"), result.baud), Number(QStringLiteral("address"), result.address)});
        return ExitDone;
    case FinderResult::PortError:
        return fail(ExitPort, PortOpenFailureText(m_options.port.shown(), result.failedBaud, result.openFailure));
    // Any ending other than a find or a port error counts as no answer, and the reason lists what
    // happened at each rate tried.
    default:
        return fail(ExitNoAnswer,
                    QStringLiteral("no sensor answers on %1 at 2400, 4800, 9600 or 19200 baud (%2). Likely causes: "
                                   "it is asleep (wait for its wake time, wake it, or give --wait-awake); "
                                   "the A and B wires are swapped; it is on another port (see kx4816n-cli ports)")
                        .arg(m_options.port.shown(), triesText(result.tries)));
    }
}

int CliSession::read()
{
    if (const int code = openPort())
        return code;
    // The cast holds because WaitsOnLine() includes Read.
    auto *port = static_cast<LinePort *>(m_port.get());
    RecordOutput output(m_out, *port);
    m_engine.setLine(&output);
    const int code = readRecords(output);
    // output is a local while the engine is a member, so the engine must be pointed back at the
    // port before output is destroyed. Keeping the loop in readRecords() means its early returns
    // pass through here too.
    m_engine.setLine(port);
    return code;
}

int CliSession::readRecords(RecordOutput &output)
{
    const Expectation request = ExpectReply(BuildRequestFrame(LiveReadRequest(m_options.address)));
    LiveLine line(m_options.format);
    QDeadlineTimer next(0);
    for (int i = 0; i < m_options.count; ++i) {
        // The first reading is taken without a wait.
        if (i > 0)
            sleepUntil(next, output);
        // The interval runs from the start of one read to the start of the next: at 1000 ms, a
        // read that takes 40 ms leaves a sleep of about 960. A read longer than the interval is
        // followed at once by the next, and the deadline is then set afresh, so lost time is not
        // made up by a burst.
        next = QDeadlineTimer(m_options.intervalMs, Qt::PreciseTimer);
        const TransactionResult result = RunTransaction(m_transaction, request);
        if (result.status != TransactionResult::Done) {
            // The readings before the failure come out before its reason.
            output.flush();
            // The first failed read ends the run, whatever count remains. The dereference is valid
            // because failure() is empty for Done alone.
            return *failure(result, QStringLiteral("read at address %1").arg(m_options.address));
        }
        // The address comes from the reply's first byte, not from the options, which may hold
        // UniversalAddress. The cast to quint8 keeps addresses above 127 positive: 200 in a signed
        // char would read as -56.
        output.write(line.format(WallClockNow(), quint8(result.reply.at(0)), result.reply));
    }
    return ExitDone;
}

void CliSession::sleepUntil(const QDeadlineTimer &deadline, RecordOutput &output)
{
    if (deadline.hasExpired())
        return;
    // The remaining time is asked for again below, so time spent in this call comes off the sleep
    // instead of delaying the next read.
    output.beforeSleep(deadline.remainingTime());
    QEventLoop loop;
    QTimer::singleShot(deadline.remainingTime(), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // A caught stop signal ends the wait early; afterSleep() runs after either ending.
    if (StopSignal *stop = output.stopSignal())
        QObject::connect(stop, &StopSignal::caught, &loop, &QEventLoop::quit);
    loop.exec();
    output.afterSleep();
}

// Also the second half of apply(), which fills m_options.stores first. Success needs the stores,
// the read-back and the comparison to pass.
int CliSession::set()
{
    if (const int code = openPort())
        return code;
    SettingsWrite write(m_engine);
    write.setPolicy(m_options.policy);
    const SettingsWriteResult result = RunSettingsWrite(write, m_options.address, m_options.stores);
    switch (result.status) {
    case SettingsWriteResult::StoreFailed:
        // Dereferencing failure() relies on result.transaction not being Done for this status and
        // the next.
        return *failure(result.transaction, QStringLiteral("store of %1").arg(RowName(result.failedRow)));
    case SettingsWriteResult::ReadBackFailed:
        return *failure(result.transaction, QStringLiteral("read-back at address %1").arg(m_options.address));
    case SettingsWriteResult::Differs:
        return fail(ExitCheckFailed, ReadBackDifferenceText(result.differences));
    case SettingsWriteResult::Done:
        break;
    }
    Record record;
    // The values written are those read back from the sensor, not those asked for. held is indexed
    // by row number, not by position in stores.
    for (const StoreItem &item : std::as_const(m_options.stores))
        record << Number(RowName(item.row), result.held.at(item.row));
    m_writer.write(record);
    return ExitDone;
}

int CliSession::address()
{
    if (const int code = openPort())
        return code;
    const TransactionResult changed = RunTransaction(
        m_transaction, ExpectAddressChange(BuildRequestFrame(AddressChangeRequest(m_options.from, m_options.to))));
    if (const std::optional<int> code =
            failure(changed, QStringLiteral("address change at address %1").arg(m_options.from)))
        return *code;
    // The change is confirmed by a second request, sent to the new address. A failed line keeps
    // its own exit code; any other failure here is ExitCheckFailed, since the change itself was
    // acknowledged.
    const TransactionResult answered = RunTransaction(m_transaction, AddressReadRequest(m_options.to));
    if (answered.status == TransactionResult::PortError)
        return *failure(answered, QStringLiteral("check at the new address"));
    if (answered.status != TransactionResult::Done)
        return fail(ExitCheckFailed, QStringLiteral("the sensor took address %1 but does not answer there: %2")
                                         .arg(m_options.to)
                                         .arg(TransactionFailureText(answered, m_options.policy)));
    // The previous address is taken from the reply to the change, since m_options.from may be
    // UniversalAddress.
    m_writer.write({Number(QStringLiteral("address"), m_options.to),
                    Number(QStringLiteral("previous"), quint8(changed.reply.at(0)))});
    return ExitDone;
}

int CliSession::profile()
{
    if (const int code = openPort())
        return code;
    const TransactionResult result = RunTransaction(m_transaction, ParameterReadRequest(m_options.address));
    if (const std::optional<int> code = failure(result, QStringLiteral("read at address %1").arg(m_options.address)))
        return *code;
    const QList<quint16> held = ReplyWords(result.reply);
    Profile profile;
    Record record;
    for (int row = 0; row < ProfileRows; ++row) {
        profile.rows.at(std::size_t(row)) = QString::number(held.at(row));
        record << Number(RowName(row), held.at(row));
    }
    // The window's Modbus boxes for its live read, the request that read sends.
    profile.modbus = {QString::number(m_options.address), QStringLiteral("3"), QStringLiteral("0"),
                      QString::number(LiveRegisterCount)};
    profile.line.port = m_options.port.shown();
    profile.line.baud = m_options.baud;
    // The values are checked before the file is written, so a sensor holding a refused value ends
    // in ExitCheckFailed with nothing written.
    if (const ProfileProblem problem = CheckProfile(profile))
        return fail(ExitCheckFailed,
                    ProfileProblemText(QStringLiteral("%1 not written; the sensor holds").arg(m_options.file), problem));
    // This local hides the method failure() for the rest of the function.
    const QString failure = WriteProfile(m_options.file, profile);
    if (!failure.isEmpty())
        return fail(ExitUsage, QStringLiteral("cannot write %1: %2").arg(m_options.file, failure));
    // The rows are printed only once the file has been written.
    m_writer.write(record);
    return ExitDone;
}

// Nothing goes to the line before the whole file has been read and checked.
int CliSession::apply()
{
    const ProfileRead read = ReadProfile(m_options.file);
    if (!read.profile)
        return fail(ExitUsage, ProfileProblemText(m_options.file, read.problem));
    // set() takes its rows from here. m_options is the session's own copy, so the caller's options
    // stay unchanged.
    m_options.stores = ProfileStores(*read.profile);
    return set();
}

int CliSession::scan()
{
    const ScanCommandResult result = RunScanCommand(m_options.scan, m_options.port.shown(), *m_port, m_engine, m_writer);
    return result.code == ExitDone ? ExitDone : fail(result.code, result.reason);
}

int CliSession::watch()
{
    if (const int code = openPort())
        return code;
    // The command shares m_transaction, which already has its policy, and gets both streams
    // directly instead of m_writer.
    WatchCommand command(m_options, *m_port, m_transaction, m_out, m_err);
    return command.run();
}

int CliSession::provision()
{
    QTextStream in(stdin);
    const LineSource input = [&in]() -> std::optional<QString> {
        const QString line = in.readLine();
        // readLine() gives a null string at the end of input but an empty, non-null one for a
        // blank line, so a blank line is passed on and only the end becomes nullopt.
        return line.isNull() ? std::nullopt : std::optional<QString>(line);
    };
    const ProvisionCommandResult result = RunProvisionCommand(m_options, *m_port, m_engine, m_writer, input, m_err);
    return result.code == ExitDone ? ExitDone : fail(result.code, result.reason);
}

// Success is ExitDone, which is 0, so callers can write "if (code = openPort()) return code". On
// failure the reason has already been printed.
int CliSession::openPort()
{
    if (m_port->setPortOpen(true))
        return ExitDone;
    const QString device = m_port->DevicePath();
    if (device.isEmpty())
        return fail(ExitPort, QStringLiteral("%1 names no device (see kx4816n-cli ports)").arg(m_options.port.shown()));
    const std::optional<OpenFailureCause> cause = m_port->OpenFailure();
    const QString why = cause ? OpenFailureReason(*cause) : QString();
    // A COM number is shown with the device behind it, as in "COM3 (/dev/ttyUSB0)"; a port given
    // by its path is named once.
    const QString named = device == m_options.port.shown() ? device
                                                            : QStringLiteral("%1 (%2)").arg(m_options.port.shown(), device);
    return fail(ExitPort, QStringLiteral("cannot open %1 at %2 baud: %3")
                              .arg(named)
                              .arg(m_options.baud)
                              .arg(why.isEmpty() ? QStringLiteral("missing, in use, or no permission (add yourself "
                                                                  "to the dialout group)")
                                                 : why));
}

// Empty for Done; otherwise it prints the reason, led by what, and returns the exit code.
// Exception replies and cancels share ExitBadReply with bad replies.
std::optional<int> CliSession::failure(const TransactionResult &result, const QString &what)
{
    switch (result.status) {
    case TransactionResult::Done:
        return std::nullopt;
    case TransactionResult::NoAnswer:
        return fail(ExitNoAnswer, QStringLiteral("%1: %2").arg(what, TransactionFailureText(result, m_options.policy)));
    case TransactionResult::PortError:
        return fail(ExitPort, QStringLiteral("%1: %2").arg(what, TransactionFailureText(result, m_options.policy)));
    default:
        return fail(ExitBadReply, QStringLiteral("%1: %2").arg(what, TransactionFailureText(result, m_options.policy)));
    }
}

int CliSession::fail(int code, const QString &reason)
{
    m_err << "kx4816n-cli: " << reason << '\n';
    // Flushed here so that the reason is out before the code is returned.
    m_err.flush();
    return code;
}

int RunCli(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const ParsedArguments parsed = ParseCliArguments(arguments);
    if (!parsed.options) {
        err << "kx4816n-cli: " << parsed.error << "\nTry 'kx4816n-cli --help'.\n";
        err.flush();
        return ExitUsage;
    }
    // Help and version are answered before a session exists, because its constructor already makes
    // a port.
    if (parsed.options->command == CliCommand::Help) {
        out << CliUsage();
        out.flush();
        return ExitDone;
    }
    if (parsed.options->command == CliCommand::Version) {
        out << "kx4816n-cli " << QCoreApplication::applicationVersion() << '\n';
        out.flush();
        return ExitDone;
    }
    CliSession session(*parsed.options, out, err);
    return session.run();
}
