#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

// Blocks are measured by the C library's own size of them, the same on the way in
// and out, whichever form of delete frees them.
void* Counted(void* block) {
    if (block == nullptr) throw std::bad_alloc();
    const std::size_t now = inUse += malloc_usable_size(block);
    for (std::size_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    return block;
}

void Released(void* block) noexcept {
    if (block == nullptr) return;
    inUse -= malloc_usable_size(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Counted(std::malloc(size ? size : 1)); }
void* operator new[](std::size_t size) { return Counted(std::malloc(size ? size : 1)); }
void operator delete(void* block) noexcept { Released(block); }
void operator delete[](void* block) noexcept { Released(block); }
void operator delete(void* block, std::size_t) noexcept { Released(block); }
void operator delete[](void* block, std::size_t) noexcept { Released(block); }

namespace formes::bench {

std::size_t HeapInUse() { return inUse; }
std::size_t HeapPeak() { return peak; }
void ResetHeapPeak() { peak = std::size_t(inUse); }

}  // namespace formes::bench
