#pragma once
// The automatic-learning loop: present the entries over and over, learn each one
// that does not pass, until as many entries in a row have passed as take part.

#include <cstdint>
#include <functional>

#include "ann_model.h"
#include "learning.h"
#include "worker_pool.h"

namespace formes {

enum class PresentationOrder {
    Sequential,           // "sequentiel": cycle through the classes, then the shapes
    RestartAfterFailure,  // "suiv. si prec.": back to class 0 after every failure
};

enum class StopRule {
    Correct,  // "justes": recognised as the expected class
    Margin,   // "ecart 2° >": recognised by a margin of at least the threshold, in percent
};

struct AutoLearningOptions {
    bool includeShapes = false;  // "inclure formes" ticked and available, and ShapeCount > 0
    PresentationOrder order = PresentationOrder::Sequential;
    StopRule stopRule = StopRule::Correct;
    float threshold = 5;  // percent
};

struct AutoLearningCallbacks {
    // Called before every step with the step's number (1 for the first); returns
    // true when a stop is requested. The step it precedes still runs to its end.
    std::function<bool(std::int64_t step)> beforeStep;
    // The continuity option, read at the start of every learning step; may throw
    // (the field is read afresh each time).
    std::function<Continuity()> continuity;
};

struct AutoLearningResult {
    std::int64_t learnings = 0;  // 64-bit: an endless run must not wrap
    std::int64_t recognitions = 0;
    bool stopped = false;  // the run ended with a stop request
};

// Runs the loop only; re-drawing the weights before it and the evaluation after it
// belong to the caller. Every recognition and learning step may share its work on
// `pool`. Errors from Recognize, LearnStep or the callbacks propagate, with the
// learning steps made so far kept in the weights.
AutoLearningResult RunAutoLearning(AnnModel& model, const AutoLearningOptions& options,
                                   const AutoLearningCallbacks& callbacks, WorkerPool& pool);

}  // namespace formes
