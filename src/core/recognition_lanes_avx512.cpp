// The recognition lanes in AVX-512 (F, DQ and VL): only this file is built for it,
// and it runs only where the processor has it (recognition_lanes.cpp).
#include <immintrin.h>

#include "recognition_lanes.h"
#include "recognition_lanes_avx2_ops.h"
#include "recognition_lanes_kernel.h"

namespace formes {
namespace {

// Sixteen floats a vector, two side by side (measured: three are no faster a
// neuron, and up to 16 neurons two vectors of eight are faster than one of sixteen).
struct Avx512Ops {
    static constexpr std::int32_t kWidth = 16;
    static constexpr std::int32_t kMaxVectors = 2;
    using Vec = __m512;
    using Mask = __mmask16;

    static Vec Splat(float x) { return _mm512_set1_ps(x); }
    static Vec Load(const float* p) { return _mm512_load_ps(p); }
    static void Store(float* p, Vec v) { _mm512_store_ps(p, v); }
    static Vec MulSub(Vec a, Vec b, Vec c) { return _mm512_fmsub_ps(a, b, c); }
    static Vec MulAdd(Vec a, Vec b, Vec c) { return _mm512_fmadd_ps(a, b, c); }
    static Vec Abs(Vec x) {
        return _mm512_castsi512_ps(
            _mm512_and_si512(_mm512_castps_si512(x), _mm512_set1_epi32(0x7fffffff)));
    }
    // The exponent alone: the power of two at or below |x|, or 0 below the normal floats.
    static Vec Exponent(Vec x) {
        return _mm512_castsi512_ps(
            _mm512_and_si512(_mm512_castps_si512(x), _mm512_set1_epi32(0x7f800000)));
    }
    static Mask LessEqual(Vec a, Vec b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
    // t with first + t = s + p exactly (first = s + p rounded): the fast two-sum of
    // the larger and the smaller magnitude (each with its own sign), two adds
    // shorter on the chain than the two-sum.
    static Vec TwoSumError(Vec s, Vec p, Vec first) {
        return _mm512_range_ps(s, p, 0x06) - (first - _mm512_range_ps(s, p, 0x07));
    }
    static Mask And(Mask a, Mask b) { return a & b; }
    static Mask Or(Mask a, Mask b) { return a | b; }
    static Mask Equal(Vec a, Vec b) { return _mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ); }
    static Mask NonZero(Vec a) { return _mm512_cmp_ps_mask(a, _mm512_setzero_ps(), _CMP_NEQ_OQ); }
    static Vec Min(Vec a, Vec b) { return _mm512_min_ps(a, b); }
    static Vec Select(Mask m, Vec a, Vec b) { return _mm512_mask_mov_ps(b, m, a); }
    // Whether the mantissa lies above 128/127 (fraction bits above 0x10204).
    static Mask Nudged(Vec x) {
        const __m512i fraction =
            _mm512_and_si512(_mm512_castps_si512(x), _mm512_set1_epi32(0x7fffff));
        return _mm512_cmpgt_epi32_mask(fraction, _mm512_set1_epi32(0x10204));
    }
    static Mask SameSign(Vec a, Vec b) {
        const __m512i signs = _mm512_xor_si512(_mm512_castps_si512(a), _mm512_castps_si512(b));
        return _mm512_cmpgt_epi32_mask(signs, _mm512_set1_epi32(-1));
    }
    static bool All(Mask m) { return m == 0xffff; }
    // The lanes a mask leaves out, a bit each.
    static std::uint32_t Missing(Mask m) { return ~std::uint32_t(m) & 0xffffu; }
    // v with lane j replaced by x.
    static Vec Insert(Vec v, std::int32_t j, float x) {
        return _mm512_mask_mov_ps(v, __mmask16(1u << j), _mm512_set1_ps(x));
    }
};

}  // namespace

LaneStop SumInLanesAvx512(const LaneSpan& span, float* sums, LaneCounts* counts) {
    // Up to 16 neurons, two vectors of eight beat one of sixteen.
    if (span.count <= 16) return lanes::Sum<Avx2Ops<true>>(span, sums, counts);
    return lanes::Sum<Avx512Ops>(span, sums, counts);
}

}  // namespace formes
