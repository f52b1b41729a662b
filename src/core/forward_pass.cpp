#include "forward_pass.h"

#include "recognition.h"

namespace formes {

ForwardResult ForwardPass(const AnnModel& model, const std::uint8_t* image,
                          std::int32_t runnerUpBefore) {
    ForwardResult result;
    result.outputs.resize(std::size_t(model.ClassCount));
    result.runnerUp = runnerUpBefore;
    result.winner = RecognizeImage(model, image, result.outputs.data(), result.runnerUp);
    return result;
}

ForwardResult ForwardPass(const AnnModel& model, const std::uint8_t* image) {
    return ForwardPass(model, image, model.RunnerUp);
}

ForwardResult ForwardPass(const AnnModel& model, ListKind list, std::int32_t index) {
    return ForwardPass(model, model.Image(list, index), model.RunnerUp);
}

}  // namespace formes
