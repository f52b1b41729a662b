/*
 * Picks the vector kernel that sums neurons and passes each call on to it. The processor's
 * features and the environment set a process-wide choice, which callers read and hand back to the
 * summing call. The size helpers give the row and maxima dimensions for the rearranged weights.
 */
#include "recognition_lanes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace formes {

namespace {

LaneKind ProcessorLanes() {
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return LaneKind::None;
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                        __builtin_cpu_supports("avx512vl");
    return avx512 ? LaneKind::Avx512 : LaneKind::Avx2;
#endif
    return LaneKind::None;
}

// A kind the processor has: the asked one, or narrower.
LaneKind Available(LaneKind kind) {
    const LaneKind most = ProcessorLanes();
    if (kind == LaneKind::Avx512 && most != LaneKind::Avx512) return most;
    // Avx512 asked on an AVX2 processor has already become Avx2 above.
    if (kind == LaneKind::Avx2 && most == LaneKind::None) return LaneKind::None;
    return kind;
}

// The environment is read once, at the first call; later changes to it have no effect.
std::atomic<LaneKind>& ChosenLanes() {
    static std::atomic<LaneKind> chosen{DefaultLaneKind()};
    return chosen;
}

}  // namespace

LaneKind DefaultLaneKind() {
    const char* asked = std::getenv("FORMES_LANES");
    if (asked && std::strcmp(asked, "0") == 0) return LaneKind::None;
    return ProcessorLanes();
}

LaneKind RecognitionLanes() { return ChosenLanes().load(std::memory_order_relaxed); }

void SetRecognitionLanes(LaneKind kind) {
    // Relaxed order suffices because no other data is published through this value. FORMES_LANES
    // is not consulted here, so lanes can be switched on despite it.
    ChosenLanes().store(Available(kind), std::memory_order_relaxed);
}

std::int32_t LaneWidth(LaneKind kind) {
    return kind == LaneKind::Avx512 ? 16 : kind == LaneKind::Avx2 ? 8 : 1;
}

std::int32_t LaneGroupNeurons(LaneKind kind) {
    // Two vectors per call; 32 must not exceed kMaxLaneNeurons.
    return kind == LaneKind::Avx512 ? 32 : kind == LaneKind::Avx2 ? 16 : 1;
}

// Rounds up to whole eights: 17 neurons give 24.
std::int32_t LaneRowWidth(std::int32_t count) { return 8 * ((count + 7) / 8); }

std::int64_t LaneLargestCount(std::int32_t count, std::int32_t pixels) {
    // Widened before multiplying; 17 neurons and 100 pixels give 24 * 2 = 48.
    return std::int64_t(LaneRowWidth(count)) * ((pixels + 63) / 64);
}

void RearrangeInLanes(const LaneSpan& span, float* rows, std::uint32_t* largest) {
    RearrangeInLanesAvx512(span, rows, largest);
}

void RearrangeInLanes(const LaneSpan& span, double* rows, std::uint32_t* largest) {
    RearrangeInLanesAvx512(span, rows, largest);
}

LaneStop SumInLanes(LaneKind kind, const LaneSpan& span, float* sums, LaneCounts* counts) {
    switch (kind) {
        case LaneKind::Avx512:
            return SumInLanesAvx512(span, sums, counts);
        case LaneKind::Avx2:
            return SumInLanesAvx2(span, sums, counts);
        case LaneKind::None:
            break;
    }
    // Nothing summed: the caller takes the whole span from its first pixel.
    return LaneStop{span.first, 0};
}

}  // namespace formes
