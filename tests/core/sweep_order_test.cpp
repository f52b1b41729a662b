// Tasks side by side, results in order: the order, the bound on the tasks ahead and
// the error of the lowest failing task, for several thread counts.

#include "sweep_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace formes {
namespace {

// Tasks of uneven lengths, so that they finish out of order.
void Uneven(std::int64_t task) {
    std::this_thread::sleep_for(std::chrono::microseconds((task * 7919) % 13 * 150));
}

TEST(RunTasksInOrder, GivesEveryResultInOrderOnEveryThreadCount) {
    for (const int threads : {1, 2, 5, 16}) {
        WorkerPool pool(threads);
        std::vector<std::int64_t> given;
        std::atomic<int> running{0};
        std::atomic<int> mostRunning{0};
        RunTasksInOrder(
            300, pool,
            [&](std::int64_t task, WorkerPool& steps) {
                // Side by side, each task has a pool of its own thread.
                if (threads > 1) {
                    EXPECT_EQ(steps.Threads(), 1);
                }
                const int now = ++running;
                for (int most = mostRunning;
                     now > most && !mostRunning.compare_exchange_weak(most, now);) {
                }
                Uneven(task);
                --running;
                return std::to_string(task * task);
            },
            [&](std::int64_t task, std::string&& result) {
                EXPECT_EQ(result, std::to_string(task * task));
                given.push_back(task);
            });
        ASSERT_EQ(given.size(), 300u) << threads;
        for (std::size_t i = 0; i < given.size(); ++i) ASSERT_EQ(given[i], std::int64_t(i));
        EXPECT_LE(mostRunning.load(), threads);
    }
}

TEST(RunTasksInOrder, AnErrorGivesTheTasksBeforeItThenTheLowestError) {
    for (const int threads : {1, 3, 8}) {
        WorkerPool pool(threads);
        std::vector<std::int64_t> given;
        try {
            RunTasksInOrder(
                200, pool,
                [&](std::int64_t task, WorkerPool&) -> std::string {
                    // The higher failing task ends first.
                    if (task == 41) throw std::runtime_error("task 41");
                    if (task == 40) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        throw std::runtime_error("task 40");
                    }
                    return "";
                },
                [&](std::int64_t task, std::string&&) { given.push_back(task); });
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "task 40") << threads;
        }
        ASSERT_EQ(given.size(), 40u) << threads;
        for (std::size_t i = 0; i < given.size(); ++i) EXPECT_EQ(given[i], std::int64_t(i));
    }
}

TEST(RunTasksInOrder, AFailingTakeStopsTheTasks) {
    WorkerPool pool(4);
    std::atomic<std::int64_t> started{0};
    std::int64_t given = 0;
    EXPECT_THROW(RunTasksInOrder(
                     100000, pool,
                     [&](std::int64_t, WorkerPool&) {
                         ++started;
                         return std::string();
                     },
                     [&](std::int64_t task, std::string&&) {
                         ++given;
                         if (task == 10) throw std::runtime_error("disk full");
                     }),
                 std::runtime_error);
    EXPECT_EQ(given, 11);
    // The tasks ahead of the failing take are bounded, not the whole sweep.
    EXPECT_LE(started.load(), 11 + 4 * kTasksAheadPerThread);
}

}  // namespace
}  // namespace formes
