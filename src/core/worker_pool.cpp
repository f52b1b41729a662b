#include "worker_pool.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace formes {

namespace {

// Spins before sleeping: about 50 microseconds, long enough for the next job of a
// loop (the next recognition of automatic learning) to find the workers awake.
constexpr int kSpins = 20000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

constexpr std::uint64_t Packed(std::uint32_t generation, int tasks, int next) {
    return (std::uint64_t(generation) << 32) | (std::uint64_t(tasks) << 16) | std::uint64_t(next);
}

}  // namespace

WorkerPool::WorkerPool(int threads) : threads_(threads < 1 ? 1 : threads) {
    workers_.reserve(std::size_t(threads_ - 1));
    for (int worker = 1; worker < threads_; ++worker) workers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        generation_.fetch_add(1, std::memory_order_release);
    }
    start_.notify_all();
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
    std::uint32_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        job_ = &task;
        error_ = nullptr;
        done_.store(0, std::memory_order_relaxed);
        generation = generation_.load(std::memory_order_relaxed) + 1;
        next_.store(Packed(generation, tasks < kMaxTasks ? tasks : kMaxTasks, 0),
                    std::memory_order_release);
        generation_.store(generation, std::memory_order_release);
    }
    start_.notify_all();

    TakeTasks(generation);
    const int count = tasks < kMaxTasks ? tasks : kMaxTasks;
    for (int spin = 0; spin < kSpins && done_.load(std::memory_order_acquire) < count; ++spin)
        Pause();
    if (done_.load(std::memory_order_acquire) < count) {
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

void WorkerPool::Work() {
    std::uint32_t seen = 0;
    for (;;) {
        for (int spin = 0; spin < kSpins && generation_.load(std::memory_order_acquire) == seen;
             ++spin)
            Pause();
        {
            std::unique_lock lock(mutex_);
            start_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
            if (stop_) return;
            seen = generation_.load(std::memory_order_relaxed);
        }
        TakeTasks(seen);
    }
}

namespace {

// Jobs that take this long shared are always shared.
constexpr std::int64_t kLongJobNanoseconds = 20'000'000;

// One job in this many goes the way that measured slower, to notice a change.
constexpr std::uint32_t kExploreEvery = 32;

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
    if (shared == 0) return true;
    // A long job loses at most a few milliseconds to a thread put aside: it is
    // always shared, and never tried alone.
    if (double(shared) * double(work) / 1000 > double(kLongJobNanoseconds)) return true;
    if (alone == 0) return false;
    const bool faster = shared < alone;
    return job % kExploreEvery == 0 ? !faster : faster;
}

void ShareChooser::Record(std::int64_t work, bool shared, std::int64_t nanoseconds) {
    Bucket& bucket = buckets_[BucketOf(work)];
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
    if (text.empty() || error != std::errc() || stop != end || value < 1 || value > 1024)
        return std::nullopt;
    return value;
}

namespace {

std::mutex defaultPoolMutex;
std::unique_ptr<WorkerPool> defaultPool;
int defaultThreads = 0;  // 0: the hardware's

}  // namespace

WorkerPool& DefaultPool() {
    std::lock_guard lock(defaultPoolMutex);
    if (!defaultPool)
        defaultPool =
            std::make_unique<WorkerPool>(defaultThreads > 0 ? defaultThreads : HardwareThreads());
    return *defaultPool;
}

void SetDefaultThreads(int threads) {
    std::lock_guard lock(defaultPoolMutex);
    defaultThreads = threads < 1 ? 1 : threads;
    if (defaultPool && defaultPool->Threads() != defaultThreads) defaultPool.reset();
}

}  // namespace formes
