#pragma once

#include "cli/clioptions.h"
#include "serial/serialcontrol.h"
#include "cli/recordwriter.h"
#include "record/profile.h"
#include "modbus/requestengine.h"
#include "modbus/transaction.h"

#include <memory>

class QTextStream;
class RecordOutput;

// Runs one command of kx4816n-cli on the line: opens the port, runs its checked
// transactions, writes records to out and reasons to err, gives the exit code.
class CliSession
{
public:
    CliSession(const CliOptions &options, QTextStream &out, QTextStream &err);

    int run();

private:
    int ports();
    int find();
    int read();
    int set();
    int address();
    int profile();
    int apply();
    int scan();
    int watch();
    int provision();

    int openPort();
    // Done gives nullopt; anything else its exit code, with the reason written.
    std::optional<int> failure(const TransactionResult &result, const QString &what);
    int fail(int code, const QString &reason);
    int readRecords(RecordOutput &output);
    void sleepUntil(const QDeadlineTimer &deadline, RecordOutput &output);

    CliOptions m_options;
    QTextStream &m_out;
    QTextStream &m_err;
    RecordWriter m_writer;
    std::unique_ptr<SerialControl> m_port;
    RequestEngine m_engine;
    Transaction m_transaction;
};

// What went wrong with a transaction, in the CLI's words: "no answer (3 tries, 500 ms each)".
QString TransactionFailureText(const TransactionResult &result, const TransactionPolicy &policy);

// Why a profile file is refused, naming it: "FILE: sensor.wake is missing".
QString ProfileProblemText(const QString &path, const ProfileProblem &problem);

// "read-back differs: wake stored 30, the sensor holds 10; ..."
QString ReadBackDifferenceText(const QList<StoreDifference> &differences);

// main() of kx4816n-cli, after the application object exists.
int RunCli(const QStringList &arguments, QTextStream &out, QTextStream &err);
