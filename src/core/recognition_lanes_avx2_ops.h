#pragma once
// The vector operations of the recognition lanes on eight floats (AVX2 with fused
// multiply-add), for recognition_lanes_kernel.h.
#include <immintrin.h>

#include <cstdint>

// Internal linkage: each including file has its own copy, built for its processor.
namespace formes {
namespace {

// Eight floats a vector; two vectors side by side (three would leave AVX2's sixteen
// registers short).
struct Avx2Ops {
    static constexpr std::int32_t kWidth = 8;
    static constexpr std::int32_t kMaxVectors = 2;
    using Vec = __m256;
    using Mask = __m256;

    static Vec Splat(float x) { return _mm256_set1_ps(x); }
    static Vec Load(const float* p) { return _mm256_load_ps(p); }
    static void Store(float* p, Vec v) { _mm256_store_ps(p, v); }
    static Vec MulSub(Vec a, Vec b, Vec c) { return _mm256_fmsub_ps(a, b, c); }
    static Vec MulAdd(Vec a, Vec b, Vec c) { return _mm256_fmadd_ps(a, b, c); }
    static Vec Abs(Vec x) {
        return _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
    }
    // The exponent alone: the power of two at or below |x|, or 0 below the normal floats.
    static Vec Exponent(Vec x) {
        return _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7f800000)));
    }
    static Mask LessEqual(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    // t with first + t = s + p exactly (first = s + p rounded): the two-sum.
    static Vec TwoSumError(Vec s, Vec p, Vec first) {
        const Vec bb = first - s;
        return (s - (first - bb)) + (p - bb);
    }
    static Mask And(Mask a, Mask b) { return _mm256_and_ps(a, b); }
    static Mask Or(Mask a, Mask b) { return _mm256_or_ps(a, b); }
    static Mask Equal(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static Mask NonZero(Vec a) { return _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_NEQ_OQ); }
    static Vec Min(Vec a, Vec b) { return _mm256_min_ps(a, b); }
    static Vec Select(Mask m, Vec a, Vec b) { return _mm256_blendv_ps(b, a, m); }
    // Whether the mantissa lies above 128/127 (fraction bits above 0x10204).
    static Mask Nudged(Vec x) {
        const __m256i fraction =
            _mm256_and_si256(_mm256_castps_si256(x), _mm256_set1_epi32(0x7fffff));
        return _mm256_castsi256_ps(_mm256_cmpgt_epi32(fraction, _mm256_set1_epi32(0x10204)));
    }
    static Mask SameSign(Vec a, Vec b) {
        const __m256i signs = _mm256_xor_si256(_mm256_castps_si256(a), _mm256_castps_si256(b));
        return _mm256_castsi256_ps(_mm256_cmpgt_epi32(signs, _mm256_set1_epi32(-1)));
    }
    static bool All(Mask m) { return _mm256_movemask_ps(m) == 0xff; }
    // The lanes a mask leaves out, a bit each.
    static std::uint32_t Missing(Mask m) { return ~std::uint32_t(_mm256_movemask_ps(m)) & 0xffu; }
    // v with lane j replaced by x.
    static Vec Insert(Vec v, std::int32_t j, float x) {
        const __m256i lane =
            _mm256_cmpeq_epi32(_mm256_set1_epi32(j), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        return _mm256_blendv_ps(v, _mm256_set1_ps(x), _mm256_castsi256_ps(lane));
    }
};

}  // namespace
}  // namespace formes
