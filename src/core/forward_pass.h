#pragma once
// The forward pass for readers of the network: every neuron's output, the winner
// and the runner-up of one image, computed as Recognize computes them but kept
// apart from the model, which is only read. The analysis uses it so that the next
// manual learning still finds the latest recognition's Output, Winner and RunnerUp.

#include <cstdint>
#include <vector>

#include "ann_model.h"
#include "recognition.h"

namespace formes {

struct ForwardResult {
    std::vector<float> outputs;  // ClassCount outputs, the bits Recognize would store
    std::int32_t winner = 0;
    std::int32_t runnerUp = 0;
};

// Runs every neuron on `image` (W * H bytes). The runner-up starts from
// `runnerUpBefore` and is kept when no output is above 0, as Recognize keeps RunnerUp.
// Throws FloatError where Recognize would; the model is never written. With
// `arranged`, the weights arranged there for the lanes are read (Recognize's).
ForwardResult ForwardPass(const AnnModel& model, const std::uint8_t* image,
                          std::int32_t runnerUpBefore, const LaneWeights* arranged = nullptr);

// The same, starting from the model's RunnerUp as Recognize would.
ForwardResult ForwardPass(const AnnModel& model, const std::uint8_t* image);

// Entry `index` of `list`.
ForwardResult ForwardPass(const AnnModel& model, ListKind list, std::int32_t index);

// The classes whose output equals the winner's, in order, when there are two or
// more of them: the outputs then name no winner (a blank picture on weights that
// have not learned gives every output 0.5). Empty when the winner stands alone or
// its output is not a number.
std::vector<std::int32_t> TiedForFirst(const ForwardResult& result);

}  // namespace formes
