#pragma once
// The forward pass of the one-layer network.

#include <cstdint>

#include "ann_model.h"

namespace formes {

// 1 / (1 + e^-x) in extended precision, unrounded. The exponential's overflow
// (x below about -709.78) is not an error: it counts as infinity and gives 0.
long double Sigmoid(float x);

// Sigmoid(sum) rounded to float, the neuron's stored output: the same bits, most of
// the time without the slow extended exponential.
float SigmoidOutput(float sum);

// Runs every neuron on image `index` of the list's store, writes each Output, sets
// Winner and updates RunnerUp as the selection goes (RunnerUp keeps its earlier
// value when no output is above 0), and returns Winner.
// Each neuron's sum is rounded to float after every pixel, in pixel order; several
// neurons are summed side by side, which gives the same bits as one at a time.
// Throws FloatError on overflow, division by zero or an invalid operation in a sum;
// the neurons before the faulty one keep their new outputs, Winner is not written.
std::int32_t Recognize(AnnModel& model, ListKind list, std::int32_t index);

// Recognize's computation on any image of W * H bytes, writing nothing into the
// model: output k goes to outputs[k] (ClassCount floats), the runner-up is updated
// in `runnerUp` exactly as Recognize updates RunnerUp, and the winner is returned.
std::int32_t RecognizeImage(const AnnModel& model, const std::uint8_t* image, float* outputs,
                            std::int32_t& runnerUp);

}  // namespace formes
