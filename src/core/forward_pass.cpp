/*
 * Recognises one image into a separate result, leaving the model as it was. The shorter overloads
 * fill in the model's RunnerUp and end in the first one; TiedForFirst then reads a finished
 * result.
 */
#include "forward_pass.h"

#include "recognition.h"

namespace formes {

ForwardResult ForwardPass(const AnnModel& model, const std::uint8_t* image,
                          std::int32_t runnerUpBefore, const LaneWeights* arranged) {
    ForwardResult result;
    result.outputs.resize(std::size_t(model.ClassCount));
    // Set before the call, which may leave it unchanged.
    result.runnerUp = runnerUpBefore;
    result.winner = RecognizeImage(model, image, result.outputs.data(), result.runnerUp,
                                   WeightCheck::PerRecognition, arranged);
    return result;
}

ForwardResult ForwardPass(const AnnModel& model, const std::uint8_t* image) {
    return ForwardPass(model, image, model.RunnerUp);
}

ForwardResult ForwardPass(const AnnModel& model, ListKind list, std::int32_t index) {
    return ForwardPass(model, model.Image(list, index), model.RunnerUp);
}

std::vector<std::int32_t> TiedForFirst(const ForwardResult& result) {
    std::vector<std::int32_t> tied;
    const std::size_t classes = result.outputs.size();
    if (result.winner < 0 || std::size_t(result.winner) >= classes) return tied;
    const float top = result.outputs[std::size_t(result.winner)];
    for (std::size_t k = 0; k < classes; ++k)
        if (result.outputs[k] == top) tied.push_back(std::int32_t(k));
    // The winner matches itself, so a single match means no tie. Outputs 0.5, 0.2, 0.5 give
    // classes 0 and 2; a NaN equals nothing and gives none.
    if (tied.size() < 2) tied.clear();
    return tied;
}

}  // namespace formes
