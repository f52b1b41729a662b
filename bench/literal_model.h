#pragma once
// The model's loops written the plain way, straight from their step lists: one
// neuron at a time, one pixel at a time, every value rounded where the steps round
// it. They are the yardstick of the benchmarks: the engine must give the same bits.

#include <cstdint>
#include <optional>

#include "ann_model.h"
#include "auto_learning.h"
#include "evaluation.h"
#include "learning.h"

namespace formes::literal {

long double Sigmoid(float x);

std::int32_t Recognize(AnnModel& model, ListKind list, std::int32_t index);

void ConstrainWeight(AnnModel& model, std::int32_t neuron, std::int32_t column, std::int32_t row,
                     Continuity continuity);

void LearnStep(AnnModel& model, ListKind list, std::int32_t index, std::int32_t expected,
               Continuity continuity);

// The four figures; nullopt with no class, no gap mean with a single class.
std::optional<EvaluationFigures> Evaluate(AnnModel& model, bool includeShapes);

// The run loop alone, as the engine's RunAutoLearning: no redraw, no evaluation.
AutoLearningResult RunAutoLearning(AnnModel& model, const AutoLearningOptions& options,
                                   const AutoLearningCallbacks& callbacks);

}  // namespace formes::literal
