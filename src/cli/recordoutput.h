#pragma once

#include "serial/linewait.h"

#include <QByteArrayView>
#include <QElapsedTimer>

#include <array>
#include <memory>

class QTextStream;
class StopSignal;

// kx4816n-cli read's record lines on their way to standard output. To a
// terminal, or while they come slowly, each line leaves as it is made. When
// they come faster than anyone reads them (into a pipe or a file), they leave
// in blocks instead of a write each: when the block is full, GatherMs after
// its first line, before any wait on the line or the clock that may last more
// than ShortWaitUs, and at the end. SIGTERM and SIGINT then write what is
// gathered and end the program as they would have.
//
// It stands for the line in the engine's waits (RequestEngine::setLine), so
// that it sees them coming.
class RecordOutput : public LineWait
{
public:
    static constexpr qint64 GatherMs = 50;
    static constexpr qint64 ShortWaitUs = 3000;

    RecordOutput(QTextStream &out, LineWait &line);
    ~RecordOutput();

    void write(QByteArrayView line);
    // What is gathered, written now.
    void flush();
    // Before a sleep of that long.
    void beforeSleep(qint64 ms);
    // The signal that stopped the sleep, if any, ends the program here.
    void afterSleep();
    // The stop signal whose caught() ends a sleep; none when lines are not gathered.
    StopSignal *stopSignal() const { return m_stop.get(); }

    Wait waitReadable(qint64 timeoutUs) override;
    qsizetype readWaiting(char *into, qsizetype size) override;

private:
    void endIfStopped();

    QTextStream &m_out;
    LineWait &m_line;
    std::unique_ptr<StopSignal> m_stop;
    QElapsedTimer m_clock;
    qint64 m_lastLineMs = -1;
    qint64 m_firstHeldMs = 0;
    // Some forty lines of CSV; written whole it is one system call.
    std::array<char, 4096> m_block;
    qsizetype m_held = 0;
};
