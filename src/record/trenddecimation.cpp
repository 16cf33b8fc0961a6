#include "record/trenddecimation.h"

#include <algorithm>

namespace {

void KeepColumn(const TrendSeries &series, TrendQuantity quantity, int first, int last, std::vector<int> &kept)
{
    const TrendExtremes e = series.extremes(first, last, quantity);
    int column[] = {first, std::min(e.lowest, e.highest), std::max(e.lowest, e.highest), last - 1};
    for (int index : column)
        if (kept.empty() || kept.back() < index)
            kept.push_back(index);
}

} // namespace

TrendView DecimatedView(const TrendSeries &series, TrendQuantity quantity, double from, double to, int columns)
{
    TrendView view;
    const int first = series.firstFrom(from);
    const int last = std::max(first, series.firstAfter(to));
    if (first > 0)
        view.kept.push_back(first - 1);
    if (last - first <= 4 * columns) {
        for (int i = first; i < last; ++i)
            view.kept.push_back(i);
    } else {
        const double width = (to - from) / columns;
        int begin = first;
        for (int c = 1; c <= columns; ++c) {
            const int end = c == columns ? last : std::max(begin, series.firstFrom(from + width * c));
            if (end > begin)
                KeepColumn(series, quantity, begin, end, view.kept);
            begin = end;
        }
    }
    if (last < series.size())
        view.kept.push_back(last);
    for (int index : view.kept) {
        if (index < first || index >= last)
            continue;
        const float v = series.value(index, quantity);
        view.lowest = view.any ? std::min(view.lowest, v) : v;
        view.highest = view.any ? std::max(view.highest, v) : v;
        view.any = true;
    }
    return view;
}
