#include "worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace formes {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceForEveryJob) {
    for (int threads : {1, 2, 3, HardwareThreads()}) {
        WorkerPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        for (int tasks : {0, 1, 2, 7, 100}) {
            std::vector<std::atomic<int>> calls(static_cast<std::size_t>(tasks));
            for (int job = 0; job < 30; ++job)
                pool.Run(tasks, [&](int task) { calls[std::size_t(task)].fetch_add(1); });
            for (int task = 0; task < tasks; ++task)
                EXPECT_EQ(calls[std::size_t(task)].load(), 30) << threads << " " << task;
        }
    }
}

TEST(WorkerPool, RethrowsTheLowestTasksExceptionAfterEveryTaskRan) {
    for (int threads : {1, 4}) {
        WorkerPool pool(threads);
        std::atomic<int> ran{0};
        try {
            pool.Run(9, [&](int task) {
                ran.fetch_add(1);
                if (task == 3 || task == 6)
                    throw std::runtime_error("task " + std::to_string(task));
            });
            FAIL() << "nothing thrown";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "task 3");
        }
        EXPECT_EQ(ran.load(), 9);
        // The pool still works after a job that threw.
        std::atomic<int> calls{0};
        pool.Run(5, [&](int) { calls.fetch_add(1); });
        EXPECT_EQ(calls.load(), 5);
    }
}

TEST(WorkerPool, CountsBelowOneMeanTheCallerAlone) {
    EXPECT_EQ(WorkerPool(0).Threads(), 1);
    EXPECT_EQ(WorkerPool(-3).Threads(), 1);
}

// Counts how many of the next 64 jobs of `work` units the chooser shares.
int SharedOf64(ShareChooser& chooser, std::int64_t work) {
    int shared = 0;
    for (int i = 0; i < 64; ++i) shared += chooser.Share(work);
    return shared;
}

// Runs 64 jobs of `work` units that take `alone` or `shared` nanoseconds, except
// the first after each change of way, which takes 100 times as long (a pool that
// wakes, or one that spins beside the caller) and must not count; the count shared.
int Run64(ShareChooser& chooser, std::int64_t work, std::int64_t alone, std::int64_t shared) {
    int count = 0;
    std::optional<bool> last;
    for (int i = 0; i < 64; ++i) {
        const bool share = chooser.Share(work);
        const std::int64_t time = share ? shared : alone;
        chooser.Record(work, share, last && *last != share ? 100 * time : time);
        last = share;
        count += share;
    }
    return count;
}

TEST(ShareChooser, SharesWhatRanFasterSharedAndTriesTheOtherWayNowAndThen) {
    ShareChooser chooser;
    // Nothing measured: shared first, the first job not counted, then alone.
    EXPECT_TRUE(chooser.Share(100'000));
    chooser.Record(100'000, true, 90'000'000);
    EXPECT_TRUE(chooser.Share(100'000));
    chooser.Record(100'000, true, 900'000);
    EXPECT_FALSE(chooser.Share(100'000));
    chooser.Record(100'000, false, 30'000'000);
    EXPECT_FALSE(chooser.Share(100'000));
    chooser.Record(100'000, false, 300'000);
    // Alone is faster: shared three jobs in a row in 32.
    EXPECT_EQ(Run64(chooser, 100'000, 300'000, 400'000), 6);
    EXPECT_EQ(SharedOf64(chooser, 100'000), 6);
    // Shared jobs turn faster: once their times come in, most jobs are shared.
    for (int round = 0; round < 4; ++round) Run64(chooser, 100'000, 300'000, 100'000);
    EXPECT_EQ(SharedOf64(chooser, 100'000), 58);
    // Another size keeps its own times.
    chooser.Record(3'000'000, true, 1'000'000);
    chooser.Record(3'000'000, false, 3'000'000);
    EXPECT_EQ(SharedOf64(chooser, 3'000'000), 58);
    // A job that takes 20 ms or more shared is always shared.
    chooser.Record(1'000'000'000, true, 100'000'000);
    chooser.Record(1'000'000'000, false, 1'000);
    EXPECT_EQ(SharedOf64(chooser, 1'000'000'000), 64);
}

TEST(ParseThreadCount, WholeNumbersFromOneOnly) {
    EXPECT_EQ(ParseThreadCount("1"), 1);
    EXPECT_EQ(ParseThreadCount("15"), 15);
    EXPECT_EQ(ParseThreadCount("1024"), 1024);
    for (const char* text : {"", "0", "-2", "1025", "3.5", " 4", "4 ", "four", "0x4"})
        EXPECT_EQ(ParseThreadCount(text), std::nullopt) << '"' << text << '"';
}

}  // namespace
}  // namespace formes
