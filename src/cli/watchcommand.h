#pragma once

#include "cli/clioptions.h"
#include "cli/recordwriter.h"
#include "cli/stopsignal.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class Journal;
class MqttPublisher;
class QTextStream;
class RecordFile;
class SerialControl;
class Transaction;
struct TransactionResult;

// kx4816n-cli watch: polls each listed sensor in turn once a period, through
// the line's transactions (their retries and wake wait), and records every
// poll: into the journal first when publishing, then the CSV and JSON lines
// files, each synced, then standard output. A signal ends it after the
// transaction under way. The port is open when run() is called.
class WatchCommand : public QObject
{
    Q_OBJECT

public:
    WatchCommand(const CliOptions &options, SerialControl &port, Transaction &transaction, QTextStream &out,
                 QTextStream &err);
    ~WatchCommand() override;

    int run();

private:
    int prepare();
    void startRound();
    void pollNext();
    // Says once that the line failed, when the poll found it so.
    const TransactionResult &polled(const TransactionResult &result);
    bool lineReady();
    bool record(quint8 address, const TransactionResult &result);
    void requestStop();
    void end(int code);
    int fail(int code, const QString &reason);
    void say(const QString &text);

    const CliOptions &m_options;
    const WatchOptions &m_watch;
    SerialControl &m_port;
    Transaction &m_transaction;
    QTextStream &m_out;
    QTextStream &m_err;
    std::optional<RecordWriter> m_screen;
    std::unique_ptr<RecordFile> m_csv;
    std::unique_ptr<RecordFile> m_jsonl;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<MqttPublisher> m_publisher;
    StopSignal m_stop;
    QElapsedTimer m_clock;
    QTimer m_nextRound;
    QEventLoop m_loop;
    qint64 m_roundIndex = 0;  // the period the round under way belongs to
    int m_periodsDone = 0;
    int m_next = 0;  // in the address list
    qint64 m_droppedSaid = 0;
    bool m_stopping = false;
    bool m_lineDown = false;
    int m_code = 0;
};
