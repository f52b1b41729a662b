#pragma once
// Every block of the program's heap counted as operator new hands it out (the
// global operators are replaced in heap_counter.cpp), for benchmarks that report
// how much memory a piece of work takes at its peak.

#include <cstddef>

namespace formes::bench {

// Bytes held in blocks from operator new now.
std::size_t HeapInUse();

// The most HeapInUse() has been since the last ResetHeapPeak().
std::size_t HeapPeak();
void ResetHeapPeak();

}  // namespace formes::bench
