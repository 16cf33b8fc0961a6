#pragma once

#include "cli/provisioncommand.h"
#include "cli/watchoptions.h"
#include "modbus/transaction.h"
#include "sensor/busscan.h"
#include "sensor/registermap.h"
#include "sensor/settingswrite.h"
#include "record/profile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Exit codes of kx4816n-cli, as its manual gives them.
enum CliExit {
    ExitDone = 0,
    ExitUsage = 1,
    ExitPort = 2,
    ExitNoAnswer = 3,
    ExitBadReply = 4,
    ExitCheckFailed = 5,
    ExitRecordFailed = 6,  // watch: a reading could not be recorded (a file, the journal)
};

enum class CliCommand { Help, Version, Ports, Find, Read, Set, Address, Profile, Apply, Scan, Watch, Provision };
enum class OutputFormat { Text, Csv, Json };

// COMn, resolved as the window resolves it, a device path, or a serial server.
struct PortName
{
    int comNumber = 1;
    QString device;  // non-empty: this path instead of COMn
    QString host;    // non-empty: the serial server at host and tcpPort instead of either
    quint16 tcpPort = 0;

    QString shown() const;
};

struct CliOptions
{
    CliCommand command = CliCommand::Help;
    PortName port;
    int baud = 9600;
    quint8 address = UniversalAddress;
    int count = 1;
    int intervalMs = 0;
    OutputFormat format = OutputFormat::Text;
    QList<StoreItem> stores;  // in row order, each row once
    QString file;  // the profile that profile writes or apply reads
    quint8 from = UniversalAddress;
    quint8 to = 0;
    TransactionPolicy policy;
    ScanPlan scan;
    WatchOptions watch;
    ProvisionOptions provision;
};

struct ParsedArguments
{
    std::optional<CliOptions> options;
    QString error;  // why the arguments are refused, when options is empty
};

// The arguments after the program's name.
ParsedArguments ParseCliArguments(const QStringList &arguments);

QString CliUsage();

// Why row 0 to 10 refuses text, naming the row: "wake 65001: above 65000, the limit of ...".
QString StoreRefusalReason(int row, const QString &text);
