#include "cli/recordoutput.h"

#include "cli/liveline.h"
#include "cli/stopsignal.h"
#include "cli/terminal.h"

#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstring>

namespace {

// Lines further apart than this come slowly enough to be written one by one.
constexpr qint64 SlowLineMs = 5;

bool Gathers(const QTextStream &out)
{
    const auto *file = qobject_cast<const QFile *>(out.device());
    return file && file->handle() >= 0 && !IsTerminal(file->handle());
}

} // namespace

RecordOutput::RecordOutput(QTextStream &out, LineWait &line)
    : m_out(out)
    , m_line(line)
{
    if (Gathers(out))
        m_stop = std::make_unique<StopSignal>();
    m_clock.start();
}

RecordOutput::~RecordOutput()
{
    flush();
}

void RecordOutput::write(QByteArrayView line)
{
    const qint64 now = m_clock.elapsed();
    const bool slow = m_lastLineMs < 0 || now - m_lastLineMs > SlowLineMs;
    m_lastLineMs = now;
    if (!m_stop || line.size() > qsizetype(m_block.size()) || (slow && m_held == 0)) {
        // After what is gathered: a line too long for a block leaves on its own, not ahead.
        flush();
        WriteLine(m_out, line);
        return;
    }
    if (m_held + line.size() > qsizetype(m_block.size()))
        flush();
    if (m_held == 0)
        m_firstHeldMs = now;
    std::memcpy(m_block.data() + m_held, line.data(), std::size_t(line.size()));
    m_held += line.size();
    if (now - m_firstHeldMs >= GatherMs)
        flush();
}

void RecordOutput::beforeSleep(qint64 ms)
{
    if (ms * 1000 > ShortWaitUs)
        flush();
}

void RecordOutput::afterSleep()
{
    endIfStopped();
}

LineWait::Wait RecordOutput::waitReadable(qint64 timeoutUs)
{
    endIfStopped();
    if (m_held == 0 || timeoutUs <= ShortWaitUs)
        return m_line.waitReadable(timeoutUs);
    // The engine waits again for the rest of its time.
    const Wait wait = m_line.waitReadable(ShortWaitUs);
    if (wait == TimedOut)
        flush();
    return wait;
}

qsizetype RecordOutput::readWaiting(char *into, qsizetype size)
{
    return m_line.readWaiting(into, size);
}

void RecordOutput::flush()
{
    if (m_held == 0)
        return;
    WriteLine(m_out, QByteArrayView(m_block.data(), m_held));
    m_held = 0;
}

void RecordOutput::endIfStopped()
{
    const int caught = m_stop ? StopSignal::caughtSignal() : 0;
    if (caught == 0)
        return;
    flush();
    // Its handler gone, the signal ends the program as it would have without it.
    m_stop.reset();
    std::raise(caught);
}
