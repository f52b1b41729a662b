#pragma once
// The recognition lanes against the plain extended chain, neuron by neuron: the
// differential test and the fuzz target share it.

#include <cstdint>
#include <vector>

#include "recognition_lanes.h"
#include "same_bits.h"

namespace formes::testing {

// One neuron's sum the plain way, pixel after pixel from `s`: over `pixels` when
// given, else over first .. end - 1.
inline float ExtendedChain(const std::uint8_t* image, const float* w, std::int32_t first,
                           std::int32_t end, float s, const std::vector<std::uint16_t>* pixels) {
    const auto add = [&](std::int32_t p) {
        const long double darkness = static_cast<long double>(255 - image[p]);
        s = static_cast<float>(darkness * w[p] * (1.0L / 255) + s);
    };
    if (pixels) {
        for (const std::uint16_t p : *pixels)
            if (p >= first && p < end) add(p);
    } else {
        for (std::int32_t p = first; p < end; ++p) add(p);
    }
    return s;
}

struct LaneComparison {
    std::int32_t differing = 0;  // neurons whose sum is not the plain one, bit for bit
    LaneCounts extended;
    bool stopped = false;  // the lanes left some pixels to the extended chain
};

// Sums the neurons of `blocks` over pixels 0 .. end - 1 of `image` (or the listed
// `pixels`, all others white) from the sums `start`, in lanes of `kind` and then in
// extended precision from where the lanes stop, and compares with the plain chains.
// With `arranged` (the double lanes only), the weights are arranged beforehand,
// as a loop of many recognitions hands them over.
inline LaneComparison CompareLanes(LaneKind kind, const std::uint8_t* image,
                                   const std::vector<const float*>& blocks, std::int32_t end,
                                   const std::vector<float>& start,
                                   const std::vector<std::uint16_t>* pixels = nullptr,
                                   bool arranged = false) {
    LaneComparison result;
    std::vector<float> sums = start;
    LaneSpan span{image, blocks.data(), std::int32_t(blocks.size()), 0, end};
    if (pixels) {
        span.listed = pixels->data();
        span.listedCount = std::int32_t(pixels->size());
    }
    std::vector<float> rows;
    std::vector<double> wideRows;
    std::vector<std::uint32_t> largest;
    if (arranged && kind == LaneKind::Avx512 && end > 0) {
        const std::size_t values = std::size_t(LaneRowWidth(span.count)) * std::size_t(end);
        largest.resize(std::size_t(LaneLargestCount(span.count, end)));
        // Rows of floats or of doubles, the one or the other by the span's size.
        if ((span.count + end) % 2 == 0) {
            wideRows.resize(values + 8);
            double* at = wideRows.data();
            while (reinterpret_cast<std::uintptr_t>(at) % 64 != 0) ++at;
            RearrangeInLanes(span, at, largest.data());
            span.wideRows = at;
        } else {
            rows.resize(values + 16);
            float* at = rows.data();
            while (reinterpret_cast<std::uintptr_t>(at) % 64 != 0) ++at;
            RearrangeInLanes(span, at, largest.data());
            span.rows = at;
        }
        span.largest = largest.data();
    }
    const LaneStop stop = SumInLanes(kind, span, sums.data(), &result.extended);
    result.stopped = stop.pixel < end;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const float lanes = ExtendedChain(image, blocks[k], stop.pixel, end, sums[k], pixels);
        const float plain = ExtendedChain(image, blocks[k], 0, end, start[k], pixels);
        result.differing += !SameBits(lanes, plain);
    }
    return result;
}

}  // namespace formes::testing
