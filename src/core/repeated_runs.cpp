#include "repeated_runs.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>

#include "evaluation.h"
#include "random_weights.h"
#include "worker_pool.h"

namespace formes {
namespace {

struct Slot {
    RepeatedRun run;
    bool finished = false;  // not cancelled, no error
    std::exception_ptr error;
};

bool Cancelled(const RepeatedRunsCallbacks& callbacks) {
    return callbacks.cancel && callbacks.cancel->load(std::memory_order_relaxed);
}

// The run's recognitions and learning steps may share their work on `steps`.
void RunOne(const AnnModel& base, AnnModel& model, const RepeatedRunsOptions& options,
            const RepeatedRunsCallbacks& callbacks, Slot& slot, WorkerPool& steps) {
    // The copy starts as the caller's model is, outputs and recognition included.
    model.Weights = base.Weights;
    model.Winner = base.Winner;
    model.RunnerUp = base.RunnerUp;
    if (callbacks.prepare) callbacks.prepare(model, slot.run.seed);

    bool cancelled = false;
    AutoLearningCallbacks run;
    run.beforeStep = [&](std::int64_t step) {
        cancelled = cancelled || Cancelled(callbacks);
        return cancelled || (options.maxSteps && step >= *options.maxSteps);
    };
    run.continuity = callbacks.continuity;
    slot.run.result = RunAutoLearning(model, options.run, run, steps);
    if (cancelled) return;
    slot.run.evaluation = Evaluate(model, options.includeShapesInEvaluation, steps);
    if (options.keepWeights) slot.run.weights = model.Weights;
    slot.finished = true;
}

double Median(std::vector<std::int64_t> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) return double(values[middle]);
    // Each half is exact in a double for any count of steps a run can reach.
    return double(values[middle - 1]) / 2 + double(values[middle]) / 2;
}

}  // namespace

void DrawSeededStart(AnnModel& model, std::uint32_t seed, float interval) {
    RandomSource random;
    random.Seed(seed);
    // A redraw takes one draw per pixel of every class, in the imports' order.
    InitializeWeights(model, random, interval);
    InitializeWeights(model, random, interval);
}

RepeatedRunsResult RunRepeated(const AnnModel& model, const RepeatedRunsOptions& options,
                               const RepeatedRunsCallbacks& callbacks, WorkerPool& pool) {
    const std::int32_t count = std::max<std::int32_t>(options.runs, 0);
    std::vector<Slot> slots(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        slots[std::size_t(i)].run.seed = options.firstSeed + std::uint32_t(i);

    // The runs are handed out in seed order, so that every run below a failing one
    // has been started and finishes: the lowest error is the same on every count
    // of threads.
    std::atomic<std::int32_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<std::int32_t> finished{0};
    std::mutex progressMutex;
    const auto work = [&](WorkerPool& steps) {
        AnnModel copy = model;
        for (;;) {
            if (failed.load() || Cancelled(callbacks)) return;
            const std::int32_t i = next.fetch_add(1);
            if (i >= count) return;
            Slot& slot = slots[std::size_t(i)];
            try {
                RunOne(model, copy, options, callbacks, slot, steps);
            } catch (...) {
                slot.error = std::current_exception();
                failed.store(true);
                return;
            }
            if (slot.finished && callbacks.progress) {
                const std::lock_guard<std::mutex> lock(progressMutex);
                callbacks.progress(finished.fetch_add(1) + 1);
            }
        }
    };
    // Runs side by side each keep to their own thread, on a pool of one: sharing
    // their steps on one pool would make them wait for it in turn.
    const int lanes = std::min(pool.Threads(), std::max<std::int32_t>(count, 1));
    if (lanes == 1) {
        work(pool);
    } else {
        pool.Run(lanes, [&](int) {
            WorkerPool alone(1);
            work(alone);
        });
    }
    for (const Slot& slot : slots)
        if (slot.error) std::rethrow_exception(slot.error);

    RepeatedRunsResult result;
    std::vector<std::int64_t> recognitions;
    for (Slot& slot : slots) {
        if (!slot.finished) continue;
        if (!slot.run.result.stopped) ++result.metRule;
        recognitions.push_back(slot.run.result.recognitions);
        result.runs.push_back(std::move(slot.run));
    }
    result.cancelled = std::int32_t(result.runs.size()) < count;
    result.medianRecognitions = Median(std::move(recognitions));
    return result;
}

}  // namespace formes
