#pragma once
// What the float and the double recognition lanes share: the extended step they
// hand their unproven steps to, and the 8 x 8 transpose of their weights. Included
// by each lanes file, built for its processor (internal linkage: never shared).
#include <immintrin.h>

#include <cstdint>

#include "recognition_lanes.h"

namespace formes {
namespace {

// The extended step, as the plain loop forms it.
inline float ExtendedStep(std::int32_t darkness, float w, float s) {
    const long double product = static_cast<long double>(darkness) * w;
    return static_cast<float>(product * (1.0L / 255) + s);
}

// The end of the span's listed pixels below pixel `end`, from entry `from` on (the
// count of them all when the span lists none: unused then).
inline std::int32_t ListedBefore(const LaneSpan& span, std::int32_t from, std::int32_t end) {
    if (!span.listed) return from;
    while (from < span.listedCount && span.listed[from] < end) ++from;
    return from;
}

// Row j of `r` holds eight pixels of lane j; row i of `out` gets pixel i of the
// eight lanes. Pairs, quads, then halves.
__attribute__((always_inline)) inline void Transpose8x8(const __m256* r, __m256* out) {
    const __m256 a0 = _mm256_unpacklo_ps(r[0], r[1]), a1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 a2 = _mm256_unpacklo_ps(r[2], r[3]), a3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 a4 = _mm256_unpacklo_ps(r[4], r[5]), a5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 a6 = _mm256_unpacklo_ps(r[6], r[7]), a7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 b0 = _mm256_shuffle_ps(a0, a2, 0x44), b1 = _mm256_shuffle_ps(a0, a2, 0xee);
    const __m256 b2 = _mm256_shuffle_ps(a1, a3, 0x44), b3 = _mm256_shuffle_ps(a1, a3, 0xee);
    const __m256 b4 = _mm256_shuffle_ps(a4, a6, 0x44), b5 = _mm256_shuffle_ps(a4, a6, 0xee);
    const __m256 b6 = _mm256_shuffle_ps(a5, a7, 0x44), b7 = _mm256_shuffle_ps(a5, a7, 0xee);
    out[0] = _mm256_permute2f128_ps(b0, b4, 0x20);
    out[1] = _mm256_permute2f128_ps(b1, b5, 0x20);
    out[2] = _mm256_permute2f128_ps(b2, b6, 0x20);
    out[3] = _mm256_permute2f128_ps(b3, b7, 0x20);
    out[4] = _mm256_permute2f128_ps(b0, b4, 0x31);
    out[5] = _mm256_permute2f128_ps(b1, b5, 0x31);
    out[6] = _mm256_permute2f128_ps(b2, b6, 0x31);
    out[7] = _mm256_permute2f128_ps(b3, b7, 0x31);
}

}  // namespace
}  // namespace formes
