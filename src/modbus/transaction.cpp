#include "modbus/transaction.h"

#include "modbus/requestengine.h"
#include "modbus/runtofinish.h"

Transaction::Transaction(RequestEngine &engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    // From the event loop, so that finished never comes inside start; a timer
    // rather than a queued call, so that a cancelled start leaves none behind.
    m_firstTry.setSingleShot(true);
    m_firstTry.setInterval(0);
    connect(&m_firstTry, &QTimer::timeout, this, &Transaction::firstTry);
}

void Transaction::setPolicy(const TransactionPolicy &policy)
{
    m_policy = policy;
}

void Transaction::start(const RequestBytes &bytes)
{
    start(ExpectReply(BuildRequestFrame(bytes)));
}

void Transaction::start(const Expectation &expected)
{
    begin(expected);
    m_firstTry.start();
}

TransactionResult Transaction::run(const Expectation &expected)
{
    begin(expected);
    sendTry();
    m_engine.drive();
    return m_result;
}

bool Transaction::waitsOnLine() const
{
    return m_engine.waitsOnLine();
}

void Transaction::begin(const Expectation &expected)
{
    m_expected = expected;
    m_tries = 0;
    m_running = true;
    m_wakeDeadline = QDeadlineTimer(m_policy.wakeWaitMs);
}

void Transaction::cancel()
{
    if (!m_running)
        return;
    m_engine.cancel();
    finish(TransactionResult::Cancelled, {});
}

// An engine that waits on its line starts no timer: the try is waited for here,
// in the event loop's call, and finished comes from within it.
void Transaction::firstTry()
{
    sendTry();
    if (m_engine.waitsOnLine())
        m_engine.drive();
}

void Transaction::sendTry()
{
    if (!m_running)
        return;
    ++m_tries;
    const bool sent = m_engine.send(m_expected.request, m_expected,
                                    [this](const Outcome &outcome) { onOutcome(outcome); }, m_policy.timeoutMs);
    if (!sent)
        finish(TransactionResult::PortError, {});
}

void Transaction::onOutcome(const Outcome &outcome)
{
    if (!m_running)
        return;
    switch (outcome.status) {
    case Outcome::Good:
        finish(TransactionResult::Done, outcome);
        return;
    case Outcome::Exception:
        finish(TransactionResult::ExceptionReply, outcome);
        return;
    case Outcome::LineFailed:
        finish(TransactionResult::PortError, outcome);
        return;
    case Outcome::Superseded:
        finish(TransactionResult::Cancelled, outcome);
        return;
    case Outcome::CutShort:
    case Outcome::NoAnswer:
        break;
    }
    // A sensor waking, or falling asleep, may leave a reply cut short: wait for it as for silence.
    const bool silent = outcome.status == Outcome::NoAnswer && outcome.heard == Verdict::NoAnswer;
    const bool sleepy = silent || outcome.status == Outcome::CutShort;
    if (m_tries <= m_policy.retries || (sleepy && !m_wakeDeadline.hasExpired())) {
        sendTry();
        return;
    }
    finish(silent ? TransactionResult::NoAnswer : TransactionResult::BadReply, outcome);
}

void Transaction::finish(TransactionResult::Status status, const Outcome &outcome)
{
    m_firstTry.stop();
    m_running = false;
    TransactionResult result;
    result.status = status;
    result.reply = outcome.frame.isEmpty() ? outcome.heardBytes : outcome.frame;
    result.verdict = outcome.status == Outcome::CutShort ? Verdict::CutShort : outcome.heard;
    result.exceptionCode = outcome.exceptionCode;
    result.tries = m_tries;
    m_result = result;
    emit finished(result);
}

TransactionResult RunTransaction(Transaction &transaction, const RequestBytes &bytes)
{
    return RunTransaction(transaction, ExpectReply(BuildRequestFrame(bytes)));
}

TransactionResult RunTransaction(Transaction &transaction, const Expectation &expected)
{
    if (transaction.waitsOnLine())
        return transaction.run(expected);
    return RunToFinish(transaction, &Transaction::finished, [&] { transaction.start(expected); });
}
