/*
 * Keeps the sensors tried in order and works out the next address from those rows at each call, so
 * resumed rows count like added ones.
 */
#include "sensor/provisioningbatch.h"

#include <algorithm>

bool BatchRow::operator==(const BatchRow &other) const
{
    return time == other.time && oldAddress == other.oldAddress && newAddress == other.newAddress
        && result == other.result;
}

ProvisioningBatch::ProvisioningBatch(int first)
    : m_first(first)
{
}

void ProvisioningBatch::resume(const QList<BatchRow> &rows)
{
    m_rows = rows;
}

void ProvisioningBatch::add(const BatchRow &row)
{
    m_rows << row;
}

std::optional<quint8> ProvisioningBatch::nextAddress() const
{
    // Searches from the end for the latest verified row, not the highest address: 5 verified and 6
    // failed gives 6 again.
    const auto last = std::find_if(m_rows.crbegin(), m_rows.crend(), [](const BatchRow &row) { return row.verified(); });
    int next = last == m_rows.crend() ? m_first : last->newAddress + 1;
    const auto given = [this](int address) {
        return std::any_of(m_rows.cbegin(), m_rows.cend(),
                           [address](const BatchRow &row) { return row.verified() && row.newAddress == address; });
    };
    // With 7, 8 and then 6 verified, the search starts at 7 and ends at 9.
    while (next <= LastBatchAddress && given(next))
        ++next;
    // Also catches a first address below 1, which is stored unchecked.
    if (next < 1 || next > LastBatchAddress)
        return std::nullopt;
    return quint8(next);
}

int ProvisioningBatch::verifiedCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const BatchRow &row) { return row.verified(); }));
}
