#pragma once
// Small hand-made models for the core tests: images given pixel by pixel and
// weights set directly, so that every sum is known.

#include <cstdint>
#include <vector>

#include "ann_model.h"
#include "random_weights.h"

namespace formes::testing {

using Pixels = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kWhite = 255;

// A model of width x height with the given class images (one neuron each, all
// weights 0, outputs 0) and shape images.
inline AnnModel MakeModel(std::int32_t width, std::int32_t height,
                          const std::vector<Pixels>& classes,
                          const std::vector<Pixels>& shapes = {}) {
    AnnModel model;
    model.ShapeWidth = width;
    model.ShapeHeight = height;
    model.ClassCount = std::int32_t(classes.size());
    model.ShapeCount = std::int32_t(shapes.size());
    for (const Pixels& image : classes)
        model.ClassImages.insert(model.ClassImages.end(), image.begin(), image.end());
    for (const Pixels& image : shapes)
        model.ShapeImages.insert(model.ShapeImages.end(), image.begin(), image.end());
    model.Weights.assign(std::size_t(model.ClassCount) * model.BlockSize(), 0.0f);
    return model;
}

inline void SetWeights(AnnModel& model, std::int32_t k, const std::vector<float>& weights) {
    float* block = model.NeuronBlock(k);
    for (std::size_t j = 0; j < weights.size(); ++j) block[j] = weights[j];
}

inline std::vector<float> PixelWeights(const AnnModel& model, std::int32_t k) {
    const float* block = model.NeuronBlock(k);
    return std::vector<float>(block, block + model.PixelCount());
}

// Three 3 x 3 bars (a vertical, a horizontal and a diagonal one) as the classes,
// and a slanted copy of each as the shapes, on weights drawn from `seed` within
// +-0.1: a small set that automatic learning gets right in a few dozen steps.
inline AnnModel ThreeBars(std::uint32_t seed) {
    const std::uint8_t o = kWhite, x = kBlack;
    AnnModel model = MakeModel(
        3, 3,
        {{o, x, o, o, x, o, o, x, o}, {o, o, o, x, x, x, o, o, o}, {x, o, o, o, x, o, o, o, x}},
        {{o, x, o, o, x, o, o, x, x}, {o, o, o, x, x, x, x, o, o}, {x, o, o, o, x, o, o, x, x}});
    RandomSource random;
    random.Seed(seed);
    InitializeWeights(model, random, 0.1f);
    return model;
}

}  // namespace formes::testing
