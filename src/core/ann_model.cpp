#include "ann_model.h"

#include <algorithm>
#include <cassert>

namespace formes {

std::int32_t SafeRunnerUp(const AnnModel& model) {
    return SafeRunnerUp(model.RunnerUp, model.Winner, model.ClassCount);
}

bool ShapesFormWholeGroups(const AnnModel& model) {
    return model.ClassCount > 0 && model.ShapeCount % model.ClassCount == 0;
}

bool SameLists(const AnnModel& a, const AnnModel& b) {
    // The sides, not their product: emptied lists may keep a refused header's.
    if (a.ClassCount != b.ClassCount || a.ShapeCount != b.ShapeCount ||
        a.ShapeWidth != b.ShapeWidth || a.ShapeHeight != b.ShapeHeight)
        return false;
    const auto sameImages = [&](ListKind list) {
        // In 64 bits: emptied lists may keep sides whose product no int holds.
        const std::size_t bytes =
            std::size_t(a.Count(list)) * std::size_t(a.ShapeWidth) * std::size_t(a.ShapeHeight);
        const ImageStore& left = a.Store(list);
        const ImageStore& right = b.Store(list);
        return bytes == 0 ||
               (left.size() >= bytes && right.size() >= bytes &&
                std::equal(left.begin(), left.begin() + std::ptrdiff_t(bytes), right.begin()));
    };
    return sameImages(ListKind::Classes) && sameImages(ListKind::Shapes);
}

namespace {

// Moves the entries after `index` of a block of fixed-size entries down one place;
// the block keeps its size.
template <typename T>
void CloseGap(std::vector<T>& block, std::size_t entrySize, std::int32_t index,
              std::int32_t count) {
    const auto first = block.begin() + std::ptrdiff_t(std::size_t(index) * entrySize);
    const auto end = block.begin() + std::ptrdiff_t(std::size_t(count) * entrySize);
    std::move(first + std::ptrdiff_t(entrySize), end, first);
}

}  // namespace

void RemoveClass(AnnModel& model, std::int32_t k) {
    assert(k >= 0 && k < model.ClassCount);
    const std::size_t pixels = std::size_t(model.PixelCount());
    const std::size_t block = std::size_t(model.BlockSize());
    // The later classes move down one place, each with its image, weights and output.
    CloseGap(model.ClassImages, pixels, k, model.ClassCount);
    CloseGap(model.Weights.Change(), block, k, model.ClassCount);
    --model.ClassCount;
    model.ClassImages.resize(std::size_t(model.ClassCount) * pixels);
    model.Weights.resize(std::size_t(model.ClassCount) * block);
}

void RemoveShape(AnnModel& model, std::int32_t s) {
    assert(s >= 0 && s < model.ShapeCount);
    CloseGap(model.ShapeImages, std::size_t(model.PixelCount()), s, model.ShapeCount);
    // The store keeps its size; the next import into the shape list trims it.
    --model.ShapeCount;
}

}  // namespace formes
