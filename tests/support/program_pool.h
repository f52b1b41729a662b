#pragma once
// The pool the tests hand to the engine's routines where a program hands its own:
// the hardware's threads, sharing as a program's pool does, made at its first use.
// The tests of the shared paths make pools of their own, of every count.

#include "worker_pool.h"

namespace formes::testing {

inline WorkerPool& ProgramPool() {
    static WorkerPool pool(HardwareThreads());
    return pool;
}

}  // namespace formes::testing
