#pragma once
// The lanes of a recognition's sums in floats, for processors with AVX2 and no
// AVX-512 (which sum in doubles, recognition_lanes_doubles.h): included by the
// AVX2 file, which gives the vector operations (`Ops`) and is built for it.
//
// The step to reproduce. For a sum s (a float), a weight w (a finite float) and a
// darkness D = 255 - g (an integer 0 .. 255), the extended step forms the product
// D w exactly, multiplies it by c, the extended 1/255 (c = (1 + 127 2^-71) / 255),
// rounds to 64 bits, adds s, rounds to 64 bits, x, and rounds x to the float s'.
// With Q = D w / 255 exactly, the extended product q lies within 2^-62 |Q| of Q,
// and x within 2^-64 |x| of s + q. Rounding to float is monotonic.
//
// A grey pixel (0 < D < 255), in float lanes, with D / 255 = k + l + (below 2^-47
// of it), k and l floats:
//   p = w k rounded; d = (w k - p) + w l by fused operations (w k - p is exact but
//   for underflow, 2^-150; d is rounded once, 2^-24 |d| < 2^-46.9 |Q|);
//   f = s + p rounded and t = s + p - f exactly (two-sum: the error of a float
//   sum is a float; or the fast two-sum of the operands sorted by
//   magnitude, the same t);
//   r = t + d rounded; s' = f + r rounded; e = r - (s' - f) exactly (fast two-sum,
//   exact when |r| <= |f|; see below).
// So s + p + d = s' + e + (the rounding of r, 2^-24 |r|), and Q - (p + d) is below
// 2^-45.9 |Q| + 2^-149 (the splitting, the rounding of w l and of d, underflow).
// With |Q| within 2^-23 of |p| and m = 2^-43 |p| + 2^-147,
//   |x - s'| <= |e| + m + 2^-24 |r| + 2^-64 |x|, the last two terms below 2^-19 h
//   and 2^-38 h for the h below (as |r| <= 2^-24 |f| + 2^-22.9 |p| and the |p| part
//   is within m's margin).
// s' is the float x rounds to when |x - s'| is below half the gap from s' to its
// neighbour on x's side, which is at least h = 2^(E - 24), E the exponent of |s'|
// (1 - 2^-24): one less than the exponent of s' when s' is a power of two, where
// the gap below is the smaller. The lanes take s' when
//   (|e| + m) 2^24 (1 + 2^-17) <= 2^E, both sides formed by fused multiply-adds
//   (each rounding at most 2^-24 of the left side), so that |e| + m < h (1 - 2^-18)
//   and |x - s'| < h. Proven.
// The fast two-sum of f + r may be inexact only when |r| > |f|, that is when |f| <
// 2^-22.8 |p|; then |s'| < 2^-21.8 |p| and h < 2^-45.8 |p| < m, and the test fails
// whatever e is: the step is never taken on an inexact e.
//
// A black pixel (D = 255: k = 1, l = 0, p = w, d = 0, so r = t and s' = f): the
// extended product is q = w when w's mantissa is below 128/127 (fraction bits up to
// 0x10204), and otherwise w moved one unit of the 64-bit precision away from 0,
// 2^(e_w - 63) with e_w w's exponent: the grey test proves s' but where s + w lies
// exactly halfway between two floats, f and f + 2t, which happens often (s + w has
// a few more bits than a float). There x = round64(M + (q - w)), M the midpoint:
// - q = w, or e_w below M's exponent e_M: q - w is at most half a unit of M's 64
//   bits, and a tie there goes to M (its last bit is 0): x = M, which rounds to the
//   even float, f, as the float sum s + w did.
// - q - w is 2^(e_w - 63) with e_w >= e_M: M + (q - w) is exact in 64 bits, and x
//   rounds to the neighbour of M on w's side: f + 2t when t has w's sign, else f.
// e_M is the exponent of the smaller of |f| and |f + 2t| (M lies between them).
// A tie is recognised by (f + 2t) - f = 2t with t nonzero; it is settled in the
// lanes when M and w are normal floats (their exponents then are their exponent
// fields), and otherwise left to the extended step.
//
// A white pixel (D = 0): s' = s + (w x 0), the extended step's own operations, the
// sign of a zero included.
//
// What is left to the extended step, for that pixel and lane alone: a grey sum
// within about 2^-43 |p| + 2^-19 h of a midpoint, including the exact ties when Q is
// dyadic (w's mantissa a multiple of 255 / gcd(D, 255): a third of the weights for D
// = 85); a sum that is a power of two with x above it by more than the smaller half
// gap; a black tie outside the normal range; and every s' of 0 or below 2^-125,
// whose h is 0 (or below the floats' range, rounding at most to 2^-149 < m), so
// that a zero's sign and the denormal range are the extended step's own. Padding
// lanes beyond the neurons hold a sum of 1 and weights of 0 and are always proven.
//
// Infinities, NaNs and overflow never reach the lanes: a chunk of pixels whose
// weights are not all finite, or where |s| plus the chunk's pixels times its
// largest |w| could pass 2^126, stops them before it, and the caller goes on in
// extended precision, which raises the faults where they belong. Every value the
// lanes form is then finite and below 2^128: no lane raises overflow, invalid or
// division by zero (underflow and inexact are not faults).

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "recognition_lanes.h"
#include "recognition_lanes_common.h"

// Everything here has internal linkage: each including file has its own copy, built
// for its processor, which the linker never shares with another's.
namespace formes {
namespace {
namespace lanes {

// Pixels transposed at a time: the chunk's weights stay in the first-level cache.
constexpr std::int32_t kChunk = 64;

// D / 255 as the float sum k + l, per grey level.
struct GreyFactors {
    float high[256];
    float low[256];
};

// The scale of Close's left side: 2^24 (1 + 2^-17).
constexpr float kCloseScale = 0x1p24f * (1 + 0x1p-17f);

inline const GreyFactors& Factors() {
    static const GreyFactors factors = [] {
        GreyFactors f{};
        for (int g = 0; g < 256; ++g) {
            const long double ratio = static_cast<long double>(255 - g) / 255;
            f.high[g] = static_cast<float>(ratio);
            f.low[g] = static_cast<float>(ratio - f.high[g]);
        }
        return f;
    }();
    return factors;
}

// The transposed chunk: row i holds pixel first + i of every lane.
template <std::int32_t Lanes>
struct Chunk {
    alignas(64) float rows[kChunk][Lanes];
};

// Copies pixels c0 .. c1 - 1 of the lanes' blocks (null: a padding lane of 0)
// into the chunk's rows and returns the largest |w| as its bits (>= 0x7f800000:
// not all finite).
template <std::int32_t Lanes>
inline std::uint32_t Transpose(const float* const* blocks, std::int32_t c0, std::int32_t c1,
                               Chunk<Lanes>& chunk) {
    const std::int32_t n = c1 - c0;
    __m256i largest = _mm256_setzero_si256();
    const __m256i magnitude = _mm256_set1_epi32(0x7fffffff);
    static const float zeros[kChunk] = {};
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (std::int32_t lane = 0; lane < Lanes; lane += 8) {
            __m256 r[8];
            for (int j = 0; j < 8; ++j) {
                const float* block = blocks[lane + j];
                r[j] = _mm256_loadu_ps(block ? block + c0 + i : zeros);
                largest = _mm256_max_epu32(largest,
                                           _mm256_and_si256(_mm256_castps_si256(r[j]), magnitude));
            }
            __m256 out[8];
            Transpose8x8(r, out);
            for (int j = 0; j < 8; ++j) _mm256_store_ps(&chunk.rows[i + j][lane], out[j]);
        }
    }
    std::uint32_t most = 0;
    for (; i < n; ++i)
        for (std::int32_t lane = 0; lane < Lanes; ++lane) {
            const float* block = blocks[lane];
            const float w = block ? block[c0 + i] : 0.0f;
            chunk.rows[i][lane] = w;
            std::uint32_t bits;
            std::memcpy(&bits, &w, sizeof bits);
            most = std::max(most, bits & 0x7fffffffu);
        }
    alignas(32) std::uint32_t parts[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(parts), largest);
    for (const std::uint32_t part : parts) most = std::max(most, part);
    return most;
}

// V vectors of Ops::kWidth lanes each, side by side.
template <typename Ops, std::int32_t V>
struct Kernel {
    static constexpr std::int32_t kLanes = V * Ops::kWidth;
    using Vec = typename Ops::Vec;
    using Mask = typename Ops::Mask;

    Vec sums[V];

    // A white pixel's step: s + (w x 0), exactly the extended sum, zero signs included.
    __attribute__((always_inline)) inline void White(const float* w) {
#pragma GCC unroll 4
        for (std::int32_t v = 0; v < V; ++v)
            sums[v] = sums[v] + Ops::Load(w + v * Ops::kWidth) * Ops::Splat(0.0f);
    }

    // A grey pixel's step (0 < g < 255) over row `w` (kLanes weights).
    __attribute__((always_inline)) inline void Grey(const GreyFactors& f, std::int32_t g,
                                                    const float* w, LaneCounts* counts) {
        const Vec k = Ops::Splat(f.high[g]);
        const Vec l = Ops::Splat(f.low[g]);
        Vec before[V];
        Mask proven[V];
#pragma GCC unroll 4
        for (std::int32_t v = 0; v < V; ++v) {
            const Vec weight = Ops::Load(w + v * Ops::kWidth);
            const Vec s = sums[v];
            const Vec p = weight * k;
            const Vec d = Ops::MulAdd(weight, l, Ops::MulSub(weight, k, p));
            const Vec first = s + p;
            const Vec r = Ops::TwoSumError(s, p, first) + d;
            const Vec next = first + r;
            proven[v] = Close(r - (next - first), Margin(p), next);
            before[v] = s;
            sums[v] = next;
        }
        Redo(255 - g, w, before, proven, counts);
    }

    // A black pixel's step: s + w rounded, and its ties settled as the extended step
    // settles them.
    __attribute__((always_inline)) inline void Black(const float* w, LaneCounts* counts) {
        Vec before[V];
        Mask proven[V];
#pragma GCC unroll 4
        for (std::int32_t v = 0; v < V; ++v) {
            const Vec weight = Ops::Load(w + v * Ops::kWidth);
            const Vec s = sums[v];
            const Vec first = s + weight;
            const Vec t = Ops::TwoSumError(s, weight, first);
            // A tie: s + w = first + t lies halfway to the float first + 2t.
            const Vec twice = t + t;
            const Vec other = first + twice;
            const Mask tie = Ops::And(Ops::Equal(other - first, twice), Ops::NonZero(t));
            // There the extended product w (1 + about 2^-64) decides: it is w itself
            // when w's mantissa is below 128/127, and otherwise w moved one unit of
            // the extended precision away from 0, which moves the sum off the tie
            // (towards w) when w's exponent reaches the tie's.
            const Vec tieExponent = Ops::Exponent(Ops::Min(Ops::Abs(first), Ops::Abs(other)));
            const Vec weightExponent = Ops::Exponent(weight);
            const Mask normal = Ops::And(Ops::NonZero(tieExponent), Ops::NonZero(weightExponent));
            const Mask moved =
                Ops::And(Ops::Nudged(weight), Ops::LessEqual(tieExponent, weightExponent));
            const Mask flip = Ops::And(Ops::And(tie, moved), Ops::SameSign(t, weight));
            proven[v] = Ops::Or(Close(t, Margin(weight), first), Ops::And(tie, normal));
            before[v] = s;
            sums[v] = Ops::Select(flip, other, first);
        }
        Redo(255, w, before, proven, counts);
    }

    // m = 2^-43 |p| + 2^-147, scaled as Close compares it (one rounding, within
    // the scale's margin).
    __attribute__((always_inline)) static Vec Margin(Vec p) {
        return Ops::MulAdd(Ops::Abs(p), Ops::Splat(0x1p-43f * kCloseScale),
                           Ops::Splat(0x1p-147f * kCloseScale));
    }

    // Whether `next`, whose remainder to the extended sum is `rest` but for errors
    // below m (scaled by kCloseScale), is that sum's float: whether (|rest| + m)
    // 2^24 (1 + 2^-17), formed by a fused multiply-add, is at most the power of two
    // at or below |next| (1 - 2^-24).
    __attribute__((always_inline)) static Mask Close(Vec rest, Vec m, Vec next) {
        const Vec left = Ops::MulAdd(Ops::Abs(rest), Ops::Splat(kCloseScale), m);
        return Ops::LessEqual(left, Ops::Exponent(next * Ops::Splat(1.0f - 0x1p-24f)));
    }

    // The lanes not proven take the extended step from their sums before it.
    __attribute__((always_inline)) inline void Redo(std::int32_t darkness, const float* w,
                                                    const Vec* before, const Mask* proven,
                                                    LaneCounts* counts) {
        Mask all = proven[0];
        for (std::int32_t v = 1; v < V; ++v) all = Ops::And(all, proven[v]);
        if (__builtin_expect(Ops::All(all), 1)) return;
        if (counts) ++counts->groups;
        for (std::int32_t v = 0; v < V; ++v) {
            alignas(64) float old[Ops::kWidth];
            Ops::Store(old, before[v]);
            for (std::uint32_t left = Ops::Missing(proven[v]); left != 0; left &= left - 1) {
                const std::int32_t j = __builtin_ctz(left);
                const float redone = ExtendedStep(darkness, w[v * Ops::kWidth + j], old[j]);
                sums[v] = Ops::Insert(sums[v], j, redone);
                if (counts) ++counts->lanes;
            }
        }
    }

    __attribute__((always_inline)) inline void Step(const GreyFactors& f, std::int32_t g,
                                                    const float* w, LaneCounts* counts) {
        if (g == 255)
            White(w);
        else if (g == 0)
            Black(w, counts);
        else
            Grey(f, g, w, counts);
    }

    static LaneStop Run(const LaneSpan& span, float* out, LaneCounts* counts) {
        Kernel kernel;
        const float* blocks[kLanes];
        alignas(64) float start[kLanes];
        for (std::int32_t lane = 0; lane < kLanes; ++lane) {
            const bool real = lane < span.count;
            blocks[lane] = real ? span.weights[lane] : nullptr;
            start[lane] = real ? out[lane] : 1.0f;
        }
        for (std::int32_t v = 0; v < V; ++v) kernel.sums[v] = Ops::Load(start + v * Ops::kWidth);
        Chunk<kLanes> chunk;
        LaneStop at{span.first, 0};
        for (std::int32_t c0 = span.first; c0 < span.end; c0 += kChunk) {
            const std::int32_t c1 = std::min(c0 + kChunk, span.end);
            const std::int32_t last = ListedBefore(span, at.listed, c1);
            // A chunk of white pixels alone is read too: the extended path would
            // meet its infinite or NaN weights (0 x inf is invalid).
            const std::uint32_t largest = Transpose(blocks, c0, c1, chunk);
            if (largest >= 0x7f800000u || !SumsStayBelow(kernel, largest, c1 - c0)) break;
            const std::uint8_t* image = span.image;
            const GreyFactors& factors = Factors();
            if (span.listed) {
                for (std::int32_t i = at.listed; i < last; ++i) {
                    const std::int32_t p = span.listed[i];
                    kernel.Step(factors, image[p], chunk.rows[p - c0], counts);
                }
            } else {
                for (std::int32_t p = c0; p < c1; ++p)
                    kernel.Step(factors, image[p], chunk.rows[p - c0], counts);
            }
            at = {c1, last};
        }
        alignas(64) float end[kLanes];
        for (std::int32_t v = 0; v < V; ++v) Ops::Store(end + v * Ops::kWidth, kernel.sums[v]);
        for (std::int32_t lane = 0; lane < span.count; ++lane) out[lane] = end[lane];
        return at;
    }

    // Whether `pixels` more steps of weights up to the magnitude whose bits are
    // `largest` keep every sum below 2^126 (each step adds less than 1.0001 |w|).
    static bool SumsStayBelow(const Kernel& kernel, std::uint32_t largest, std::int32_t pixels) {
        float w;
        std::memcpy(&w, &largest, sizeof w);
        alignas(64) float now[kLanes];
        for (std::int32_t v = 0; v < V; ++v) Ops::Store(now + v * Ops::kWidth, kernel.sums[v]);
        double most = 0;
        for (const float s : now) most = std::max(most, static_cast<double>(s < 0 ? -s : s));
        return most + 1.0001 * pixels * static_cast<double>(w) < 0x1p126;
    }
};

// Sums the span with V vectors.
template <typename Ops>
LaneStop Sum(const LaneSpan& span, float* sums, LaneCounts* counts) {
    const std::int32_t vectors = (span.count + Ops::kWidth - 1) / Ops::kWidth;
    switch (vectors) {
        case 1:
            return Kernel<Ops, 1>::Run(span, sums, counts);
        case 2:
            return Kernel<Ops, 2>::Run(span, sums, counts);
        default:
            if constexpr (Ops::kMaxVectors >= 3)
                if (vectors == 3) return Kernel<Ops, 3>::Run(span, sums, counts);
            if constexpr (Ops::kMaxVectors >= 4) return Kernel<Ops, 4>::Run(span, sums, counts);
            __builtin_unreachable();
    }
}

}  // namespace lanes
}  // namespace
}  // namespace formes
