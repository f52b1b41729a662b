// The grey level of a colour: exact on every input, checked against the exact
// weighted sum and, where that sum plus 0.01 is a whole number, against a model
// of the rounding steps in integer arithmetic.

#include "grey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "bmp/bmp_reader.h"

namespace formes {
namespace {

// A positive binary fraction m x 2^e held exactly, with round-to-nearest-even to
// a given number of mantissa bits: the rounding of doubles (53) and of the
// extended type (64) without using either.
__extension__ typedef unsigned __int128 Wide;  // sums of aligned mantissas exceed 64 bits

struct Exact {
    Wide m = 0;
    int e = 0;
};

int BitLength(Wide m) {
    int n = 0;
    for (; m != 0; m >>= 1) ++n;
    return n;
}

Exact Round(Exact x, int bits) {
    const int length = BitLength(x.m);
    if (length <= bits) return x;
    int shift = length - bits;
    Wide q = x.m >> shift;
    const Wide rest = x.m & ((static_cast<Wide>(1) << shift) - 1);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    if (q == static_cast<Wide>(1) << bits) {
        q >>= 1;
        ++shift;
    }
    return {q, x.e + shift};
}

Exact Add(Exact a, Exact b) {
    if (a.m == 0) return b;
    if (b.m == 0) return a;
    if (a.e < b.e) std::swap(a, b);
    return {(a.m << (a.e - b.e)) + b.m, b.e};
}

Exact Times(unsigned k, double d) {
    int e = 0;
    const double fraction = std::frexp(d, &e);
    const auto mantissa = static_cast<Wide>(std::ldexp(fraction, 53));
    return {mantissa * k, e - 53};
}

int Truncate(Exact x) { return static_cast<int>(x.e >= 0 ? x.m << x.e : x.m >> -x.e); }

// a rounded to double; b = G x 0.587 + a rounded to extended then to double;
// v = (B x 0.114 + b) + 0.01 with both sums rounded to extended.
int ModelGreyLevel(unsigned r, unsigned g, unsigned b) {
    const Exact a = Round(Times(r, 0.299), 53);
    const Exact redGreen = Round(Round(Add(Times(g, 0.587), a), 64), 53);
    const Exact v = Round(Add(Round(Add(Times(b, 0.114), redGreen), 64), Times(1, 0.01)), 64);
    return Truncate(v);
}

TEST(GreyLevel, GreyPixelsKeepTheirLevel) {
    for (int k = 0; k < 256; ++k) {
        const auto level = static_cast<std::uint8_t>(k);
        EXPECT_EQ(GreyLevel(level, level, level), k);
    }
}

TEST(GreyLevel, PixelsOnTheTruncationEdgeAreDecidedByTheRoundingSteps) {
    struct Case {
        std::uint8_t r, g, b;
        int grey;
    };
    const Case cases[] = {
        {0, 10, 80, 14},   // 5.87 + 9.12 + 0.01 = 15 exactly, rounds below
        {0, 30, 170, 37},  // 17.61 + 19.38 + 0.01 = 37 exactly, stays
        {255, 255, 255, 255},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GreyLevel(c.r, c.g, c.b), c.grey)
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(ModelGreyLevel(c.r, c.g, c.b), c.grey);
    }
}

// 1000 x (0.299 R + 0.587 G + 0.114 B + 0.01) is a whole number N. Off the edge
// (N not a multiple of 1000) the exact value is at least 0.001 from a whole
// number, far beyond any rounding, so the level is N / 1000. On the edge (16777
// colours) only the rounding steps decide, and the model must agree.
TEST(GreyLevel, EveryColourGivesTheTruncatedWeightedSum) {
    int edges = 0;
    int failures = 0;
    for (unsigned r = 0; r < 256 && failures < 10; ++r) {
        for (unsigned g = 0; g < 256; ++g) {
            for (unsigned b = 0; b < 256; ++b) {
                const unsigned n = 299 * r + 587 * g + 114 * b + 10;
                const int got = GreyLevel(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
                int expected = static_cast<int>(n / 1000);
                if (n % 1000 == 0) {
                    ++edges;
                    expected = ModelGreyLevel(r, g, b);
                }
                if (got != expected) {
                    ADD_FAILURE() << r << "," << g << "," << b << ": " << got << " instead of "
                                  << expected;
                    ++failures;
                }
            }
        }
    }
    if (failures == 0) {
        EXPECT_EQ(edges, 16777);
    }
}

TEST(ToGrey, ConvertsEachPixelInOrder) {
    RgbImage image;
    image.width = 2;
    image.height = 2;
    image.rgb = {0, 10, 80, 255, 255, 255, 0, 0, 0, 0, 30, 170};
    EXPECT_EQ(ToGrey(image), (std::vector<std::uint8_t>{14, 255, 0, 37}));
}

// Colours are converted once and shared by a hash: every colour, in an order that
// makes them collide and come back, gives its formula's level.
TEST(ToGrey, EveryColourGivesItsGreyLevelWhateverComesBefore) {
    RgbImage image;
    image.width = 4096;
    image.height = 4096 + 2048;
    image.rgb.reserve(std::size_t(image.width) * std::size_t(image.height) * 3);
    const auto add = [&](std::uint32_t colour) {
        image.rgb.push_back(std::uint8_t(colour >> 16));
        image.rgb.push_back(std::uint8_t(colour >> 8));
        image.rgb.push_back(std::uint8_t(colour));
    };
    // 900 colours again and again (some share a place in the cache and evict each
    // other), then every colour, then every colour again in another order.
    for (std::uint32_t i = 0; i < (1u << 21); ++i) add(((i % 900) * 2246822519u) & 0xffffffu);
    for (std::uint32_t i = 0; i < (1u << 24); ++i) add((i * 2654435761u) & 0xffffffu);
    for (std::uint32_t i = 0; i < (1u << 23) - (1u << 21); ++i) add((i * 40503u) & 0xffffffu);
    const std::vector<std::uint8_t> grey = ToGrey(image);
    ASSERT_EQ(grey.size(), image.rgb.size() / 3);
    int failures = 0;
    for (std::size_t i = 0; i < grey.size() && failures < 10; ++i) {
        const std::uint8_t* p = &image.rgb[3 * i];
        if (grey[i] != GreyLevel(p[0], p[1], p[2])) {
            ADD_FAILURE() << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
            ++failures;
        }
    }
}

TEST(ToGrey, UndecodedImageGivesNoLevels) {
    RgbImage sizedOnly;
    sizedOnly.width = 1000;
    sizedOnly.height = 1000;
    EXPECT_TRUE(ToGrey(sizedOnly).empty());
}

}  // namespace
}  // namespace formes
