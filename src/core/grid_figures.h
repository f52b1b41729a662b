#pragma once
// A grid of settings and what its runs give: where each point of the grid lies on
// its axes, the last axis varying fastest, and the spread of a point's rates.

#include <cstdint>
#include <optional>
#include <vector>

namespace formes {

// The number of points of a grid with axes of these many values each; 1 without axes.
std::int64_t GridPointCount(const std::vector<std::int64_t>& axisSizes);

// The value index on each axis of point `point` (0 .. GridPointCount - 1), the last
// axis varying fastest: point 0 takes every axis's first value, point 1 the last
// axis's second.
std::vector<std::int64_t> GridPointValues(const std::vector<std::int64_t>& axisSizes,
                                          std::int64_t point);

struct RateSpread {
    double mean = 0;
    double sd = 0;  // of the runs themselves: the root of the mean squared distance
    double min = 0;
    double max = 0;
};

// The spread of rates taken in the runs' order (the sums run in that order, so that
// the same rates give the same bits); none without rates.
std::optional<RateSpread> SpreadOf(const std::vector<double>& rates);

}  // namespace formes
