/*
 * Renders rates, per-class tallies and the confusion matrix as JSON text. The inner values become
 * strings first and JsonObject or JsonArray then wraps them, so RateJson serves both functions
 * that print rates.
 */
#include "analysis_json.h"

#include "json_output.h"

namespace formes::cli {

std::string RateJson(const RecognitionRate& rate) {
    const std::optional<double> r = rate.Rate();
    return r ? JsonDouble(*r) : "null";
}

std::string RatesJson(const std::vector<EntryVerdict>& entries) {
    return JsonObject()
        .Field("classes", RateJson(RateOf(entries, EntrySet::Classes)))
        .Field("shapes", RateJson(RateOf(entries, EntrySet::Shapes)))
        .Field("all", RateJson(RateOf(entries, EntrySet::All)))
        .Text();
}

std::string PerClassJson(const std::vector<RecognitionRate>& rates) {
    std::vector<std::string> perClass;
    // The position in the vector is the class number, so the rates must come in class order with
    // none left out; a class without entries keeps its place, with a null rate.
    for (std::size_t k = 0; k < rates.size(); ++k) {
        perClass.push_back(JsonObject()
                               .Field("class", JsonInteger(std::int64_t(k)))
                               .Field("entries", JsonInteger(rates[k].entries))
                               .Field("right", JsonInteger(rates[k].right))
                               .Field("rate", RateJson(rates[k]))
                               .Text());
    }
    return JsonArray(perClass);
}

std::string ConfusionJson(const ConfusionMatrix& confusion) {
    std::vector<std::string> rows;
    for (const auto& row : confusion) {
        std::vector<std::string> cells;
        for (const std::int64_t count : row) cells.push_back(JsonInteger(count));
        rows.push_back(JsonArray(cells));
    }
    return JsonArray(rows);
}

}  // namespace formes::cli
