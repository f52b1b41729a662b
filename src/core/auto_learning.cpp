/*
 * Presents entries one at a time until enough in a row have passed. Each step recognises an entry,
 * judges it by the outputs and runner-up that recognition left in the model, and makes a learning
 * step if it failed. A failure resets the streak, because learning changes the weights that the
 * earlier passes relied on. The presentation order then picks the next entry.
 */
#include "auto_learning.h"

#include <cmath>

#include "learning.h"
#include "recognition.h"

namespace formes {

namespace {

bool Passes(const AnnModel& model, const AutoLearningOptions& options, std::int32_t winner,
            std::int32_t expected) {
    if (winner != expected) return false;
    if (options.stopRule == StopRule::Correct) return true;
    // Outputs of 0.80 and 0.74 give a margin of about 6, enough for a threshold of 5. When
    // SafeRunnerUp falls back to the winner, the margin is 0.
    const long double margin =
        (static_cast<long double>(model.Output(winner)) - model.Output(SafeRunnerUp(model))) *
        100.0f;
    // A NaN margin does not pass.
    return std::isgreaterequal(margin, static_cast<long double>(options.threshold));
}

}  // namespace

AutoLearningResult RunAutoLearning(AnnModel& model, const AutoLearningOptions& options,
                                   const AutoLearningCallbacks& callbacks, WorkerPool& pool) {
    AutoLearningResult result;
    if (model.ClassCount == 0) return result;
    const bool includeShapes = options.includeShapes && model.ShapeCount > 0;
    // Widened before adding, so that two large 32-bit counts cannot overflow.
    const std::int64_t target =
        std::int64_t(model.ClassCount) + (includeShapes ? model.ShapeCount : 0);

    ListKind list = ListKind::Classes;
    std::int32_t j = 0;
    std::int64_t run = 0;
    while (run < target) {
        const bool stopRequested =
            callbacks.beforeStep && callbacks.beforeStep(result.recognitions + 1);
        // The callback may have let the user change the lists; a position that no
        // longer names an entry ends the run rather than reading past the stores.
        if (model.ClassCount == 0 || j >= model.Count(list)) {
            result.stopped = true;
            break;
        }

        ++result.recognitions;
        // Between learning steps the model keeps its weights arranged for the lanes.
        const std::int32_t winner = Recognize(model, list, j, pool);
        const std::int32_t expected = ExpectedClass(j, model.ClassCount);
        const bool passed = Passes(model, options, winner, expected);
        if (!passed) {
            const Continuity continuity =
                callbacks.continuity ? callbacks.continuity() : Continuity{};
            LearnStep(model, list, j, expected, continuity, pool);
            ++result.learnings;
            run = 0;
        }

        bool sequenceDone = false;
        if (options.order == PresentationOrder::Sequential) {
            // With 3 classes and 2 shapes the target is 5, and the five passes may start at any
            // entry because the cycle wraps round.
            if (passed) ++run;
            if (++j >= model.Count(list)) {
                j = 0;
                if (includeShapes)
                    list = list == ListKind::Classes ? ListKind::Shapes : ListKind::Classes;
            }
        } else if (!passed) {
            // Starting again at class 0 keeps the streak in step with the position, so passing the
            // last entry completes the sequence.
            list = ListKind::Classes;
            j = 0;
        } else {
            ++run;
            if (++j >= model.Count(list)) {
                if (list == ListKind::Shapes || !includeShapes) {
                    sequenceDone = true;
                } else {
                    list = ListKind::Shapes;
                    j = 0;
                }
            }
        }

        // Tested before the sequence's end, so a stop requested on the very step that completes
        // the run is still reported as stopped.
        if (stopRequested) {
            result.stopped = true;
            break;
        }
        if (sequenceDone) break;
    }
    return result;
}

}  // namespace formes
