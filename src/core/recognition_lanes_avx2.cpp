// The recognition lanes in AVX2 with fused multiply-add: only this file is built
// for them, and it runs only where the processor has them (recognition_lanes.cpp).
#include "recognition_lanes.h"
#include "recognition_lanes_avx2_ops.h"
#include "recognition_lanes_kernel.h"

namespace formes {

LaneStop SumInLanesAvx2(const LaneSpan& span, float* sums, LaneCounts* counts) {
    return lanes::Sum<Avx2Ops>(span, sums, counts);
}

}  // namespace formes
