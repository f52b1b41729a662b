#pragma once
// The blocks of the program's heap counted as operator new hands them out (the
// global operators are replaced in heap_counter.cpp), for benchmarks that report
// how much memory a piece of work takes at its peak. Counting is off until asked
// for: the counters are shared by every thread, and timed work on many threads would
// wait on them.

#include <cstddef>

namespace formes::bench {

// Counts the blocks that operator new hands out from now on (or stops counting).
void CountHeap(bool on);

// Bytes held in counted blocks from operator new now.
std::size_t HeapInUse();

// The most HeapInUse() has been since the last ResetHeapPeak().
std::size_t HeapPeak();
void ResetHeapPeak();

}  // namespace formes::bench
