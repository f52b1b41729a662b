#pragma once
// The learning step's weight changes in double lanes (AVX2), four pixels at a
// time, for the unchecked runs of the step: the bits of the extended-precision
// changes wherever the double arithmetic proves them, and a stop where it cannot.

#include <cstdint>

namespace formes {

// The pixels of a step, the pointers at pixel 0 of the image and of each block.
struct LaneRow {
    const std::uint8_t* image;      // the learned image
    const std::uint8_t* reference;  // the weakened neuron's class image
    float* strong;                  // the strengthened neuron's weights
    float* weak;                    // the weakened neuron's (the same as strong for one neuron)
    // With the continuity limit, pixel j is held against weight j + neighbourOffset
    // of its block (the row above, or below for the first row).
    bool held;
    std::int32_t neighbourOffset;
    double limit;
    // Per grey unit: t / 255 x 1/3, t / 255, x 3 and x 0.5 of it, in double.
    double strongDarkness = 0, weakDarkness = 0, strongContrast = 0, weakContrast = 0;
    // The exact products of a darkness or contrast of 1 (255 grey levels): t, 3t
    // and t / 2 (t / 3 is not exact).
    double fullWeakDarkness = 0, fullStrongContrast = 0, fullWeakContrast = 0;
};

// Whether the processor has the lanes (AVX2).
bool HasLanes();

// Whether a step of size t can go in lanes: on a processor that has them, and
// not with a NaN t or limit (NaN payloads follow other rules in double than in
// extended).
bool LanesFit(float t, bool held, float limit);

// The factors of step size t.
void SetLaneFactors(LaneRow& row, float t);

// Changes pixels j0, j0 + 4, ... in groups of four, while j + 4 <= j1, and returns
// the first pixel of the group it could not prove (left unchanged) or the pixel
// after the last group changed. A held group's neighbours must lie outside it.
// An infinite weight is never proven. A fault flag raised here (a signalling NaN,
// a held bound beyond the floats or a NaN one) calls for the checked run, which
// the caller does on any raised flag.
std::int32_t LearnInLanes(const LaneRow& row, std::int32_t j0, std::int32_t j1);

}  // namespace formes
