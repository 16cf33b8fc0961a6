#pragma once

#include "modbus/transaction.h"

#include <QList>
#include <QObject>
#include <QtGlobal>

// One store: parameter row 0 to 10 (mode, wake, sleep, items 1 to 8).
struct StoreItem
{
    int row = 0;
    quint16 value = 0;
};

// A row that reads back other than it was stored.
struct StoreDifference
{
    int row = 0;
    quint16 stored = 0;
    quint16 held = 0;
};

struct SettingsWriteResult
{
    enum Status { Done, StoreFailed, ReadBackFailed, Differs };
    Status status = Done;
    int failedRow = -1;             // StoreFailed: the row whose store failed
    TransactionResult transaction;  // StoreFailed, ReadBackFailed: what the failing request met
    QList<quint16> held;            // Done, Differs: rows 0 to 10 as the sensor holds them
    QList<StoreDifference> differences;
};

// Stores settings at one address, one row at a time, then reads all rows back
// and compares: what kx4816n-cli set and apply do, and provisioning after the
// address change. The port must be open.
class SettingsWrite : public QObject
{
    Q_OBJECT

public:
    explicit SettingsWrite(RequestEngine &engine, QObject *parent = nullptr);

    void setPolicy(const TransactionPolicy &policy) { m_transaction.setPolicy(policy); }
    // finished comes later, from the event loop, never inside this call.
    void start(quint8 address, const QList<StoreItem> &stores);
    void cancel();

signals:
    void finished(const SettingsWriteResult &result);

private:
    void onTransaction(const TransactionResult &result);
    void next();
    void compare(const QByteArray &reply);

    Transaction m_transaction;
    quint8 m_address = 0;
    QList<StoreItem> m_stores;
    int m_index = 0;
};

SettingsWriteResult RunSettingsWrite(SettingsWrite &write, quint8 address, const QList<StoreItem> &stores);
