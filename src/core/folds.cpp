/*
 * Trains a copy of the network on part of the shape list and scores it on the rest, fold by fold.
 * RunFolds picks the folds and calls RunFold for each; RunFold gets one mask from HeldOutRounds
 * and passes it twice to WithRounds, so that a round lands either in the training copy or in the
 * test copy. The caller's model is only read, which lets folds run at once. HoldOutProblem has to
 * be asked beforehand, because the functions that do the work do not check the hold-out again.
 */
#include "folds.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

#include "baseline.h"
#include "evaluation.h"
#include "grid_figures.h"

namespace formes {
namespace {

// The held-out rounds of a share: the fewest k whose k / rounds reaches it. The product
// share x rounds may overshoot a whole number (0.28 x 25 is 7.000000000000001), so its
// ceiling is only the first guess, mended by comparing quotients, which are exact for
// a share written as a whole percent.
std::int64_t SharedRounds(std::int32_t rounds, double share) {
    // Without rounds the quotients below would divide by zero.
    if (rounds <= 0) return 0;
    const double total = double(rounds);
    const double guess = std::ceil(share * total);
    // Clamped before the cast, so the conversion stays in range. For 0.28 of 25 the guess is 8; 7
    // / 25 still reaches the share and 6 / 25 does not, so the first loop stops at 7.
    std::int64_t held = guess >= total ? rounds : guess > 0 ? std::int64_t(guess) : 0;
    while (held > 0 && double(held - 1) / total >= share) --held;
    while (held < rounds && double(held) / total < share) ++held;
    return held;
}

RecognitionRate ShapeRate(const AnnModel& model) {
    RecognitionRate rate;
    for (std::int32_t j = 0; j < model.ShapeCount; ++j) {
        ++rate.entries;
        rate.right += AnalyseEntry(model, ListKind::Shapes, j).right;
    }
    return rate;
}

// Relaxed order is enough because the flag announces no other data. Without a flag a run cannot be
// cancelled.
bool Cancelled(const FoldRunOptions& options) {
    return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

}  // namespace

// The division drops an incomplete last round: 11 shapes of 3 classes make 3 rounds, and the last
// 2 shapes enter neither copy.
std::int32_t RoundCount(const AnnModel& model) {
    return model.ClassCount > 0 ? model.ShapeCount / model.ClassCount : 0;
}

std::optional<std::string> HoldOutProblem(std::int32_t rounds, const HoldOut& holdOut) {
    const std::string have = std::to_string(rounds) + (rounds == 1 ? " round" : " rounds");
    if (holdOut.testShare) {
        const double share = *holdOut.testShare;
        // Written as a negation so that a NaN share is refused too.
        if (!(share > 0 && share < 1)) return "the test share must lie between 0 and 1";
        // A high share can round up to everything: 0.9 of 5 rounds gives 5 held out and nothing to
        // learn from.
        const std::int64_t held = SharedRounds(rounds, share);
        if (held < 1 || held >= rounds)
            return "a test share of " + std::to_string(share) + " of " + have +
                   " leaves no round on one side";
        return std::nullopt;
    }
    if (holdOut.folds < 2) return "cross-validation needs at least 2 folds";
    // With fewer rounds than folds, the highest folds would hold out nothing.
    if (rounds < holdOut.folds)
        return std::to_string(holdOut.folds) + " folds need as many rounds of shapes (one of " +
               "each class), the shape list has " + have;
    return std::nullopt;
}

std::vector<bool> HeldOutRounds(std::int32_t rounds, const HoldOut& holdOut, std::int32_t fold) {
    std::vector<bool> held(std::size_t(std::max(rounds, 0)), false);
    if (holdOut.testShare) {
        const std::int64_t count = SharedRounds(rounds, *holdOut.testShare);
        // The held-out rounds are the last ones: a share of 0.25 over 10 rounds holds out 3,
        // rounds 7 to 9. The fold number plays no part here.
        for (std::int64_t r = std::max<std::int64_t>(rounds - count, 0); r < rounds; ++r)
            held[std::size_t(r)] = true;
    } else {
        // Each round falls to exactly one fold: of 7 rounds in 3 folds, fold 1 holds out rounds 1
        // and 4.
        for (std::int32_t r = 0; r < rounds; ++r) held[std::size_t(r)] = r % holdOut.folds == fold;
    }
    return held;
}

// Copied field by field so that the full shape list is never duplicated. The mask must not be
// longer than RoundCount, or the copy would read past the end of ShapeImages.
AnnModel WithRounds(const AnnModel& model, const std::vector<bool>& held, bool keepHeld) {
    AnnModel copy;
    copy.ClassCount = model.ClassCount;
    copy.ShapeWidth = model.ShapeWidth;
    copy.ShapeHeight = model.ShapeHeight;
    copy.ClassImages = model.ClassImages;
    copy.Weights = model.Weights;
    copy.Winner = model.Winner;
    copy.RunnerUp = model.RunnerUp;
    // Bytes in one round, one image per class: with 3 classes of 4 pixels, round 2 covers bytes 24
    // to 35.
    const std::size_t round = std::size_t(model.ClassCount) * std::size_t(model.PixelCount());
    std::size_t kept = 0;
    for (const bool h : held) kept += h == keepHeld;
    copy.ShapeImages.reserve(kept * round);
    for (std::size_t r = 0; r < held.size(); ++r) {
        if (held[r] != keepHeld) continue;
        const auto start = model.ShapeImages.begin() + std::ptrdiff_t(r * round);
        copy.ShapeImages.insert(copy.ShapeImages.end(), start, start + std::ptrdiff_t(round));
    }
    copy.ShapeCount = std::int32_t(kept) * model.ClassCount;
    return copy;
}

FoldResult RunFold(const AnnModel& model, const FoldRunOptions& options, std::uint32_t seed,
                   const HoldOut& holdOut, std::int32_t fold, WorkerPool& pool) {
    const std::vector<bool> held = HeldOutRounds(RoundCount(model), holdOut, fold);
    FoldResult result;
    result.fold = fold;
    AnnModel train = WithRounds(model, held, false);
    result.trainShapes = train.ShapeCount;
    // Without prepare, the fold starts from the weights copied from the caller's model.
    if (options.prepare) options.prepare(train, seed);

    AutoLearningOptions run = options.run;
    run.includeShapes = true;
    AutoLearningCallbacks callbacks;
    // Once seen, a cancel sticks. Reaching maxSteps also stops the run but leaves cancelled false,
    // so that fold is still scored.
    callbacks.beforeStep = [&](std::int64_t step) {
        result.cancelled = result.cancelled || Cancelled(options);
        return result.cancelled || (options.maxSteps && step >= *options.maxSteps);
    };
    callbacks.continuity = options.continuity;
    result.run = RunAutoLearning(train, run, callbacks, pool);
    if (result.cancelled) return result;
    // The automatic run ends with its evaluation, which leaves its recognition behind.
    Evaluate(train, true, pool);
    result.train = ShapeRate(train);

    // The same network, its shape list now the held-out rounds.
    AnnModel test = WithRounds(model, held, true);
    // WithRounds copied the weights from before the training, so the learned ones replace them.
    // RunnerUp follows because a recognition with no output above 0 keeps the previous one.
    test.Weights = train.Weights;
    test.Winner = train.Winner;
    test.RunnerUp = train.RunnerUp;
    result.testShapes = test.ShapeCount;
    result.testEntries.reserve(std::size_t(test.ShapeCount));
    for (std::int32_t j = 0; j < test.ShapeCount; ++j)
        result.testEntries.push_back(AnalyseEntry(test, ListKind::Shapes, j));
    result.test = RateOf(result.testEntries, EntrySet::Shapes);
    result.testPerClass = PerClassRates(result.testEntries, test.ClassCount, EntrySet::Shapes);
    result.testConfusion = Confusion(result.testEntries, test.ClassCount, EntrySet::Shapes);
    result.baseline = RateOf(BaselineEntries(test, pool), EntrySet::Shapes);
    // Moved out last, when nothing reads the training copy any more.
    if (options.keepWeights) result.weights = std::move(train.Weights);
    return result;
}

ConfusionMatrix SummedTestConfusion(const std::vector<FoldResult>& folds, std::int32_t classCount) {
    const std::size_t n = std::size_t(std::max(classCount, 0));
    ConfusionMatrix sum(n, std::vector<std::int64_t>(n, 0));
    // The bounds let a fold without a matrix, such as a cancelled one, add nothing.
    for (const FoldResult& fold : folds)
        for (std::size_t e = 0; e < fold.testConfusion.size() && e < n; ++e)
            for (std::size_t w = 0; w < fold.testConfusion[e].size() && w < n; ++w)
                sum[e][w] += fold.testConfusion[e][w];
    return sum;
}

FoldsSummary SummariseFolds(const std::vector<FoldResult>& folds) {
    FoldsSummary summary;
    summary.folds = std::int32_t(folds.size());
    if (folds.empty()) return summary;
    std::vector<double> rates;
    double baselineSum = 0;
    for (const FoldResult& fold : folds) {
        // A fold without a rate counts as 0 and still weighs in the mean.
        rates.push_back(fold.test.Rate().value_or(0));
        baselineSum += fold.baseline.Rate().value_or(0);
    }
    summary.baselineMean = baselineSum / double(folds.size());
    // Dereferenced unchecked: rates has one value per fold, and the empty case has already
    // returned.
    const RateSpread spread = *SpreadOf(rates);
    summary.mean = spread.mean;
    summary.sd = spread.sd;
    summary.min = spread.min;
    summary.max = spread.max;
    return summary;
}

CrossValidation RunFolds(const AnnModel& model, const FoldRunOptions& options, std::uint32_t seed,
                         const HoldOut& holdOut, WorkerPool& pool, std::optional<std::int32_t> only,
                         const std::function<void(std::int32_t finished)>& progress) {
    // An only outside the fold range leaves this empty, and the result is then empty but not
    // cancelled.
    std::vector<std::int32_t> wanted;
    for (std::int32_t i = 0; i < holdOut.FoldCount(); ++i)
        if (!only || *only == i) wanted.push_back(i);
    // One slot per wanted fold: threads write to different elements without a lock, and the
    // results keep fold order whichever finishes first.
    std::vector<std::optional<FoldResult>> slots(wanted.size());
    std::mutex progressMutex;
    std::int32_t finished = 0;
    const auto runOne = [&](std::size_t slot, WorkerPool& steps) {
        if (Cancelled(options)) return;
        FoldResult result = RunFold(model, options, seed, holdOut, wanted[slot], steps);
        if (result.cancelled) return;
        slots[slot] = std::move(result);
        if (progress) {
            // The count and the call share the lock, so progress receives 1, 2, 3 in order.
            const std::lock_guard<std::mutex> lock(progressMutex);
            progress(++finished);
        }
    };
    if (wanted.size() > 1 && pool.Threads() > 1) {
        // Side by side, every step of a fold on the thread that runs it: sharing the
        // steps on the pool that runs the folds would make them wait for one another.
        pool.Run(int(wanted.size()), [&](int slot) {
            WorkerPool alone(1);
            runOne(std::size_t(slot), alone);
        });
    } else {
        for (std::size_t slot = 0; slot < wanted.size(); ++slot) runOne(slot, pool);
    }

    CrossValidation result;
    for (std::optional<FoldResult>& slot : slots)
        if (slot) result.folds.push_back(std::move(*slot));
    // A slot stays empty only when its fold was cancelled or never started, since an error leaves
    // by exception.
    result.cancelled = result.folds.size() < wanted.size();
    result.summary = SummariseFolds(result.folds);
    return result;
}

}  // namespace formes
