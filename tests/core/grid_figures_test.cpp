/*
 * Pins how a point's number in a grid becomes one index per axis, and how a list of rates is
 * summed up as mean, deviation and extremes.
 */
#include "grid_figures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace formes {
namespace {

TEST(GridFigures, PointsGoWithTheLastAxisFastest) {
    const std::vector<std::int64_t> sizes{3, 2};
    ASSERT_EQ(GridPointCount(sizes), 6);
    const std::vector<std::vector<std::int64_t>> expected{{0, 0}, {0, 1}, {1, 0},
                                                          {1, 1}, {2, 0}, {2, 1}};
    for (std::int64_t point = 0; point < 6; ++point)
        EXPECT_EQ(GridPointValues(sizes, point), expected[std::size_t(point)]) << point;
    // No axes still make one point, the empty product, and its list of indices is empty.
    EXPECT_EQ(GridPointCount({}), 1);
    EXPECT_TRUE(GridPointValues({}, 0).empty());
    EXPECT_EQ(GridPointValues({4}, 3), std::vector<std::int64_t>{3});
}

TEST(GridFigures, SpreadIsThatOfTheRunsThemselves) {
    EXPECT_FALSE(SpreadOf({}).has_value());
    const RateSpread one = *SpreadOf({0.75});
    EXPECT_EQ(one.mean, 0.75);
    EXPECT_EQ(one.sd, 0);
    EXPECT_EQ(one.min, 0.75);
    EXPECT_EQ(one.max, 0.75);
    // 0.5, 1, 0.75, 1: mean 0.8125, squares 0.09765625 + 0.03515625 * 2 + 0.00390625.
    const RateSpread four = *SpreadOf({0.5, 1, 0.75, 1});
    EXPECT_EQ(four.mean, 0.8125);
    // Dividing by 4, not 3, makes this the population deviation. The inputs are exact binary
    // fractions, so strict equality can hold.
    EXPECT_EQ(four.sd, std::sqrt(0.171875 / 4));
    EXPECT_EQ(four.min, 0.5);
    EXPECT_EQ(four.max, 1);
}

}  // namespace
}  // namespace formes
