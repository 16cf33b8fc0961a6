#pragma once

#include "modbus/replyjudge.h"
#include "serial/linesettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class LineWait;
class SerialControl;
struct LineSettings;

// One piece of what came off the line, judged.
struct Reception
{
    Verdict verdict = Verdict::Noise;
    QByteArray bytes;
    quint8 exceptionCode = 0;
};

// How one request ended.
struct Outcome
{
    // Good, Exception, CutShort, NoAnswer, LineFailed or Superseded.
    enum Status { Good, Exception, CutShort, NoAnswer, LineFailed, Superseded };
    Status status = NoAnswer;
    QByteArray frame;  // Good, Exception, CutShort: its bytes
    quint8 exceptionCode = 0;
    // NoAnswer: what else was heard while the request waited (the last piece), NoAnswer if nothing.
    Verdict heard = Verdict::NoAnswer;
    QByteArray heardBytes;
};

// The Modbus RTU master of the line: one request at a time, each with what its
// reply must be and a time-out; every byte that arrives is judged. A frame ends
// at its expected length with a sound CRC, or at the line's silence (3.5
// character times) after a partial frame. Pieces that do not answer the pending
// request (frames of other devices, late replies, uploads the sensor sends by
// itself, noise) are reported as they are judged; none reaches a request.
class RequestEngine : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const Outcome &)>;
    // Monotonic microseconds, for the line's silence between frames.
    using Ticks = std::function<qint64()>;

    // The sensor's turn-around allowed on top of the line time of request and reply.
    static constexpr int TurnaroundMs = 500;
    // A reply to a request whose time ran out is known as late for this long.
    static constexpr int LateWindowMs = 5000;

    explicit RequestEngine(SerialControl &port, QObject *parent = nullptr);

    // Writes the request and awaits its reply; its done comes once, from the
    // event loop. A request still pending ends first, as Superseded: its done is
    // called here, before the new request is written. timeoutMs < 0:
    // ReplyTimeoutMs for the port's line. False, and no done, when the port took
    // no bytes.
    bool send(const RequestFrame &frame, const Expectation &expected, Done done, int timeoutMs = -1);
    // No request pending: what arrives is the sensor's own uploads.
    void listen();
    // Ends the pending request without a word: its done is not called.
    void cancel();
    bool busy() const { return m_pending.has_value(); }

    void setTicks(Ticks ticks);

    // From now on the engine starts no timer and waits on line itself in
    // drive(); line is the port's own (the same object) or one that stands
    // for it, or nullptr for the event loop again.
    void setLine(LineWait *line);
    bool waitsOnLine() const { return m_line != nullptr; }
    // With a line: waits on it, reading what comes, until no request is
    // pending; a done that sends the next request keeps it going.
    void drive();

signals:
    // Every event of the serial control, before anything else is done with it.
    void lineEvent(int event);
    // Every block of bytes read, as it came; empty for a receive event that found none.
    void bytesArrived(const QByteArray &bytes);
    // Every piece that does not end the pending request.
    void judged(const Reception &reception);

private:
    struct Pending
    {
        Expectation expected;
        Done done;
        Verdict heard = Verdict::NoAnswer;
        QByteArray heardBytes;
    };

    void onComm();
    void onLineFailed();
    void onTimeout();
    void onSilence();
    void startTimeout(int ms, qint64 sentUs);
    void startSilence();
    void take(QByteArrayView bytes);
    void process();
    bool consumeFrameAtStart();
    bool completeFrameAt(qsizetype at) const;
    bool mayBecomeFrame(qsizetype at) const;
    bool awaitedMayBeginWithin(qsizetype length) const;
    qsizetype nextFrameStart(qsizetype from, bool completeOnly) const;
    void report(Verdict verdict, int length, quint8 exceptionCode = 0);
    void flushHeld();
    void finish(Outcome outcome);
    void expire(const Expectation &expected);
    bool lateFor(qsizetype at) const;
    void updateThreshold();
    void readLine();
    void readWaiting();
    void readLineSettings();

    SerialControl &m_port;
    QElapsedTimer m_clock;
    Ticks m_ticks;
    QTimer m_timeout;
    QTimer m_silence;
    LineWait *m_line = nullptr;
    qint64 m_timeoutDueUs = 0;
    QByteArray m_request;
    std::optional<Pending> m_pending;
    quint64 m_requestNumber = 0;
    std::optional<Expectation> m_expired;
    qint64 m_expiredUs = 0;
    QByteArray m_held;
    qint64 m_lastArrivalUs = 0;
    bool m_listening = false;
    QString m_settings;
    qint64 m_characterUs = 0;
    qint64 m_silenceUs = 0;
};

// The silence that ends an RTU frame: 3.5 character times, and above 19200 baud
// the fixed 1750 us that Modbus prescribes.
qint64 FrameSilenceMicroseconds(const LineSettings &line);

// The request's 8 bytes and the longest good reply on the line, plus the sensor's turn-around.
int ReplyTimeoutMs(const Expectation &expected, const LineSettings &line);
