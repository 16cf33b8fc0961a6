#include "modbus/requestengine.h"

#include "serial/linesettings.h"
#include "serial/linewait.h"
#include "serial/serialcontrol.h"

#include <QMetaMethod>

#include <algorithm>
#include <cmath>

namespace {

constexpr int RequestLength = 8;
// The longest RTU frame; bytes held beyond twice that can begin nothing any more.
constexpr int LongestFrame = 256;
constexpr int MostHeld = 2 * LongestFrame;
// With no request waiting, bytes that may still become a frame are given this
// long to complete before they are reported as they are: USB adapters deliver
// a frame in pieces some milliseconds apart.
constexpr int HeldPatienceMs = 100;
// Bytes read this much later may still be the rest of the same frame: adapters
// deliver in pieces, and a busy event loop reads late. Beyond it the pause was
// the line's own silence.
constexpr int ReadLagMs = 500;

bool Ends(Verdict verdict)
{
    return verdict == Verdict::Good || verdict == Verdict::Exception;
}

bool SameRequest(const Expectation &a, const Expectation &b)
{
    return a.form == b.form && a.request.bytes == b.request.bytes;
}

} // namespace

RequestEngine::RequestEngine(SerialControl &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_ticks([this] { return m_clock.nsecsElapsed() / 1000; })
{
    m_clock.start();
    m_timeout.setSingleShot(true);
    m_timeout.setTimerType(Qt::PreciseTimer);
    connect(&m_timeout, &QTimer::timeout, this, &RequestEngine::onTimeout);
    m_silence.setSingleShot(true);
    m_silence.setInterval(HeldPatienceMs);
    connect(&m_silence, &QTimer::timeout, this, &RequestEngine::onSilence);
    connect(&m_port, &SerialControl::OnComm, this, &RequestEngine::onComm);
}

void RequestEngine::setTicks(Ticks ticks)
{
    m_ticks = std::move(ticks);
}

void RequestEngine::setLine(LineWait *line)
{
    m_line = line;
    m_timeout.stop();
    m_silence.stop();
}

void RequestEngine::drive()
{
    if (!m_line)
        return;
    while (m_pending) {
        const qint64 left = m_timeoutDueUs - m_ticks();
        if (left <= 0) {
            onTimeout();
            continue;
        }
        switch (m_line->waitReadable(left)) {
        case LineWait::Readable:
            readWaiting();
            break;
        // The engine's clock, not the wait, says when the time is up.
        case LineWait::TimedOut:
            break;
        case LineWait::Failed:
            emit lineEvent(SerialControl::EventLineError);
            onLineFailed();
            break;
        }
    }
}

void RequestEngine::startTimeout(int ms, qint64 sentUs)
{
    if (m_line)
        m_timeoutDueUs = sentUs + qint64(ms) * 1000;
    else
        m_timeout.start(ms);
}

// With no request pending nothing waits on a driven line: what it holds is
// judged when the next request is sent.
void RequestEngine::startSilence()
{
    if (!m_line)
        m_silence.start();
}

bool RequestEngine::send(const RequestFrame &frame, const Expectation &expected, Done done, int timeoutMs)
{
    if (m_pending) {
        Pending old = std::move(*m_pending);
        m_pending.reset();
        m_timeout.stop();
        // A reply to the same request would serve the new one as well as the old.
        if (!SameRequest(old.expected, expected))
            expire(old.expected);
        if (old.done)
            old.done({Outcome::Superseded, {}, 0, old.heard, old.heardBytes});
    }
    // What came while nobody waited on a driven line, as the event loop would have read it.
    if (m_line)
        readWaiting();
    flushHeld();
    m_listening = false;
    if (timeoutMs < 0) {
        const std::optional<LineSettings> line = ParseLineSettings(m_port.Settings());
        timeoutMs = line ? ReplyTimeoutMs(expected, *line) : TurnaroundMs;
    }
    m_pending = Pending{expected, std::move(done), Verdict::NoAnswer, {}};
    ++m_requestNumber;
    updateThreshold();
    // One buffer for every request: a poll allocates nothing for its frame.
    m_request.resize(qsizetype(frame.bytes.size()));
    std::copy(frame.bytes.begin(), frame.bytes.end(), m_request.begin());
    // A driven line's time-out counts from just before the write, so that no
    // reply can come before the time it is measured from.
    const qint64 sentUs = m_ticks();
    if (!m_port.setOutput(m_request)) {
        m_pending.reset();
        return false;
    }
    startTimeout(timeoutMs, sentUs);
    return true;
}

void RequestEngine::listen()
{
    cancel();
    m_expired.reset();
    m_held.clear();
    m_listening = true;
    updateThreshold();
}

void RequestEngine::cancel()
{
    m_pending.reset();
    m_timeout.stop();
}

void RequestEngine::onComm()
{
    const int event = m_port.CommEvent();
    emit lineEvent(event);
    if (event == SerialControl::EventLineError) {
        onLineFailed();
        return;
    }
    if (event == SerialControl::EventReceive) {
        // A receive event shows what it read, nothing included.
        const QByteArray bytes = m_port.Input();
        emit bytesArrived(bytes);
        if (!bytes.isEmpty())
            take(bytes);
    }
}

void RequestEngine::onLineFailed()
{
    m_held.clear();
    m_silence.stop();
    if (m_pending)
        finish({Outcome::LineFailed, {}, 0, m_pending->heard, {}});
}

void RequestEngine::readLine()
{
    if (m_line) {
        readWaiting();
        return;
    }
    const QByteArray bytes = m_port.Input();
    if (bytes.isEmpty())
        return;
    emit bytesArrived(bytes);
    take(bytes);
}

// Straight into what the engine holds, each block as it came; the copy that
// bytesArrived carries is made only for a listener.
void RequestEngine::readWaiting()
{
    static const QMetaMethod arrived = QMetaMethod::fromSignal(&RequestEngine::bytesArrived);
    char block[LongestFrame];
    qsizetype n = 0;
    do {
        n = m_line->readWaiting(block, sizeof block);
        if (n <= 0)
            return;
        const QByteArrayView bytes(block, n);
        if (isSignalConnected(arrived))
            emit bytesArrived(bytes.toByteArray());
        take(bytes);
    } while (n == qsizetype(sizeof block));
}

void RequestEngine::onTimeout()
{
    // A reply below the receive threshold (an exception reply, one cut short) is waiting too.
    // Whatever ends the request here may have sent the next one from its done: that one waits its own time.
    const quint64 request = m_requestNumber;
    readLine();
    if (!m_pending || m_requestNumber != request)
        return;
    flushHeld();
    if (m_pending && m_requestNumber == request)
        finish({Outcome::NoAnswer, {}, 0, m_pending->heard, m_pending->heardBytes});
}

void RequestEngine::onSilence()
{
    readLine();
    if (!m_pending)
        flushHeld();
    updateThreshold();
}

void RequestEngine::take(QByteArrayView bytes)
{
    readLineSettings();
    const qint64 now = m_ticks();
    // The new bytes took their own line time; a longer pause before them was
    // the line's silence, which ends a frame, unless the bytes on both sides
    // of a short pause make one whole frame (adapters deliver in pieces).
    const qint64 pause = now - m_lastArrivalUs;
    if (!m_held.isEmpty() && pause > m_silenceUs + bytes.size() * m_characterUs) {
        const qsizetype held = m_held.size();
        m_held.append(bytes);
        const bool whole = pause < qint64(ReadLagMs) * 1000
            && (UploadFrameAt(m_held, 0) || SoundFrameAt(m_held, 0) > 0
                || (m_pending && Ends(Judge(m_pending->expected, m_held).verdict)));
        m_held.truncate(held);
        if (!whole)
            flushHeld();
    }
    m_held.append(bytes);
    m_lastArrivalUs = now;
    process();
    updateThreshold();
}

void RequestEngine::process()
{
    while (!m_held.isEmpty()) {
        if (m_held.size() > MostHeld) {
            report(Verdict::Noise, int(m_held.size()) - LongestFrame);
            continue;
        }
        if (consumeFrameAtStart())
            continue;
        if (mayBecomeFrame(0)) {
            const qsizetype next = nextFrameStart(1, true);
            if (next < 0)
                break;
            report(Verdict::Noise, int(next));
            continue;
        }
        const qsizetype next = nextFrameStart(1, false);
        report(Verdict::Noise, int(next > 0 ? next : m_held.size()));
    }
    if (!m_pending && !m_held.isEmpty())
        startSilence();
    else
        m_silence.stop();
}

bool RequestEngine::consumeFrameAtStart()
{
    Judgement awaited;
    if (m_pending) {
        awaited = Judge(m_pending->expected, m_held);
        if (Ends(awaited.verdict)) {
            const QByteArray frame = m_held.left(awaited.length);
            m_held.remove(0, awaited.length);
            const Outcome::Status status = awaited.verdict == Verdict::Good ? Outcome::Good : Outcome::Exception;
            finish({status, frame, awaited.exceptionCode, Verdict::NoAnswer, {}});
            return true;
        }
    }
    if (UploadFrameAt(m_held, 0)) {
        report(lateFor(0) ? Verdict::Late : Verdict::Upload, UploadFrameLength);
        return true;
    }
    if (lateFor(0)) {
        report(Verdict::Late, Judge(*m_expired, m_held).length);
        return true;
    }
    if (const int length = SoundFrameAt(m_held, 0)) {
        Verdict verdict = Verdict::Unrequested;
        if (m_pending)
            verdict = awaited.verdict == Verdict::Incomplete || awaited.verdict == Verdict::BadCrc ? Verdict::ForeignCount
                                                                                                : awaited.verdict;
        report(verdict, length);
        return true;
    }
    if (m_pending && awaited.verdict == Verdict::BadCrc && !awaitedMayBeginWithin(awaited.length)) {
        const qsizetype next = nextFrameStart(1, true);
        if (next < 0 || next >= awaited.length) {
            report(Verdict::BadCrc, awaited.length);
            return true;
        }
    }
    return false;
}

bool RequestEngine::completeFrameAt(qsizetype at) const
{
    return (m_pending && Ends(Judge(m_pending->expected, m_held, at).verdict)) || UploadFrameAt(m_held, at)
        || SoundFrameAt(m_held, at) > 0;
}

// A false start: the awaited reply's address, function and byte count again,
// within what looked like a damaged reply.
bool RequestEngine::awaitedMayBeginWithin(qsizetype length) const
{
    const Expectation &expected = m_pending->expected;
    const qsizetype end = qMin(length, m_held.size());
    for (qsizetype at = 1; at + 2 <= end; ++at) {
        if (Judge(expected, m_held, at).verdict != Verdict::Incomplete)
            continue;
        const bool countFits = expected.form != ReplyForm::Read || at + 2 >= m_held.size()
            || quint8(m_held.at(at + 2)) == 2 * expected.request.bytes[5];
        if (countFits)
            return true;
    }
    return false;
}

bool RequestEngine::mayBecomeFrame(qsizetype at) const
{
    if (m_pending && Judge(m_pending->expected, m_held, at).verdict == Verdict::Incomplete)
        return true;
    if (m_expired && Judge(*m_expired, m_held, at).verdict == Verdict::Incomplete)
        return true;
    // The start of an upload frame.
    const qsizetype n = m_held.size() - at;
    return n < UploadFrameLength && (n < 2 || quint8(m_held.at(at + 1)) == 0x03)
        && (n < 3 || quint8(m_held.at(at + 2)) == 2 * 3);
}

qsizetype RequestEngine::nextFrameStart(qsizetype from, bool completeOnly) const
{
    for (qsizetype at = from; at < m_held.size(); ++at)
        if (completeFrameAt(at) || (!completeOnly && mayBecomeFrame(at)))
            return at;
    return -1;
}

void RequestEngine::report(Verdict verdict, int length, quint8 exceptionCode)
{
    const Reception reception{verdict, m_held.left(length), exceptionCode};
    m_held.remove(0, length);
    if (m_pending && verdict != Verdict::Upload) {
        m_pending->heard = verdict;
        m_pending->heardBytes = reception.bytes;
    }
    emit judged(reception);
}

// Bytes that the silence or the time-out ended: the start of the awaited reply
// ends its request cut short; anything else is reported as it is.
void RequestEngine::flushHeld()
{
    m_silence.stop();
    if (m_held.isEmpty())
        return;
    // A lone byte begins nothing that can be told from noise.
    if (m_pending && m_held.size() >= 2 && Judge(m_pending->expected, m_held).verdict == Verdict::Incomplete) {
        const QByteArray frame = m_held;
        m_held.clear();
        finish({Outcome::CutShort, frame, 0, Verdict::CutShort, {}});
        return;
    }
    report(Verdict::Noise, int(m_held.size()));
}

void RequestEngine::finish(Outcome outcome)
{
    Pending ended = std::move(*m_pending);
    m_pending.reset();
    m_timeout.stop();
    if (outcome.status != Outcome::Good && outcome.status != Outcome::Exception)
        expire(ended.expected);
    updateThreshold();
    if (ended.done)
        ended.done(outcome);
}

void RequestEngine::expire(const Expectation &expected)
{
    m_expired = expected;
    m_expiredUs = m_ticks();
}

bool RequestEngine::lateFor(qsizetype at) const
{
    return m_expired && m_ticks() - m_expiredUs < qint64(LateWindowMs) * 1000
        && Judge(*m_expired, m_held, at).verdict == Verdict::Good;
}

void RequestEngine::updateThreshold()
{
    int need = 1;
    if (m_pending) {
        // One event for a whole good reply; an exception reply, shorter, is read at the time-out.
        const Judgement awaited = Judge(m_pending->expected, m_held);
        if (m_held.isEmpty())
            need = m_pending->expected.shortest();
        else if (awaited.verdict == Verdict::Incomplete)
            need = awaited.length - int(m_held.size());
    } else if (m_listening) {
        need = UploadFrameLength - int(m_held.size());
    }
    need = qMax(1, need);
    if (m_port.RThreshold() != need)
        m_port.setRThreshold(need);
}

void RequestEngine::readLineSettings()
{
    const QString settings = m_port.Settings();
    if (settings == m_settings)
        return;
    m_settings = settings;
    const std::optional<LineSettings> line = ParseLineSettings(settings);
    m_characterUs = line ? CharacterMicroseconds(*line) : 0;
    m_silenceUs = line ? FrameSilenceMicroseconds(*line) : 0;
}

qint64 FrameSilenceMicroseconds(const LineSettings &line)
{
    if (line.baudRate > 19200)
        return 1750;
    return qint64(std::ceil(3.5 * double(CharacterMicroseconds(line))));
}

int ReplyTimeoutMs(const Expectation &expected, const LineSettings &line)
{
    const qint64 lineUs = (RequestLength + expected.length()) * CharacterMicroseconds(line);
    return int((lineUs + 999) / 1000) + RequestEngine::TurnaroundMs;
}
