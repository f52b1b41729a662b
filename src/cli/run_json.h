#pragma once
// The fields an automatic run's result shares between auto, auto --repeat and sweep.

#include <string>

#include "evaluation.h"

namespace formes::cli {

// {"winning_mean":"..","gap_mean":"..","runner_up_gap_mean":"..","runner_up_gap_min":".."}
std::string EvaluationJson(const EvaluationTexts& texts);

// The median of whole counts, whole or half-way between two: 12 or 12.5.
std::string JsonMedian(double median);

}  // namespace formes::cli
