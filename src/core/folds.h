#pragma once
// Held-out evaluation: the shape list is cut into rounds (one example of each class,
// N consecutive shapes), the rounds into folds; a fold's network learns on a copy
// whose shape list is the other folds' rounds in order, exactly as one automatic run
// with the shapes included would on that list, and is then scored on the rounds it
// never saw. Whole rounds keep every shape's expected class right on both sides.
//
// For one fold, RunFold; for all of them side by side, RunFolds. A fold depends only
// on the model, the options, the seed, the hold-out and its number: the same bits
// whichever pool or thread count runs it, alone or beside the others.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis.h"
#include "ann_model.h"
#include "auto_learning.h"
#include "learning.h"
#include "worker_pool.h"

namespace formes {

// Which rounds are held out.
struct HoldOut {
    // K >= 2 folds: round r is held out by fold r mod K. Ignored with a share.
    std::int32_t folds = 5;
    // 0 < P < 1: one split instead, the last ceil(P x rounds) rounds held out.
    std::optional<double> testShare;

    std::int32_t FoldCount() const { return testShare ? 1 : folds; }
};

// The number of whole rounds of the shape list (ShapeCount / ClassCount).
std::int32_t RoundCount(const AnnModel& model);

// Why the hold-out cannot be made on `rounds` rounds (fewer rounds than folds, a
// share that leaves no round on one side, a count or share out of range), or
// nothing when it can.
std::optional<std::string> HoldOutProblem(std::int32_t rounds, const HoldOut& holdOut);

// Whether fold `fold` holds round r out, for every round.
std::vector<bool> HeldOutRounds(std::int32_t rounds, const HoldOut& holdOut, std::int32_t fold);

// The model with only the given rounds in its shape list, in order; everything
// else (classes, weights, recognition) copied. held: the rounds to keep are those
// for which held[r] == keepHeld.
AnnModel WithRounds(const AnnModel& model, const std::vector<bool>& held, bool keepHeld);

struct FoldRunOptions {
    AutoLearningOptions run;               // includeShapes is taken as true
    std::optional<std::int64_t> maxSteps;  // as `auto --max-steps`
    // Gives a fold's copy the weights its run starts with, from `seed` (as the lone
    // automatic run from that seed would). Called from the worker threads, several
    // at once: it may only read what it shares.
    std::function<void(AnnModel& model, std::uint32_t seed)> prepare;
    // The continuity option at each learning step; called from the worker threads.
    std::function<Continuity()> continuity;
    // Set by another thread to cancel: the folds under way stop at their next step
    // and are dropped, the others do not start.
    const std::atomic<bool>* cancel = nullptr;
    bool keepWeights = false;  // keep each fold's final weights
};

struct FoldResult {
    std::int32_t fold = 0;
    std::int32_t trainShapes = 0;
    std::int32_t testShapes = 0;
    AutoLearningResult run;
    bool cancelled = false;
    // The network on the held-out shapes, and the baseline on the same shapes.
    std::vector<EntryVerdict> testEntries;  // shape indices within the held-out list
    RecognitionRate test;
    std::vector<RecognitionRate> testPerClass;
    ConfusionMatrix testConfusion;
    RecognitionRate train;       // the network on its training shapes
    RecognitionRate baseline;    // the nearest prototype on the held-out shapes
    std::vector<float> weights;  // the final weights, when kept
};

// Fold `fold` (0 .. FoldCount() - 1): the training copy learns from the weights
// prepare gives it for `seed`, every step on `pool`, then is evaluated with the
// shapes included as the automatic run ends, then scored. Requires a hold-out
// without problem. Errors of the run propagate.
FoldResult RunFold(const AnnModel& model, const FoldRunOptions& options, std::uint32_t seed,
                   const HoldOut& holdOut, std::int32_t fold, WorkerPool& pool);

struct FoldsSummary {
    std::int32_t folds = 0;
    double mean = 0;  // of the folds' test rates, in fold order
    double sd = 0;    // population standard deviation of the same
    double min = 0;
    double max = 0;
    double baselineMean = 0;
};

struct CrossValidation {
    std::vector<FoldResult> folds;  // by fold; after a cancel, the folds finished before it
    bool cancelled = false;
    FoldsSummary summary;  // over the folds listed
};

// Every fold, or only `only`. With more than one fold and a pool of several threads
// the folds run side by side, each on one of the pool's threads with every step of
// its own on that thread; a lone fold shares its steps on the pool. `progress` is
// called after each finished fold with the count so far, from the worker threads
// one at a time. An error is that of the lowest fold.
CrossValidation RunFolds(const AnnModel& model, const FoldRunOptions& options, std::uint32_t seed,
                         const HoldOut& holdOut, WorkerPool& pool,
                         std::optional<std::int32_t> only = std::nullopt,
                         const std::function<void(std::int32_t finished)>& progress = {});

FoldsSummary SummariseFolds(const std::vector<FoldResult>& folds);

// The held-out shapes' confusion summed over the folds, classCount x classCount,
// confusion[expected][winner].
ConfusionMatrix SummedTestConfusion(const std::vector<FoldResult>& folds, std::int32_t classCount);

}  // namespace formes
