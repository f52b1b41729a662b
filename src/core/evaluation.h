#pragma once
// The four evaluation figures over the class list and, on request, the shapes.

#include <optional>
#include <string>
#include <string_view>

#include "ann_model.h"
#include "worker_pool.h"

namespace formes {

struct EvaluationFigures {
    float winningMean = 0;         // "trouvé moy."
    std::optional<float> gapMean;  // "ecart moy."; empty with a single class (no other neuron)
    float runnerUpGapMean = 0;     // "ecart 2° moy."
    float runnerUpGapMin = 1;      // "ecart 2° min."
};

// The texts of the four fields: each figure x 100 with the mask "0.#".
struct EvaluationTexts {
    std::string winningMean;
    std::string gapMean;
    std::string runnerUpGapMean;
    std::string runnerUpGapMin;
};

// Recognises every class image, then every shape when includeShapes, and
// accumulates the figures; a misrecognised entry zeroes what was gathered and ends
// its pass. Leaves Winner, RunnerUp and the outputs of the last entry recognised.
// With no class nothing is recognised and std::nullopt is returned.
// includeShapes is the caller's "inclure formes", ticked and available.
// A large evaluation's entries are shared among the threads of `pool`, each
// recognised apart, then the figures are gathered in entry order as the serial
// pass gathers them. The figures, the recognition left in the model and the fault
// thrown (that of the first entry, in order, whose recognition faults) are those of
// the serial pass, which a pool of one thread runs.
std::optional<EvaluationFigures> Evaluate(AnnModel& model, bool includeShapes, WorkerPool& pool);

EvaluationTexts FormatEvaluation(const EvaluationFigures& figures,
                                 std::string_view decimalSeparator);

}  // namespace formes
