/*
 * Carries requests from the pty to the engines and their frames back. Received bytes pass through
 * the assembler, each request it finds goes to all engines in turn, and Send joins their replies
 * into one burst. The upload timer ends in the same Send. Both paths set the engines' clock first.
 * Start must succeed before the event loop runs, since it opens the line and starts the clock and
 * the timer.
 */
#include "simulator.h"

namespace {

// What a busy writer hands the line at a time.
constexpr int NoiseBurstPiece = 4096;

} // namespace

Simulator::Simulator(const SimOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
    for (const quint8 address : options.addresses) {
        // Adding an engine may move those already stored, so this reference is good only until the
        // next pass.
        SlaveEngine &engine = m_engines.emplace_back(address, options.mode);
        // The size already counts the new engine, so the first one gets position 0.
        engine.SetLinePosition(int(m_engines.size()) - 1);
        engine.SetSleeping(options.sleeping);
        engine.SetFault(options.fault);
        engine.SetFaultRegisters(options.faultRegisters);
    }
    m_line.SetPaceBaud(options.paceBaud);
    m_line.SetBytewise(options.lineFault == LineFault::Bytewise);
    m_uploadTimer.setInterval(options.uploadIntervalMs);
    connect(&m_line, &PtyLine::Received, this, &Simulator::OnReceived);
    connect(&m_uploadTimer, &QTimer::timeout, this, &Simulator::OnUploadTick);
}

bool Simulator::Start(QString *error)
{
    // The log comes first, so a bad log path fails before a pty is made.
    if (!m_options.logPath.isEmpty() && !m_log.Open(m_options.logPath, error))
        return false;
    if (!m_line.Open(error))
        return false;
    m_clock.start();
    m_uploadTimer.start();
    if (m_options.noiseBurstBytes > 0)
        QTimer::singleShot(m_options.noiseBurstAfterMs, this,
                           [this] { m_line.Flood(Noise(m_options.noiseBurstBytes), NoiseBurstPiece); });
    return true;
}

QString Simulator::SlavePath() const
{
    return m_line.SlavePath();
}

void Simulator::OnReceived(const QByteArray &bytes)
{
    // The rate is looked up when the bytes are read, not when they were written.
    if (m_options.ownBaud > 0 && m_line.ToolBaud() != m_options.ownBaud) {
        m_log.Write("BAD", bytes);
        return;
    }
    const FrameAssembler::Result result = m_assembler.Feed(bytes);
    m_log.Write("BAD", result.dropped);
    // Once per read: requests that arrive together are handled at the same clock time.
    SyncClock();
    for (const QByteArray &request : result.frames) {
        m_log.Write("IN ", request);
        QList<QByteArray> replies;
        for (SlaveEngine &engine : m_engines)
            replies << engine.Handle(request);
        Send(replies);
    }
}

// Checked on every tick rather than by starting and stopping the timer, so that a
// store of mode 1 through the line switches uploading on without further wiring.
void Simulator::OnUploadTick()
{
    SyncClock();
    QList<QByteArray> uploads;
    for (const SlaveEngine &engine : m_engines)
        if (engine.Mode() == 1 && engine.Awake())
            uploads << engine.UploadFrame();
    Send(uploads);
}

void Simulator::SyncClock()
{
    // Worked out from the whole elapsed time, so rounding does not add up: 1500 ms at factor 2.5
    // give 3750.
    const qint64 ms = qint64(double(m_clock.elapsed()) * m_options.clockFactor);
    for (SlaveEngine &engine : m_engines)
        engine.SetClock(ms);
}

// A line fault treats the burst as one frame: noise behind it all, split in its middle.
void Simulator::Send(const QList<QByteArray> &frames)
{
    QByteArray frame;
    for (const QByteArray &one : frames) {
        if (one.isEmpty())
            continue;
        // Logged one by one and before any line fault, so the log shows neither the added noise
        // nor the split.
        m_log.Write("OUT", one);
        frame += one;
    }
    // With no reply there is no noise either.
    if (frame.isEmpty())
        return;
    switch (m_options.lineFault) {
    case LineFault::Noise:
        m_line.Send(frame + Noise(4));
        break;
    case LineFault::Split: {
        // An odd byte goes to the second half: 7 bytes leave as 3 and 4.
        const qsizetype half = frame.size() / 2;
        m_line.Send(frame.left(half));
        // The lambda holds its own copy of the second half, as frame is gone when the timer fires.
        QTimer::singleShot(m_options.splitGapMs, Qt::PreciseTimer, this,
                           [this, rest = frame.mid(half)] { m_line.Send(rest); });
        break;
    }
    // Bytewise needs nothing more here: the constructor has already switched the line to it.
    case LineFault::None:
    case LineFault::Bytewise:
        m_line.Send(frame);
        break;
    }
}

// Bytes from a fixed sequence, so that a run can be repeated.
QByteArray Simulator::Noise(int bytes)
{
    QByteArray noise;
    noise.reserve(bytes);
    for (int i = 0; i < bytes; ++i) {
        // Unsigned arithmetic wraps around on overflow, which the sequence relies on. The seed is
        // a member, so the next call goes on where this one stopped.
        m_noiseSeed = m_noiseSeed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after few steps, so the byte comes from bits 16
        // to 23.
        noise.append(char(m_noiseSeed >> 16));
    }
    return noise;
}

QList<quint8> Simulator::Addresses() const
{
    QList<quint8> addresses;
    for (const SlaveEngine &engine : m_engines)
        addresses << engine.Address();
    return addresses;
}
