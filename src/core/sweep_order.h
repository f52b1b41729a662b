#pragma once
// Many independent tasks side by side on a pool, their results given on in the
// tasks' order: task i's result is given as soon as it and every task before it are
// done, whatever order they finish in, and then forgotten.

#include <cstdint>
#include <functional>
#include <string>

#include "worker_pool.h"

namespace formes {

// How many tasks, for each thread, may be started past the lowest one not yet given
// on: the most results held at once.
inline constexpr std::int64_t kTasksAheadPerThread = 256;

// Runs tasks 0 .. count - 1. With several of the pool's threads, each task runs on
// one of them alone, with a pool of one thread for its own steps; with one thread or
// one task, one after the other with their steps shared on `pool`. `take` is called
// in task order, one call at a time, from whichever thread finished the next task.
// An error of a task stops the handing out of tasks; once the tasks under way end,
// the results of lower tasks have been given and the error is rethrown (that of
// the lowest task, as a plain loop would meet it). An error of `take` likewise.
void RunTasksInOrder(std::int64_t count, WorkerPool& pool,
                     const std::function<std::string(std::int64_t task, WorkerPool& steps)>& run,
                     const std::function<void(std::int64_t task, std::string&& result)>& take);

}  // namespace formes
