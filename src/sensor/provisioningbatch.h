#pragma once

#include "sensor/provisioning.h"

#include <QDateTime>
#include <QList>
#include <QtGlobal>

#include <optional>

// 248 to 255 are reserved, and 250 is answered by every sensor: a batch gives none of them.
constexpr int LastBatchAddress = 247;

// One sensor tried: when it ended, the address it had (0: none found), the one
// it was to get, and how it ended.
struct BatchRow
{
    QDateTime time;
    int oldAddress = 0;
    int newAddress = 0;
    ProvisionFailure result = ProvisionFailure::None;

    bool verified() const { return result == ProvisionFailure::None; }
    bool operator==(const BatchRow &other) const;
};

// A batch of new sensors addressed one after another: every sensor tried, in
// order, and the next free address. Only a verified sensor takes an address;
// after a failure the next sensor gets the same one again.
class ProvisioningBatch
{
public:
    explicit ProvisioningBatch(int first = 1);

    // The rows of an earlier run of the batch, continued after its last verified sensor.
    void resume(const QList<BatchRow> &rows);
    void add(const BatchRow &row);

    // After the last verified address (from the first, before any), skipping those
    // given in this batch; none when the batch has passed LastBatchAddress.
    std::optional<quint8> nextAddress() const;
    void setFirst(int first) { m_first = first; }
    int first() const { return m_first; }
    const QList<BatchRow> &rows() const { return m_rows; }
    int verifiedCount() const;

private:
    int m_first;
    QList<BatchRow> m_rows;
};
