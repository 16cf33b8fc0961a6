/*
 * Moves bytes between the master side of a pty and the event loop. A read notifier turns input
 * into Received signals. Output goes one of three ways: written at once, queued for a timer that
 * pays it out at a baud rate, or queued as a flood that moves when the master has room. Open must
 * succeed first, as it makes the descriptors and notifiers the rest works on.
 */
#include "ptyline.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A start bit, eight data bits and a stop bit.
constexpr int BitsPerByte = 10;

int BaudOf(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 9600;
    }
}

} // namespace

PtyLine::PtyLine(QObject *parent)
    : QObject(parent)
{
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    m_paceTimer.setInterval(1);
    connect(&m_paceTimer, &QTimer::timeout, this, &PtyLine::WritePaced);
}

PtyLine::~PtyLine()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyLine::Open(QString *error)
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        *error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    // Raw on both sides: no echo of replies back to us, no line editing of binary frames.
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyLine::ReadAvailable);
    m_writable = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // An idle pty is nearly always writable, so left on this notifier would fire without end;
    // Flood turns it on and WriteFlood off again.
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &PtyLine::WriteFlood);
    return true;
}

QString PtyLine::SlavePath() const
{
    return m_slavePath;
}

void PtyLine::SetPaceBaud(int baud)
{
    m_paceBaud = baud;
}

void PtyLine::SetBytewise(bool on)
{
    m_bytewise = on;
    // A byte takes about a millisecond at 9600 baud: the timer must not be what paces it.
    m_paceTimer.setInterval(on ? 0 : 1);
}

void PtyLine::Send(const QByteArray &bytes)
{
    if (m_paceBaud == 0 && !m_bytewise) {
        WriteNow(bytes);
        return;
    }
    m_outgoing += bytes;
    if (!m_paceTimer.isActive()) {
        // Only a new burst starts from zero. Bytes added while the timer runs join the burst under
        // way and keep its clock.
        m_burstSent = 0;
        m_burstClock.start();
        m_paceTimer.start();
    }
}

void PtyLine::ReadAvailable()
{
    char buffer[512];
    // Takes at most 512 bytes a call; the notifier fires again while more are waiting.
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n > 0)
        emit Received(QByteArray(buffer, int(n)));
}

void PtyLine::WritePaced()
{
    // How many bytes the line would have carried since the burst began: at 9600 baud, 5 ms give 4
    // (4.8) and 10 ms give 9 (9.6). Counting from the start of the burst keeps late ticks and
    // rounding from adding up.
    const qint64 due = m_burstClock.nsecsElapsed() * LineBaud() / (BitsPerByte * 1000000000LL);
    // In bytewise mode a late tick still writes one byte; the ones overdue follow on the next
    // ticks.
    const qint64 now = qMin<qint64>(due - m_burstSent, m_bytewise ? 1 : m_outgoing.size());
    if (now > 0) {
        WriteNow(m_outgoing.left(int(now)));
        m_outgoing.remove(0, int(now));
        m_burstSent += now;
    }
    if (m_outgoing.isEmpty())
        m_paceTimer.stop();
}

// With nobody reading the slave side its buffer fills up; a sensor talking to an
// empty line loses its bytes too, so a full buffer drops them.
void PtyLine::WriteNow(const QByteArray &bytes)
{
    const ssize_t written = ::write(m_master, bytes.constData(), std::size_t(bytes.size()));
    Q_UNUSED(written);
}

void PtyLine::Flood(const QByteArray &bytes, int piece)
{
    m_flood += bytes;
    m_floodPiece = piece;
    m_writable->setEnabled(true);
}

void PtyLine::WriteFlood()
{
    const ssize_t written = ::write(m_master, m_flood.constData(), std::size_t(qMin<qsizetype>(m_flood.size(), m_floodPiece)));
    // After a short write the rest stays in front for the next activation; after a failed one all
    // of it stays.
    if (written > 0)
        m_flood.remove(0, written);
    if (m_flood.isEmpty())
        m_writable->setEnabled(false);
}

int PtyLine::LineBaud() const
{
    return m_paceBaud > 0 ? m_paceBaud : ToolBaud();
}

int PtyLine::ToolBaud() const
{
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    return BaudOf(::cfgetospeed(&tio));
}
