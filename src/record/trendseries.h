#pragma once

#include "record/trendpoint.h"

#include <QtGlobal>

#include <array>
#include <vector>

// The two values a trend point carries.
enum class TrendQuantity { Moisture, Voltage };

// Where a quantity is least and greatest in a run of points (the first such index).
struct TrendExtremes
{
    int lowest = -1;
    int highest = -1;
};
// Both quantities', indexed by TrendQuantity.
using TrendBothExtremes = std::array<TrendExtremes, 2>;

// The chart's points in time order, in a ring of at most `capacity` (a day at the
// fastest polling) that drops the oldest. A point is 16 bytes: its time in
// milliseconds since the epoch and both values as float. Each block of 64 slots
// keeps the least and greatest of each value as points arrive, so the extremes of
// a run cost a look per block instead of a look per point.
class TrendSeries
{
public:
    static constexpr int BlockSize = 64;

    explicit TrendSeries(int capacity = TrendCapacity);

    // A point older than the newest (the clock set back) takes its place in time,
    // after points of the same time.
    void append(const TrendPoint &point);

    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    double seconds(int index) const { return double(slot(index).ms) / 1000.0; }
    float value(int index, TrendQuantity quantity) const { return slot(index).values[int(quantity)]; }
    TrendPoint at(int index) const;

    // The first index at or after, or after, a time; size() if there is none.
    // Looked for near `near` first, where a guess at the index is at hand.
    int firstFrom(double seconds, int near = -1) const;
    int firstAfter(double seconds) const;

    // Over indices [first, last), which must not be empty.
    TrendBothExtremes extremes(int first, int last) const;

private:
    struct Slot
    {
        qint64 ms = 0;
        std::array<float, 2> values{};
    };
    struct Summary
    {
        std::array<float, 2> lowest{};
        std::array<float, 2> highest{};
    };

    int physical(int index) const
    {
        const int p = m_head + index;
        return p >= m_capacity ? p - m_capacity : p;
    }
    const Slot &slot(int index) const { return m_slots[size_t(physical(index))]; }
    int blockEnd(int block) const;
    // The slot after the newest: where the next point in order is written.
    int writePosition() const { return physical(m_size == m_capacity ? 0 : m_size); }
    void put(int physicalSlot, const Slot &slot);
    void insert(int index, const Slot &slot);
    void makeRoom();
    // Summaries cover what the slots held when the writer last passed, so a block
    // the newest point has not yet left covers only its slots before the writer.
    void summarise(int block);
    template<typename Before>
    int partitionPoint(Before before, int from, int to) const;

    int m_capacity;
    std::vector<Slot> m_slots;
    std::vector<Summary> m_blocks;
    int m_head = 0;
    int m_size = 0;
};
