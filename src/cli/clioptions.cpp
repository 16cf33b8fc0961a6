/*
 * Turns the command line into a CliOptions or one error text. ParseCliArguments lets Qt split the
 * arguments by the Options table, looks up the command word, refuses options that the table does
 * not give to that command, and then runs a Reader: the common options first, then the step of the
 * command. The steps write into one CliOptions and the first refusal ends the run, its text
 * becoming the error. The checks of scan and provision are called the same way but return their
 * reason instead of setting it.
 */
#include "cli/clioptions.h"

#include "cli/duration.h"
#include "cli/scancommand.h"

#include "sensor/deviceaddress.h"
#include "sensor/numberrules.h"
#include "sensor/parameters.h"
#include "sensor/registermap.h"
#include "sensor/sensorfinder.h"
#include "serial/serialserver.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The highest COM number that ReadPort takes. The refusal in commonOptions and the usage text
// spell out 25 themselves, so they have to change with it.
constexpr int ComCount = 25;
// The rates the sensor has; the finder tries the same.
bool SensorBaudRate(const QString &text)
{
    // toInt gives 0 for a text that is no number, so ok is asked as well as the list.
    bool ok = false;
    const int rate = text.toInt(&ok);
    return ok && FinderRates().contains(rate);
}

// What each parameter row holds, for the reasons of a refused value.
const char *const RowMeanings[] = {
    "the mode (0 answers only, 1 uploads by itself)",
    "the wake time in seconds",
    "the sleep time (one unit is about ten seconds)",
    "item 1, moisture voltage low",
    "item 2, moisture voltage high",
    "item 3, moisture shown low",
    "item 4, moisture shown high",
    "item 5, temperature coefficient",
    "item 6, temperature offset",
    "item 7, temperature voltage low",
    "item 8, temperature voltage high",
};

// One row of the table below. ParseCliArguments uses it twice: to tell Qt which options exist and
// whether they take a value, and to refuse an option given to a command that is not in its list.
struct Option
{
    // Without the dashes, as Reader::given and Reader::value ask for it.
    const char *name;
    const char *valueName;  // nullptr: a flag
    QList<CliCommand> commands;  // empty: every command that uses the line
};

// These lists are built with + at start-up, and objects of one file are initialised in the order
// they are written. So each list has to stand before those made from it, and all of them before
// Options.
const QList<CliCommand> LineCommands = {CliCommand::Find,    CliCommand::Read,  CliCommand::Set,  CliCommand::Address,
                                        CliCommand::Profile, CliCommand::Apply, CliCommand::Watch,
                                        CliCommand::Provision};
// address is not among them: it names its sensor with --from and --to instead of --address, and
// gets --baud by its own entry in the table.
const QList<CliCommand> OneSensorCommands = {CliCommand::Read, CliCommand::Set, CliCommand::Profile, CliCommand::Apply};
// scan shares --port and --timeout with the others but takes neither --retries nor --wait-awake,
// hence a list apart from LineCommands.
const QList<CliCommand> PortCommands = LineCommands + QList<CliCommand>{CliCommand::Scan};
// ports prints records and so has a format, but it takes none of the line's options.
const QList<CliCommand> FormatCommands = QList<CliCommand>{CliCommand::Ports} + PortCommands;

// Which command may have which option. As the table is checked before any value is read, the steps
// of Reader need not ask whether an option belongs to the command. One name may serve several
// commands with different targets: --count sets count for read but watch.periods for watch.
const Option Options[] = {
    {"port", "COMn|DEVICE|tcp://HOST:PORT", PortCommands},
    {"baud", "RATE",
     OneSensorCommands + QList<CliCommand>{CliCommand::Address, CliCommand::Scan, CliCommand::Watch, CliCommand::Provision}},
    {"address", "A", OneSensorCommands + QList<CliCommand>{CliCommand::Watch}},
    {"count", "N", {CliCommand::Read, CliCommand::Watch, CliCommand::Provision}},
    {"interval", "MS", {CliCommand::Read}},
    {"format", "text|csv|json", FormatCommands},
    {"json", nullptr, FormatCommands},
    {"mode", "0|1", {CliCommand::Set}},
    {"wake", "S", {CliCommand::Set}},
    {"sleep", "S", {CliCommand::Set}},
    {"item", "N=VALUE", {CliCommand::Set}},
    {"output", "FILE", {CliCommand::Profile}},
    {"to", "A", {CliCommand::Address, CliCommand::Scan}},
    {"from", "A", {CliCommand::Address, CliCommand::Scan}},
    {"for", "DURATION", {CliCommand::Scan}},
    {"timeout", "MS", PortCommands},
    {"retries", "N", LineCommands},
    {"wait-awake", "SECONDS", LineCommands},
    {"every", "DURATION", {CliCommand::Watch}},
    {"csv", "FILE", {CliCommand::Watch, CliCommand::Provision}},
    {"jsonl", "FILE", {CliCommand::Watch}},
    {"mqtt", "URL", {CliCommand::Watch}},
    {"topic", "PREFIX", {CliCommand::Watch}},
    {"mqtt-auth", "FILE", {CliCommand::Watch}},
    {"mqtt-ca", "FILE", {CliCommand::Watch}},
    {"journal", "FILE", {CliCommand::Watch}},
    {"journal-max", "N", {CliCommand::Watch}},
    {"next", "A", {CliCommand::Provision}},
    {"profile", "FILE", {CliCommand::Provision}},
    {"resume", "FILE", {CliCommand::Provision}},
};

// The first word has to match one of these exactly, in lower case. help is found here as well as
// by its option; the version is reached by its option alone.
const std::map<QString, CliCommand> Commands = {
    {QStringLiteral("ports"), CliCommand::Ports},  {QStringLiteral("find"), CliCommand::Find},
    {QStringLiteral("read"), CliCommand::Read},    {QStringLiteral("set"), CliCommand::Set},
    {QStringLiteral("address"), CliCommand::Address}, {QStringLiteral("help"), CliCommand::Help},
    {QStringLiteral("profile"), CliCommand::Profile}, {QStringLiteral("apply"), CliCommand::Apply},
    {QStringLiteral("scan"), CliCommand::Scan},       {QStringLiteral("watch"), CliCommand::Watch},
    {QStringLiteral("provision"), CliCommand::Provision},
};

// Closes the errors for a missing and for an unknown command. It is written by hand, so a command
// added to Commands has to be added here too.
const QString CommandList = QStringLiteral("ports, find, read, set, address, profile, apply, scan, watch or provision");

// Both ends belong to the range. Blanks around the number are let through; 2.5, an empty text or a
// number too large for an int gives nothing.
std::optional<int> WholeNumber(const QString &text, int low, int high)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// tcp://HOST:PORT, the port given; as a URL, with or without its root path "/".
// Taken as written: blanks are not the argument's.
std::optional<PortName> ReadServer(const QString &text)
{
    QString address = text;
    if (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    const std::optional<SerialServer> server = address == address.trimmed() ? ReadSerialServer(address) : std::nullopt;
    if (!server)
        return std::nullopt;
    PortName name;
    name.host = server->host;
    name.tcpPort = server->port;
    return name;
}

std::optional<PortName> ReadPort(const QString &text)
{
    if (text.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        return ReadServer(text);
    // COMn in any case; looked at by hand, as a regular expression's compilation weighs on every start.
    const QStringView digits = QStringView(text).mid(3);
    // The digits are checked one by one because WholeNumber would trim the blank in "COM 5" and
    // take it. com7 gives 7; COM0 and COM26 have the right form but are out of range, and are
    // refused without being tried as a path.
    const bool com = text.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) && !digits.isEmpty()
        && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (com) {
        const std::optional<int> n = WholeNumber(digits.toString(), 1, ComCount);
        if (!n)
            return std::nullopt;
        PortName name;
        name.comNumber = *n;
        return name;
    }
    if (text.contains(QLatin1Char('/'))) {
        PortName name;
        name.device = text;
        return name;
    }
    return std::nullopt;
}

// The highest address that addressOptions lets a sensor be given. ReadAddress, which reads the
// address to talk to, goes on to UniversalAddress.
constexpr int LastOwnAddress = 247;

// An address box's rule: a number, rounded down.
std::optional<quint8> ReadAddress(const QString &text)
{
    const std::optional<double> value = ReadNumber(text);
    if (!value)
        return std::nullopt;
    // The range is checked after rounding, so 0.9 becomes 0 and is refused, while 250.9 becomes
    // 250 and passes. It also has to come before the cast, as a double outside the range of quint8
    // has no defined result there.
    const double whole = RoundDown(*value);
    if (whole < 1 || whole > UniversalAddress)
        return std::nullopt;
    return quint8(whole);
}

// Reads the options' values into the CliOptions it was given. It keeps references, so the parser
// and the options must outlive it, and options.command must be set before commonOptions, which
// treats --address by it. A step that refuses may already have written some fields, so after false
// the CliOptions is not to be used.
class Reader
{
public:
    Reader(const QCommandLineParser &parser, CliOptions &options)
        : m_parser(parser)
        , m_options(options)
    {
    }

    // Each step returns false with the error set.
    bool commonOptions();
    bool readOptions();
    bool setOptions();
    bool addressOptions();
    bool profileOptions();
    bool watchOptions();

    // The reason of the refusal, ready to show. ParseCliArguments fills it itself for scan and
    // provision, so that all refusals leave by the same way.
    QString error;

private:
    // Also true for an option with nothing after its equals sign: --topic= counts as given, with
    // an empty value.
    bool given(const char *name) const { return m_parser.isSet(QLatin1String(name)); }
    // The last value when the option is repeated; an empty text when it is not given, as no option
    // is registered with a default value.
    QString value(const char *name) const { return m_parser.value(QLatin1String(name)); }
    bool whole(const char *name, int low, int high, int *target);
    // Returns false so that a step can set the error and end in one statement.
    bool refuse(const QString &why)
    {
        error = why;
        return false;
    }
    bool store(int row, const QString &text);

    const QCommandLineParser &m_parser;
    CliOptions &m_options;
};

// Reads a whole number from low to high, both included. An option that is not given is no error
// and leaves *target alone, so the default in CliOptions stands; so does a refused one.
bool Reader::whole(const char *name, int low, int high, int *target)
{
    if (!given(name))
        return true;
    const std::optional<int> n = WholeNumber(value(name), low, high);
    if (!n)
        return refuse(QStringLiteral("--%1 %2: must be a whole number, %3 to %4")
                          .arg(QLatin1String(name), value(name)).arg(low).arg(high));
    *target = *n;
    return true;
}

bool Reader::commonOptions()
{
    if (given("port")) {
        const std::optional<PortName> port = ReadPort(value("port"));
        if (!port)
            return refuse(QStringLiteral("--port %1: must be COM1 to COM25, a device path or tcp://HOST:PORT").arg(value("port")));
        m_options.port = *port;
    }
    if (given("format")) {
        static const std::map<QString, OutputFormat> formats = {{QStringLiteral("text"), OutputFormat::Text},
                                                                {QStringLiteral("csv"), OutputFormat::Csv},
                                                                {QStringLiteral("json"), OutputFormat::Json}};
        const auto found = formats.find(value("format"));
        if (found == formats.end())
            return refuse(QStringLiteral("--format %1: must be text, csv or json").arg(value("format")));
        m_options.format = found->second;
    }
    if (given("json")) {
        // --json beside --format json says the same thing twice and passes; beside --format csv it
        // is refused. This relies on the format having been read just above.
        if (given("format") && m_options.format != OutputFormat::Json)
            return refuse(QStringLiteral("--json and --format %1: give one of them").arg(value("format")));
        m_options.format = OutputFormat::Json;
    }
    if (given("wait-awake")) {
        // Unlike --timeout, this takes fractions: 1.5 seconds become 1500 ms. The limit of 86400
        // seconds, a day, keeps the product at 86400000 or less, which an int holds.
        const std::optional<double> seconds = ReadNumber(value("wait-awake"));
        if (!seconds || *seconds < 0 || *seconds > 86400)
            return refuse(QStringLiteral("--wait-awake %1: must be 0 to 86400 seconds").arg(value("wait-awake")));
        m_options.policy.wakeWaitMs = int(std::lround(*seconds * 1000));
    }
    // watch takes a list of addresses.
    if (given("address") && m_options.command != CliCommand::Watch) {
        const std::optional<quint8> address = ReadAddress(value("address"));
        if (!address)
            return refuse(QStringLiteral("--address %1: a device address is 1 to 250").arg(value("address")));
        m_options.address = *address;
    }
    // whole alone would let any number from 1 to 19200 through, 300 for example, so the rate is
    // first looked up among the sensor's own. For scan, which may repeat --baud, this sees the
    // last one; ScanRefusal is handed the parser itself.
    if (given("baud") && !SensorBaudRate(value("baud")))
        return refuse(QStringLiteral("--baud %1: the sensor runs at 2400, 4800, 9600 or 19200").arg(value("baud")));
    // The chain stops at the first refusal, so the error names the first bad option in this order.
    return whole("baud", 1, 19200, &m_options.baud)
        && whole("timeout", 1, 60000, &m_options.policy.timeoutMs)
        && whole("retries", 0, 100, &m_options.policy.retries);
}

bool Reader::readOptions()
{
    // A count of 0 is refused, an interval of 0 is not; 86400000 ms is one day.
    return whole("count", 1, 1000000000, &m_options.count) && whole("interval", 0, 86400000, &m_options.intervalMs);
}

// Checks the text for one row and adds it to the stores. A row that is already there is refused,
// so --item 3=1 --item 3=2 fails instead of one value quietly winning. When RowStoreValue finds no
// value to store, StoreRefusalReason works out why from the same row and text.
bool Reader::store(int row, const QString &text)
{
    for (const StoreItem &item : std::as_const(m_options.stores))
        if (item.row == row)
            return refuse(QStringLiteral("%1 is given twice").arg(RowName(row)));
    const RowStore checked = RowStoreValue(row, text);
    if (!checked.value)
        return refuse(StoreRefusalReason(row, text));
    m_options.stores << StoreItem{row, *checked.value};
    return true;
}

bool Reader::setOptions()
{
    // The place of each name is its row, 0 to 2, in the order that RowMeanings has too.
    const char *const rows[] = {"mode", "wake", "sleep"};
    for (int row = 0; row < 3; ++row)
        if (given(rows[row]) && !store(row, value(rows[row])))
            return false;
    for (const QString &item : m_parser.values(QStringLiteral("item"))) {
        // Only the first equals sign divides the text. Without one, indexOf gives -1 and left(-1)
        // returns the whole text, so a bare "3" would read as item 3; that is why equals is
        // checked as well as n.
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const std::optional<int> n = WholeNumber(item.left(equals), 1, ItemCount);
        if (equals < 0 || !n)
            return refuse(QStringLiteral("--item %1: must be N=VALUE with N from 1 to 8").arg(item));
        // Items count from 1, rows from FirstItemRow: --item 2=3.5 stores the text 3.5 in row
        // FirstItemRow + 1.
        if (!store(FirstItemRow + *n - 1, item.mid(equals + 1)))
            return false;
    }
    if (m_options.stores.isEmpty())
        return refuse(QStringLiteral("set needs at least one of --mode, --wake, --sleep, --item"));
    // Brings the stores into row order, whatever order the items were given in: item 5 before item
    // 2 on the command line becomes 2, then 5. No two rows are equal, as store refuses repeats, so
    // the result does not depend on how sort treats ties.
    std::sort(m_options.stores.begin(), m_options.stores.end(),
              [](const StoreItem &a, const StoreItem &b) { return a.row < b.row; });
    return true;
}

bool Reader::addressOptions()
{
    if (!given("to"))
        return refuse(QStringLiteral("address needs --to A"));
    // Kept as a text because ChangeRefusal judges both addresses as texts. Without --from the
    // change goes to the address that every sensor answers.
    const QString from = given("from") ? value("from") : QString::number(UniversalAddress);
    if (ChangeRefusal(from, value("to")))
        return refuse(QStringLiteral("--from %1 --to %2: the new address must be 1 to %3, the present one "
                                     "1 to 255")
                          .arg(from, value("to"))
                          .arg(LastOwnAddress));
    // Converted only once ChangeRefusal has let both texts pass. The new address is held to a
    // narrower range than that check's, and the test for it below needs the number.
    m_options.from = RoundedDownByte(from);
    m_options.to = RoundedDownByte(value("to"));
    // 248 to 255 are reserved, 250 above all: every sensor answers it, so none can own it.
    if (m_options.to > LastOwnAddress)
        return refuse(QStringLiteral("--to %1: the new address must be 1 to %2 (248 to 255 are reserved, "
                                     "250 is the address every sensor answers)")
                          .arg(value("to"))
                          .arg(LastOwnAddress));
    return true;
}

bool Reader::profileOptions()
{
    if (!given("output"))
        return refuse(QStringLiteral("profile needs --output FILE"));
    // profile writes to this file; apply reads from the same field, which ParseCliArguments fills
    // from the word after the command.
    m_options.file = value("output");
    return true;
}

// Fills the watch part of the options. The addresses, the period and the files are read for every
// watch; then the step divides. Without --mqtt it ends early, once it has made sure that no option
// meant for a broker was given. With it, a broker address and a topic are required, and a journal
// file is chosen if none was named.
bool Reader::watchOptions()
{
    WatchOptions &watch = m_options.watch;
    if (!given("address"))
        return refuse(QStringLiteral("watch needs --address A[,B,C-D]"));
    // commonOptions leaves --address alone for watch, so the whole list, such as 3,5,7-12, is read
    // here and nowhere else.
    const std::optional<QList<quint8>> addresses = ReadAddressList(value("address"));
    if (!addresses)
        return refuse(QStringLiteral("--address %1: must be addresses 1 to 250 and ranges like 7-12, separated by "
                                     "commas, each address once")
                          .arg(value("address")));
    watch.addresses = *addresses;
    if (given("every")) {
        // The result is in milliseconds: 60s gives 60000.
        const std::optional<int> every = ReadDuration(value("every"));
        if (!every)
            return refuse(QStringLiteral("--every %1: must be a time like 200ms, 60s, 5m or 1h, at most a day")
                              .arg(value("every")));
        watch.everyMs = *every;
    }
    // Here --count is a number of periods, each covering the listed sensors, so it goes to the
    // watch options and not to m_options.count.
    if (!whole("count", 1, 1000000000, &watch.periods) || !whole("journal-max", 1, 100000000, &watch.journalMax))
        return false;
    // An option that was not given leaves its field empty. The tests of topic and journalFile
    // below rely on that, and so treat --topic= like a missing topic.
    watch.csvFile = value("csv");
    watch.jsonlFile = value("jsonl");
    watch.topic = value("topic");
    watch.loginFile = value("mqtt-auth");
    watch.caFile = value("mqtt-ca");
    watch.journalFile = value("journal");
    if (!given("mqtt")) {
        // Asks the parser and not the fields: journalMax holds a number whether or not
        // --journal-max was given.
        for (const char *name : {"topic", "mqtt-auth", "mqtt-ca", "journal", "journal-max"})
            if (given(name))
                return refuse(QStringLiteral("--%1 needs --mqtt URL").arg(QLatin1String(name)));
        return true;
    }
    watch.broker = ReadBrokerAddress(value("mqtt"));
    if (!watch.broker)
        return refuse(QStringLiteral("--mqtt %1: must be mqtt://HOST[:PORT] or mqtts://HOST[:PORT]").arg(value("mqtt")));
    // + and # are MQTT's wildcards for subscribing and are not allowed in a topic that is
    // published to.
    if (watch.topic.isEmpty() || watch.topic.contains(QLatin1Char('+')) || watch.topic.contains(QLatin1Char('#')))
        return refuse(QStringLiteral("--mqtt needs --topic PREFIX, a topic without + or #"));
    // Has to follow the reading of --mqtt, as the scheme of that address decides whether TLS is
    // used.
    if (given("mqtt-ca") && !watch.broker->tls)
        return refuse(QStringLiteral("--mqtt-ca is for TLS: give the broker as mqtts://HOST[:PORT]"));
    // The default name is worked out from the CSV file's, so csvFile has to be set before this.
    if (watch.journalFile.isEmpty())
        watch.journalFile = DefaultJournalFile(watch.csvFile);
    return true;
}

} // namespace

// Says why a row cannot hold a text. It is meant for a text that RowStoreValue has refused: the
// last branch takes whatever the others leave, and would say of a good value that it fits no
// register. The order counts, as the number may be looked at only after the first test has shown
// that there is one. row is an index into RowMeanings, so it must be 0 to 10.
QString StoreRefusalReason(int row, const QString &text)
{
    QString why;
    const std::optional<float> value = ReadSingle(text);
    // Not every row has a limit of its own; for one without, a value that is too large falls
    // through to the last branch. With the wake time's 65000, a text of 70000 is reported as above
    // the limit, and -1 as negative.
    const std::optional<int> bound = RowBound(row);
    if (!value)
        why = QStringLiteral("not a number");
    else if (bound && *value > *bound)
        why = QStringLiteral("above %1, the limit of %2").arg(*bound).arg(QLatin1String(RowMeanings[row]));
    else if (*value < 0)
        why = QStringLiteral("negative; no register of %1 holds it").arg(QLatin1String(RowMeanings[row]));
    else
        why = QStringLiteral("fits no register of %1 (0 to 65535)").arg(QLatin1String(RowMeanings[row]));
    // All three go in with one call, so a %1 inside the user's text is shown as typed and not
    // filled in by a later arg.
    return QStringLiteral("%1 %2: %3").arg(RowName(row), text, why);
}

QString PortName::shown() const
{
    if (!host.isEmpty())
        return QStringLiteral("tcp://%1:%2").arg(host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host)
            .arg(tcpPort);
    return device.isEmpty() ? QStringLiteral("COM%1").arg(comNumber) : device;
}

// Takes the arguments without the program's name and returns at the first check that fails, with
// the error set. The checks run from the outside in: syntax, help and version, the command word,
// the number of words, options against the command, and last the values.
ParsedArguments ParseCliArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    // With this mode -port COM3 means the same as --port COM3; by default Qt would take it as the
    // short options p, o, r and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser.addOption(QCommandLineOption(QStringLiteral("version")));
    // A value name makes Qt expect a value. A flag is registered without one, or it would swallow
    // the word after it. help and version are not in the table, so the check of options against
    // the command leaves them out.
    for (const Option &option : Options)
        parser.addOption(option.valueName
                             ? QCommandLineOption(QLatin1String(option.name), QString(), QLatin1String(option.valueName))
                             : QCommandLineOption(QLatin1String(option.name)));
    ParsedArguments parsed;
    // Qt takes the first entry for the program's name and skips it, so one is put in front;
    // without it the command word would be lost. parse, unlike process, reports an error instead
    // of ending the program.
    if (!parser.parse(QStringList{QStringLiteral("kx4816n-cli")} + arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    CliOptions options;
    // Asked before the command word, so that --help works with no command or a wrong one. Given
    // both, help wins. An option unknown to Qt has already been refused by then.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))) {
        options.command = parser.isSet(QStringLiteral("help")) ? CliCommand::Help : CliCommand::Version;
        parsed.options = options;
        return parsed;
    }
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty()) {
        parsed.error = QStringLiteral("no command given: ") + CommandList;
        return parsed;
    }
    const auto command = Commands.find(words.first());
    if (command == Commands.end()) {
        parsed.error = QStringLiteral("unknown command %1: ").arg(words.first()) + CommandList;
        return parsed;
    }
    options.command = command->second;
    // How many words may follow the command. With "read 5" the unexpected word is words.at(1);
    // with "apply a.json b.json" it is words.at(2), as apply has one of its own.
    const int files = options.command == CliCommand::Apply ? 1 : 0;
    if (words.size() > 1 + files) {
        parsed.error = QStringLiteral("unexpected argument %1").arg(words.at(1 + files));
        return parsed;
    }
    // Only apply can get here: words is not empty, so with files at 0 its size is at least 1.
    if (words.size() < 1 + files) {
        parsed.error = QStringLiteral("apply needs the profile FILE");
        return parsed;
    }
    if (files)
        options.file = words.at(1);
    // Goes through the table and not the command line, so of several misplaced options the one
    // that stands first in the table is named. A misplaced option is reported as such even when
    // its value is bad too.
    for (const Option &option : Options)
        if (parser.isSet(QLatin1String(option.name)) && !option.commands.contains(options.command)) {
            parsed.error = QStringLiteral("--%1 does not apply to %2").arg(QLatin1String(option.name), words.first());
            return parsed;
        }
    Reader reader(parser, options);
    // ok carries the first refusal through the rest: once it is false no further step runs, and
    // the reader's error stays as it was set. ports, find and apply have no step of their own.
    bool ok = reader.commonOptions();
    if (ok && options.command == CliCommand::Read)
        ok = reader.readOptions();
    if (ok && options.command == CliCommand::Set)
        ok = reader.setOptions();
    if (ok && options.command == CliCommand::Address)
        ok = reader.addressOptions();
    if (ok && options.command == CliCommand::Profile)
        ok = reader.profileOptions();
    if (ok && options.command == CliCommand::Scan) {
        // Here a value means refused, the opposite of the reader's steps. The reason is moved into
        // the reader's error so that the exit below serves both kinds; provision is treated in the
        // same way.
        const std::optional<QString> refusal = ScanRefusal(parser, &options.scan);
        ok = !refusal;
        reader.error = refusal.value_or(QString());
    }
    if (ok && options.command == CliCommand::Watch)
        ok = reader.watchOptions();
    if (ok && options.command == CliCommand::Provision) {
        const std::optional<QString> refusal = ProvisionRefusal(parser, &options.provision);
        ok = !refusal;
        reader.error = refusal.value_or(QString());
    }
    if (!ok) {
        parsed.error = reader.error;
        return parsed;
    }
    // Refusals have returned before this, so options that are only partly filled are not handed
    // out.
    parsed.options = options;
    return parsed;
}

QString CliUsage()
{
    // A raw string: quotes, backslashes and line breaks appear as typed, and it ends with a line
    // break of its own. None of it is drawn from the Options table or the limits in the code, so a
    // new option, range or default has to be written here by hand as well.
    return QStringLiteral(R"(Usage: kx4816n-cli COMMAND [OPTIONS]
Sets up and reads KX4816N soil-moisture sensors over a Modbus RTU line.

Commands:
  ports                  each COMn with the device behind it
  find                   try the address read at 250 at 2400, 4800, 9600 and
                         19200 baud; print the rate and address that answer
  read                   read the live values (registers 0 to 5); stops at the
                         first read that fails
  set                    store each value, then read back and compare
  address --to A         give the sensor address A; check that it answers there
  profile --output FILE  read mode, wake, sleep and items 1 to 8 into a profile
                         file, which the window opens too
  apply FILE             store a profile's mode, wake, sleep and items 1 to 8,
                         then read back and compare
  scan                   read the live block at every address from --from to
                         --to at each --baud rate: one record per address that
                         answers, conflicts (garbled or doubled replies) marked
  watch --address LIST   poll each listed sensor in turn every period and record
                         every reading, until SIGTERM or SIGINT; optionally
                         publish each over MQTT, kept in a journal until the
                         broker has it
  provision --next A     address a batch of new sensors one after another: each
                         connected alone, found at 250, given the next free
                         address and verified there (see Options of provision)

Options:
  --port COMn|DEVICE|tcp://HOST:PORT
                         COM1 to COM25, resolved as the window does, a device
                         path, or a serial server that passes RTU frames
                         unchanged over TCP (default COM1)
  --baud RATE            line rate of the commands that talk to one sensor:
                         2400, 4800, 9600 or 19200 (default 9600); scan: may be
                         repeated (default all four)
  --address A            device address of read, set, profile, apply, 1 to 250
                         (default
                         250, which any sensor answers: use it only with one
                         sensor alone on the line, as a store to 250 reaches
                         every sensor)
  --count N              read N times (default 1)
  --interval MS          start reads MS milliseconds apart (default 0: back to
                         back)
  --mode 0|1             set: 0 answers only, 1 uploads by itself
  --wake S               set: wake time, at most 65000 seconds
  --sleep N              set: sleep time, at most 65000; one unit is about ten
                         seconds
  --item N=VALUE         set: calibration item N, 1 to 8 (item 1 at most 65000);
                         may be repeated
  --output FILE          profile: the file to write (replaced if it exists)
  --to A, --from A       address: new address 1 to 247; present one (default 250,
                         whichever sensor is on the line)
                         scan: the addresses scanned, 1 to 247 (default 1 to 247)
  --for DURATION         scan: repeat the scan this long (90s, 5m, 1h) and merge
                         what answers, sleeping sensors included; the first
                         pass is always whole (default: one pass)
  --timeout MS           time-out of each try (default 500); scan: of each
                         address (default the line time of request and reply
                         plus 50 ms: 77 ms at 9600 baud, 64 ms at 19200)
  --retries N            further tries after a silent or bad reply (default 2)
  --wait-awake SECONDS   keep trying this long for a sleeping sensor to answer
  --format text|csv|json output format (default text)
  --json                 the same as --format json

Options of watch:
  --address LIST         addresses 1 to 250 and ranges, e.g. 3,5,7-12
  --every DURATION       period, e.g. 200ms, 60s, 5m, 1h (default 60s); a
                         period that a round overruns is skipped
  --count N              stop after N periods (default: run until stopped)
  --csv FILE             append the readings to FILE as CSV, synced to disk
  --jsonl FILE           append them to FILE as JSON lines; - for standard
                         output. With neither, they go to standard output in
                         --format
  --mqtt URL             publish each reading to the broker at mqtt://HOST:PORT
                         (default port 1883) or, with TLS, mqtts://HOST:PORT
                         (8883), at QoS 1
  --topic PREFIX         topics: PREFIX/ADDRESS/reading, and PREFIX/status
                         (retained "online", or "offline" on the way out and as
                         the last will)
  --mqtt-auth FILE       user name on its first line, password on the second;
                         refused when others than its owner may read it
  --mqtt-ca FILE         the CA certificate that the broker's must chain to
                         (default for mqtts://: the system's)
  --journal FILE         readings not yet acknowledged by the broker (default
                         beside the CSV file as NAME.journal, else
                         kx4816n-watch.journal in the working folder)
  --journal-max N        keep at most N readings there, dropping the oldest
                         with a warning (default 100000)
  -h, --help             this text
  --version              the version

Options of provision:
  --next A               the first address to give, 1 to 247; each verified
                         sensor takes the next free one, a sensor that fails
                         leaves it to the next
  --count N              stop after N verified sensors (default: until the
                         operator ends the batch)
  --profile FILE         after the address, store the profile's settings and
                         verify them too; a bad file sends nothing
  --csv FILE             the batch table (time, utc_offset, old_address,
                         new_address, result), rewritten after every sensor
  --resume FILE          take up the batch of that table again after its last
                         verified sensor, and keep the table there (unless --csv)
  Before each sensor a prompt on standard error; the sensor is tried when a
  line is read from standard input (Enter, or any line from a script); q or
  the end of input ends the batch.

Output, one record per line on standard output:
  text: key=value fields separated by one space; an empty value, or one with a
        space, a quote or a backslash, is written in double quotes, with \" and \\
  csv:  a header line of the keys, then one line per record
  json: one JSON object per line
  ports:   port device description maker serial
  find:    baud address
  read:    time address moisture voltage range mode wake sleep
           (time in UTC, ISO 8601 with milliseconds; moisture in %, two
           decimals; voltage in V, two decimals; range coefficient, two
           decimals; mode; wake time in seconds; sleep time in units of
           about ten seconds)
  set:     the items stored and read back, by name: mode wake sleep item1..item8
  profile, apply: all eleven of them, as the sensor holds them
  address: address previous
  scan:    address baud status moisture voltage mode wake sleep
           (status sensor, conflict or exception; a conflict's values empty)
  provision: time old_address new_address result reason, one per sensor
           tried (result verified, or not-found, find-failed, change-refused,
           not-taken, vanished, settings-failed, line-failed; old_address empty
           when none was found)
  watch:   time utc_offset address moisture voltage range mode status
           (utc_offset: the local time's offset, +08:00; status ok, or
           no-answer, bad-crc, cut-short, exception-NN, foreign-reply, noise,
           late-reply, line-failed, with the values left empty; in JSON null)
Errors go to standard error as "kx4816n-cli: reason".

Profile files (UTF-8 JSON; see man kx4816n-cli): "sensor" holds mode, wake,
sleep, item1..item8 as quoted texts; "modbus" the window's Modbus boxes; "line"
port, baud, parity, data, stop. apply stores only "sensor", over --port at
--baud; a file that is not whole and valid sends nothing.

Exit status:
  0 done; 1 bad arguments or profile file; 2 port error; 3 no answer (scan: no
  address answered); 4 bad or exception reply; 5 a check failed (read-back
  differs, no answer at the new address, a value the sensor holds that no
  profile may hold); 6 watch: a reading could not be recorded (a file, the
  journal). watch ends with 0 when stopped by a signal or after --count
  periods; a sensor that fails is a record, not an exit. provision ends with 0
  when --count sensors verified, or when the operator ends it after a sensor
  that verified; 5 when it ends after one that did not, or short of --count;
  1 for a profile or table file that does not read or write, before anything
  is sent; 6 when the table cannot be written after a sensor.
)");
}
