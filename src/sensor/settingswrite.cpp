/*
 * Runs a list of stores as consecutive transactions and then one read of the parameters, each step
 * started by the finished signal of the one before. m_index says where the run stands: below the
 * list's size it is the store under way, equal to it the read-back. The first failure ends the
 * run, with the later rows not sent and nothing read back.
 */
#include "sensor/settingswrite.h"

#include "modbus/runtofinish.h"
#include "sensor/registermap.h"

SettingsWrite::SettingsWrite(RequestEngine &engine, QObject *parent)
    : QObject(parent)
    , m_transaction(engine)
{
    connect(&m_transaction, &Transaction::finished, this, &SettingsWrite::onTransaction);
}

void SettingsWrite::start(quint8 address, const QList<StoreItem> &stores)
{
    m_address = address;
    m_stores = stores;
    // With no stores, index 0 already equals the size and the run is the read-back alone.
    m_index = 0;
    next();
}

void SettingsWrite::cancel()
{
    m_transaction.cancel();
}

// Stores first, each index one; the index past them is the read-back.
void SettingsWrite::next()
{
    if (m_index < m_stores.size()) {
        const StoreItem &item = m_stores.at(m_index);
        m_transaction.start(StoreRequest(item.row, item.value, m_address));
    } else {
        m_transaction.start(ParameterReadRequest(m_address));
    }
}

void SettingsWrite::onTransaction(const TransactionResult &result)
{
    if (result.status == TransactionResult::Cancelled)
        return;
    if (result.status != TransactionResult::Done) {
        SettingsWriteResult failed;
        // With three stores, a failure at index 1 names the second item's row, one at index 3 is
        // the read-back's and gives row -1.
        const bool storing = m_index < m_stores.size();
        failed.status = storing ? SettingsWriteResult::StoreFailed : SettingsWriteResult::ReadBackFailed;
        failed.failedRow = storing ? m_stores.at(m_index).row : -1;
        failed.transaction = result;
        emit finished(failed);
        return;
    }
    if (m_index == m_stores.size()) {
        compare(result.reply);
        return;
    }
    ++m_index;
    next();
}

void SettingsWrite::compare(const QByteArray &reply)
{
    SettingsWriteResult done;
    done.held = ReplyWords(reply);
    for (const StoreItem &item : std::as_const(m_stores)) {
        // The row is the index into the words read back. A row stored twice, 5 and then 7, is
        // compared twice and reports the 5 as a difference when 7 is held.
        const quint16 held = done.held.at(item.row);
        if (held != item.value)
            done.differences << StoreDifference{item.row, item.value, held};
    }
    done.status = done.differences.isEmpty() ? SettingsWriteResult::Done : SettingsWriteResult::Differs;
    emit finished(done);
}

SettingsWriteResult RunSettingsWrite(SettingsWrite &write, quint8 address, const QList<StoreItem> &stores)
{
    return RunToFinish(write, &SettingsWrite::finished, [&] { write.start(address, stores); });
}
