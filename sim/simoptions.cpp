/*
 * Turns the command line into a SimOptions. The options are declared first; then one loop reads
 * and range-checks the integers from a table, and the faults, register and address lists and clock
 * factor follow, each with a message of its own. The first bad value ends the parse. Fields are
 * filled as the checks go along, so after a false return the struct may hold a mix of new values
 * and defaults.
 */
#include "simoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <map>

namespace {

// Writes *value only for a decimal number from low to high, both included; on failure the caller's
// value stands. There is no base prefix here, so "0x10" fails.
bool ReadInt(const QString &text, int low, int high, int *value)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < low || n > high)
        return false;
    *value = n;
    return true;
}

// One reply fault and one line fault at most, e.g. "exception,noise".
bool ReadFault(const QString &text, SimOptions *options)
{
    // Names are looked up here first and then in lineFaults. Keep the two tables free of common
    // names, or the line fault of that name could not be reached.
    static const std::map<QString, SlaveEngine::Fault> replyFaults = {
        {QStringLiteral("none"), SlaveEngine::Fault::None},
        {QStringLiteral("bad-crc"), SlaveEngine::Fault::BadCrc},
        {QStringLiteral("no-answer"), SlaveEngine::Fault::NoAnswer},
        {QStringLiteral("exception"), SlaveEngine::Fault::Exception},
        {QStringLiteral("keep-address"), SlaveEngine::Fault::KeepAddress},
        {QStringLiteral("gone-after-change"), SlaveEngine::Fault::GoneAfterChange},
    };
    static const std::map<QString, LineFault> lineFaults = {
        {QStringLiteral("noise"), LineFault::Noise},
        {QStringLiteral("split"), LineFault::Split},
        {QStringLiteral("bytewise"), LineFault::Bytewise},
    };
    // Within a kind the last name wins: "bad-crc,exception" leaves Exception, while
    // "exception,noise" sets both fields. "none" resets the reply fault but not the line fault. An
    // empty item, as after a trailing comma, is in neither table and fails.
    for (const QString &name : text.split(QLatin1Char(','))) {
        if (const auto reply = replyFaults.find(name); reply != replyFaults.end())
            options->fault = reply->second;
        else if (const auto line = lineFaults.find(name); line != lineFaults.end())
            options->lineFault = line->second;
        else
            return false;
    }
    return true;
}

// "0,14" or "0x0A01": register numbers, decimal or 0x hex, 0 to 65535.
bool ReadRegisters(const QString &text, QList<int> *registers)
{
    // Empty items are skipped, so the empty text of an absent --fault-at gives an empty list,
    // which stands for all requests.
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Base 0 takes the base from the prefix: "14" is 14 and "0x0A01" is 2561, but a leading
        // zero means octal, so "010" is 8.
        const int reg = item.trimmed().toInt(&ok, 0);
        if (!ok || reg < 0 || reg > 0xFFFF)
            return false;
        *registers << reg;
    }
    return true;
}

// "3,5,9": device addresses, 1 to 250 each.
bool ReadAddresses(const QString &text, QList<quint8> *addresses)
{
    // Collected apart, so a bad item leaves *addresses untouched: "3,300" stores nothing, not even
    // the 3.
    QList<quint8> read;
    for (const QString &item : text.split(QLatin1Char(','))) {
        int address = 0;
        // An empty item fails here, unlike in ReadRegisters, so a true return means at least one
        // address. Order and repeats are kept: "3,5,5" gives three entries.
        if (!ReadInt(item.trimmed(), 1, SlaveEngine::UniversalAddress, &address))
            return false;
        read << quint8(address);
    }
    *addresses = read;
    return true;
}

} // namespace

bool ParseOptions(const QStringList &arguments, SimOptions *options, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated KX4816N soil-moisture sensor on a pseudo-terminal, linked as COMn in the\n"
        "kx4816n-tool port folder. Answers Modbus RTU at its own address and at 250.\n"
        "With --addresses, several sensors share the line: each has its own values, stores and\n"
        "wake cycle, and where several answer one request (250, an address given twice) their\n"
        "replies go out back to back, in the order listed, as one burst of bytes.\n"
        "The first line on stdout names the pty: \"kx4816n-sim: /dev/pts/N linked as COMn\".\n"
        "Ends on SIGINT or SIGTERM and removes its link."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The default text in a declaration is what parser.value returns when the option is absent. It
    // goes through the same checks and overwrites the field's initial value in SimOptions, so a
    // default changed here should be changed there and in the help text too.
    const QCommandLineOption com(QStringLiteral("com"), QStringLiteral("Link the pty as COM<n>, 1 to 25 (default 1)."),
                                 QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption noLink(QStringLiteral("no-link"), QStringLiteral("Make no link; only print the pty path."));
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("Device address, 1 to 250 (default 1)."),
                                     QStringLiteral("a"), QStringLiteral("1"));
    const QCommandLineOption addresses(QStringLiteral("addresses"), QStringLiteral(
        "Several sensors on the line, at these addresses (e.g. 3,5,9; 3,5,5 puts two at 5). "
        "The n-th reads 5.00 % more moisture and 20 mV less than the first, and with --sleep "
        "wakes n wake times after it."),
                                       QStringLiteral("list"));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("Start in mode 0 (answer only, default) or 1 (active upload)."),
                                  QStringLiteral("m"), QStringLiteral("0"));
    const QCommandLineOption pace(QStringLiteral("pace"),
                                  QStringLiteral("Pace reply bytes at the baud rate the tool set on the line."));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Pace reply bytes at this baud rate."),
                                  QStringLiteral("rate"));
    const QCommandLineOption ownBaud(QStringLiteral("own-baud"), QStringLiteral(
        "Listen at this baud rate only: answer nothing while the tool has set the line to another."),
                                     QStringLiteral("rate"));
    const QCommandLineOption sleep(QStringLiteral("sleep"), QStringLiteral(
        "Model sleeping: awake for the wake time, then asleep for ten times the sleep time "
        "(seconds); silent while asleep."));
    const QCommandLineOption clock(QStringLiteral("clock-factor"),
                                   QStringLiteral("Run the sensor's clock this many times faster than real time (default 1)."),
                                   QStringLiteral("f"), QStringLiteral("1"));
    const QCommandLineOption upload(QStringLiteral("upload-interval"),
                                    QStringLiteral("Milliseconds between frames sent unasked in mode 1 (default 2000)."),
                                    QStringLiteral("ms"), QStringLiteral("2000"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Append every frame in and out to this file."),
                                 QStringLiteral("file"));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral(
        "Misbehave on every reply: none, bad-crc, no-answer or exception (code 04); on the address "
        "change: keep-address (answered, not taken) or gone-after-change (taken, then silent, as if "
        "unplugged mid-write); or on every "
        "frame sent, upload frames included: noise (4 noise bytes behind it), split (in two "
        "halves, --gap apart) or bytewise (each byte written on its own at the baud rate). "
        "One of each kind may be given, comma-separated: exception,noise."),
                                   QStringLiteral("kind"), QStringLiteral("none"));
    const QCommandLineOption gap(QStringLiteral("gap"),
                                 QStringLiteral("Milliseconds between the halves of a split frame (default 20)."),
                                 QStringLiteral("ms"), QStringLiteral("20"));
    const QCommandLineOption faultAt(QStringLiteral("fault-at"), QStringLiteral(
        "Meet bad-crc, no-answer or exception only in the replies to requests whose first "
        "register is in this list (e.g. 0,0x0B00); the others are answered well."),
                                     QStringLiteral("registers"));
    const QCommandLineOption noiseBurst(QStringLiteral("noise-burst"), QStringLiteral(
        "Once, --noise-after milliseconds after the start, write this many bytes of noise in 4 KiB "
        "writes, as fast as the line takes them, unpaced (default 0: none)."),
                                        QStringLiteral("bytes"), QStringLiteral("0"));
    const QCommandLineOption noiseAfter(QStringLiteral("noise-after"),
                                        QStringLiteral("Milliseconds from the start to the noise burst (default 2000)."),
                                        QStringLiteral("ms"), QStringLiteral("2000"));
    // A new option must be added here as well as declared: the parser treats one it was not given
    // as unknown.
    parser.addOptions({com, noLink, address, addresses, mode, pace, baud, ownBaud, sleep, clock, upload, log, fault, gap,
                       faultAt, noiseBurst, noiseAfter});
    // Ends the process itself on an unknown option too, so the code below sees only a line the
    // parser accepted. The name and version it prints are those main set on the application
    // beforehand.
    parser.process(arguments);

    // The table below writes through int pointers, so the address and mode land in int locals and
    // are narrowed to their field types once their range is known.
    int addressValue = 0;
    int modeValue = 0;
    struct IntOption
    {
        // A reference, not a copy: the option objects above must outlive the table.
        const QCommandLineOption &option;
        int low;
        int high;
        int *value;
    };
    // Each row gives the lowest and highest value allowed, both included. Some of these limits
    // also stand in the help texts above; change them together.
    const IntOption ints[] = {
        {com, 1, 25, &options->comNumber},
        {address, 1, SlaveEngine::UniversalAddress, &addressValue},
        {mode, 0, 1, &modeValue},
        {upload, 10, 3600000, &options->uploadIntervalMs},
        {baud, 300, 921600, &options->paceBaud},
        {ownBaud, 300, 921600, &options->ownBaud},
        {gap, 0, 60000, &options->splitGapMs},
        {noiseBurst, 0, 1 << 30, &options->noiseBurstBytes},
        {noiseAfter, 0, 3600000, &options->noiseBurstAfterMs},
    };
    for (const IntOption &i : ints) {
        // --baud and --own-baud have no default. When absent their text is empty and would fail
        // ReadInt, so they are passed over and their fields keep the 0 that means no pacing or any
        // rate.
        const bool given = parser.isSet(i.option) || !i.option.defaultValues().isEmpty();
        // With --com 30, ReadInt finds 30 above 25, comNumber stays as it was, and the message
        // reads "--com must be 1 to 25".
        if (given && !ReadInt(parser.value(i.option), i.low, i.high, i.value)) {
            *error = QStringLiteral("--%1 must be %2 to %3").arg(i.option.names().first()).arg(i.low).arg(i.high);
            return false;
        }
    }
    if (!ReadFault(parser.value(fault), options)) {
        *error = QStringLiteral("--fault must be none, bad-crc, no-answer, exception, keep-address, "
                                "gone-after-change, noise, split or bytewise");
        return false;
    }
    if (!ReadRegisters(parser.value(faultAt), &options->faultRegisters)) {
        *error = QStringLiteral("--fault-at must list register numbers 0 to 65535");
        return false;
    }
    // isSet looks at what was typed and not at defaults, so the default of --address does not
    // clash with a lone --addresses.
    if (parser.isSet(address) && parser.isSet(addresses)) {
        *error = QStringLiteral("give --address or --addresses, not both");
        return false;
    }
    // The loop has held the value to 1 to 250, so it fits a quint8. This one-entry list stands
    // unless --addresses replaces it below.
    options->addresses = {quint8(addressValue)};
    if (parser.isSet(addresses) && !ReadAddresses(parser.value(addresses), &options->addresses)) {
        *error = QStringLiteral("--addresses must list device addresses 1 to 250, comma-separated");
        return false;
    }
    bool ok = false;
    options->clockFactor = parser.value(clock).toDouble(&ok);
    // Simulator multiplies elapsed time by this factor: zero would stop the sensors' clock and a
    // negative one would run it backwards.
    if (!ok || options->clockFactor <= 0) {
        *error = QStringLiteral("--clock-factor must be a positive number");
        return false;
    }
    options->mode = quint16(modeValue);
    // PtyLine takes a negative rate as the tool's own. With both options given, the number from
    // --baud wins over --pace.
    if (parser.isSet(pace) && !parser.isSet(baud))
        options->paceBaud = -1;
    options->link = !parser.isSet(noLink);
    options->sleeping = parser.isSet(sleep);
    // Empty without --log, which Simulator::Start takes as no log wanted.
    options->logPath = parser.value(log);
    return true;
}
