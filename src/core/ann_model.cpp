#include "ann_model.h"

#include <algorithm>
#include <cassert>

namespace formes {

std::int32_t SafeRunnerUp(const AnnModel& model) {
    if (model.RunnerUp >= 0 && model.RunnerUp < model.ClassCount) return model.RunnerUp;
    return model.Winner;
}

bool ShapesFormWholeGroups(const AnnModel& model) {
    return model.ClassCount > 0 && model.ShapeCount % model.ClassCount == 0;
}

void RemoveClass(AnnModel& model, std::int32_t k) {
    assert(k >= 0 && k < model.ClassCount);
    const std::size_t pixels = std::size_t(model.PixelCount());
    const std::size_t block = std::size_t(model.BlockSize());
    // The later classes move down one place, each with its image, weights and output.
    for (std::int32_t n = k; n + 1 < model.ClassCount; ++n) {
        std::copy_n(model.ClassImages.begin() + std::ptrdiff_t((n + 1) * pixels), pixels,
                    model.ClassImages.begin() + std::ptrdiff_t(n * pixels));
        std::copy_n(model.Weights.begin() + std::ptrdiff_t((n + 1) * block), block,
                    model.Weights.begin() + std::ptrdiff_t(n * block));
    }
    --model.ClassCount;
    model.ClassImages.resize(std::size_t(model.ClassCount) * pixels);
    model.Weights.resize(std::size_t(model.ClassCount) * block);
}

void RemoveShape(AnnModel& model, std::int32_t s) {
    assert(s >= 0 && s < model.ShapeCount);
    const std::size_t pixels = std::size_t(model.PixelCount());
    for (std::int32_t n = s; n + 1 < model.ShapeCount; ++n) {
        std::copy_n(model.ShapeImages.begin() + std::ptrdiff_t((n + 1) * pixels), pixels,
                    model.ShapeImages.begin() + std::ptrdiff_t(n * pixels));
    }
    // The store keeps its size; the next import into the shape list trims it.
    --model.ShapeCount;
}

}  // namespace formes
