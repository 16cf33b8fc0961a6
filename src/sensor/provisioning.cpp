/*
 * Gives a sensor its address through a state machine driven by signals: enter() starts one request
 * and returns, and the finished signal of the transaction or the settings writer leads to the next
 * step. The normal path is Find, a settling wait, Change, Verify and, when stores are given,
 * Settings. A failed Verify goes to CheckOld, which only chooses between two failures. m_outcome
 * carries the step and both addresses along, and finish() reports it at the end.
 */
#include "sensor/provisioning.h"

#include "modbus/requestengine.h"
#include "modbus/runtofinish.h"
#include "sensor/busscan.h"
#include "serial/linesettings.h"
#include "sensor/registermap.h"
#include "serial/serialcontrol.h"

Provisioning::Provisioning(SerialControl &port, RequestEngine &engine, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_transaction(engine)
    , m_settings(engine)
{
    connect(&m_transaction, &Transaction::finished, this, &Provisioning::onTransaction);
    connect(&m_settings, &SettingsWrite::finished, this, &Provisioning::onSettings);
    m_firstStep.setSingleShot(true);
    // Zero delay puts begin() into the event loop; a port that fails to open would otherwise emit
    // finished inside start().
    m_firstStep.setInterval(0);
    connect(&m_firstStep, &QTimer::timeout, this, &Provisioning::begin);
    m_settle.setSingleShot(true);
    // A coarse timer may fire early by a few percent and cut the listening time short.
    m_settle.setTimerType(Qt::PreciseTimer);
    connect(&m_settle, &QTimer::timeout, this, &Provisioning::settled);
    // Connected to the engine itself, so that receptions still count after the finding transaction
    // has ended.
    connect(&engine, &RequestEngine::judged, this, &Provisioning::onJudged);
}

void Provisioning::setPolicy(const TransactionPolicy &policy)
{
    m_transaction.setPolicy(policy);
    m_settings.setPolicy(policy);
}

void Provisioning::start(quint8 newAddress)
{
    // Results of the previous sensor are cleared here; the stores and the policy stay for the next
    // one.
    m_outcome = {};
    m_outcome.newAddress = newAddress;
    m_verify = {};
    m_running = true;
    m_firstStep.start();
}

void Provisioning::cancel()
{
    m_firstStep.stop();
    m_settle.stop();
    m_finding = false;
    m_transaction.cancel();
    m_settings.cancel();
    m_running = false;
}

void Provisioning::begin()
{
    if (!m_port.PortOpen() && !m_port.setPortOpen(true)) {
        finish(ProvisionFailure::PortError);
        return;
    }
    enter(ProvisionStep::Find);
}

void Provisioning::enter(ProvisionStep step)
{
    // Set before the request starts, because onTransaction() picks its handler by this step.
    m_outcome.step = step;
    emit stepStarted(step);
    const quint8 present = quint8(m_outcome.oldAddress);
    const quint8 next = quint8(m_outcome.newAddress);
    switch (step) {
    case ProvisionStep::Find:
        m_finding = true;
        // NoAnswer stands for "nothing else heard" until onJudged() overwrites it.
        m_second = Verdict::NoAnswer;
        m_transaction.start(AddressReadRequest());
        return;
    case ProvisionStep::Change:
        m_transaction.start(ExpectAddressChange(BuildRequestFrame(AddressChangeRequest(present, next))));
        return;
    case ProvisionStep::Verify:
        m_transaction.start(AddressReadRequest(next));
        return;
    case ProvisionStep::CheckOld:
        m_transaction.start(AddressReadRequest(present));
        return;
    case ProvisionStep::Settings:
        m_settings.start(next, m_stores);
        return;
    }
}

void Provisioning::onTransaction(const TransactionResult &result)
{
    if (!m_running || result.status == TransactionResult::Cancelled)
        return;
    // Handled before the steps are told apart; CheckOld would otherwise report a failed line as a
    // vanished sensor.
    if (result.status == TransactionResult::PortError) {
        fail(ProvisionFailure::PortError, result);
        return;
    }
    switch (m_outcome.step) {
    case ProvisionStep::Find:
        afterFind(result);
        return;
    case ProvisionStep::Change:
        afterChange(result);
        return;
    case ProvisionStep::Verify:
        afterVerify(result);
        return;
    case ProvisionStep::CheckOld:
        // What is told is the verification that failed, not the look at the old address.
        fail(result.status == TransactionResult::Done ? ProvisionFailure::NotTaken : ProvisionFailure::Vanished,
             m_verify);
        return;
    case ProvisionStep::Settings:
        return;
    }
}

void Provisioning::afterFind(const TransactionResult &result)
{
    if (result.status == TransactionResult::NoAnswer) {
        m_finding = false;
        fail(ProvisionFailure::NotFound, result);
        return;
    }
    // Both failures clear m_finding, but success leaves it set, so that onJudged() goes on
    // listening during the settling wait.
    if (result.status != TransactionResult::Done) {
        m_finding = false;
        fail(ProvisionFailure::FindFailed, result);
        return;
    }
    // The request went to 250, but the reply starts with the sensor's own address: a first byte of
    // 0x07 makes oldAddress 7.
    m_outcome.oldAddress = quint8(result.reply.at(0));
    m_outcome.transaction = result;
    const std::optional<LineSettings> line = ParseLineSettings(m_port.Settings());
    // The change waits for this timer, since a second sensor may reply later than the first.
    // Unreadable line settings count as 9600 baud.
    m_settle.start(ScanSettleMs(line ? line->baudRate : 9600));
}

// Anything else heard while finding is a second sensor's reply, or one garbled by it.
void Provisioning::onJudged(const Reception &reception)
{
    // Upload frames do not point to a second sensor. A later verdict replaces an earlier one, so
    // the last is reported.
    if (m_finding && reception.verdict != Verdict::Upload)
        m_second = reception.verdict;
}

void Provisioning::settled()
{
    m_finding = false;
    if (m_second == Verdict::NoAnswer) {
        enter(ProvisionStep::Change);
        return;
    }
    // Starts from the good find result and overwrites status and verdict, so that the failure
    // shows what else was heard. The address found is dropped, as it may belong to either sensor.
    TransactionResult heard = m_outcome.transaction;
    heard.status = TransactionResult::BadReply;
    heard.verdict = m_second;
    m_outcome.oldAddress = 0;
    fail(ProvisionFailure::FindFailed, heard);
}

// A change unanswered or garbled may have been taken all the same: the new address decides.
void Provisioning::afterChange(const TransactionResult &result)
{
    if (result.status == TransactionResult::ExceptionReply) {
        fail(ProvisionFailure::ChangeRefused, result);
        return;
    }
    // Even a good reply to the change is not taken as proof; only a read at the new address is.
    enter(ProvisionStep::Verify);
}

void Provisioning::afterVerify(const TransactionResult &result)
{
    if (result.status != TransactionResult::Done) {
        // Kept for the report, because the look at the old address brings a result of its own.
        m_verify = result;
        enter(ProvisionStep::CheckOld);
        return;
    }
    if (m_stores.isEmpty())
        finish(ProvisionFailure::None);
    else
        enter(ProvisionStep::Settings);
}

void Provisioning::onSettings(const SettingsWriteResult &result)
{
    if (!m_running)
        return;
    if (result.status == SettingsWriteResult::Done) {
        finish(ProvisionFailure::None);
        return;
    }
    m_outcome.settings = result;
    // A line failure during the stores is reported as PortError, as in the other steps, and not
    // blamed on the settings.
    const bool lineFailed = result.transaction.status == TransactionResult::PortError;
    fail(lineFailed ? ProvisionFailure::PortError : ProvisionFailure::SettingsFailed, result.transaction);
}

void Provisioning::fail(ProvisionFailure failure, const TransactionResult &result)
{
    m_outcome.transaction = result;
    finish(failure);
}

void Provisioning::finish(ProvisionFailure failure)
{
    // Cleared before the signal, so that isRunning() is already false in the slots of finished.
    m_running = false;
    m_outcome.failure = failure;
    emit finished(m_outcome);
}

ProvisionOutcome RunProvisioning(Provisioning &provisioning, quint8 newAddress)
{
    return RunToFinish(provisioning, &Provisioning::finished, [&] { provisioning.start(newAddress); });
}
