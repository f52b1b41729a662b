#pragma once
// The model's arithmetic written the plain way, straight from its step lists: one
// neuron at a time, one pixel at a time, every value rounded where the steps round
// it, no fault detection. The engine's faster loops must give the same bits; the
// tests compare them on many models and the benchmarks time the engine against it.

#include <cstdint>
#include <optional>

#include "ann_model.h"
#include "auto_learning.h"
#include "evaluation.h"
#include "learning.h"

namespace formes::reference {

// 1 / (1 + e^-x) in extended precision; an exponential beyond a double counts as
// infinity and gives 0.
long double Sigmoid(float x);

// Writes every Output, Winner and RunnerUp as Recognize does; returns Winner.
std::int32_t Recognize(AnnModel& model, ListKind list, std::int32_t index);

// The clamp to [-1, 1], then the continuity hold to the neighbour.
void ConstrainWeight(AnnModel& model, std::int32_t neuron, std::int32_t column, std::int32_t row,
                     Continuity continuity);

// One learning step towards `expected`, from the latest recognition.
void LearnStep(AnnModel& model, ListKind list, std::int32_t index, std::int32_t expected,
               Continuity continuity);

// The four figures; nullopt with no class, no gap mean with a single class.
std::optional<EvaluationFigures> Evaluate(AnnModel& model, bool includeShapes);

// The run loop alone, as RunAutoLearning: no redraw, no evaluation.
AutoLearningResult RunAutoLearning(AnnModel& model, const AutoLearningOptions& options,
                                   const AutoLearningCallbacks& callbacks);

}  // namespace formes::reference
