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

}  // namespace formes
