#pragma once
// The analysis figures as JSON, the same for analyse, the baseline and the folds.

#include <string>
#include <vector>

#include "analysis.h"

namespace formes::cli {

// The rate in 0..1, null with no entry.
std::string RateJson(const RecognitionRate& rate);

// {"classes":r,"shapes":r,"all":r} over the entries.
std::string RatesJson(const std::vector<EntryVerdict>& entries);

// [{"class":k,"entries":n,"right":m,"rate":r},..]
std::string PerClassJson(const std::vector<RecognitionRate>& rates);

// [[count,..],..], confusion[expected][winner].
std::string ConfusionJson(const ConfusionMatrix& confusion);

}  // namespace formes::cli
