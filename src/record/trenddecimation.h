#pragma once

#include "record/trendseries.h"

#include <array>
#include <vector>

// What the chart draws of a quantity between two times on a number of pixel
// columns: every point while there are no more than two a column, else per
// column its least and greatest point, so that no spike is lost, and the range's
// first and last point, so that the line's ends stay where they are; and the
// nearest point beyond each end of the range, so that the line runs on to the
// plot's edges.
struct TrendView
{
    // Indices into the series, ascending.
    std::vector<int> kept;
    // The least and greatest value within the range, for the value axis; only
    // when `any`.
    bool any = false;
    float lowest = 0;
    float highest = 0;
};

// Both quantities' views, indexed by TrendQuantity, found in one pass.
std::array<TrendView, 2> DecimatedViews(const TrendSeries &series, double from, double to, int columns);
