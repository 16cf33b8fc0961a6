// kx4816n-cli's argument parser over arbitrary argument lists (the input split at
// NUL bytes): it either accepts with options inside their documented ranges or
// refuses with a reason, and what it accepts parses the same way again.
#include "check.h"
#include "cli/clioptions.h"

#include <QCoreApplication>

#include <cstdint>

// Qt keeps a reference to argc and uses argv for as long as the application object lives, so the
// object is built on libFuzzer's own pair. Being static, it is made once and outlasts this call,
// serving every input that follows.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Splitting keeps empty pieces: "a", NUL, NUL, "b" gives three arguments with an empty one in
    // the middle. Input without a NUL, even of no bytes, gives one argument, so the list passed on
    // is never empty.
    QStringList arguments;
    for (const QByteArray &argument : bytes.split('\0'))
        arguments << QString::fromUtf8(argument);
    const ParsedArguments parsed = ParseCliArguments(arguments);
    // Both sides are booleans, so the check fails when they match: options with an error text, or
    // no options and an empty text.
    Check(parsed.options.has_value() != !parsed.error.isEmpty(), "options or a reason, never both or neither");
    if (!parsed.options)
        return 0;
    const CliOptions &options = *parsed.options;
    Check(options.port.comNumber >= 1 && options.port.comNumber <= 25, "COM1 to COM25");
    Check(options.baud >= 1 && options.baud <= 4000000, "a baud rate in range");
    Check(options.count >= 1, "at least one read");
    Check(options.intervalMs >= 0 && options.intervalMs <= 86400000, "an interval in range");
    Check(options.address >= 1 && options.address <= 250, "a device address 1 to 250");
    const ScanPlan &scan = options.scan;
    Check(scan.from >= 1 && scan.from <= scan.to && scan.to <= 247, "a scan range within 1 to 247");
    Check(scan.forMs >= 0 && scan.forMs <= 24 * 3600 * 1000, "a scan of at most a day");
    for (const int rate : scan.rates)
        Check(rate == 2400 || rate == 4800 || rate == 9600 || rate == 19200, "scan rates the sensor has");
    // Starting at -1 lets row 0 pass as the first store. The strict comparison then refuses a
    // repeated row as well as a falling one, so rows 2, 5, 5 fail at the third.
    int lastRow = -1;
    for (const StoreItem &store : options.stores) {
        Check(store.row > lastRow && store.row <= 10, "stores in row order, each row once");
        lastRow = store.row;
    }
    const ParsedArguments again = ParseCliArguments(arguments);
    Check(again.options && again.options->command == options.command && again.options->baud == options.baud
              && again.options->stores.size() == options.stores.size(),
          "the same arguments parse the same way");
    return 0;
}
