#pragma once
// Automatic runs repeated from consecutive seeds, on several threads: each run
// works on its own copy of the model, from the weights that one run from its seed
// would start with, and gives the same bits whatever the number of threads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "analysis.h"
#include "ann_model.h"
#include "auto_learning.h"
#include "evaluation.h"
#include "learning.h"
#include "worker_pool.h"

namespace formes {

struct RepeatedRunsOptions {
    std::uint32_t firstSeed = 1;  // the runs use firstSeed, firstSeed + 1, ... (wrapping)
    std::int32_t runs = 1;
    AutoLearningOptions run;
    // Each run stops as a stop handled during this step would end it (none: no limit).
    std::optional<std::int64_t> maxSteps;
    bool includeShapesInEvaluation = false;  // "inclure formes" ticked and available
    bool keepWeights = false;                // keep every run's final weights
    // Measure each run's rate of every entry, classes and shapes, after its evaluation.
    bool measureRate = false;
};

struct RepeatedRunsCallbacks {
    // Gives the copy the weights a run from `seed` starts with. Called from the
    // worker threads, several at once: it may only read what it shares.
    std::function<void(AnnModel& model, std::uint32_t seed)> prepare;
    // The continuity option at each learning step; called from the worker threads.
    std::function<Continuity()> continuity;
    // After each finished run with the number finished so far; from a worker thread.
    std::function<void(std::int32_t finished)> progress;
    // Set by another thread to cancel: the runs under way stop at their next step
    // and are dropped, the others do not start.
    const std::atomic<bool>* cancel = nullptr;
};

struct RepeatedRun {
    std::uint32_t seed = 0;
    AutoLearningResult result;
    std::optional<EvaluationFigures> evaluation;  // after the run, as the window shows it
    std::vector<float> weights;                   // the final weights, when kept
    RecognitionRate rate;                         // of every entry, when measured
};

// How many runs, for each thread, StreamRepeated starts past the lowest one not yet
// given on: the most runs it holds at once. Far more than the spread of the runs'
// lengths makes wait.
inline constexpr std::int32_t kRunsAheadPerThread = 256;

// What the summary of many runs needs, without the runs.
struct RepeatedRunsSummary {
    std::int32_t runs = 0;  // finished: not cancelled
    bool cancelled = false;
    std::int32_t metRule = 0;  // runs that ended by their rule or sequence, not by a stop
    // The median of the runs' recognitions (the mean of the middle two for an even
    // count); 0 without runs.
    double medianRecognitions = 0;
};

struct RepeatedRunsResult {
    std::vector<RepeatedRun> runs;  // by seed; after a cancel, the runs finished before it
    bool cancelled = false;
    std::int32_t metRule = 0;  // runs that ended by their rule or sequence, not by a stop
    // The median of the runs' recognitions (the mean of the middle two for an even
    // count); 0 without runs.
    double medianRecognitions = 0;
};

// The weights that a lone automatic run from `seed` starts with on these lists, as
// `formes-cli auto --seed s` makes them: the source seeded with s, one draw per
// pixel of every class for the imports that made the neurons (their values then
// replaced), then the full redraw of "initialiser ANN" from the init interval.
// Leaves the Output slots as they are.
void DrawSeededStart(AnnModel& model, std::uint32_t seed, float interval);

// The run of RunRepeated from `seed`, alone, on a copy of `model`, its steps shared on
// `steps`; none when it was cancelled. For runs of several settings side by side,
// each such run a task.
std::optional<RepeatedRun> RunOneRepeated(const AnnModel& model, const RepeatedRunsOptions& options,
                                          const RepeatedRunsCallbacks& callbacks,
                                          std::uint32_t seed, WorkerPool& steps);

// Runs the repeats side by side on the threads of `pool`, each run on one thread
// alone; with one run or a pool of one thread, one after the other with their steps
// shared on `pool`. The pool is taken for the whole of the runs. An error of one run
// (a field that is not a number, a floating-point fault) is rethrown here once the
// threads are done: the error of the lowest seed, as a plain loop over the seeds
// would meet it first.
RepeatedRunsResult RunRepeated(const AnnModel& model, const RepeatedRunsOptions& options,
                               const RepeatedRunsCallbacks& callbacks, WorkerPool& pool);

// The same runs, each given to `take` as soon as it and every run of a lower seed
// are done, in seed order (after a cancel the finished ones, a cancelled one left
// out), and kept nowhere: the memory is the same for ten runs or a million. A run
// that finishes far ahead of a slow one waits its turn among a bounded number of
// others. `take` is called from the worker threads, one call at a time. After an
// error, the runs of lower seeds have been given and no other; then it is rethrown.
RepeatedRunsSummary StreamRepeated(const AnnModel& model, const RepeatedRunsOptions& options,
                                   const RepeatedRunsCallbacks& callbacks, WorkerPool& pool,
                                   const std::function<void(RepeatedRun&& run)>& take);

}  // namespace formes
