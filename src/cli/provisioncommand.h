#pragma once

#include <QString>

#include <functional>
#include <optional>

class QCommandLineParser;
class QTextStream;
class RecordWriter;
class RequestEngine;
class SerialControl;
struct CliOptions;
struct ProvisionOutcome;
struct TransactionPolicy;

struct ProvisionOptions
{
    int next = 0;        // 0: not given; from the resumed table
    int count = 0;       // sensors to address in this run; 0: until the operator ends the batch
    QString profileFile; // empty: the address only
    QString resumeFile;  // a batch table to take up again
    QString tableFile;   // where the table is written after each sensor; empty: the resumed one, if any
};

// The options of provision from --next, --count, --profile, --resume and --csv;
// the reason when one of them is refused. Files are read when it runs.
std::optional<QString> ProvisionRefusal(const QCommandLineParser &parser, ProvisionOptions *options);

// A line the operator typed, or none at the end of the input.
using LineSource = std::function<std::optional<QString>()>;

// What went wrong with one sensor, in the CLI's words; empty when it verified.
QString ProvisionFailureText(const ProvisionOutcome &outcome, const TransactionPolicy &policy);

// kx4816n-cli provision: before each sensor a prompt on err and a line from
// input; one record per sensor tried, the batch table rewritten after each.
// The exit code and, when it is not 0, the reason.
struct ProvisionCommandResult
{
    int code = 0;
    QString reason;
};

ProvisionCommandResult RunProvisionCommand(const CliOptions &options, SerialControl &port, RequestEngine &engine,
                                           RecordWriter &writer, const LineSource &input, QTextStream &err);
