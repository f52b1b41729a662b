#pragma once
// The neurons' sums of a recognition in vector lanes, several neurons side by side:
// each pixel's step rounded to float with the bits of the extended-precision step,
// proven lane by lane, and the steps the lanes cannot prove taken in extended
// precision. AVX-512 sums in doubles (recognition_lanes_doubles.h), AVX2 in floats
// (recognition_lanes_kernel.h); each file holds its proof.

#include <cstdint>

namespace formes {

// The most neurons one call sums side by side, of any kind.
constexpr std::int32_t kMaxLaneNeurons = 32;

// Pixels first .. end - 1 of one image for `count` neurons, pixel by pixel in order.
struct LaneSpan {
    const std::uint8_t* image;    // the image's pixel 0
    const float* const* weights;  // `count` neuron blocks, each at its pixel 0
    std::int32_t count;           // 1 .. kMaxLaneNeurons
    std::int32_t first;
    std::int32_t end;
    // Null: every pixel of the span. Otherwise only the pixels listed here, in
    // increasing order, all within the span (the pixels left out must be white).
    const std::uint16_t* listed = nullptr;
    std::int32_t listedCount = 0;
    // Null: the lanes rearrange the weights themselves. Otherwise (double lanes
    // only, span from pixel 0) the same weights as RearrangeInLanes left them.
    // Rows of floats, or of doubles (wideRows); one of the two at most.
    const float* rows = nullptr;
    const double* wideRows = nullptr;
    const std::uint32_t* largest = nullptr;
};

// Where the lanes stopped: every pixel before `pixel` (and the first `listed`
// entries of the list) is in the sums; the rest is the caller's.
struct LaneStop {
    std::int32_t pixel;
    std::int32_t listed;
};

// Which lanes the processor has, widest first; None also where FORMES_LANES=0.
enum class LaneKind { None, Avx2, Avx512 };

// The lanes chosen when the program starts: the widest the processor has, unless
// FORMES_LANES=0 asks for the extended path alone.
LaneKind DefaultLaneKind();

// The lanes recognition uses now (DefaultLaneKind() until changed). Tests and
// benchmarks switch them to compare the paths; a kind the processor lacks is taken
// as None.
LaneKind RecognitionLanes();
void SetRecognitionLanes(LaneKind kind);

// How many neurons one vector of the kind holds, and one call sums at most.
std::int32_t LaneWidth(LaneKind kind);
std::int32_t LaneGroupNeurons(LaneKind kind);

// The steps the lanes could not prove and took in extended precision: lanes, and
// groups (the pixel's step of all the lanes summed side by side) with any. The
// double lanes also check each lane's magnitude once a block of pixels, and sum the
// block again in extended precision where it came too near zero: those steps are
// counted in blockSteps (lanes times the block's pixels), not in lanes.
struct LaneCounts {
    std::int64_t lanes = 0;
    std::int64_t groups = 0;
    std::int64_t blockSteps = 0;
};

// Adds the span's pixel steps into sums[0 .. count - 1] (float sums, carried on
// from earlier spans). The lanes stop at the first block of pixels whose weights
// are not all finite, or whose sums could leave the floats; the caller sums the
// rest in extended precision, which raises the faults there as it would. The lanes
// themselves raise no fault. Counts the steps taken in extended precision in
// `counts` when it is given.
LaneStop SumInLanes(LaneKind kind, const LaneSpan& span, float* sums, LaneCounts* counts = nullptr);

// The double lanes' arrangement of a span's weights (pixels 0 .. end - 1, of
// `count` neurons), which every recognition of them would otherwise make again:
// pixel after pixel, LaneRowWidth(count) values each (the neurons' weights, then
// 0), as floats or as doubles, and per 64 pixels the largest |w| of each lane as
// its bits.
std::int32_t LaneRowWidth(std::int32_t count);
std::int64_t LaneLargestCount(std::int32_t count, std::int32_t pixels);
// Where the processor has AVX-512 only. `rows` is aligned to 64 bytes.
void RearrangeInLanes(const LaneSpan& span, float* rows, std::uint32_t* largest);
void RearrangeInLanes(const LaneSpan& span, double* rows, std::uint32_t* largest);

// The kernels, one per kind of processor (in their own files, built for it).
LaneStop SumInLanesAvx2(const LaneSpan& span, float* sums, LaneCounts* counts);
LaneStop SumInLanesAvx512(const LaneSpan& span, float* sums, LaneCounts* counts);
void RearrangeInLanesAvx512(const LaneSpan& span, float* rows, std::uint32_t* largest);
void RearrangeInLanesAvx512(const LaneSpan& span, double* rows, std::uint32_t* largest);

// 1 / (1 + e^-s) in doubles for each of `count` sums, within 2^-48 of it
// (relatively), or NaN where e^-s would pass e^709 or s is NaN: the estimates of
// SigmoidOutput, side by side. AVX-512 only.
void SigmoidEstimatesAvx512(const float* sums, double* estimates, std::int32_t count);

}  // namespace formes
