/*
 * Renders an evaluation's four texts as JSON strings, and a median of counts as a JSON number.
 */
#include "run_json.h"

#include <cstdint>

#include "json_output.h"

namespace formes::cli {

std::string EvaluationJson(const EvaluationTexts& texts) {
    return JsonObject()
        .Field("winning_mean", JsonString(texts.winningMean))
        .Field("gap_mean", JsonString(texts.gapMean))
        .Field("runner_up_gap_mean", JsonString(texts.runnerUpGapMean))
        .Field("runner_up_gap_min", JsonString(texts.runnerUpGapMin))
        .Text();
}

std::string JsonMedian(double median) {
    // The cast drops the fraction: 12.5 gives 12, which differs from the median, so ".5" is
    // appended.
    const auto whole = std::int64_t(median);
    return double(whole) == median ? JsonInteger(whole) : JsonInteger(whole) + ".5";
}

}  // namespace formes::cli
