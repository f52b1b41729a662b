#pragma once
// The contrastive learning step and the constraints on every weight it changes.

#include <cstdint>

#include "ann_model.h"
#include "worker_pool.h"

namespace formes {

// The continuity option: when enabled, a weight changed by a step is held within
// `limit` of one neighbouring weight of the same neuron.
struct Continuity {
    bool enabled = false;
    float limit = 0.5f;
};

// One learning step for image `index` of the list's store towards class `expected`,
// from Winner, RunnerUp and the Output slots as the latest Recognize left them.
// A RunnerUp outside the class range counts as the winner. Changes only the pixel
// weights of the strengthened and the weakened neuron.
// Requires 0 <= expected < ClassCount, 0 <= Winner < ClassCount, a valid index.
// A large image's pixels are shared among the threads of `pool`; every thread count
// gives the bits of the plain step, and a fault surfaces at the change that raised
// it with every change before it done (in pixel order) and none after.
void LearnStep(AnnModel& model, ListKind list, std::int32_t index, std::int32_t expected,
               Continuity continuity, WorkerPool& pool);

// Clamps the weight of (column, row) of `neuron` to [-1, 1], then, when continuity is
// enabled, holds it within the limit of its neighbour (above; below on the first
// row; the inner neighbour at the two ends of a single-row image).
void ConstrainWeight(AnnModel& model, std::int32_t neuron, std::int32_t column, std::int32_t row,
                     Continuity continuity);

}  // namespace formes
