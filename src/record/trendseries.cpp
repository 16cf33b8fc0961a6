/*
 * Holds the points in time order in a ring of slots, with the least and greatest values of each
 * block of slots beside them. A point in order goes through put(), a late one through insert(),
 * and both bring the block summaries up to date, so that extremes() can read a whole block at
 * once. Finding a time is a binary search, which works only because append() keeps the points
 * sorted.
 */
#include "record/trendseries.h"

#include <algorithm>

namespace {

// Where a run's least or greatest value was seen: at a point, or somewhere in a
// block whose summary gave it, found once the run is done.
struct Best
{
    float value = 0;
    // Stays -1 while only the block is known; locate() in extremes() then finds the point through
    // the three fields below.
    int index = -1;
    int blockFirstIndex = -1;
    int blockSlot = -1;
    int blockSlots = 0;
};

void Widen(std::array<float, 2> &lowest, std::array<float, 2> &highest, const std::array<float, 2> &values)
{
    for (size_t q = 0; q < values.size(); ++q) {
        lowest[q] = std::min(lowest[q], values[q]);
        highest[q] = std::max(highest[q], values[q]);
    }
}

} // namespace

TrendSeries::TrendSeries(int capacity)
    : m_capacity(std::max(capacity, 1))
{
}

TrendPoint TrendSeries::at(int index) const
{
    const Slot &s = slot(index);
    return {double(s.ms) / 1000.0, double(s.values[0]), double(s.values[1])};
}

void TrendSeries::append(const TrendPoint &point)
{
    const Slot s{qRound64(point.seconds * 1000.0), {float(point.moisture), float(point.voltage)}};
    if (m_size == 0 || s.ms >= slot(m_size - 1).ms) {
        put(writePosition(), s);
        // put() has just overwritten the oldest point, so the head moves on to the next oldest.
        if (m_size == m_capacity)
            m_head = physical(1);
        else
            ++m_size;
        return;
    }
    if (m_size == m_capacity) {
        // It would be the oldest of the day, the one that goes.
        if (s.ms < slot(0).ms)
            return;
        m_head = physical(1);
        --m_size;
    }
    // Asking for <= puts a late point after those of the same millisecond.
    insert(partitionPoint([&](const Slot &held) { return held.ms <= s.ms; }, 0, m_size), s);
}

int TrendSeries::firstFrom(double seconds, int near) const
{
    const auto before = [&](const Slot &held) { return double(held.ms) / 1000.0 < seconds; };
    if (near < 0 || near >= m_size)
        return partitionPoint(before, 0, m_size);
    // Widening steps from the guess: a few looks at slots close by when it is good.
    int from = near, to = near + 1, step = 1;
    // With a guess of 100 and the answer 110, the stretch moves from 100-101 through 101-102,
    // 102-104 and 104-108 to 108-116, and only the last is searched.
    if (before(slot(near))) {
        while (to < m_size && before(slot(to))) {
            from = to;
            to = std::min(to + step, m_size);
            step *= 2;
        }
    } else {
        while (from > 0 && !before(slot(from - 1))) {
            to = from;
            from = std::max(from - step, 0);
            step *= 2;
        }
    }
    return partitionPoint(before, from, to);
}

int TrendSeries::firstAfter(double seconds) const
{
    return partitionPoint([&](const Slot &held) { return double(held.ms) / 1000.0 <= seconds; }, 0, m_size);
}

TrendBothExtremes TrendSeries::extremes(int first, int last) const
{
    std::array<Best, 2> low, high;
    for (size_t q = 0; q < 2; ++q) {
        // Starts from the first point, which must exist. Later values have to be strictly better,
        // so of equal ones the earliest wins.
        low[q].value = high[q].value = slot(first).values[q];
        low[q].index = high[q].index = first;
    }
    for (int i = first; i < last;) {
        const int p = physical(i);
        const int block = p / BlockSize;
        const int start = block * BlockSize;
        const int end = blockEnd(block);
        const int run = std::min(end - p, last - i);
        // A summary counts only if the run covers its whole block; at the range's ends, and in a
        // block where newest and oldest points meet, slots are read one by one.
        if (p == start && run == end - start) {
            const Summary &s = m_blocks[size_t(block)];
            for (size_t q = 0; q < 2; ++q) {
                if (s.lowest[q] < low[q].value)
                    low[q] = {s.lowest[q], -1, i, start, run};
                if (s.highest[q] > high[q].value)
                    high[q] = {s.highest[q], -1, i, start, run};
            }
        } else {
            for (int k = 0; k < run; ++k) {
                const std::array<float, 2> &values = m_slots[size_t(p + k)].values;
                for (size_t q = 0; q < 2; ++q) {
                    if (values[q] < low[q].value)
                        low[q] = {values[q], i + k};
                    if (values[q] > high[q].value)
                        high[q] = {values[q], i + k};
                }
            }
        }
        i += run;
    }
    const auto locate = [&](const Best &best, size_t q) {
        if (best.index >= 0)
            return best.index;
        int k = 0;
        // The value was copied from one of these slots, so an exact comparison finds it; the last
        // slot needs no look, being the only one left.
        while (k + 1 < best.blockSlots && m_slots[size_t(best.blockSlot + k)].values[q] != best.value)
            ++k;
        return best.blockFirstIndex + k;
    };
    return {TrendExtremes{locate(low[0], 0), locate(high[0], 0)}, TrendExtremes{locate(low[1], 1), locate(high[1], 1)}};
}

int TrendSeries::blockEnd(int block) const
{
    return std::min((block + 1) * BlockSize, int(m_slots.size()));
}

void TrendSeries::put(int physicalSlot, const Slot &s)
{
    if (physicalSlot == int(m_slots.size())) {
        makeRoom();
        m_slots.push_back(s);
    } else {
        m_slots[size_t(physicalSlot)] = s;
    }
    const int block = physicalSlot / BlockSize;
    if (block == int(m_blocks.size()))
        m_blocks.emplace_back();
    Summary &summary = m_blocks[size_t(block)];
    // A block's first slot starts its summary afresh, which sheds the values of the lap before.
    // Widening is enough for the rest because put() fills slots in ascending order.
    if (physicalSlot % BlockSize == 0)
        summary.lowest = summary.highest = s.values;
    else
        Widen(summary.lowest, summary.highest, s.values);
}

void TrendSeries::insert(int index, const Slot &s)
{
    if (int(m_slots.size()) < m_capacity) {
        // Still growing: the ring has not turned, index and slot are one.
        makeRoom();
        m_slots.insert(m_slots.begin() + index, s);
    } else {
        // From the newest down, so that each point is moved before its slot is overwritten;
        // append() has freed one slot for this.
        for (int i = m_size; i > index; --i)
            m_slots[size_t(physical(i))] = m_slots[size_t(physical(i - 1))];
        m_slots[size_t(physical(index))] = s;
    }
    ++m_size;
    m_blocks.resize(size_t((int(m_slots.size()) + BlockSize - 1) / BlockSize));
    // Each point behind index has moved one slot, so the blocks from there to the newest are
    // summarised again.
    for (int i = index; i < m_size;) {
        const int p = physical(i);
        summarise(p / BlockSize);
        i += blockEnd(p / BlockSize) - p;
    }
}

void TrendSeries::summarise(int block)
{
    const int start = block * BlockSize;
    int end = blockEnd(block);
    const int writer = writePosition();
    // From the writing position on, the block still holds the oldest points, which must stay out
    // of the summary of the newest.
    if (writer > start && writer < end)
        end = writer;
    Summary &summary = m_blocks[size_t(block)];
    summary.lowest = summary.highest = m_slots[size_t(start)].values;
    for (int p = start + 1; p < end; ++p)
        Widen(summary.lowest, summary.highest, m_slots[size_t(p)].values);
}

// Must run before a slot is added. With a capacity of 1728000, the step after 1048576 goes to
// 1728000, not 2097152.
void TrendSeries::makeRoom()
{
    // Doubling, but never past a day: a vector's own growth would reserve up to twice that.
    if (m_slots.size() == m_slots.capacity())
        m_slots.reserve(size_t(std::min(std::max(4096, 2 * int(m_slots.size())), m_capacity)));
}

// before must hold for a leading stretch and for nothing after it; where it holds throughout, the
// result is to. Over 0 to 5 with the answer 3, slots 2, 4 and 3 are asked.
template<typename Before>
int TrendSeries::partitionPoint(Before before, int from, int to) const
{
    int low = from;
    int count = to - from;
    while (count > 0) {
        const int half = count / 2;
        if (before(slot(low + half))) {
            low += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return low;
}
