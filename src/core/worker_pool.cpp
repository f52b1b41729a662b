#include "worker_pool.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>

namespace formes {

namespace {

// How long a thread spins before sleeping: long enough for the next job of a loop
// (the learning step after a recognition, the next recognition of automatic
// learning) to find the threads awake.
constexpr std::chrono::microseconds kSpinTime{200};

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins while waiting() holds, for about kSpinTime at most (a pause lasts from a
// few to some 40 nanoseconds, depending on the processor); returns whether it still
// holds. The processor is given up now and then, so that on a machine busy with
// other work the spinning takes little from the threads that have work to do.
template <typename Waiting>
bool SpinWhile(const Waiting& waiting) {
    const auto end = std::chrono::steady_clock::now() + kSpinTime;
    for (int spin = 1;; ++spin) {
        if (!waiting()) return false;
        Pause();
        if (spin % 64 == 0) {
            if (std::chrono::steady_clock::now() >= end) return waiting();
            std::this_thread::yield();
        }
    }
}

constexpr std::uint64_t Packed(std::uint32_t generation, int tasks, int next) {
    return (std::uint64_t(generation) << 32) | (std::uint64_t(tasks) << 16) | std::uint64_t(next);
}

}  // namespace

WorkerPool::WorkerPool(int threads, Sharing sharing)
    : threads_(threads < 1 ? 1 : threads),
      sharing_(sharing),
      calls_(std::make_unique<Call[]>(std::size_t(threads_))) {
    workers_.reserve(std::size_t(threads_ - 1));
    for (int worker = 0; worker + 1 < threads_; ++worker)
        workers_.emplace_back([this, worker] { Work(calls_[std::size_t(worker)]); });
}

WorkerPool::~WorkerPool() {
    stop_.store(true, std::memory_order_release);
    for (std::size_t worker = 0; worker < workers_.size(); ++worker) {
        Call& call = calls_[worker];
        {
            std::lock_guard lock(call.mutex);
            call.generation.fetch_add(1, std::memory_order_seq_cst);
        }
        call.wake.notify_one();
    }
    for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::Run(int tasks, const std::function<void(int)>& task) {
    if (tasks <= 0) return;
    if (threads_ == 1 || tasks == 1) {
        std::exception_ptr first;
        for (int i = 0; i < tasks; ++i) {
            try {
                task(i);
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
        return;
    }
    std::lock_guard runLock(runMutex_);
    const int count = tasks < kMaxTasks ? tasks : kMaxTasks;
    const std::uint32_t generation = ++generation_;
    job_ = &task;
    error_ = nullptr;
    done_.store(0, std::memory_order_relaxed);
    next_.store(Packed(generation, count, 0), std::memory_order_release);
    // The caller takes a task too: count - 1 threads are enough.
    const int called = std::min(count - 1, int(workers_.size()));
    for (int worker = 0; worker < called; ++worker) {
        Call& call = calls_[std::size_t(worker)];
        call.generation.store(generation, std::memory_order_seq_cst);
        // Read after the store, as the thread sets the flag before reading the
        // generation: either it sees this job, or it is seen asleep.
        if (call.asleep.load(std::memory_order_seq_cst)) {
            { std::lock_guard lock(call.mutex); }
            call.wake.notify_one();
        }
    }

    TakeTasks(generation);
    if (SpinWhile([&] { return done_.load(std::memory_order_acquire) < count; })) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) >= count; });
    }
    if (error_) std::rethrow_exception(error_);
}

void WorkerPool::TakeTasks(std::uint32_t generation) {
    std::uint64_t current = next_.load(std::memory_order_acquire);
    for (;;) {
        const int tasks = int((current >> 16) & 0xffff);
        const int next = int(current & 0xffff);
        if (std::uint32_t(current >> 32) != generation || next >= tasks) return;
        if (!next_.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            continue;
        // The job cannot end before this task is done, so job_ is still its own.
        try {
            (*job_)(next);
        } catch (...) {
            std::lock_guard lock(errorMutex_);
            if (!error_ || next < errorTask_) {
                error_ = std::current_exception();
                errorTask_ = next;
            }
        }
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == tasks) {
            std::lock_guard lock(mutex_);
            finished_.notify_one();
        }
        current = next_.load(std::memory_order_acquire);
    }
}

void WorkerPool::Work(Call& call) {
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t generation = seen;
        if (SpinWhile([&] {
                generation = call.generation.load(std::memory_order_acquire);
                return generation == seen;
            })) {
            std::unique_lock lock(call.mutex);
            call.asleep.store(true, std::memory_order_seq_cst);
            call.wake.wait(lock,
                           [&] { return call.generation.load(std::memory_order_seq_cst) != seen; });
            call.asleep.store(false, std::memory_order_relaxed);
            generation = call.generation.load(std::memory_order_acquire);
        }
        if (stop_.load(std::memory_order_acquire)) return;
        seen = generation;
        TakeTasks(seen);
    }
}

namespace {

// Jobs that take this long shared are always shared.
constexpr std::int64_t kLongJobNanoseconds = 20'000'000;

// Of every kExploreEvery jobs, kExploreJobs in a row go the way that measured
// slower, to notice a change (the first of them may only wake the pool).
constexpr std::uint32_t kExploreEvery = 32;
constexpr std::uint32_t kExploreJobs = 3;

int BucketOf(std::int64_t work) {
    int bucket = 0;
    while (work > 1 && bucket < 63) {
        work >>= 1;
        ++bucket;
    }
    return bucket;
}

}  // namespace

bool ShareChooser::Share(std::int64_t work) {
    Bucket& bucket = buckets_[BucketOf(work)];
    const std::uint32_t job = bucket.jobs.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t alone = bucket.alone.load(std::memory_order_relaxed);
    const std::int64_t shared = bucket.shared.load(std::memory_order_relaxed);
    bool share = true;
    // A long job loses at most a few milliseconds to a thread put aside: it is
    // always shared, and never tried alone.
    if (shared == 0 || double(shared) * double(work) / 1000 > double(kLongJobNanoseconds)) {
        share = true;
    } else if (alone == 0) {
        share = false;
    } else {
        const bool faster = shared < alone;
        share = job % kExploreEvery < kExploreJobs ? !faster : faster;
    }
    // The first job after a change of way is not counted: a shared one wakes the
    // threads, one alone still meets them spinning.
    bucket.skipNext.store(bucket.lastShared.exchange(share, std::memory_order_relaxed) != share,
                          std::memory_order_relaxed);
    return share;
}

void ShareChooser::Record(std::int64_t work, bool shared, std::int64_t nanoseconds) {
    Bucket& bucket = buckets_[BucketOf(work)];
    if (bucket.skipNext.exchange(false, std::memory_order_relaxed)) return;
    std::atomic<std::int64_t>& kept = shared ? bucket.shared : bucket.alone;
    // Picoseconds per unit, so that small jobs keep their resolution.
    const std::int64_t perUnit =
        std::max<std::int64_t>(1, nanoseconds * 1000 / std::max<std::int64_t>(1, work));
    const std::int64_t old = kept.load(std::memory_order_relaxed);
    kept.store(old == 0 ? perUnit : (old * 7 + perUnit) / 8, std::memory_order_relaxed);
}

int HardwareThreads() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : int(count);
}

std::optional<int> ParseThreadCount(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 1 || value > kMostThreads)
        return std::nullopt;
    return value;
}

std::string ThreadCountRefusal(std::string_view setting, std::string_view text) {
    return std::string(setting) + " needs a whole number from 1 to " +
           std::to_string(kMostThreads) + ", not \"" + std::string(text) + "\"";
}

void RunLanesAlone(WorkerPool& pool, int lanes,
                   const std::function<void(WorkerPool& steps)>& work) {
    if (lanes == 1) {
        work(pool);
        return;
    }
    pool.Run(lanes, [&](int) {
        WorkerPool alone(1);
        work(alone);
    });
}

}  // namespace formes
