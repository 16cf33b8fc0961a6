/*
 * Picks, for both quantities in one pass, the indices a chart needs to draw. Two time searches
 * give the half-open index range first to last; a dense range is then cut into columns of equal
 * time, and Fit() takes the value range from the kept points alone, which is enough because each
 * column's extremes are among them.
 */
#include "record/trenddecimation.h"

#include <algorithm>

namespace {

// Keeps the list ascending and free of repeats: a point that is both least and greatest, or was
// already added as the first, goes in once.
void Keep(std::vector<int> &kept, int index)
{
    if (kept.empty() || kept.back() < index)
        kept.push_back(index);
}

void KeepColumn(const TrendSeries &series, int first, int last, std::array<TrendView, 2> &views)
{
    const TrendBothExtremes extremes = series.extremes(first, last);
    for (size_t q = 0; q < views.size(); ++q) {
        const TrendExtremes &e = extremes[q];
        Keep(views[q].kept, std::min(e.lowest, e.highest));
        Keep(views[q].kept, std::max(e.lowest, e.highest));
    }
}

void Fit(const TrendSeries &series, TrendQuantity quantity, int first, int last, TrendView &view)
{
    for (int index : view.kept) {
        // The neighbours beyond the range are drawn but must not stretch the value axis.
        if (index < first || index >= last)
            continue;
        const float v = series.value(index, quantity);
        view.lowest = view.any ? std::min(view.lowest, v) : v;
        view.highest = view.any ? std::max(view.highest, v) : v;
        view.any = true;
    }
}

} // namespace

std::array<TrendView, 2> DecimatedViews(const TrendSeries &series, double from, double to, int columns)
{
    std::array<TrendView, 2> views;
    const int first = series.firstFrom(from);
    const int last = std::max(first, series.firstAfter(to));
    for (TrendView &view : views) {
        if (first > 0)
            view.kept.push_back(first - 1);
        if (last > first)
            view.kept.push_back(first);
    }
    // On 800 columns, up to 1600 points are all kept.
    if (last - first <= 2 * columns) {
        for (TrendView &view : views) {
            for (int i = first + 1; i < last; ++i)
                view.kept.push_back(i);
        }
    } else {
        const double width = (to - from) / columns;
        const double perColumn = double(last - first) / columns;
        int begin = first;
        // The last column ends at last, so rounding in the width cannot lose points at the end.
        for (int c = 1; c <= columns; ++c) {
            // Points come at a steady pace, so the column's end is looked for where the pace puts it.
            const int end = c == columns ? last : std::max(begin, series.firstFrom(from + width * c, first + int(perColumn * c)));
            if (end > begin)
                KeepColumn(series, begin, end, views);
            begin = end;
        }
    }
    for (size_t q = 0; q < views.size(); ++q) {
        if (last > first)
            Keep(views[q].kept, last - 1);
        if (last < series.size())
            views[q].kept.push_back(last);
        Fit(series, TrendQuantity(q), first, last, views[q]);
    }
    return views;
}
