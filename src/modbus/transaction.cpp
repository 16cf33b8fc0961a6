#include "modbus/transaction.h"

#include "modbus/replycheck.h"
#include "modbus/runtofinish.h"
#include "serial/serialcontrol.h"


namespace {

constexpr quint8 AnyAddress = 250;
constexpr quint8 ExceptionFlag = 0x80;
constexpr int ExceptionLength = 5;

QString Hex(const QByteArray &bytes)
{
    return ReceivedHex(bytes).trimmed();
}

ReplyVerdict Bad(const QString &reason)
{
    return {ReplyVerdict::Bad, reason, 0, 0};
}

ReplyVerdict Incomplete(int due)
{
    return {ReplyVerdict::Incomplete, {}, 0, due};
}

ReplyVerdict ExceptionVerdict(const QByteArray &received)
{
    if (received.size() > ExceptionLength)
        return Bad(QStringLiteral("damaged exception reply: %1").arg(Hex(received)));
    const ReplyCheck check = CheckReply(received, ExceptionLength);
    if (check.status == ReplyStatus::Incomplete)
        return Incomplete(ExceptionLength);
    if (check.status != ReplyStatus::Exception)
        return Bad(QStringLiteral("damaged exception reply: %1").arg(Hex(received)));
    return {ReplyVerdict::Exception, QStringLiteral("exception reply, code %1").arg(check.exceptionCode),
            check.exceptionCode, 0};
}

} // namespace

ReplyVerdict JudgeReply(const RequestFrame &request, const QByteArray &received)
{
    const qsizetype n = received.size();
    if (n == 0)
        return Incomplete(ExceptionLength);
    const quint8 asked = request.bytes[0];
    const quint8 from = quint8(received.at(0));
    const bool addressFits = asked == AnyAddress ? from >= 1 && from <= AnyAddress : from == asked;
    if (!addressFits)
        return Bad(QStringLiteral("reply from address %1 to a request to %2").arg(from).arg(asked));
    if (n < 2)
        return Incomplete(ExceptionLength);
    const quint8 function = request.bytes[1];
    const quint8 answered = quint8(received.at(1));
    if (answered == (function | ExceptionFlag))
        return ExceptionVerdict(received);
    if (answered != function)
        return Bad(QStringLiteral("function %1 in the reply to function %2").arg(answered).arg(function));
    const int expected = ReplyLengthFor(request);
    // Reads have odd lengths, 2 x count + 5; the writes' echo is 8 bytes.
    const bool echo = expected == 8;
    if (!echo && n >= 3 && quint8(received.at(2)) != expected - 5)
        return Bad(QStringLiteral("byte count %1 for %2 registers").arg(quint8(received.at(2))).arg((expected - 5) / 2));
    if (n < expected)
        return Incomplete(expected);
    if (n > expected)
        return Bad(QStringLiteral("%1 bytes where %2 were due: %3").arg(n).arg(expected).arg(Hex(received)));
    if (CheckReply(received, expected).status != ReplyStatus::Good)
        return Bad(QStringLiteral("CRC does not hold: %1").arg(Hex(received)));
    if (echo && received.mid(2, 4) != request.toByteArray().mid(2, 4))
        return Bad(QStringLiteral("echo differs from the request: %1").arg(Hex(received)));
    return {ReplyVerdict::Good, {}, 0, 0};
}

QList<quint16> ReplyWords(const QByteArray &reply)
{
    QList<quint16> words;
    for (qsizetype i = 3; i + 3 < reply.size(); i += 2)
        words << quint16(quint8(reply.at(i)) << 8 | quint8(reply.at(i + 1)));
    return words;
}

Transaction::Transaction(SerialControl &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    m_tryTimer.setSingleShot(true);
    m_tryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tryTimer, &QTimer::timeout, this, &Transaction::onTryOver);
    // From the event loop, so that finished never comes inside start; a timer
    // rather than a queued call, so that a cancelled start leaves none behind.
    m_firstTry.setSingleShot(true);
    m_firstTry.setInterval(0);
    connect(&m_firstTry, &QTimer::timeout, this, &Transaction::sendTry);
    connect(&m_port, &SerialControl::OnComm, this, &Transaction::onComm);
}

void Transaction::setPolicy(const TransactionPolicy &policy)
{
    m_policy = policy;
}

void Transaction::start(const RequestBytes &bytes)
{
    m_frame = BuildRequestFrame(bytes);
    m_tries = 0;
    m_running = true;
    m_wakeDeadline = QDeadlineTimer(m_policy.wakeWaitMs);
    m_firstTry.start();
}

void Transaction::cancel()
{
    if (m_running)
        finish(TransactionResult::Cancelled, QStringLiteral("cancelled"));
}

void Transaction::sendTry()
{
    if (!m_running)
        return;
    if (!m_port.PortOpen()) {
        finish(TransactionResult::PortError, QStringLiteral("the port is closed"));
        return;
    }
    // Whatever a late reply left behind must not start this try's reply.
    m_port.setInBufferCount(0);
    m_received.clear();
    m_verdict = JudgeReply(m_frame, m_received);
    m_port.setRThreshold(m_verdict.due);
    ++m_tries;
    if (!m_port.setOutput(m_frame.toByteArray())) {
        finish(TransactionResult::PortError, QStringLiteral("the port took no bytes"));
        return;
    }
    m_tryTimer.start(m_policy.timeoutMs);
}

void Transaction::onComm()
{
    if (!m_running)
        return;
    if (m_port.CommEvent() == SerialControl::EventLineError) {
        finish(TransactionResult::PortError, QStringLiteral("the line failed; the port is closed"));
        return;
    }
    if (m_port.CommEvent() != SerialControl::EventReceive)
        return;
    m_received += m_port.Input();
    judge();
}

// A bad reply is left to run out before the next try, so that its tail cannot
// start the next reply; an incomplete one sets the threshold to what it lacks.
void Transaction::judge()
{
    if (m_verdict.kind == ReplyVerdict::Bad)
        return;
    m_verdict = JudgeReply(m_frame, m_received);
    if (m_verdict.kind == ReplyVerdict::Good)
        finish(TransactionResult::Done, {});
    else if (m_verdict.kind == ReplyVerdict::Exception)
        finish(TransactionResult::ExceptionReply, m_verdict.reason);
    else if (m_verdict.kind == ReplyVerdict::Incomplete)
        m_port.setRThreshold(int(qMax<qsizetype>(1, m_verdict.due - m_received.size())));
}

void Transaction::onTryOver()
{
    // Bytes below the threshold are waiting too; they may even complete the reply.
    m_received += m_port.Input();
    judge();
    if (!m_running)
        return;
    TransactionResult::Status status = TransactionResult::BadReply;
    QString detail = m_verdict.reason;
    if (m_received.isEmpty()) {
        status = TransactionResult::NoAnswer;
        detail = QStringLiteral("no answer");
    } else if (m_verdict.kind == ReplyVerdict::Incomplete) {
        detail = QStringLiteral("incomplete reply: %1").arg(Hex(m_received));
    }
    // A sensor waking, or falling asleep, may leave a reply cut short: keep waiting for it as for silence.
    const bool sleepy = status == TransactionResult::NoAnswer || m_verdict.kind == ReplyVerdict::Incomplete;
    const bool retry = m_tries <= m_policy.retries || (sleepy && !m_wakeDeadline.hasExpired());
    if (retry) {
        sendTry();
        return;
    }
    finish(status, QStringLiteral("%1 (%2 tries, %3 ms each)").arg(detail).arg(m_tries).arg(m_policy.timeoutMs));
}

void Transaction::finish(TransactionResult::Status status, const QString &detail)
{
    m_firstTry.stop();
    m_tryTimer.stop();
    m_running = false;
    TransactionResult result;
    result.status = status;
    result.reply = m_received;
    result.detail = detail;
    result.exceptionCode = m_verdict.exceptionCode;
    result.tries = m_tries;
    emit finished(result);
}

TransactionResult RunTransaction(Transaction &transaction, const RequestBytes &bytes)
{
    return RunToFinish(transaction, &Transaction::finished, [&] { transaction.start(bytes); });
}
