#pragma once
// The recognition lanes in doubles (AVX-512: eight doubles a vector, up to four
// vectors side by side). Each pixel's step is formed in doubles, rounded to float on
// the double's pattern, and checked; the few steps the check cannot prove are taken
// in extended precision, lane by lane.
//
// The step to reproduce. For a float sum s, a finite float weight w and a darkness
// D = 255 - g (0 .. 255), with Q = D w / 255 exactly, the extended step forms the
// product D w exactly, multiplies it by the extended 1/255, which lies within 2^-64
// of 1/255 (relatively), rounds to 64 bits (q), adds s, rounds to 64 bits (x) and
// rounds x to float. So |q - Q| <= 2^-63 |Q| (1 + 2^-64), |x - (s + q)| <= 2^-64 |x|.
//
// In doubles, with k = D / 255 rounded to a double (within 2^-53 of it, relatively):
//   y = s + w k by one fused multiply-add (w k exact, the sum rounded once), so
//   |y - (s + w k)| <= 2^-53 |y| and |w k - Q| <= 2^-53 |Q|. Hence
//   |x - y| <= (2^-53 + 2^-62.99) |Q| + (2^-53 + 2^-63.99) |y|   (|x| <= |y| (1 + 2^-40)
//   under the condition below) <= 2^-52.99 (|Q| + |y|).
// Where |y| >= |w k| 2^-10 (so |Q| <= 2^10 |y| (1 + 2^-51)),
//   |x - y| <= 2^-52.99 (2^10 + 1.01) |y| < 1027 units of the last place of y
// (a unit is 2^(e - 52) for 2^e <= |y|, more than 2^-53 |y|).
//
// Rounding to float. While |y| >= 2^-125 the floats around y are normal, 2^29 units
// apart, and the low 29 bits L of y's pattern say where y lies between the float
// below it and the one above: the midpoint at L = 2^28. Where L lies at least
// K = 2^11 units from it, everything within 1027 units of y rounds to the float y
// rounds to, x too, on whichever side of y it lies. (Near a power of two the
// float below is nearer, but its midpoint is 2^27 units away.) That float is formed
// on the pattern: a = bits(y) + 2^28 + K, and the low 29 bits of a cleared. Below
// the midpoint (L < 2^28 - K) nothing carries out of the low 29 bits and y is cut
// down to the float below; above (L >= 2^28 + K) one unit carries into the float
// above, through the exponent if the mantissa was all ones. The sign bit is left as
// it is: magnitudes are rounded, as the nearest rounding does. The same a tests L:
// L lies within K of the midpoint exactly when the low 29 bits of a, L + 2^28 + K
// modulo 2^29, are below 2K = 2^12, that is when bits 12 .. 28 of a are all zero.
//
// So a lane's step is taken when bits 12 .. 28 of a are not all zero and |y| >=
// max(|w k| 2^-10, 2^-125). Where bits 12 .. 28 are all zero, y lies within K of
// the midpoint M (the pattern a with its low 29 bits cleared, less 2^28), and a
// cleared is the float above M in magnitude, a less 2^29 the one below.
//
// Grey pixels near a midpoint (ties are frequent where D w / 255 has few bits).
// Let r = M - s in doubles. M has 25 bits from 2^(e_M - 24) up, s 24 bits from
// 2^(e_s - 23), so r is exact where e_M - 28 <= e_s <= e_M + 20, or s = 0 (checked;
// other lanes take the extended step at once). Then N = D w - 255 r by one fused
// multiply-add (D w and 255 r exact in it, one rounding, which keeps N's sign and
// zero) has the sign of s + Q - M = (D w - 255 r) / 255.
// - s + Q within half a float unit of M: |y - (s + Q)| <= 2^-53 (|Q| + |y|) with
//   |Q| <= |M| + |s| + K units <= 2^21.01 |M|, below 2^-31 |M|, and y lies within
//   K = 2^-41 |M| of M. So x, s + Q and y lie between the floats next to M.
// - N not 0 (no tie): |s + Q - M| = |N| / 255, and D w and 255 r are multiples of
//   G = min(2^(e_w - 23), 2^(e_M - 24), 2^(e_s - 23)). |M - s| >= 2^(e_M - 24)
//   (M is no float; an s below M's binade, or of the other sign, lies at least
//   2^(e_M - 1) from it), so |Q| >= 2^(e_M - 25), and e_w >= e_M - 25 as |w| >=
//   |Q|. And |x - (s + Q)| <= 2^-62.99 |Q| + 2^-64 |x|, below 2^(e_w - 37) and
//   below 2^(e_M - 61.4) + 2^(e_s - 61.99). Each candidate for G over 255 is
//   larger: 2^(e_w - 31); 2^(e_M - 32) (e_s <= e_M + 20); 2^(e_s - 31) (e_s >=
//   e_M - 28). So x lies on N's side of M and rounds to M's neighbour there: in
//   magnitude the float above where N and M share their sign.
// - N = 0 (s + Q = M exactly, Q = r): the extended 1/255 is 1/255 (1 + 127 2^-71)
//   and Q has at most 53 bits, so q = Q(1 + 127 2^-71) rounded to 64 bits is Q
//   moved one unit of its 64 bits (d = 2^(e_Q - 63)) away from 0 where Q's
//   mantissa exceeds 128/127 (its 52 fraction bits above those of 128/127 cut,
//   0x204081020408: 128/127 lies strictly between that and the next), else Q.
//   Then x = M + d rounded to 64 bits, as for black pixels below: M's neighbour on
//   Q's side where d is not 0 and e_Q >= e_M, else M itself, whose tie goes to
//   the even float.
//
// The magnitudes are checked once a block of 8 pixels, first against the chunk's
// bound: each lane's smallest |y| over the block against max(W 2^-10, 2^-125), W
// the lane's largest |w| in the chunk (|w k| <= W). A lane below it has the block
// checked again step by step against its own |w k| (the same steps, replayed), and
// a lane that fails there too takes the block's steps again in extended precision
// from its sum before the block, whatever the block's other steps gave it. Zero
// sums and their signs are therefore always the extended step's own.
//
// A black pixel (D = 255, k = 1, y = s + w) near a midpoint is settled in the
// lanes, more cheaply. There y = s + w exactly: were s + w not a double, one of s and w would lie
// below 2^-28 of the other and L within 2^24 of 0 or of 2^29. The extended product
// is q = w + d with d = 0 when w's mantissa is below 128/127 (fraction bits up to
// 0x10204, checked over every float mantissa) and otherwise d = 2^(e_w - 63) with
// w's sign (e_w the exponent of w; a float below the normal range is a normal
// double, the same real number). Off a midpoint M, y lies at least a unit from it
// and |x - y| <= |d| + 2^-64 |x| stays below a unit while e_w <= e_y + 10, which
// the magnitude check gives: x rounds as y does, to the nearest float. On M
// (L = 2^28, an exact tie of s + w), x = M + d rounded to 64 bits: M + d exactly
// when d is not 0 and e_w >= e_M (M's last bit is 2^(e_M - 24), d a multiple of
// M's unit 2^(e_M - 63)), which rounds to M's neighbour on w's side; M itself
// otherwise (d at most half a unit, and an exact half goes to M, even in 64 bits),
// which rounds to the even float of the two. Where black pixels often meet
// midpoints (strokes, small sums) this is done on every black pixel without a
// branch, else only where one is met.
//
// No lane raises a fault. A chunk whose weights are not all finite, or where |s|
// plus the chunk's pixels times its largest |w| could pass 2^126, stops the lanes
// before it, and the caller goes on in extended precision, which raises the faults
// where they belong. Otherwise every double formed is finite and below 2^128, and
// normal or an exact zero (the smallest nonzero |w k| lies above 2^-158).

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "recognition_lanes.h"
#include "recognition_lanes_common.h"

// GCC 12's intrinsics start some results from a self-initialised "undefined"
// vector, which its own uninitialised-use warning then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Internal linkage: built for AVX-512 only.
namespace formes {
namespace {
namespace doubles {

// Pixels transposed at a time: the chunk's weights stay in the first-level cache.
constexpr std::int32_t kChunk = 64;

// Pixels between two checks of the sums' magnitudes.
constexpr std::int32_t kBlock = 8;

// 2^28 + K, the bits a float keeps of a double's pattern, and bits 12 .. 28.
constexpr std::int64_t kRoundUp = (std::int64_t(1) << 28) + (std::int64_t(1) << 11);
constexpr std::int64_t kFloatBits = ~((std::int64_t(1) << 29) - 1);
constexpr std::int64_t kTested = ((std::int64_t(1) << 29) - 1) & ~((std::int64_t(1) << 12) - 1);

// A grey tie is settled in the lanes where s's exponent lies within these of M's
// (M - s is then a double), and nudged where Q's fraction bits exceed those of
// 128/127 cut to 52 bits.
constexpr std::int64_t kExactBelow = 28;
constexpr std::int64_t kExactAbove = 20;
constexpr std::int64_t kNudgedAbove = 0x0000204081020408;

// D / 255 rounded to a double, per grey level g (D = 255 - g).
struct Ratios {
    double of[256];
};

inline const Ratios& GreyRatios() {
    static const Ratios ratios = [] {
        Ratios r{};
        for (int g = 0; g < 256; ++g) r.of[g] = static_cast<double>(255 - g) / 255;
        return r;
    }();
    return ratios;
}

// Weights are read from rows of floats, or of doubles where the rows of a whole
// image stay in the second-level cache (no conversion in the step; twice the
// bytes to read).
__attribute__((always_inline)) inline __m512d LoadWeights(const float* row) {
    return _mm512_cvtps_pd(_mm256_load_ps(row));
}
__attribute__((always_inline)) inline __m512d LoadWeights(const double* row) {
    return _mm512_load_pd(row);
}
__attribute__((always_inline)) inline void StoreWeights(float* to, __m256 w) {
    _mm256_store_ps(to, w);
}
__attribute__((always_inline)) inline void StoreWeights(double* to, __m256 w) {
    _mm512_store_pd(to, _mm512_cvtps_pd(w));
}

// The chunk's weights transposed: row i holds pixel c0 + i of every lane.
template <std::int32_t V, typename R>
struct Rows {
    alignas(64) R row[kChunk][8 * V];
};

// Two lanes' weights a and b for pixels 0 .. n - 1 into the rows (`stride` values
// apart) at `to`, with the other six lanes of the vector 0; their largest |w|
// into most[0 .. 7]. Where a vector holds one or two neurons (10 or 26 neurons
// in vectors of 8) this takes half the time of the whole transpose.
template <typename R>
void TransposePair(const float* a, const float* b, std::int32_t n, R* to, std::int32_t stride,
                   std::uint32_t* most) {
    const __m256i magnitude = _mm256_set1_epi32(0x7fffffff);
    __m256i largestA = _mm256_setzero_si256(), largestB = _mm256_setzero_si256();
    const auto put = [&](std::int32_t i, __m128 pair) __attribute__((always_inline)) {
        StoreWeights(
            to + std::size_t(i) * stride,
            _mm256_zextps128_ps256(_mm_castsi128_ps(_mm_move_epi64(_mm_castps_si128(pair)))));
    };
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 ra = _mm256_loadu_ps(a + i), rb = _mm256_loadu_ps(b + i);
        largestA = _mm256_max_epu32(largestA, _mm256_and_si256(_mm256_castps_si256(ra), magnitude));
        largestB = _mm256_max_epu32(largestB, _mm256_and_si256(_mm256_castps_si256(rb), magnitude));
        // Pixel pairs (a_i, b_i): 0 1 4 5 in `low`, 2 3 6 7 in `high`.
        const __m256 low = _mm256_unpacklo_ps(ra, rb), high = _mm256_unpackhi_ps(ra, rb);
        const __m128 l0 = _mm256_castps256_ps128(low), l1 = _mm256_extractf128_ps(low, 1);
        const __m128 h0 = _mm256_castps256_ps128(high), h1 = _mm256_extractf128_ps(high, 1);
        const auto second = [](__m128 x) {
            return _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(x), 8));
        };
        put(i + 0, l0);
        put(i + 1, second(l0));
        put(i + 2, h0);
        put(i + 3, second(h0));
        put(i + 4, l1);
        put(i + 5, second(l1));
        put(i + 6, h1);
        put(i + 7, second(h1));
    }
    alignas(32) std::uint32_t partsA[8], partsB[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(partsA), largestA);
    _mm256_store_si256(reinterpret_cast<__m256i*>(partsB), largestB);
    std::uint32_t mostA = 0, mostB = 0;
    for (int j = 0; j < 8; ++j) {
        mostA = std::max(mostA, partsA[j]);
        mostB = std::max(mostB, partsB[j]);
    }
    for (; i < n; ++i) {
        put(i, _mm_setr_ps(a[i], b[i], 0, 0));
        std::uint32_t bitsA, bitsB;
        std::memcpy(&bitsA, a + i, sizeof bitsA);
        std::memcpy(&bitsB, b + i, sizeof bitsB);
        mostA = std::max(mostA, bitsA & 0x7fffffffu);
        mostB = std::max(mostB, bitsB & 0x7fffffffu);
    }
    most[0] = mostA;
    most[1] = mostB;
    for (int j = 2; j < 8; ++j) most[j] = 0;
}

// Copies pixels c0 .. c1 - 1 of the lanes' blocks into the rows (padding lanes
// read `zeros`) and the largest |w| of each lane, as its bits (>= 0x7f800000: not
// all finite), into `largest`.
template <std::int32_t V, typename R>
void Transpose(const float* const* blocks, std::int32_t count, std::int32_t c0, std::int32_t c1,
               Rows<V, R>& rows, std::uint32_t* largest) {
    static const float zeros[kChunk] = {};
    const std::int32_t n = c1 - c0;
    const __m256i magnitude = _mm256_set1_epi32(0x7fffffff);
    // Eight lanes at a time over the whole chunk (measured: twice as fast as all
    // the lanes eight pixels at a time, whose pointers leave the registers).
    for (std::int32_t v = 0; v < V; ++v) {
        const float* from[8];
        for (std::int32_t j = 0; j < 8; ++j)
            from[j] = 8 * v + j < count ? blocks[8 * v + j] + c0 : zeros;
        if (count - 8 * v <= 2) {
            TransposePair(from[0], from[1], n, &rows.row[0][8 * v], 8 * V, largest + 8 * v);
            continue;
        }
        __m256i most = _mm256_setzero_si256();
        std::int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            __m256 r[8];
            for (int j = 0; j < 8; ++j) r[j] = _mm256_loadu_ps(from[j] + i);
            __m256 out[8];
            Transpose8x8(r, out);
            for (int j = 0; j < 8; ++j) {
                StoreWeights(&rows.row[i + j][8 * v], out[j]);
                most = _mm256_max_epu32(most,
                                        _mm256_and_si256(_mm256_castps_si256(out[j]), magnitude));
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(largest + 8 * v), most);
        for (; i < n; ++i)
            for (std::int32_t j = 0; j < 8; ++j) {
                const float w = from[j][i];
                rows.row[i][8 * v + j] = w;
                std::uint32_t bits;
                std::memcpy(&bits, &w, sizeof bits);
                largest[8 * v + j] = std::max(largest[8 * v + j], bits & 0x7fffffffu);
            }
    }
}

// The slow steps. Those of whole blocks are out of line; a single step's stays in
// line (measured faster: a call spills every vector register).

// The lanes of `near` take the extended step of pixel grey g from `before`.
template <typename R>
__attribute__((always_inline)) inline __m512d RedoStep(std::int32_t g, const R* row, __m512d before,
                                                       __m512d sums, __mmask8 near,
                                                       LaneCounts* counts) {
    alignas(64) double old[8], now[8];
    _mm512_store_pd(old, before);
    _mm512_store_pd(now, sums);
    for (unsigned left = near; left != 0; left &= left - 1) {
        const std::int32_t j = __builtin_ctz(left);
        now[j] = ExtendedStep(255 - g, static_cast<float>(row[j]), static_cast<float>(old[j]));
        if (counts) ++counts->lanes;
    }
    return _mm512_load_pd(now);
}

// One block's pixels: image[p] for p in listed[from .. to - 1], or from .. to - 1.
struct Block {
    const std::uint8_t* image;
    const std::uint16_t* listed;
    std::int32_t from, to;
    std::int32_t Pixel(std::int32_t i) const { return listed ? listed[i] : i; }
};

// The lanes of `low` take the block's steps again in extended precision from
// `start`; row p - c0 of `rows` (stride floats a row, from lane 0 of the vector).
template <typename R>
__attribute__((noinline)) __m512d RedoBlock(const Block& block, const R* rows, std::int32_t stride,
                                            std::int32_t c0, __m512d start, __m512d sums,
                                            __mmask8 low, LaneCounts* counts) {
    alignas(64) double old[8], now[8];
    _mm512_store_pd(old, start);
    _mm512_store_pd(now, sums);
    for (unsigned left = low; left != 0; left &= left - 1) {
        const std::int32_t j = __builtin_ctz(left);
        float s = static_cast<float>(old[j]);
        for (std::int32_t i = block.from; i < block.to; ++i) {
            const std::int32_t p = block.Pixel(i);
            s = ExtendedStep(255 - block.image[p],
                             static_cast<float>(rows[std::size_t(p - c0) * stride + j]), s);
        }
        now[j] = s;
        if (counts) counts->blockSteps += block.to - block.from;
    }
    return _mm512_load_pd(now);
}

// A black pixel's lanes near a midpoint (`near`), where y = s + w exactly (a sum
// that s + w does not give exactly lies far from every midpoint): the nearest
// float, and at an exact tie the extended step's. There the extended product is w
// itself when w's mantissa is below 128/127 (fraction bits up to 0x10204), and
// otherwise w moved one unit of the 64 bits away from 0, which moves the sum off
// the tie towards w's side when w's exponent reaches the tie's; otherwise the tie
// goes to the even float. The other lanes keep `far`.
__attribute__((always_inline)) inline __m512d SettleBlack(__m512d w, __m512d y, __m512d far,
                                                          __mmask8 near) {
    const __m512i bits = _mm512_castpd_si512(y);
    const __m512i keep = _mm512_set1_epi64(kFloatBits);
    const __m512i nearest =
        _mm512_and_si512(_mm512_add_epi64(bits, _mm512_set1_epi64(std::int64_t(1) << 28)), keep);
    const __m512i low = _mm512_and_si512(bits, _mm512_set1_epi64((std::int64_t(1) << 29) - 1));
    const __mmask8 tie =
        _mm512_mask_cmpeq_epi64_mask(near, low, _mm512_set1_epi64(std::int64_t(1) << 28));
    const __m512i down = _mm512_and_si512(bits, keep);
    const __m512i up = _mm512_add_epi64(down, _mm512_set1_epi64(std::int64_t(1) << 29));
    const __m512i wBits = _mm512_castpd_si512(w);
    const __m512i magnitude = _mm512_set1_epi64(0x7fffffffffffffff);
    const __mmask8 nudged =
        _mm512_cmpgt_epu64_mask(_mm512_and_si512(wBits, _mm512_set1_epi64(0x000fffffffffffff)),
                                _mm512_set1_epi64(std::int64_t(0x10204) << 29));
    const __mmask8 reaches =
        _mm512_cmpge_epu64_mask(_mm512_srli_epi64(_mm512_and_si512(wBits, magnitude), 52),
                                _mm512_srli_epi64(_mm512_and_si512(bits, magnitude), 52));
    const __mmask8 sameSign =
        _mm512_testn_epi64_mask(_mm512_xor_si512(wBits, bits), _mm512_set1_epi64(INT64_MIN));
    const __mmask8 oddDown = _mm512_test_epi64_mask(bits, _mm512_set1_epi64(std::int64_t(1) << 29));
    const __mmask8 moved = tie & nudged & reaches;
    const __mmask8 tieUp = (moved & sameSign) | (~moved & oddDown);
    __m512i result = _mm512_mask_mov_epi64(_mm512_castpd_si512(far), near & ~tie, nearest);
    result = _mm512_mask_mov_epi64(result, tie, down);
    result = _mm512_mask_mov_epi64(result, tie & tieUp, up);
    return _mm512_castsi512_pd(result);
}

// A grey pixel's lanes near a midpoint (`near`, whose `rounded` sums are the float
// above the midpoint in magnitude, as near lanes round), settled exactly where the
// sum before the step (`before`) gives M - s exactly; the other near lanes come
// back in `unsettled`, the lanes off `near` keep `rounded`. The side of M that
// s + Q lies on is the sign of D w - 255 (M - s), formed by one fused multiply-add
// (the product exact, one rounding, which keeps the sign and zero). Off M that is
// the side x rounds to; on M the extended product nudges the tie (Q = M - s
// exactly) towards Q's side where Q's mantissa exceeds 128/127 and Q's exponent
// reaches M's, else the tie goes to the even float.
template <typename R>
__attribute__((always_inline)) inline __m512d SettleGrey(std::int32_t g, const R* row,
                                                         __m512d before, __m512d rounded,
                                                         __mmask8 near, __mmask8& unsettled) {
    const __m512i magnitude = _mm512_set1_epi64(0x7fffffffffffffff);
    const __m512i up = _mm512_castpd_si512(rounded);
    const __m512i middle = _mm512_sub_epi64(up, _mm512_set1_epi64(std::int64_t(1) << 28));
    const __m512i down = _mm512_sub_epi64(up, _mm512_set1_epi64(std::int64_t(1) << 29));
    const __m512d w = LoadWeights(row);
    const __m512d r = _mm512_sub_pd(_mm512_castsi512_pd(middle), before);
    const __m512d num =
        _mm512_fnmadd_pd(_mm512_set1_pd(255), r, _mm512_mul_pd(_mm512_set1_pd(255 - g), w));
    const __m512i eS =
        _mm512_srli_epi64(_mm512_and_si512(_mm512_castpd_si512(before), magnitude), 52);
    const __m512i eM = _mm512_srli_epi64(_mm512_and_si512(middle, magnitude), 52);
    const __m512i eR = _mm512_srli_epi64(_mm512_and_si512(_mm512_castpd_si512(r), magnitude), 52);
    const __mmask8 exact =
        (_mm512_cmpge_epi64_mask(_mm512_add_epi64(eS, _mm512_set1_epi64(kExactBelow)), eM) &
         _mm512_cmple_epi64_mask(eS, _mm512_add_epi64(eM, _mm512_set1_epi64(kExactAbove)))) |
        _mm512_cmpeq_epi64_mask(eS, _mm512_setzero_si512());
    const __mmask8 settled = near & exact;
    unsettled = near & ~exact;
    const __m512i numBits = _mm512_castpd_si512(num);
    const __mmask8 tie =
        _mm512_cmpeq_epi64_mask(_mm512_and_si512(numBits, magnitude), _mm512_setzero_si512());
    const __m512i signBit = _mm512_set1_epi64(INT64_MIN);
    const __mmask8 numWithM = _mm512_testn_epi64_mask(_mm512_xor_si512(numBits, middle), signBit);
    const __m512i rBits = _mm512_castpd_si512(r);
    const __mmask8 nudged =
        _mm512_cmpgt_epu64_mask(_mm512_and_si512(rBits, _mm512_set1_epi64(0x000fffffffffffff)),
                                _mm512_set1_epi64(kNudgedAbove)) &
        _mm512_cmpge_epu64_mask(eR, eM);
    const __mmask8 rWithM = _mm512_testn_epi64_mask(_mm512_xor_si512(rBits, middle), signBit);
    const __mmask8 oddDown = _mm512_test_epi64_mask(down, _mm512_set1_epi64(std::int64_t(1) << 29));
    const __mmask8 goesUp = (~tie & numWithM) | (tie & nudged & rWithM) | (tie & ~nudged & oddDown);
    return _mm512_castsi512_pd(_mm512_mask_mov_epi64(up, settled & ~goesUp, down));
}

// A grey pixel's step of the lanes of `near` in one vector: settled in the lanes
// where SettleGrey can, else in extended precision (`extended` then set). Out of
// line: the step loop's code stays small, and near lanes are rare.
template <typename R>
__attribute__((noinline)) __m512d NearStep(std::int32_t g, const R* row, __m512d before,
                                           __m512d sums, __mmask8 near, bool& extended,
                                           LaneCounts* counts) {
    __mmask8 left = 0;
    sums = SettleGrey(g, row, before, sums, near, left);
    if (left == 0) return sums;
    extended = true;
    return RedoStep(g, row, before, sums, left, counts);
}

// V vectors of sums, each with the smallest |y| of the block.
template <std::int32_t V>
struct Lanes {
    __m512d s0, s1, s2, s3;
    __m512d m0, m1, m2, m3;

    // One vector's step: the new sum, the lanes near a midpoint, the magnitude.
    template <typename R>
    __attribute__((always_inline)) static __m512d Lane(const R* row, __m512d k, __m512d s,
                                                       __m512d& smallest, __mmask8& near) {
        const __m512d y = _mm512_fmadd_pd(LoadWeights(row), k, s);
        const __m512i a = _mm512_add_epi64(_mm512_castpd_si512(y), _mm512_set1_epi64(kRoundUp));
        near = _mm512_testn_epi64_mask(a, _mm512_set1_epi64(kTested));
        smallest = _mm512_range_pd(smallest, y, 0x0a);  // min(|smallest|, |y|)
        return _mm512_castsi512_pd(_mm512_and_si512(a, _mm512_set1_epi64(kFloatBits)));
    }

    // A black pixel's step (D = 255, w k = w): s + w, its near ties settled apart.
    template <typename R>
    __attribute__((always_inline)) static __m512d BlackLane(const R* row, __m512d s,
                                                            __m512d& smallest, __mmask8& near,
                                                            __m512d& w, __m512d& y) {
        w = LoadWeights(row);
        y = _mm512_add_pd(s, w);
        const __m512i a = _mm512_add_epi64(_mm512_castpd_si512(y), _mm512_set1_epi64(kRoundUp));
        near = _mm512_testn_epi64_mask(a, _mm512_set1_epi64(kTested));
        smallest = _mm512_range_pd(smallest, y, 0x0a);
        return _mm512_castsi512_pd(_mm512_and_si512(a, _mm512_set1_epi64(kFloatBits)));
    }

    // Black pixels, and those of them with a lane near a midpoint: where these are
    // many (small sums, strokes of black) the ties are settled on every black
    // pixel without a branch, else apart when they occur (measured both ways).
    std::int32_t blackPixels = 0, blackNear = 0;

    template <bool Settled, typename R>
    __attribute__((always_inline)) void Black(const R* row) {
        __mmask8 n0 = 0, n1 = 0, n2 = 0, n3 = 0;
        __m512d w0, w1, w2, w3, y0, y1, y2, y3;
        s0 = BlackLane(row, s0, m0, n0, w0, y0);
        if constexpr (V > 1) s1 = BlackLane(row + 8, s1, m1, n1, w1, y1);
        if constexpr (V > 2) s2 = BlackLane(row + 16, s2, m2, n2, w2, y2);
        if constexpr (V > 3) s3 = BlackLane(row + 24, s3, m3, n3, w3, y3);
        const bool near = (n0 | n1 | n2 | n3) != 0;
        ++blackPixels;
        blackNear += near;
        if constexpr (Settled) {
            s0 = SettleBlack(w0, y0, s0, n0);
            if constexpr (V > 1) s1 = SettleBlack(w1, y1, s1, n1);
            if constexpr (V > 2) s2 = SettleBlack(w2, y2, s2, n2);
            if constexpr (V > 3) s3 = SettleBlack(w3, y3, s3, n3);
        } else if (__builtin_expect(near, 0)) {
            if (n0) s0 = SettleBlack(w0, y0, s0, n0);
            if constexpr (V > 1)
                if (n1) s1 = SettleBlack(w1, y1, s1, n1);
            if constexpr (V > 2)
                if (n2) s2 = SettleBlack(w2, y2, s2, n2);
            if constexpr (V > 3)
                if (n3) s3 = SettleBlack(w3, y3, s3, n3);
        }
    }

    // Whether the next block settles black ties without a branch: where more than
    // one black pixel in eight met one.
    bool SettleBlackPixels() const { return blackNear * 8 > blackPixels + 8; }

    template <bool Settled, typename R>
    __attribute__((always_inline)) void Step(std::int32_t g, const R* row, LaneCounts* counts) {
        if (g == 0) return Black<Settled>(row);
        const __m512d k = _mm512_set1_pd(GreyRatios().of[g]);
        __mmask8 n0 = 0, n1 = 0, n2 = 0, n3 = 0;
        const __m512d b0 = s0, b1 = s1, b2 = s2, b3 = s3;
        s0 = Lane(row, k, s0, m0, n0);
        if constexpr (V > 1) s1 = Lane(row + 8, k, s1, m1, n1);
        if constexpr (V > 2) s2 = Lane(row + 16, k, s2, m2, n2);
        if constexpr (V > 3) s3 = Lane(row + 24, k, s3, m3, n3);
        if (__builtin_expect((n0 | n1 | n2 | n3) != 0, 0)) {
            bool extended = false;
            if (n0) s0 = NearStep(g, row, b0, s0, n0, extended, counts);
            if (V > 1 && n1) s1 = NearStep(g, row + 8, b1, s1, n1, extended, counts);
            if (V > 2 && n2) s2 = NearStep(g, row + 16, b2, s2, n2, extended, counts);
            if (V > 3 && n3) s3 = NearStep(g, row + 24, b3, s3, n3, extended, counts);
            if (counts && extended) ++counts->groups;
        }
    }

    // The block's steps, then the magnitudes' check of its real lanes.
    template <bool Settled, typename R>
    __attribute__((always_inline)) void SumBlock(const Block& block, const R* rows, std::int32_t c0,
                                                 const __m512d* threshold, const __mmask8* real,
                                                 LaneCounts* counts) {
        const __m512d t0 = s0, t1 = s1, t2 = s2, t3 = s3;
        const __m512d none = _mm512_set1_pd(0x1p1000);
        m0 = m1 = m2 = m3 = none;
        if (!block.listed && block.to - block.from == kBlock) {
            // Unrolled: a loop of eight would miss its exit's prediction every block.
            const R* row = rows + std::size_t(block.from - c0) * (8 * V);
#pragma GCC unroll 8
            for (std::int32_t i = 0; i < kBlock; ++i)
                Step<Settled>(block.image[block.from + i], row + i * (8 * V), counts);
        } else {
            for (std::int32_t i = block.from; i < block.to; ++i) {
                const std::int32_t p = block.Pixel(i);
                Step<Settled>(block.image[p], rows + std::size_t(p - c0) * (8 * V), counts);
            }
        }
        __mmask8 l0 = _mm512_cmp_pd_mask(m0, threshold[0], _CMP_LT_OQ) & real[0];
        __mmask8 l1 = V > 1 ? _mm512_cmp_pd_mask(m1, threshold[1], _CMP_LT_OQ) & real[1] : 0;
        __mmask8 l2 = V > 2 ? _mm512_cmp_pd_mask(m2, threshold[2], _CMP_LT_OQ) & real[2] : 0;
        __mmask8 l3 = V > 3 ? _mm512_cmp_pd_mask(m3, threshold[3], _CMP_LT_OQ) & real[3] : 0;
        if (__builtin_expect((l0 | l1 | l2 | l3) != 0, 0)) {
            // The chunk's bound of |w k| is the largest weight's; step by step
            // most of these lanes are proven all the same.
            const std::uint32_t low = Unproven(block, rows, c0, t0, t1, t2, t3);
            l0 &= __mmask8(low);
            l1 &= __mmask8(low >> 8);
            l2 &= __mmask8(low >> 16);
            l3 &= __mmask8(low >> 24);
            const R* r = rows;
            constexpr std::int32_t stride = 8 * V;
            if (l0) s0 = RedoBlock(block, r, stride, c0, t0, s0, l0, counts);
            if (V > 1 && l1) s1 = RedoBlock(block, r + 8, stride, c0, t1, s1, l1, counts);
            if (V > 2 && l2) s2 = RedoBlock(block, r + 16, stride, c0, t2, s2, l2, counts);
            if (V > 3 && l3) s3 = RedoBlock(block, r + 24, stride, c0, t3, s3, l3, counts);
        }
    }

    // The lanes (8 bits a vector) of the block's steps from t0 .. t3 where some
    // |y| lies below max(|w k| 2^-10, 2^-125): the block again, step by step with
    // each step's own bound, which proves the magnitude where |y| stays above it.
    template <typename R>
    static __attribute__((noinline)) std::uint32_t Unproven(const Block& block, const R* rows,
                                                            std::int32_t c0, __m512d t0, __m512d t1,
                                                            __m512d t2, __m512d t3) {
        Lanes again;
        again.s0 = t0, again.s1 = t1, again.s2 = t2, again.s3 = t3;
        again.m0 = again.m1 = again.m2 = again.m3 = _mm512_setzero_pd();
        __mmask8 low[4] = {0, 0, 0, 0};
        const __m512d least = _mm512_set1_pd(0x1p-125);
        for (std::int32_t i = block.from; i < block.to; ++i) {
            const std::int32_t p = block.Pixel(i);
            const R* row = rows + std::size_t(p - c0) * (8 * V);
            const __m512d k = _mm512_set1_pd(GreyRatios().of[block.image[p]]);
            const __m512d before[4] = {again.s0, again.s1, again.s2, again.s3};
            for (std::int32_t v = 0; v < V; ++v) {
                const __m512d w = LoadWeights(row + 8 * v);
                const __m512d y = _mm512_fmadd_pd(w, k, before[v]);
                const __m512d bound = _mm512_max_pd(
                    _mm512_mul_pd(_mm512_abs_pd(_mm512_mul_pd(w, k)), _mm512_set1_pd(0x1p-10)),
                    least);
                low[v] |= _mm512_cmp_pd_mask(_mm512_abs_pd(y), bound, _CMP_LT_OQ);
            }
            again.template Step<false>(block.image[p], row, nullptr);
        }
        return std::uint32_t(low[0]) | std::uint32_t(low[1]) << 8 | std::uint32_t(low[2]) << 16 |
               std::uint32_t(low[3]) << 24;
    }

    void Load(const float* from) {
        s0 = _mm512_cvtps_pd(_mm256_loadu_ps(from));
        s1 = V > 1 ? _mm512_cvtps_pd(_mm256_loadu_ps(from + 8)) : _mm512_setzero_pd();
        s2 = V > 2 ? _mm512_cvtps_pd(_mm256_loadu_ps(from + 16)) : _mm512_setzero_pd();
        s3 = V > 3 ? _mm512_cvtps_pd(_mm256_loadu_ps(from + 24)) : _mm512_setzero_pd();
    }

    void Store(float* to) const {
        _mm256_storeu_ps(to, _mm512_cvtpd_ps(s0));
        if constexpr (V > 1) _mm256_storeu_ps(to + 8, _mm512_cvtpd_ps(s1));
        if constexpr (V > 2) _mm256_storeu_ps(to + 16, _mm512_cvtpd_ps(s2));
        if constexpr (V > 3) _mm256_storeu_ps(to + 24, _mm512_cvtpd_ps(s3));
    }

    // The largest |s| of the lanes (padding lanes included: they hold 1).
    double Largest() const {
        __m512d most = _mm512_range_pd(s0, s1, 0x0b);  // max(|s0|, |s1|)
        most = _mm512_range_pd(most, _mm512_range_pd(s2, s3, 0x0b), 0x0b);
        return _mm512_reduce_max_pd(most);
    }
};

// The span's sums from weights rearranged beforehand into `arranged`, or (null)
// transposed chunk by chunk into rows of R.
template <std::int32_t V, typename R>
LaneStop Run(const LaneSpan& span, const R* arranged, float* out, LaneCounts* counts) {
    alignas(64) float start[8 * V];
    for (std::int32_t lane = 0; lane < 8 * V; ++lane)
        start[lane] = lane < span.count ? out[lane] : 1;
    Lanes<V> lanes;
    lanes.Load(start);
    __mmask8 real[4];
    for (std::int32_t v = 0; v < 4; ++v) {
        const std::int32_t n = std::clamp(span.count - 8 * v, 0, 8);
        real[v] = __mmask8((1u << n) - 1);
    }
    Rows<V, R> rows;
    LaneStop at{span.first, 0};
    for (std::int32_t c0 = span.first; c0 < span.end; c0 += kChunk) {
        const std::int32_t c1 = std::min(c0 + kChunk, span.end);
        const std::int32_t last = ListedBefore(span, at.listed, c1);
        // A chunk of white pixels alone is read too: the extended path would meet
        // its infinite or NaN weights (0 x inf is invalid).
        // The chunk's weights: rearranged beforehand, or transposed now.
        alignas(64) std::uint32_t transposed[8 * V];
        const R* chunkRows = &rows.row[0][0];
        const std::uint32_t* largest = transposed;
        if (arranged) {
            chunkRows = arranged + std::size_t(c0) * (8 * V);
            largest = span.largest + std::size_t(c0 / kChunk) * (8 * V);
        } else {
            Transpose(span.weights, span.count, c0, c1, rows, transposed);
        }
        const std::uint32_t bits = *std::max_element(largest, largest + 8 * V);
        if (bits >= 0x7f800000u) break;
        float most;
        std::memcpy(&most, &bits, sizeof most);
        // Each step adds less than 1.0001 |w|: the sums stay below 2^126.
        if (lanes.Largest() + 1.0001 * (c1 - c0) * static_cast<double>(most) >= 0x1p126) break;
        // Each lane's W 2^-10, at least 2^-125.
        __m512d threshold[4];
        for (std::int32_t v = 0; v < V; ++v) {
            const __m512d w = _mm512_cvtps_pd(_mm256_castsi256_ps(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(largest + 8 * v))));
            threshold[v] =
                _mm512_max_pd(_mm512_mul_pd(w, _mm512_set1_pd(0x1p-10)), _mm512_set1_pd(0x1p-125));
        }
        const std::int32_t from = span.listed ? at.listed : c0;
        const std::int32_t to = span.listed ? last : c1;
        for (std::int32_t b0 = from; b0 < to; b0 += kBlock) {
            const Block block{span.image, span.listed, b0, std::min(b0 + kBlock, to)};
            if (lanes.SettleBlackPixels())
                lanes.template SumBlock<true>(block, chunkRows, c0, threshold, real, counts);
            else
                lanes.template SumBlock<false>(block, chunkRows, c0, threshold, real, counts);
        }
        at = {c1, last};
    }
    alignas(64) float end[8 * V];
    lanes.Store(end);
    for (std::int32_t lane = 0; lane < span.count; ++lane) out[lane] = end[lane];
    return at;
}

// The span's weights rearranged as Run would transpose them, chunk after chunk.
template <std::int32_t V, typename R>
void RearrangeAll(const LaneSpan& span, R* rows, std::uint32_t* largest) {
    Rows<V, R> chunk;
    for (std::int32_t c0 = 0; c0 < span.end; c0 += kChunk) {
        const std::int32_t c1 = std::min(c0 + kChunk, span.end);
        Transpose(span.weights, span.count, c0, c1, chunk,
                  largest + std::size_t(c0 / kChunk) * (8 * V));
        std::memcpy(rows + std::size_t(c0) * (8 * V), &chunk.row[0][0],
                    sizeof(R) * std::size_t(c1 - c0) * (8 * V));
    }
}

// f(V) with V, as a constant, the vectors that `count` lanes take.
template <typename F>
decltype(auto) WithVectors(std::int32_t count, F f) {
    switch ((count + 7) / 8) {
        case 1:
            return f(std::integral_constant<std::int32_t, 1>{});
        case 2:
            return f(std::integral_constant<std::int32_t, 2>{});
        case 3:
            return f(std::integral_constant<std::int32_t, 3>{});
        default:
            return f(std::integral_constant<std::int32_t, 4>{});
    }
}

template <typename R>
void Rearrange(const LaneSpan& span, R* rows, std::uint32_t* largest) {
    WithVectors(span.count, [&](auto v) { RearrangeAll<v()>(span, rows, largest); });
}

inline LaneStop Sum(const LaneSpan& span, float* sums, LaneCounts* counts) {
    return WithVectors(span.count, [&](auto v) {
        if (span.wideRows) return Run<v()>(span, span.wideRows, sums, counts);
        if (span.rows) return Run<v()>(span, span.rows, sums, counts);
        return Run<v()>(span, static_cast<const float*>(nullptr), sums, counts);
    });
}

}  // namespace doubles
}  // namespace
}  // namespace formes

#pragma GCC diagnostic pop
