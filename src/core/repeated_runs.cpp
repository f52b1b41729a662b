#include "repeated_runs.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "analysis.h"
#include "evaluation.h"
#include "random_weights.h"
#include "worker_pool.h"

namespace formes {
namespace {

bool Cancelled(const RepeatedRunsCallbacks& callbacks) {
    return callbacks.cancel && callbacks.cancel->load(std::memory_order_relaxed);
}

// The run's recognitions and learning steps may share their work on `steps`. False
// when it was cancelled.
bool RunOne(const AnnModel& base, AnnModel& model, const RepeatedRunsOptions& options,
            const RepeatedRunsCallbacks& callbacks, RepeatedRun& done, WorkerPool& steps) {
    // The copy starts as the caller's model is, outputs and recognition included.
    model.Weights = base.Weights;
    model.Winner = base.Winner;
    model.RunnerUp = base.RunnerUp;
    if (callbacks.prepare) callbacks.prepare(model, done.seed);

    bool cancelled = false;
    AutoLearningCallbacks run;
    run.beforeStep = [&](std::int64_t step) {
        cancelled = cancelled || Cancelled(callbacks);
        return cancelled || (options.maxSteps && step >= *options.maxSteps);
    };
    run.continuity = callbacks.continuity;
    done.result = RunAutoLearning(model, options.run, run, steps);
    if (cancelled) return false;
    done.evaluation = Evaluate(model, options.includeShapesInEvaluation, steps);
    if (options.keepWeights) done.weights = model.Weights;
    if (options.measureRate) done.rate = RateOf(AnalyseEntries(model), EntrySet::All);
    return true;
}

// The median of whole counts kept as how many runs made each: far fewer entries
// than runs, since runs of the same lists end on a few hundred lengths.
class CountMedian {
  public:
    void Add(std::int64_t value) {
        ++runsBy_[value];
        ++total_;
    }

    double Median() const {
        if (total_ == 0) return 0;
        const std::int64_t low = (total_ - 1) / 2;
        const std::int64_t high = total_ / 2;
        std::optional<std::int64_t> lowValue;
        std::int64_t before = 0;
        for (const auto& [value, runs] : runsBy_) {
            if (!lowValue && low < before + runs) lowValue = value;
            // Each half is exact in a double for any count of steps a run can reach.
            if (high < before + runs)
                return low == high ? double(value) : double(*lowValue) / 2 + double(value) / 2;
            before += runs;
        }
        return 0;
    }

  private:
    std::map<std::int64_t, std::int64_t> runsBy_;
    std::int64_t total_ = 0;
};

// How one run ended: finished (its run), cancelled (neither), or failed.
struct Outcome {
    std::optional<RepeatedRun> run;
    std::exception_ptr error;
};

// The runs' outcomes, finished in any order and given on in seed order. The runs
// are handed out in seed order too, and never more than `ahead` past the lowest
// outcome not yet given on: each waits in its place of a ring of that size. One
// thread at a time gives on, outside any lock that the runs wait for.
class InOrder {
  public:
    InOrder(std::int32_t count, int threads, const RepeatedRunsCallbacks& callbacks,
            const std::function<void(RepeatedRun&&)>& take)
        : count_(count),
          ahead_(std::max(1, std::min(count, kRunsAheadPerThread * threads))),
          callbacks_(callbacks),
          take_(take),
          places_(std::size_t(ahead_)),
          ready_(new std::atomic<bool>[places_.size()]) {
        for (std::size_t i = 0; i < places_.size(); ++i) ready_[i] = false;
    }

    // The index of the next run to start, or nullopt when no more may start.
    std::optional<std::int32_t> NextRun() {
        std::int32_t next = started_.load();
        for (;;) {
            if (stopped_ || Cancelled(callbacks_) || next >= count_) return std::nullopt;
            if (next >= givenOn_.load() + ahead_) {
                // Rare: a run far slower than the others holds up its place.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                next = started_.load();
            } else if (started_.compare_exchange_weak(next, next + 1)) {
                return next;
            }
        }
    }

    void Finish(std::int32_t index, Outcome outcome) {
        // The runs below a failing one have all started and finish; none above starts.
        if (outcome.error) stopped_ = true;
        if (outcome.run && callbacks_.progress) {
            const std::lock_guard<std::mutex> lock(progressMutex_);
            callbacks_.progress(++finished_);
        }
        const std::size_t place = Place(index);
        places_[place] = std::move(outcome);
        ready_[place] = true;
        GiveOn();
    }

    // Once every run handed out has finished: the summary, or the error of the
    // lowest seed.
    RepeatedRunsSummary Summary() {
        if (error_) std::rethrow_exception(error_);
        summary_.cancelled = summary_.runs < count_;
        summary_.medianRecognitions = recognitions_.Median();
        return summary_;
    }

  private:
    std::size_t Place(std::int32_t index) const { return std::size_t(index % ahead_); }

    // Gives on every outcome that is next in order; a thread that finds another at
    // it leaves the work to that one, which looks again after it stops.
    void GiveOn() {
        for (;;) {
            std::unique_lock<std::mutex> giving(givingMutex_, std::try_to_lock);
            if (!giving.owns_lock()) return;
            for (std::int32_t next = givenOn_.load(); next < count_ && ready_[Place(next)];
                 next = givenOn_.load()) {
                Outcome done = std::move(places_[Place(next)]);
                places_[Place(next)] = Outcome();
                ready_[Place(next)] = false;
                Give(done);
                givenOn_ = next + 1;  // frees the place for the run `ahead_` later
            }
            giving.unlock();
            // An outcome put in place after the last look and before the unlock.
            const std::int32_t next = givenOn_.load();
            if (next >= count_ || !ready_[Place(next)]) return;
        }
    }

    void Give(Outcome& done) {
        if (error_) return;  // after an error, nothing more is given on
        if (done.error) {
            error_ = done.error;
            return;
        }
        if (!done.run) return;
        if (!done.run->result.stopped) ++summary_.metRule;
        recognitions_.Add(done.run->result.recognitions);
        ++summary_.runs;
        try {
            take_(std::move(*done.run));
        } catch (...) {
            error_ = std::current_exception();
            stopped_ = true;
        }
    }

    const std::int32_t count_;
    const std::int32_t ahead_;
    const RepeatedRunsCallbacks& callbacks_;
    const std::function<void(RepeatedRun&&)>& take_;

    std::atomic<std::int32_t> started_{0};
    std::atomic<std::int32_t> givenOn_{0};
    std::atomic<bool> stopped_{false};
    std::vector<Outcome> places_;                 // run i waits in place i % ahead_
    std::unique_ptr<std::atomic<bool>[]> ready_;  // whether its place holds it

    std::mutex progressMutex_;
    std::int32_t finished_ = 0;

    // Held by the thread giving on; what it alone changes.
    std::mutex givingMutex_;
    std::exception_ptr error_;
    RepeatedRunsSummary summary_;
    CountMedian recognitions_;
};

}  // namespace

void DrawSeededStart(AnnModel& model, std::uint32_t seed, float interval) {
    RandomSource random;
    random.Seed(seed);
    // A redraw takes one draw per pixel of every class, in the imports' order.
    InitializeWeights(model, random, interval);
    InitializeWeights(model, random, interval);
}

RepeatedRunsSummary StreamRepeated(const AnnModel& model, const RepeatedRunsOptions& options,
                                   const RepeatedRunsCallbacks& callbacks, WorkerPool& pool,
                                   const std::function<void(RepeatedRun&& run)>& take) {
    const std::int32_t count = std::max<std::int32_t>(options.runs, 0);
    const int lanes = std::min(pool.Threads(), std::max<std::int32_t>(count, 1));
    InOrder runs(count, lanes, callbacks, take);
    const auto work = [&](WorkerPool& steps) {
        AnnModel copy = model;
        while (const std::optional<std::int32_t> i = runs.NextRun()) {
            Outcome outcome;
            RepeatedRun done;
            done.seed = options.firstSeed + std::uint32_t(*i);
            try {
                if (RunOne(model, copy, options, callbacks, done, steps))
                    outcome.run = std::move(done);
            } catch (...) {
                outcome.error = std::current_exception();
            }
            const bool failed = bool(outcome.error);
            runs.Finish(*i, std::move(outcome));
            if (failed) return;
        }
    };
    RunLanesAlone(pool, lanes, work);
    return runs.Summary();
}

std::optional<RepeatedRun> RunOneRepeated(const AnnModel& model, const RepeatedRunsOptions& options,
                                          const RepeatedRunsCallbacks& callbacks,
                                          std::uint32_t seed, WorkerPool& steps) {
    AnnModel copy = model;
    RepeatedRun run;
    run.seed = seed;
    if (!RunOne(model, copy, options, callbacks, run, steps)) return std::nullopt;
    return run;
}

RepeatedRunsResult RunRepeated(const AnnModel& model, const RepeatedRunsOptions& options,
                               const RepeatedRunsCallbacks& callbacks, WorkerPool& pool) {
    RepeatedRunsResult result;
    const RepeatedRunsSummary summary =
        StreamRepeated(model, options, callbacks, pool,
                       [&result](RepeatedRun&& run) { result.runs.push_back(std::move(run)); });
    result.cancelled = summary.cancelled;
    result.metRule = summary.metRule;
    result.medianRecognitions = summary.medianRecognitions;
    return result;
}

}  // namespace formes
