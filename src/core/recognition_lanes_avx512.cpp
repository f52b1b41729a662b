// The recognition lanes in AVX-512 (F, DQ and VL): only this file is built for it,
// and it runs only where the processor has it (recognition_lanes.cpp).
#include "recognition_lanes.h"
#include "recognition_lanes_doubles.h"

namespace formes {

LaneStop SumInLanesAvx512(const LaneSpan& span, float* sums, LaneCounts* counts) {
    return doubles::Sum(span, sums, counts);
}

void RearrangeInLanesAvx512(const LaneSpan& span, float* rows, std::uint32_t* largest) {
    doubles::Rearrange(span, rows, largest);
}

void RearrangeInLanesAvx512(const LaneSpan& span, double* rows, std::uint32_t* largest) {
    doubles::Rearrange(span, rows, largest);
}

// GCC 12's intrinsics start some results from a self-initialised "undefined"
// vector, which its own uninitialised-use warning then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// e^x for x in [-700, 709] within 2^-48.5 of it (relatively), eight at a time:
// x = k ln 2 + r with k an integer and |r| <= 0.3467, r = (x - k ln2hi) - k ln2lo
// (ln2hi has 21 significant bits, so k ln2hi is exact for |k| < 2^11 and x - k
// ln2hi, a cancellation, is exact too; then one rounding, 2^-53 |r|); e^r by its
// Taylor polynomial to degree 12 (the rest below |r|^13 / 13! e^|r| < 2^-52.1),
// summed by Horner's fused multiply-adds (12 roundings of 2^-53, amplified at
// most 1.5 times: 2^-49.4); then the exact scaling by 2^k.
void SigmoidEstimatesAvx512(const float* sums, double* estimates, std::int32_t count) {
    static constexpr double kTaylor[13] = {1.0,
                                           1.0,
                                           1.0 / 2,
                                           1.0 / 6,
                                           1.0 / 24,
                                           1.0 / 120,
                                           1.0 / 720,
                                           1.0 / 5040,
                                           1.0 / 40320,
                                           1.0 / 362880,
                                           1.0 / 3628800,
                                           1.0 / 39916800,
                                           1.0 / 479001600};
    const __m512d ln2hi = _mm512_set1_pd(6.93147180369123816490e-01);
    const __m512d ln2lo = _mm512_set1_pd(1.90821492927058770002e-10);
    const __m512d log2e = _mm512_set1_pd(1.44269504088896338700e+00);
    const __m512d one = _mm512_set1_pd(1.0);
    for (std::int32_t i = 0; i < count; i += 8) {
        const __mmask8 here = count - i >= 8 ? __mmask8(0xff) : __mmask8((1u << (count - i)) - 1);
        const __m512d negated = _mm512_sub_pd(
            _mm512_setzero_pd(), _mm512_cvtps_pd(_mm256_maskz_loadu_ps(here, sums + i)));
        // Beyond e^709 (or for a NaN) the caller takes the extended sigmoid. A NaN
        // is made +inf first, told apart by its class (which raises nothing), so
        // that no comparison meets it: a compiler may take a signalling one, which
        // would raise the invalid operation. Those lanes go on from 0. Below
        // e^-700, 1 + e^x is 1 in doubles anyway.
        const __m512d x = _mm512_mask_mov_pd(negated, _mm512_fpclass_pd_mask(negated, 0x81),
                                             _mm512_set1_pd(__builtin_inf()));
        const __mmask8 inRange = _mm512_cmp_pd_mask(x, _mm512_set1_pd(709.0), _CMP_LE_OQ);
        const __m512d clamped =
            _mm512_max_pd(_mm512_maskz_mov_pd(inRange, x), _mm512_set1_pd(-700.0));
        const __m512d k = _mm512_roundscale_pd(_mm512_mul_pd(clamped, log2e),
                                               _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m512d r = _mm512_fnmadd_pd(k, ln2lo, _mm512_fnmadd_pd(k, ln2hi, clamped));
        __m512d p = _mm512_set1_pd(kTaylor[12]);
        for (int d = 11; d >= 0; --d) p = _mm512_fmadd_pd(p, r, _mm512_set1_pd(kTaylor[d]));
        const __m512d e = _mm512_scalef_pd(p, k);
        const __m512d estimate = _mm512_div_pd(one, _mm512_add_pd(one, e));
        _mm512_mask_storeu_pd(
            estimates + i, here,
            _mm512_mask_mov_pd(_mm512_set1_pd(__builtin_nan("")), inRange, estimate));
    }
}

#pragma GCC diagnostic pop

}  // namespace formes
