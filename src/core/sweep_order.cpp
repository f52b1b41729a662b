/*
 * Runs numbered tasks on several lanes and hands their results on in number order. Each lane
 * loops: it draws a number from Next, runs the task, and passes its result or exception to Finish,
 * which parks it in a map until every lower number has been dealt with. The lanes share one
 * Ordered under its mutex, and the error kept there is rethrown after the lanes have ended.
 */
#include "sweep_order.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>

namespace formes {
namespace {

struct Outcome {
    std::string result;
    std::exception_ptr error;
};

// The tasks handed out in order and their outcomes waiting for their turn. One
// thread at a time gives on, outside the lock, so that a slow `take` (a full pipe)
// holds up no task.
class Ordered {
  public:
    Ordered(std::int64_t count, std::int64_t ahead,
            const std::function<void(std::int64_t, std::string&&)>& take)
        : count_(count), ahead_(ahead), take_(take) {}

    std::optional<std::int64_t> Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Bounds the parked outcomes: with 4 lanes ahead_ is 1024, so while task 0 is unfinished
        // task 1023 may start but task 1024 waits. A lane waits only when task givenOn_ is already
        // handed out, so the window can still move.
        room_.wait(lock, [&] { return stopped_ || next_ >= count_ || next_ < givenOn_ + ahead_; });
        if (stopped_ || next_ >= count_) return std::nullopt;
        return next_++;
    }

    void Finish(std::int64_t task, Outcome outcome) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (outcome.error) stopped_ = true;  // the tasks above it need not start
        waiting_.emplace(task, std::move(outcome));
        if (giving_) return;  // the thread giving on looks again before it stops
        giving_ = true;
        for (auto it = waiting_.find(givenOn_); it != waiting_.end();
             it = waiting_.find(givenOn_)) {
            Outcome done = std::move(it->second);
            waiting_.erase(it);
            const std::int64_t index = givenOn_;
            // Outcomes are reached in task order, so if task 5 fails before task 3 does, the error
            // of 3 is still the one kept. Later results are dropped, but givenOn_ goes on
            // advancing.
            if (!error_ && done.error) error_ = done.error;
            if (!error_) {
                // giving_ stays true while the lock is released, so other lanes only park their
                // outcomes and take_ is never entered twice at once.
                lock.unlock();
                std::exception_ptr failed;
                try {
                    take_(index, std::move(done.result));
                } catch (...) {
                    failed = std::current_exception();
                }
                lock.lock();
                if (failed && !error_) {
                    error_ = failed;
                    stopped_ = true;
                }
            }
            ++givenOn_;
            room_.notify_all();
        }
        // Cleared under the same lock as the lookup that found nothing, so no outcome can slip in
        // between unseen.
        giving_ = false;
        room_.notify_all();
    }

    void RethrowError() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (error_) std::rethrow_exception(error_);
    }

  private:
    const std::int64_t count_;
    const std::int64_t ahead_;
    const std::function<void(std::int64_t, std::string&&)>& take_;

    std::mutex mutex_;
    std::condition_variable room_;
    std::int64_t next_ = 0;
    std::int64_t givenOn_ = 0;
    bool stopped_ = false;
    bool giving_ = false;
    std::exception_ptr error_;
    std::map<std::int64_t, Outcome> waiting_;
};

}  // namespace

void RunTasksInOrder(std::int64_t count, WorkerPool& pool,
                     const std::function<std::string(std::int64_t task, WorkerPool& steps)>& run,
                     const std::function<void(std::int64_t task, std::string&& result)>& take) {
    if (count <= 0) return;
    const int lanes = int(std::min<std::int64_t>(pool.Threads(), count));
    Ordered tasks(count, kTasksAheadPerThread * lanes, take);
    const auto work = [&](WorkerPool& steps) {
        while (const std::optional<std::int64_t> task = tasks.Next()) {
            Outcome outcome;
            try {
                outcome.result = run(*task, steps);
            } catch (...) {
                outcome.error = std::current_exception();
            }
            tasks.Finish(*task, std::move(outcome));
        }
    };
    RunLanesAlone(pool, lanes, work);
    tasks.RethrowError();
}

}  // namespace formes
