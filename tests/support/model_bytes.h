#pragma once
// Every byte of a model's state, for tests that show an operation leaves the model
// exactly as it was (NaN weights included, which == on floats would not compare).

#include <cstdint>
#include <cstring>
#include <vector>

#include "ann_model.h"

namespace formes::testing {

inline std::vector<std::uint8_t> ModelBytes(const AnnModel& model) {
    std::vector<std::uint8_t> bytes;
    auto append = [&bytes](const void* data, std::size_t size) {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), begin, begin + size);
    };
    for (std::int32_t field : {model.ClassCount, model.ShapeCount, model.ShapeWidth,
                               model.ShapeHeight, model.Winner, model.RunnerUp})
        append(&field, sizeof field);
    for (const ImageStore* store : {&model.ClassImages, &model.ShapeImages}) {
        const std::uint64_t size = store->size();
        append(&size, sizeof size);
        append(store->data(), store->size());
    }
    const std::uint64_t floats = model.Weights.size();
    append(&floats, sizeof floats);
    append(model.Weights.data(), model.Weights.size() * sizeof(float));
    return bytes;
}

}  // namespace formes::testing
