#include "repeated_runs.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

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

// `alone` null: the run shares its large steps on the default pool; otherwise every
// step stays on this thread, beside the other runs.
void RunOne(const AnnModel& base, AnnModel& model, const RepeatedRunsOptions& options,
            const RepeatedRunsCallbacks& callbacks, Slot& slot, WorkerPool* alone) {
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
    slot.run.result = alone ? RunAutoLearning(model, options.run, run, *alone)
                            : RunAutoLearning(model, options.run, run);
    if (cancelled) return;
    slot.run.evaluation = alone ? Evaluate(model, options.includeShapesInEvaluation, *alone)
                                : Evaluate(model, options.includeShapesInEvaluation);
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
                               const RepeatedRunsCallbacks& callbacks) {
    const std::int32_t count = std::max<std::int32_t>(options.runs, 0);
    std::vector<Slot> slots(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        slots[std::size_t(i)].run.seed = options.firstSeed + std::uint32_t(i);

    int threads = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, std::max<std::int32_t>(count, 1));

    // The runs are handed out in seed order, so that every run below a failing one
    // has been started and finishes: the lowest error is the same on every count
    // of threads.
    std::atomic<std::int32_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<std::int32_t> finished{0};
    std::mutex progressMutex;
    // Runs side by side each keep to their own thread: sharing their large steps on
    // the one default pool made them wait for it in turn.
    const auto work = [&] {
        AnnModel copy = model;
        std::optional<WorkerPool> alone;
        if (threads > 1) alone.emplace(1);
        for (;;) {
            if (failed.load() || Cancelled(callbacks)) return;
            const std::int32_t i = next.fetch_add(1);
            if (i >= count) return;
            Slot& slot = slots[std::size_t(i)];
            try {
                RunOne(model, copy, options, callbacks, slot, alone ? &*alone : nullptr);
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
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    std::exception_ptr callerError;
    try {
        work();
    } catch (...) {
        callerError = std::current_exception();  // copying the model failed
    }
    for (std::thread& thread : pool) thread.join();
    if (callerError) std::rethrow_exception(callerError);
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
