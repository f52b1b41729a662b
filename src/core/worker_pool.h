#pragma once
// A fixed set of threads that share the tasks of one job at a time with the calling
// thread. The threads are created once and wait between jobs (briefly spinning,
// then asleep), so that a job of a few hundred microseconds still pays. A job of a
// few tasks calls on only as many threads as it has tasks; the others go on
// waiting, and spin only for a while after a job of their own. Tasks are handed out
// one by one as threads come free, and the caller takes them too, so a thread the
// system has put aside never holds a job up by more than its one task.
//
// A program makes its pool once, of the count its user asked for, and hands it to
// every routine of the engine that may share its work; the pool keeps what its
// choosers learned of the machine. A pool of one thread runs everything on its
// caller. The engine keeps no pool of its own.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace formes {

// Chooses, for the jobs of one kind, between doing a job on its caller alone and
// sharing it on a pool, from how long jobs of about its size took lately each way.
// On a machine busy with other work, a thread the system puts aside for a few
// milliseconds can make a short shared job slower than the same job alone; the
// chooser then keeps such jobs alone, trying the other way now and then, a few
// jobs in a row. The first job after a change of way is not counted: the first
// shared one wakes threads that went to sleep meanwhile, the first alone one still
// meets them spinning, and neither says what the next jobs of its way will take.
// It only decides where a job runs, never what the job computes.
class ShareChooser {
  public:
    // Whether to share the next job of `work` units.
    bool Share(std::int64_t work);
    // Records that a job of `work` units took `nanoseconds`, shared or alone.
    void Record(std::int64_t work, bool shared, std::int64_t nanoseconds);
    // Asks whether to share a job of `work` units, runs job(share) and records the
    // time it took; returns what the job returns. A job that throws is not recorded.
    template <typename Job>
    std::invoke_result_t<const Job&, bool> Run(std::int64_t work, const Job& job) {
        const bool share = Share(work);
        const auto start = std::chrono::steady_clock::now();
        const auto record = [&] {
            Record(work, share,
                   std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count());
        };
        if constexpr (std::is_void_v<std::invoke_result_t<const Job&, bool>>) {
            job(share);
            record();
        } else {
            auto result = job(share);
            record();
            return result;
        }
    }

  private:
    // Jobs are grouped by the power of two of their size; the times are kept per
    // unit of work, smoothed (0: not measured yet).
    struct Bucket {
        std::atomic<std::int64_t> alone{0};
        std::atomic<std::int64_t> shared{0};
        std::atomic<std::uint32_t> jobs{0};
        std::atomic<bool> lastShared{false};  // the way of the latest job
        std::atomic<bool> skipNext{false};    // the next job's time is not counted
    };
    Bucket buckets_[64];
};

// How a pool decides whether a job that could be shared is shared.
enum class Sharing {
    // From the times that earlier jobs of the same kind and size took each way (a
    // ShareChooser per kind): what a program wants on a machine other work shares.
    Measured,
    // Every job that can be shared, whatever its size or its times: the tests and
    // benchmarks of the shared paths, which must take them every time.
    Always,
};

// The kinds of job the engine shares, each timed apart.
enum class SharedJob { Recognition, LearningStep, Evaluation };

class WorkerPool {
  public:
    // The most tasks of one job.
    static constexpr int kMaxTasks = 65535;

    // `threads` counts the calling thread: 1 creates no thread and runs every job on
    // the caller. Values below 1 count as 1.
    explicit WorkerPool(int threads, Sharing sharing = Sharing::Measured);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Threads() const { return threads_; }

    // Calls task(i) once for every i in 0 .. tasks - 1 (at most kMaxTasks), on the
    // pool's threads and the caller's, and returns when every call has returned.
    // When calls throw, the exception of the lowest task is rethrown here. Jobs asked
    // for from several threads run one after the other; a task must not start
    // another job on the same pool.
    void Run(int tasks, const std::function<void(int task)>& task);

    // Decides whether a job of `kind` and `work` units is shared (never with one
    // thread; else as the pool's Sharing says), runs job(share) and returns what it
    // returns. Where the job runs never changes what it computes.
    template <typename Job>
    std::invoke_result_t<const Job&, bool> Choose(SharedJob kind, std::int64_t work,
                                                  const Job& job) {
        if (threads_ == 1) return job(false);
        if (sharing_ == Sharing::Always) return job(true);
        return choosers_[static_cast<int>(kind)].Run(work, job);
    }
    // Whether every job that can be shared is.
    bool SharesEveryJob() const { return sharing_ == Sharing::Always && threads_ > 1; }

  private:
    // What the caller tells one thread: the latest job it is called on.
    struct alignas(64) Call {
        std::atomic<std::uint32_t> generation{0};
        std::atomic<bool> asleep{false};
        std::mutex mutex;
        std::condition_variable wake;
    };

    void Work(Call& call);
    // Takes and runs the tasks of job `generation` until none is left.
    void TakeTasks(std::uint32_t generation);

    const int threads_;
    const Sharing sharing_;
    ShareChooser choosers_[3];       // by SharedJob
    std::unique_ptr<Call[]> calls_;  // one per thread
    std::vector<std::thread> workers_;
    std::mutex runMutex_;           // one job at a time
    std::uint32_t generation_ = 0;  // the latest job's, under runMutex_
    std::atomic<bool> stop_{false};

    std::mutex mutex_;
    std::condition_variable finished_;
    const std::function<void(int)>* job_ = nullptr;
    // The job's generation (high 32 bits), task count (16) and next task (16): a
    // thread that wakes late sees that the job it was woken for is over. Each
    // counter on a cache line of its own, apart from what the waiting threads read.
    alignas(64) std::atomic<std::uint64_t> next_{0};
    alignas(64) std::atomic<int> done_{0};
    alignas(64) std::mutex errorMutex_;
    std::exception_ptr error_;
    int errorTask_ = 0;
};

// The number of threads the hardware runs at once, at least 1.
int HardwareThreads();

// The most threads a pool may be given.
inline constexpr int kMostThreads = 1024;

// A thread count as given to --threads or in FORMES_THREADS: a whole number from 1
// to kMostThreads, nothing else; nullopt otherwise.
std::optional<int> ParseThreadCount(std::string_view text);

// What is said of a thread count that is not one, given as `setting`: "SETTING needs
// a whole number from 1 to 1024, not "TEXT"".
std::string ThreadCountRefusal(std::string_view setting, std::string_view text);

// Calls work(pool) once when `lanes` is 1; else work(alone) on `lanes` of the pool's
// threads side by side, each with a pool of one of its own: lanes sharing their steps
// on one pool would make them wait for it in turn.
void RunLanesAlone(WorkerPool& pool, int lanes, const std::function<void(WorkerPool& steps)>& work);

}  // namespace formes
