/*
 * Feeds argument lists to ParseCliArguments and hand-made TransactionResult values to the record
 * formatters, then compares the outcome with fixed expectations. Table-driven tests come in pairs:
 * the slot ending in _data lays out rows, and Qt Test calls its partner once per row, which
 * fetches the columns by name. The parser tests look either at an error text with no options, or
 * at the options a valid line yields, defaults included. The output tests pin text, CSV and JSON
 * down to the character, because other programs and older log files may have to read them. The
 * class has no fields, so no test depends on another having run.
 */
#include "cli/clioptions.h"
#include "cli/duration.h"
#include "cli/readingrecord.h"
#include "cli/recordwriter.h"
#include "record/csv.h"

#include <QtTest>

// Makes CliCommand known to Qt's meta-type system, so that profileFiles can carry it as a table
// column; the other enum columns go through int instead.
Q_DECLARE_METATYPE(CliCommand)

class TestCliOptions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: X_data runs first and X is then called for each of its
    // rows. Renaming one without the other breaks the pair, and QFETCH then finds no data.
    void refused_data();
    void refused();
    void storesFollowTheWindowsNumberRules_data();
    void storesFollowTheWindowsNumberRules();
    void addressChangeRoundsDown();
    void portNames_data();
    void portNames();
    void serverNames_data();
    void serverNames();
    void lineOptions();
    void profileFiles_data();
    void profileFiles();
    void scanPlans_data();
    void scanPlans();
    void records();
    void csvHeaderOnce();
    void watchOptions();
    void readingStatus_data();
    void readingStatus();
    void readingRecord();
    void watchCsvIsTheWindowsFleetLog();
};

void TestCliOptions::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Only a part of the error message, since refused() tests with contains(). A row can therefore
    // stop at the words that matter and leave the rest of the message free to change.
    QTest::addColumn<QString>("reason");

    QTest::newRow("nothing") << QStringList{} << "no command given";
    QTest::newRow("unknown command") << QStringList{"sweep"} << "unknown command sweep";
    QTest::newRow("two commands") << QStringList{"read", "find"} << "unexpected argument find";
    QTest::newRow("unknown option") << QStringList{"read", "--speed", "9600"} << "Unknown option 'speed'";
    QTest::newRow("option without value") << QStringList{"read", "--count"} << "Missing value after '--count'";
    QTest::newRow("option of another command") << QStringList{"read", "--to", "3"} << "--to does not apply to read";
    QTest::newRow("baud for find") << QStringList{"find", "--baud", "9600"} << "--baud does not apply to find";
    // COM numbers end at 25, so 26 is the first one refused; portNames_data holds the accepted
    // side of the same limit with com25.
    QTest::newRow("COM26") << QStringList{"read", "--port", "COM26"} << "--port COM26: must be COM1 to COM25";
    QTest::newRow("port word") << QStringList{"read", "--port", "usb"} << "--port usb";
    QTest::newRow("COM without number") << QStringList{"read", "--port", "COM"} << "--port COM: must be COM1 to COM25";
    QTest::newRow("COM with a letter") << QStringList{"read", "--port", "COM1x"} << "--port COM1x: must be COM1 to COM25";
    QTest::newRow("COM0") << QStringList{"read", "--port", "COM0"} << "--port COM0: must be COM1 to COM25";
    // A server address without a port gets the long message that names the three accepted forms,
    // while a bad COM name is told only the COM range.
    QTest::newRow("server without port") << QStringList{"read", "--port", "tcp://10.0.0.7"}
                                         << "--port tcp://10.0.0.7: must be COM1 to COM25, a device path or tcp://HOST:PORT";
    QTest::newRow("server without host") << QStringList{"read", "--port", "tcp://:4001"} << "--port tcp://:4001";
    QTest::newRow("server port 0") << QStringList{"read", "--port", "tcp://10.0.0.7:0"} << "--port tcp://10.0.0.7:0";
    // A TCP port is a 16-bit number, so 65536 is the first value above the range. It has to be
    // refused rather than wrap round to 0 when stored.
    QTest::newRow("server port 65536") << QStringList{"read", "--port", "tcp://10.0.0.7:65536"} << "--port tcp://10.0.0.7:65536";
    QTest::newRow("server with a path") << QStringList{"read", "--port", "tcp://10.0.0.7:4001/x"} << "--port tcp://10.0.0.7:4001/x";
    QTest::newRow("count 0") << QStringList{"read", "--count", "0"} << "--count 0: must be a whole number, 1 to";
    QTest::newRow("baud text") << QStringList{"read", "--baud", "fast"} << "--baud fast";
    QTest::newRow("a rate the sensor lacks") << QStringList{"read", "--baud", "123"} << "--baud 123: the sensor runs at";
    // 115200 is a common serial rate, but the sensor runs only at 2400, 4800, 9600 and 19200. The
    // test is against that list, not against what a serial port can do.
    QTest::newRow("a standard rate it lacks too") << QStringList{"read", "--baud", "115200"} << "--baud 115200: the sensor runs at";
    QTest::newRow("format") << QStringList{"read", "--format", "xml"} << "--format xml: must be text, csv or json";
    QTest::newRow("address 251") << QStringList{"read", "--address", "251"} << "a device address is 1 to 250";
    // The fraction is dropped before the range matters: 0.5 becomes 0, which is below 1. By the
    // same rule lineOptions gets address 7 from 7.9.
    QTest::newRow("address 0.5") << QStringList{"read", "--address", "0.5"} << "a device address is 1 to 250";
    QTest::newRow("wait-awake negative") << QStringList{"read", "--wait-awake", "-1"} << "--wait-awake -1";
    QTest::newRow("set nothing") << QStringList{"set"} << "set needs at least one of";
    QTest::newRow("mode 2") << QStringList{"set", "--mode", "2"}
                            << "mode 2: above 1, the limit of the mode (0 answers only, 1 uploads by itself)";
    // One above the limit of 65000. The accepted edge, 65000 itself, is a row of
    // storesFollowTheWindowsNumberRules_data.
    QTest::newRow("wake 65001") << QStringList{"set", "--wake", "65001"}
                                << "wake 65001: above 65000, the limit of the wake time in seconds";
    QTest::newRow("sleep 12a") << QStringList{"set", "--sleep", "12a"}
                               << "sleep 12a: not a number";
    QTest::newRow("item 1 70000") << QStringList{"set", "--item", "1=70000"}
                                  << "item1 70000: above 65000, the limit of item 1, moisture voltage low";
    // Item 5 has no limit of its own in the message, unlike item 1. What stops 70000 here is the
    // register, which as a 16-bit word ends at 65535.
    QTest::newRow("item 5 70000") << QStringList{"set", "--item", "5=70000"}
                                  << "item5 70000: fits no register of item 5, temperature coefficient";
    // The sign is refused for itself: rounded to the nearest whole number, -0.3 would be 0 and
    // would pass.
    QTest::newRow("item -0.3") << QStringList{"set", "--item", "2=-0.3"} << "item2 -0.3: negative";
    QTest::newRow("item 9") << QStringList{"set", "--item", "9=1"} << "--item 9=1: must be N=VALUE with N from 1 to 8";
    QTest::newRow("item without value") << QStringList{"set", "--item", "3"} << "--item 3: must be N=VALUE";
    // Two values for one item are an error, not a case of the last one winning, so nothing
    // ambiguous reaches the list of stores.
    QTest::newRow("item twice") << QStringList{"set", "--item", "3=1", "--item", "3=2"} << "item3 is given twice";
    QTest::newRow("address without --to") << QStringList{"address"} << "address needs --to A";
    // The message names --from 250 although the user gave no --from, because 250 is its default.
    // The two ranges differ: a new address ends at 247, while the present one may be as high as
    // 255.
    QTest::newRow("to 251") << QStringList{"address", "--to", "251"}
                            << "--from 250 --to 251: the new address must be 1 to 247, the present one 1 to 255";
    // 0.4 drops to 0 and is refused, yet the message repeats the number as typed, so the user
    // recognises it.
    QTest::newRow("to 0") << QStringList{"address", "--to", "0.4"} << "--from 250 --to 0.4: the new address must be";
    QTest::newRow("to 248") << QStringList{"address", "--to", "248"} << "--to 248: the new address must be 1 to 247";
    QTest::newRow("from text") << QStringList{"address", "--from", "x", "--to", "2"} << "--from x --to 2:";
    QTest::newRow("from 256") << QStringList{"address", "--from", "256", "--to", "2"} << "--from 256 --to 2";
    QTest::newRow("profile without --output") << QStringList{"profile", "--address", "1"}
                                              << "profile needs --output FILE";
    QTest::newRow("profile at 115200") << QStringList{"profile", "--output", "a", "--baud", "115200"}
                                       << "--baud 115200: the sensor runs at 2400, 4800, 9600 or 19200";
    QTest::newRow("apply without a file") << QStringList{"apply", "--address", "1"} << "apply needs the profile FILE";
    // apply takes one bare file name, so the second is unexpected. profile, two rows on, takes
    // none and gets its file only through --output.
    QTest::newRow("apply two files") << QStringList{"apply", "a", "b"} << "unexpected argument b";
    QTest::newRow("profile given a file") << QStringList{"profile", "a", "--output", "b"} << "unexpected argument a";
    QTest::newRow("--output for set") << QStringList{"set", "--wake", "1", "--output", "a"}
                                      << "--output does not apply to set";
    // scan accepts --baud more than once, and a good first rate must not hide a bad later one.
    QTest::newRow("scan at 115200") << QStringList{"scan", "--baud", "9600", "--baud", "115200"}
                                    << "--baud 115200: the sensor runs at";
    // Scan addresses end at 247, not at 250 as for read, so the row below can use 250 as a value
    // that read would accept.
    QTest::newRow("scan from 0") << QStringList{"scan", "--from", "0"} << "--from 0: scan addresses are 1 to 247";
    QTest::newRow("scan to 250") << QStringList{"scan", "--to", "250"} << "--to 250: scan addresses are 1 to 247";
    // Both ends are valid addresses by themselves; it is their order that is refused. Equal ends
    // make a range of one, as from 247 to the default 247 in scanPlans_data.
    QTest::newRow("scan range empty") << QStringList{"scan", "--from", "9", "--to", "3"}
                                      << "--from 9 --to 3: the range is empty";
    QTest::newRow("scan for 5x") << QStringList{"scan", "--for", "5x"} << "--for 5x: must be a time such as 90s";
    QTest::newRow("scan for 0s") << QStringList{"scan", "--for", "0s"} << "--for 0s: must be a time";
    // A day-long scan is out of range although h is a known unit; 1.5h passes in scanPlans_data.
    QTest::newRow("scan for 25h") << QStringList{"scan", "--for", "25h"} << "--for 25h: must be a time";
    QTest::newRow("retries for scan") << QStringList{"scan", "--retries", "1"} << "--retries does not apply to scan";
    // --json is another way to say --format json, so together with --format csv it asks for two
    // formats at once.
    QTest::newRow("json against csv") << QStringList{"scan", "--json", "--format", "csv"}
                                      << "--json and --format csv: give one of them";
    QTest::newRow("watch without addresses") << QStringList{"watch"} << "watch needs --address A[,B,C-D]";
    QTest::newRow("watch address 0") << QStringList{"watch", "--address", "0,3"} << "--address 0,3: must be addresses";
    QTest::newRow("watch range backwards") << QStringList{"watch", "--address", "9-7"} << "--address 9-7";
    // The range is spread out before duplicates are looked for: 1-4 contains 3, which the list has
    // already named.
    QTest::newRow("watch address twice") << QStringList{"watch", "--address", "3,1-4"} << "each address once";
    QTest::newRow("watch every 0") << QStringList{"watch", "--address", "3", "--every", "0s"} << "--every 0s";
    QTest::newRow("watch every in days") << QStringList{"watch", "--address", "3", "--every", "2d"} << "--every 2d";
    QTest::newRow("watch topic alone") << QStringList{"watch", "--address", "3", "--topic", "x"}
                                       << "--topic needs --mqtt URL";
    QTest::newRow("watch journal alone") << QStringList{"watch", "--address", "3", "--journal", "j"}
                                         << "--journal needs --mqtt URL";
    QTest::newRow("watch mqtt without topic") << QStringList{"watch", "--address", "3", "--mqtt", "mqtt://b"}
                                              << "--mqtt needs --topic PREFIX";
    // + and # are wildcards in MQTT subscriptions and are not allowed in a topic that is published
    // to, so a prefix with either could not be used.
    QTest::newRow("watch topic with #") << QStringList{"watch", "--address", "3", "--mqtt", "mqtt://b", "--topic", "a/#"}
                                        << "--mqtt needs --topic PREFIX, a topic without + or #";
    QTest::newRow("watch http") << QStringList{"watch", "--address", "3", "--mqtt", "http://b", "--topic", "a"}
                                << "--mqtt http://b: must be mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
    // A user name and password inside the URL are refused; the accepted form has only a scheme, a
    // host and an optional port.
    QTest::newRow("watch user in URL") << QStringList{"watch", "--address", "3", "--mqtt", "mqtt://u:p@b", "--topic", "a"}
                                       << "--mqtt mqtt://u:p@b: must be";
    // A CA file has a use only when the broker's certificate is checked, which needs mqtts. With
    // plain mqtt the option is refused instead of being silently ignored.
    QTest::newRow("watch CA without TLS")
        << QStringList{"watch", "--address", "3", "--mqtt", "mqtt://b", "--topic", "a", "--mqtt-ca", "ca.pem"}
        << "--mqtt-ca is for TLS: give the broker as mqtts://HOST[:PORT]";
    QTest::newRow("interval for watch") << QStringList{"watch", "--address", "3", "--interval", "5"}
                                        << "--interval does not apply to watch";
}

void TestCliOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const ParsedArguments parsed = ParseCliArguments(arguments);
    // A refusal must leave the options empty as well as set an error, since callers may decide by
    // either one.
    QVERIFY(!parsed.options);
    QVERIFY2(parsed.error.contains(reason), qPrintable(parsed.error));
}

void TestCliOptions::storesFollowTheWindowsNumberRules_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Rows here are places in the store list: 0 mode, 1 wake, 2 sleep, then item N at N + 2, so
    // item 1 is row 3 and item 8 is row 10.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("values");

    // 0.7 is stored as 1, so values to store are rounded, not cut as addresses are. With the next
    // row, where 2.5 becomes 2 and not 3, this fits rounding to the nearest with halves going to
    // the even number.
    QTest::newRow("mode 0.5 and 0.7") << QStringList{"set", "--mode", "0.7"} << QList<int>{0} << QList<int>{1};
    QTest::newRow("wake 65000, sleep 2.5") << QStringList{"set", "--sleep", "2.5", "--wake", "65000"}
                                           << QList<int>{1, 2} << QList<int>{65000, 2};
    // The arguments name item 8, item 1 and then mode, but the stores come out as rows 0, 3, 10:
    // the order follows the rows, not the command line.
    QTest::newRow("items in row order") << QStringList{"set", "--item", "8=352", "--item", "1=65", "--mode", "1"}
                                        << QList<int>{0, 3, 10} << QList<int>{1, 65, 352};
}

void TestCliOptions::storesFollowTheWindowsNumberRules()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, values);
    const ParsedArguments parsed = ParseCliArguments(arguments);
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    // Row and value are collected into two lists so that each can be compared in one step, which
    // checks the number of stores and their order as well.
    QList<int> gotRows;
    QList<int> gotValues;
    for (const StoreItem &item : parsed.options->stores) {
        gotRows << item.row;
        gotValues << item.value;
    }
    QCOMPARE(gotRows, rows);
    QCOMPARE(gotValues, values);
}

// Addresses are cut, not rounded: 1.9 gives 1 and 2.7 gives 2, where the rounding used for stores
// would give 2 and 3. Rounding here would send the change to another device.
void TestCliOptions::addressChangeRoundsDown()
{
    const ParsedArguments parsed = ParseCliArguments({"address", "--from", "1.9", "--to", "2.7"});
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    QCOMPARE(parsed.options->from, quint8(1));
    QCOMPARE(parsed.options->to, quint8(2));
    // Cutting comes before the range check, so 247.9 counts as 247 and is accepted, although 248
    // is refused. Without --from the present address is taken as 250.
    QCOMPARE(ParseCliArguments({"address", "--to", "247.9"}).options->from, quint8(250));
}

void TestCliOptions::portNames_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("device");
    // A COM name sets the number and leaves the device empty. Upper and lower case are equal, and
    // a leading zero is dropped, so Com07 is port 7.
    QTest::newRow("COM3") << "COM3" << 3 << "";
    QTest::newRow("com25") << "com25" << 25 << "";
    QTest::newRow("leading zero") << "Com07" << 7 << "";
    // For a path the device holds the text unchanged and the number stays at 1. Code that picks a
    // port must therefore look at the device first, since the number alone cannot tell a path from
    // COM1.
    QTest::newRow("device path") << "/dev/ttyUSB0" << 1 << "/dev/ttyUSB0";
    QTest::newRow("relative path") << "./pty" << 1 << "./pty";
}

void TestCliOptions::portNames()
{
    QFETCH(QString, port);
    QFETCH(int, number);
    QFETCH(QString, device);
    const ParsedArguments parsed = ParseCliArguments({"find", "--port", port});
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    QCOMPARE(parsed.options->port.comNumber, number);
    QCOMPARE(parsed.options->port.device, device);
}

void TestCliOptions::serverNames_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("tcpPort");
    QTest::addColumn<QString>("shown");
    QTest::newRow("address") << "tcp://192.168.1.20:4001" << "192.168.1.20" << 4001 << "tcp://192.168.1.20:4001";
    // The scheme is matched without regard to case, and shown() writes it in lower case whatever
    // the user typed.
    QTest::newRow("host name") << "TCP://rs485-gw.local:502" << "rs485-gw.local" << 502 << "tcp://rs485-gw.local:502";
    // The brackets keep the colons of an IPv6 address apart from the one before the port. The host
    // is stored without them, as ::1, and shown() has to put them back for the text to be readable
    // as a port name again.
    QTest::newRow("IPv6") << "tcp://[::1]:4001" << "::1" << 4001 << "tcp://[::1]:4001";
}

void TestCliOptions::serverNames()
{
    QFETCH(QString, port);
    QFETCH(QString, host);
    QFETCH(int, tcpPort);
    QFETCH(QString, shown);
    const ParsedArguments parsed = ParseCliArguments({"scan", "--port", port});
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    QCOMPARE(parsed.options->port.host, host);
    // QCOMPARE wants the same type on both sides, hence the cast to the column's int.
    QCOMPARE(int(parsed.options->port.tcpPort), tcpPort);
    QCOMPARE(parsed.options->port.shown(), shown);
}

void TestCliOptions::lineOptions()
{
    // Units differ between options: --interval and --timeout are in milliseconds, while
    // --wait-awake is in seconds and may have a fraction, so 1.5 becomes 1500 ms.
    const ParsedArguments parsed = ParseCliArguments({"read", "--count", "1000", "--interval", "250", "--timeout",
                                                      "40", "--retries", "0", "--wait-awake", "1.5", "--format",
                                                      "json", "--address", "7.9", "--baud", "2400"});
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    const CliOptions &o = *parsed.options;
    QCOMPARE(o.command, CliCommand::Read);
    QCOMPARE(o.count, 1000);
    QCOMPARE(o.intervalMs, 250);
    QCOMPARE(o.policy.timeoutMs, 40);
    QCOMPARE(o.policy.retries, 0);
    QCOMPARE(o.policy.wakeWaitMs, 1500);
    QCOMPARE(o.format, OutputFormat::Json);
    QCOMPARE(o.address, quint8(7));
    QCOMPARE(o.baud, 2400);
    // --help overrides the command it is given with, so ports --help yields Help and not the ports
    // command.
    QCOMPARE(ParseCliArguments({"ports", "--help"}).options->command, CliCommand::Help);
}

void TestCliOptions::profileFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CliCommand>("command");
    QTest::addColumn<QString>("file");
    // The blank in the file name must survive: arguments arrive already split, so the parser must
    // not split them again.
    QTest::newRow("profile") << QStringList{"profile", "--output", "a b.kxprofile", "--baud", "4800"}
                             << CliCommand::Profile << "a b.kxprofile";
    QTest::newRow("apply, the file first") << QStringList{"apply", "x.kxprofile", "--address", "3"} << CliCommand::Apply
                                           << "x.kxprofile";
    // The bare file name may stand before or after the options. The parser must know that
    // --address takes a value, or it would take the 3 for the file.
    QTest::newRow("apply, the file last") << QStringList{"apply", "--address", "3", "x.kxprofile"} << CliCommand::Apply
                                          << "x.kxprofile";
}

void TestCliOptions::profileFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(CliCommand, command);
    QFETCH(QString, file);
    const ParsedArguments parsed = ParseCliArguments(arguments);
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    QCOMPARE(parsed.options->command, command);
    QCOMPARE(parsed.options->file, file);
}

void TestCliOptions::scanPlans_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("rates");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // 0 is what the plan holds when --for is absent. As --for 0s is refused, 0 cannot also come
    // from the user. The time-out column is likewise 0 when --timeout is absent.
    QTest::addColumn<qint64>("forMs");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("defaults") << QStringList{"scan"} << QList<int>{2400, 4800, 9600, 19200} << 1 << 247 << qint64(0) << 0;
    // A repeated rate is dropped and the first mention keeps its place, so the result is 19200,
    // 9600 and not the rising order of the defaults.
    QTest::newRow("two rates, once each") << QStringList{"scan", "--baud", "19200", "--baud", "9600", "--baud", "19200"}
                                          << QList<int>{19200, 9600} << 1 << 247 << qint64(0) << 0;
    QTest::newRow("a range for 90s") << QStringList{"scan", "--from", "3", "--to", "12", "--for", "90s"}
                                     << QList<int>{2400, 4800, 9600, 19200} << 3 << 12 << qint64(90000) << 0;
    QTest::newRow("5m, a time-out") << QStringList{"scan", "--for", "5m", "--timeout", "120"}
                                    << QList<int>{2400, 4800, 9600, 19200} << 1 << 247 << qint64(300000) << 120;
    // Fractions work with units: 1.5 times 3600000 ms is 5400000 ms.
    QTest::newRow("1.5h, bare seconds") << QStringList{"scan", "--for", "1.5h", "--baud", "4800"} << QList<int>{4800}
                                        << 1 << 247 << qint64(5400000) << 0;
    // A number without a unit counts as seconds, so 40 becomes 40000 ms.
    QTest::newRow("bare seconds") << QStringList{"scan", "--for", "40", "--from", "247"}
                                  << QList<int>{2400, 4800, 9600, 19200} << 247 << 247 << qint64(40000) << 0;
}

void TestCliOptions::scanPlans()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, rates);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(qint64, forMs);
    QFETCH(int, timeoutMs);
    const ParsedArguments parsed = ParseCliArguments(arguments);
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    const ScanPlan &plan = parsed.options->scan;
    QCOMPARE(parsed.options->command, CliCommand::Scan);
    QCOMPARE(plan.rates, rates);
    QCOMPARE(plan.from, from);
    QCOMPARE(plan.to, to);
    QCOMPARE(plan.forMs, forMs);
    QCOMPARE(plan.timeoutMs, timeoutMs);
    QCOMPARE(ParseCliArguments({"scan", "--json"}).options->format, OutputFormat::Json);
}

void TestCliOptions::records()
{
    // The blank and the empty value show how the forms differ. Text quotes both, because blanks
    // separate its fields; CSV leaves both bare, because only commas separate its cells.
    const Record record{{"port", "COM1"}, {"device", "/dev/ttyUSB0"}, {"description", "FT232R USB UART"},
                        {"maker", ""}, {"serial", "A1"}};
    QCOMPARE(TextLine(record),
             QString("port=COM1 device=/dev/ttyUSB0 description=\"FT232R USB UART\" maker=\"\" serial=A1"));
    QCOMPARE(CsvLine({"COM1", "/dev/ttyUSB0", "FT232R USB UART", "", "A1"}),
             QString("COM1,/dev/ttyUSB0,FT232R USB UART,,A1\r\n"));
    QCOMPARE(JsonLine(record), QString("{\"port\":\"COM1\",\"device\":\"/dev/ttyUSB0\",\"description\":"
                                       "\"FT232R USB UART\",\"maker\":\"\",\"serial\":\"A1\"}"));
    // The third member marks a value as a number. JSON then writes it without quotes and keeps its
    // digits, so 3.10 does not shrink to 3.1.
    const Record awkward{{"d", "a \"b\" \\c"}, {"n", "3.10", true}};
    QCOMPARE(TextLine(awkward), QString("d=\"a \\\"b\\\" \\\\c\" n=3.10"));
    QCOMPARE(JsonLine(awkward), QString("{\"d\":\"a \\\"b\\\" \\\\c\",\"n\":3.10}"));
    // CSV quotes a cell that has a comma or a quote in it and doubles the inner quotes, where text
    // and JSON put a backslash before them.
    QCOMPARE(CsvLine({"a,b", "say \"x\""}), QString("\"a,b\",\"say \"\"x\"\"\"\r\n"));
}

void TestCliOptions::csvHeaderOnce()
{
    QString out;
    QTextStream stream(&out);
    RecordWriter writer(stream, OutputFormat::Csv);
    writer.write({{"baud", "2400", true}, {"address", "7", true}});
    writer.write({{"baud", "9600", true}, {"address", "1", true}});
    // The byte order mark and the header come once, before the first record, with the column names
    // taken from that record's fields. Later records add only values, so they must keep the same
    // fields in the same order.
    QCOMPARE(out, QChar(0xFEFF) + QString("baud,address\r\n2400,7\r\n9600,1\r\n"));
}

void TestCliOptions::watchOptions()
{
    ParsedArguments parsed = ParseCliArguments({"watch", "--address", "3,5,7-9", "--every", "1.5m", "--count", "4",
                                                "--mqtt", "mqtts://broker.example", "--topic", "farm/east", "--csv",
                                                "/var/lib/x/readings.csv", "--wait-awake", "20"});
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    const WatchOptions &watch = parsed.options->watch;
    // 7-9 is spread into 7, 8 and 9, and the list keeps the order given.
    QCOMPARE(watch.addresses, QList<quint8>({3, 5, 7, 8, 9}));
    QCOMPARE(watch.everyMs, 90000);
    QCOMPARE(watch.periods, 4);
    QCOMPARE(watch.broker->host, QString("broker.example"));
    // No port was given, so mqtts falls back to 8883, the registered port for MQTT over TLS.
    QCOMPARE(watch.broker->port, quint16(8883));
    QVERIFY(watch.broker->tls);
    // Without --journal the name comes from the CSV file: same folder and base name, with .csv
    // replaced by .journal. The second half of this test has no --csv and gets a fixed name
    // instead.
    QCOMPARE(watch.journalFile, QString("/var/lib/x/readings.journal"));
    QCOMPARE(watch.journalMax, 100000);
    QCOMPARE(parsed.options->policy.wakeWaitMs, 20000);

    parsed = ParseCliArguments({"watch", "--address", "250", "--mqtt", "mqtt://127.0.0.1:18830", "--topic", "t"});
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    // Defaults: a reading every 60000 ms, and 0 periods when --count is absent. A count of 0 is
    // not a value the user can give to read either.
    QCOMPARE(parsed.options->watch.everyMs, 60000);
    QCOMPARE(parsed.options->watch.periods, 0);
    QCOMPARE(parsed.options->watch.broker->port, quint16(18830));
    QVERIFY(!parsed.options->watch.broker->tls);
    QCOMPARE(parsed.options->watch.journalFile, QString("kx4816n-watch.journal"));
    // ReadDuration returns milliseconds whatever the unit. A bare 2 means two seconds, so leaving
    // off ms changes the value a thousandfold.
    QCOMPARE(ReadDuration("200ms"), std::optional<int>(200));
    QCOMPARE(ReadDuration("2"), std::optional<int>(2000));
    QCOMPARE(ReadDuration("1h"), std::optional<int>(3600000));
}

void TestCliOptions::readingStatus_data()
{
    // Status and verdict travel as int because their enums are not declared as meta-types here;
    // readingStatus() casts them back.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("exceptionCode");
    QTest::addColumn<QString>("word");
    QTest::newRow("ok") << int(TransactionResult::Done) << int(Verdict::Good) << 0 << "ok";
    QTest::newRow("no-answer") << int(TransactionResult::NoAnswer) << int(Verdict::NoAnswer) << 0 << "no-answer";
    QTest::newRow("bad-crc") << int(TransactionResult::BadReply) << int(Verdict::BadCrc) << 0 << "bad-crc";
    QTest::newRow("cut-short") << int(TransactionResult::BadReply) << int(Verdict::CutShort) << 0 << "cut-short";
    // The exception code is written in decimal with at least two digits: 4 gives 04 and 11 stays
    // 11.
    QTest::newRow("exception-04") << int(TransactionResult::ExceptionReply) << int(Verdict::Exception) << 4
                                  << "exception-04";
    QTest::newRow("exception-11") << int(TransactionResult::ExceptionReply) << int(Verdict::Exception) << 11
                                  << "exception-11";
    // Three verdicts share the word foreign-reply: a wrong address, a wrong count and an upload. A
    // reader of the log cannot tell them apart.
    QTest::newRow("another address") << int(TransactionResult::BadReply) << int(Verdict::ForeignAddress) << 0
                                     << "foreign-reply";
    QTest::newRow("another count") << int(TransactionResult::BadReply) << int(Verdict::ForeignCount) << 0
                                   << "foreign-reply";
    QTest::newRow("an upload") << int(TransactionResult::BadReply) << int(Verdict::Upload) << 0 << "foreign-reply";
    QTest::newRow("noise") << int(TransactionResult::BadReply) << int(Verdict::Noise) << 0 << "noise";
    QTest::newRow("late-reply") << int(TransactionResult::BadReply) << int(Verdict::Late) << 0 << "late-reply";
    // The verdict is NoAnswer, as in the no-answer row, but the word differs. The status is what
    // separates a failed port from a silent sensor.
    QTest::newRow("line-failed") << int(TransactionResult::PortError) << int(Verdict::NoAnswer) << 0 << "line-failed";
}

void TestCliOptions::readingStatus()
{
    QFETCH(int, status);
    QFETCH(int, verdict);
    QFETCH(int, exceptionCode);
    QFETCH(QString, word);
    TransactionResult result;
    result.status = TransactionResult::Status(status);
    result.verdict = Verdict(verdict);
    result.exceptionCode = quint8(exceptionCode);
    QCOMPARE(ReadingStatus(result), word);
}

void TestCliOptions::readingRecord()
{
    TransactionResult result;
    result.status = TransactionResult::Done;
    // Address 3, six registers: 33.35 %, 3.105 V, 1.000, mode 1, wake 10, sleep 360.
    result.reply = QByteArray::fromHex("03030C0D070C2103E800010000000A0168");
    const QDateTime when(QDate(2026, 5, 1), QTime(8, 30, 0, 250), QTimeZone(8 * 3600));
    // Time is written in UTC with the local offset beside it: 08:30 at +08:00 becomes 00:30Z, and
    // the milliseconds are kept.
    QCOMPARE(JsonLine(ReadingRecord(when, 3, result)),
             QString("{\"time\":\"2026-05-01T00:30:00.250Z\",\"utc_offset\":\"+08:00\",\"address\":3,"
                     "\"moisture\":33.35,\"voltage\":3.11,\"range\":1.00,\"mode\":1,\"status\":\"ok\"}"));
    // The reply bytes of the good answer are still in place. The four reading cells must come out
    // empty all the same, so the status decides, not whether a reply is there.
    result.status = TransactionResult::NoAnswer;
    // A negative offset that is not a whole hour: 08:30 plus 3:30 gives 12:00Z, and the offset has
    // to read -03:30 with its sign and minutes right.
    const QDateTime west(QDate(2026, 5, 1), QTime(8, 30), QTimeZone(-(3 * 3600 + 30 * 60)));
    QStringList cells;
    for (const Field &field : ReadingRecord(west, 9, result))
        cells << field.value;
    QCOMPARE(CsvLine(cells), QString("2026-05-01T12:00:00.000Z,-03:30,9,,,,,no-answer\r\n"));
}

// One form for both: a file either began, the other goes on with.
void TestCliOptions::watchCsvIsTheWindowsFleetLog()
{
    TransactionResult answered;
    answered.status = TransactionResult::Done;
    answered.reply = QByteArray::fromHex("03030C0D070C2103E800010000000A0168");
    // A refused reading belongs in the comparison too, since its empty cells and status word must
    // match in both forms.
    TransactionResult refused;
    refused.status = TransactionResult::ExceptionReply;
    refused.exceptionCode = 2;
    const QDateTime when(QDate(2026, 5, 1), QTime(8, 30, 0, 250), QTimeZone(8 * 3600));
    QString written;
    QTextStream out(&written);
    RecordWriter writer(out, OutputFormat::Csv);
    writer.write(ReadingRecord(when, 3, answered));
    writer.write(ReadingRecord(when, 9, refused));
    // The left side was built by RecordWriter from the record's own field names, the right side by
    // CsvStart, ReadingColumns and ReadingCsvLine. A column added, renamed or moved in one and not
    // in the other fails here.
    QCOMPARE(written, CsvStart(ReadingColumns()) + ReadingCsvLine(when, 3, answered) + ReadingCsvLine(when, 9, refused));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_clioptions.moc"
