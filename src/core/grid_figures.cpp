/*
 * Converts a flat point number into one index per axis by repeated division, and reduces a list of
 * rates to its mean, deviation and extremes.
 */
#include "grid_figures.h"

#include <algorithm>
#include <cmath>

namespace formes {

std::int64_t GridPointCount(const std::vector<std::int64_t>& axisSizes) {
    std::int64_t count = 1;
    for (const std::int64_t size : axisSizes) count *= size;
    return count;
}

std::vector<std::int64_t> GridPointValues(const std::vector<std::int64_t>& axisSizes,
                                          std::int64_t point) {
    std::vector<std::int64_t> values(axisSizes.size());
    // Axes of sizes 2 and 3, point 4: 4 % 3 = 1 on the last axis, and the quotient 1 goes on to
    // the first, giving {1, 1}.
    for (std::size_t axis = axisSizes.size(); axis-- > 0;) {
        values[axis] = point % axisSizes[axis];
        point /= axisSizes[axis];
    }
    return values;
}

std::optional<RateSpread> SpreadOf(const std::vector<double>& rates) {
    if (rates.empty()) return std::nullopt;
    double sum = 0;
    for (const double r : rates) sum += r;
    RateSpread spread;
    spread.mean = sum / double(rates.size());
    double squares = 0;
    for (const double r : rates) squares += (r - spread.mean) * (r - spread.mean);
    // Divided by n, not n - 1: rates 1 and 3 give 2 / 2, so 1.
    spread.sd = std::sqrt(squares / double(rates.size()));
    spread.min = *std::min_element(rates.begin(), rates.end());
    spread.max = *std::max_element(rates.begin(), rates.end());
    return spread;
}

}  // namespace formes
