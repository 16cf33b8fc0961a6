/*
 * Searches the rates as a chain of signals: a zero timer makes the first try, a try reopens the
 * port and starts one transaction, and that transaction's result either ends the search or leads
 * to the next rate. m_running turns away timer and transaction signals that come after the end.
 * Every ending passes through finish, which carries the result out.
 */
#include "sensor/sensorfinder.h"

#include "modbus/runtofinish.h"
#include "sensor/registermap.h"
#include "serial/linesettings.h"
#include "serial/serialcontrol.h"

SensorFinder::SensorFinder(SerialControl &port, RequestEngine &engine, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_transaction(engine)
{
    connect(&m_transaction, &Transaction::finished, this, &SensorFinder::onTransaction);
    // A timer, not a queued call: a cancelled start leaves nothing behind.
    m_firstRate.setSingleShot(true);
    m_firstRate.setInterval(0);
    connect(&m_firstRate, &QTimer::timeout, this, &SensorFinder::tryRate);
}

void SensorFinder::setPolicy(const TransactionPolicy &policy)
{
    m_policy = policy;
    // The wake wait is spent here on whole rounds of rates, so a single transaction gets none of
    // it.
    TransactionPolicy perRate = policy;
    perRate.wakeWaitMs = 0;
    m_transaction.setPolicy(perRate);
}

void SensorFinder::start(const QList<int> &rates)
{
    m_rates = rates;
    m_tries.clear();
    m_index = 0;
    m_running = true;
    // The wait counts from here with the policy held now, so setPolicy has to come before start.
    m_wakeDeadline = QDeadlineTimer(m_policy.wakeWaitMs);
    m_firstRate.start();
}

void SensorFinder::cancel()
{
    if (!m_running)
        return;
    // onTransaction ignores a Cancelled result, which leaves the one finished signal to the call
    // below.
    m_transaction.cancel();
    FinderResult result;
    result.status = FinderResult::Cancelled;
    finish(result);
}

void SensorFinder::tryRate()
{
    if (!m_running)
        return;
    // An empty list of rates ends here at once, as NotFound without tries.
    if (m_index >= m_rates.size()) {
        FinderResult result;
        result.tries = m_tries;
        finish(result);
        return;
    }
    const int baud = m_rates.at(m_index);
    emit trying(baud, m_index, int(m_rates.size()));
    // A LinePort parses its settings only while opening, so a new rate needs the close before and
    // the open after.
    m_port.setPortOpen(false);
    m_port.setSettings(LineSettingsText(baud));
    if (!m_port.setPortOpen(true)) {
        FinderResult result;
        result.status = FinderResult::PortError;
        result.failedBaud = baud;
        result.openFailure = m_port.OpenFailure();
        finish(result);
        return;
    }
    m_transaction.start(AddressReadRequest());
}

void SensorFinder::onTransaction(const TransactionResult &result)
{
    if (!m_running || result.status == TransactionResult::Cancelled)
        return;
    const int baud = m_rates.at(m_index);
    // An exception reply with a sound CRC is a sensor talking at this rate too.
    if (result.status == TransactionResult::Done || result.status == TransactionResult::ExceptionReply) {
        FinderResult found;
        found.status = FinderResult::Found;
        found.baud = baud;
        found.address = quint8(result.reply.at(0));
        finish(found);
        return;
    }
    if (result.status == TransactionResult::PortError) {
        FinderResult failed;
        failed.status = FinderResult::PortError;
        failed.failedBaud = baud;
        finish(failed);
        return;
    }
    m_tries << RateTry{baud, result};
    ++m_index;
    // With four rates, index 4 ends a round; while the wake wait lasts, the next begins at 0 with
    // the old tries dropped.
    if (m_index == m_rates.size() && !m_wakeDeadline.hasExpired()) {
        m_index = 0;
        m_tries.clear();
    }
    tryRate();
}

void SensorFinder::finish(FinderResult result)
{
    // The state is cleared before the signal, so that a slot may call start again without its new
    // search being stopped here.
    m_firstRate.stop();
    m_running = false;
    emit finished(result);
}

QList<int> FinderRates()
{
    return {2400, 4800, 9600, 19200};
}

FinderResult RunFinder(SensorFinder &finder, const QList<int> &rates)
{
    return RunToFinish(finder, &SensorFinder::finished, [&] { finder.start(rates); });
}
