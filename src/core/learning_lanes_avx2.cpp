// The lanes of the learning step, in AVX2: only this file is built for it, and
// its function runs only where the processor has it (HasLanes).
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "learning_lanes.h"

// Each change of the step rounds w ± q to float through the extended sum, where
// q is a product of the pixel's grey difference with t, 1/255 and a constant,
// formed in extended. Here q is formed in double, from per-step factors: five
// roundings of 2^-53 at most, so within 2^-50.6 |q| of the extended product. The
// double sum s = w ± q then lies within 2^-50.5 (|s| + |q|) of the extended sum
// (2^-53 for its own rounding, 2^-64 for the extended one), and e = 2^-48 (|s| +
// |q|) covers that with room for the roundings of e and of s ± e. Rounding to
// float is monotonic, so when s - e and s + e round to the same float, bit for
// bit, the extended sum rounds to it too. They differ only near a tie between two
// floats, when s is a zero whose sign is not proven, and for an infinite weight
// (s - e or s + e is then a NaN): the group is then left to the extended step.
//
// A quiet NaN weight goes through the changes and the clamp as in extended (the
// one NaN operand's payload, then -1). The hold's bound n ± L is formed in double
// (see Hold in learning.cpp).

namespace formes {
namespace {

typedef double Doubles __attribute__((vector_size(32)));
typedef float Floats __attribute__((vector_size(16)));
typedef std::int64_t Longs __attribute__((vector_size(32)));
typedef std::int32_t Ints __attribute__((vector_size(16)));

#define FORMES_LANE inline __attribute__((always_inline))

// The conversions through their instructions: the compiler's generic ones go by
// halves.
FORMES_LANE Doubles ToDoubles(Floats f) {
    return reinterpret_cast<Doubles>(_mm256_cvtps_pd(reinterpret_cast<__m128>(f)));
}

FORMES_LANE Doubles ToDoubles(Ints i) {
    return reinterpret_cast<Doubles>(_mm256_cvtepi32_pd(reinterpret_cast<__m128i>(i)));
}

FORMES_LANE Doubles LoadWeights(const float* w) {
    Floats f;
    std::memcpy(&f, w, sizeof f);
    return ToDoubles(f);
}

FORMES_LANE Ints LoadGreys(const std::uint8_t* p) {
    std::int32_t four;
    std::memcpy(&four, p, sizeof four);
    return reinterpret_cast<Ints>(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
}

// v in every lane (0 + v would turn a -0 into +0).
FORMES_LANE Doubles Splat(double v) { return Doubles{v, v, v, v}; }

FORMES_LANE Doubles Magnitude(Doubles v) {
    return reinterpret_cast<Doubles>(reinterpret_cast<Longs>(v) & 0x7fffffffffffffff);
}

// w ± q rounded to float, in double; `proven` loses the lanes not proven. With
// Exact, a lane whose q is the extended product itself (`exactQ`) and whose sum s
// is exact (TwoSum's error is 0) is rounded from s alone: the extended sum is s.
template <bool Subtract, bool Exact>
FORMES_LANE Doubles Change(Doubles w, Doubles q, Longs exactQ, Ints& proven) {
    const Doubles s = Subtract ? w - q : w + q;
    const Doubles e = (Magnitude(s) + Magnitude(q)) * 0x1p-48;
    Doubles below = s - e, above = s + e;
    if constexpr (Exact) {
        const Doubles b = Subtract ? -q : q;
        const Doubles bb = s - w;
        const Doubles error = (w - (s - bb)) + (b - bb);
        const Longs exact = exactQ & (error == 0);
        below = exact ? s : below;
        above = exact ? s : above;
    }
    const Floats low = __builtin_convertvector(below, Floats);
    const Floats high = __builtin_convertvector(above, Floats);
    proven &= reinterpret_cast<Ints>(low) == reinterpret_cast<Ints>(high);
    return ToDoubles(low);
}

// The clamp (not >= -1, a NaN too, becomes -1; above 1 becomes 1), then, with
// neighbours, the hold; rounded to float. Each choice is written as the
// processor's max or min (a > b ? a : b, a < b ? a : b: b when either is a NaN).
// The hold would take a NaN bound (from a NaN neighbour, or inf - inf) where the
// min and max do not; such a bound raises the invalid flag, which calls for the
// checked run.
FORMES_LANE Floats Constrained(Doubles w, bool held, const float* neighbours, double limit) {
    const Doubles minusOne = Splat(-1.0);
    const Doubles one = Splat(1.0);
    w = w > minusOne ? w : minusOne;
    w = w < one ? w : one;
    if (held) {
        const Doubles n = LoadWeights(neighbours);
        const Doubles high = n + limit;
        const Doubles low = n - limit;
        const Doubles belowHigh = high < w ? high : w;
        const Doubles aboveLow = low > w ? low : w;
        w = n < w ? belowHigh : aboveLow;
    }
    return __builtin_convertvector(w, Floats);
}

FORMES_LANE bool AllProven(Ints proven) {
    std::uint64_t halves[2];
    std::memcpy(halves, &proven, sizeof halves);
    return (halves[0] & halves[1]) == ~std::uint64_t(0);
}

// The pixel products of a group in double, and which are the extended ones
// exactly. Without Exact only the products are formed.
template <bool Exact>
struct GroupProducts {
    Doubles strongDarkness, strongContrast, weakDarkness, weakContrast;
    Longs exactDarkness{}, exactContrast{}, zeroDarkness{};

    FORMES_LANE GroupProducts(const LaneRow& row, Doubles darkness, Doubles contrast) {
        strongDarkness = darkness * row.strongDarkness;
        strongContrast = contrast * row.strongContrast;
        weakDarkness = darkness * row.weakDarkness;
        weakContrast = contrast * row.weakContrast;
        if constexpr (Exact) {
            // A darkness or contrast of 0 or ±1 (255 levels) is exact in extended,
            // and so are its products but for the one by 1/3.
            const Doubles full = Splat(255.0);
            const Longs fullDarkness = darkness == full;
            const Longs fullContrast = Magnitude(contrast) == full;
            const Longs negative = contrast < 0;
            zeroDarkness = darkness == 0;
            exactDarkness = fullDarkness | zeroDarkness;
            exactContrast = fullContrast | (contrast == 0);
            weakDarkness = fullDarkness ? Splat(row.fullWeakDarkness) : weakDarkness;
            const Doubles strongFull = Splat(row.fullStrongContrast);
            const Doubles weakFull = Splat(row.fullWeakContrast);
            strongContrast = fullContrast ? (negative ? -strongFull : strongFull) : strongContrast;
            weakContrast = fullContrast ? (negative ? -weakFull : weakFull) : weakContrast;
        }
    }
};

// The changes of the group at pixel j into `strong` and `weak`; whether all proven.
template <bool Exact>
FORMES_LANE bool ChangeGroup(const LaneRow& row, std::int32_t j, Doubles darkness, Doubles contrast,
                             Floats& strong, Floats& weak) {
    const GroupProducts<Exact> q(row, darkness, contrast);
    Ints proven = Ints{} == 0;
    Doubles s = LoadWeights(row.strong + j);
    s = Change<false, Exact>(s, q.strongDarkness, q.zeroDarkness, proven);
    s = Change<false, Exact>(s, q.strongContrast, q.exactContrast, proven);
    strong = Constrained(s, row.held, row.strong + (j + row.neighbourOffset), row.limit);
    // One neuron: the weakened changes read the strengthened ones.
    Doubles d = row.strong == row.weak ? ToDoubles(strong) : LoadWeights(row.weak + j);
    d = Change<true, Exact>(d, q.weakDarkness, q.exactDarkness, proven);
    d = Change<true, Exact>(d, q.weakContrast, q.exactContrast, proven);
    weak = Constrained(d, row.held, row.weak + (j + row.neighbourOffset), row.limit);
    return AllProven(proven);
}

}  // namespace

// Near a tie the first try fails; black and white pixels bring exact ties (w + 3t
// can be the midpoint of two floats), which the second try rounds from the exact
// sum.
std::int32_t LearnInLanes(const LaneRow& lanes, std::int32_t j0, std::int32_t j1) {
    const LaneRow row = lanes;  // a copy: the weights written below might alias it
    std::int32_t j = j0;
    for (; j + 4 <= j1; j += 4) {
        const Ints p = LoadGreys(row.image + j);
        const Doubles darkness = ToDoubles(255 - p);
        const Doubles contrast = ToDoubles(LoadGreys(row.reference + j) - p);
        Floats strong, weak;
        if (!ChangeGroup<false>(row, j, darkness, contrast, strong, weak) &&
            !ChangeGroup<true>(row, j, darkness, contrast, strong, weak))
            break;
        std::memcpy(row.strong + j, &strong, sizeof strong);
        std::memcpy(row.weak + j, &weak, sizeof weak);
    }
    return j;
}

#undef FORMES_LANE

}  // namespace formes
