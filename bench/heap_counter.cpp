/*
 * Replaces the global operator new and delete with versions that put a small header in front of
 * each block and, while counting is on, keep a running total and its peak in atomics shared by all
 * threads. Because the header stays with the block, delete subtracts what new added without
 * looking at the switch.
 */
#include "heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

// Each block carries its size and whether it was counted, so that it is released
// as it was taken whenever the counting was switched between the two.
struct alignas(alignof(std::max_align_t)) Header {
    std::size_t size;
    bool counted;
};

void* Counted(std::size_t size) {
    void* raw = std::malloc(sizeof(Header) + size);
    if (raw == nullptr) throw std::bad_alloc();
    const bool counted = counting.load(std::memory_order_relaxed);
    auto* header = new (raw) Header{size, counted};
    if (counted) {
        const std::size_t now = inUse += size;
        // A failed exchange reloads seen, so the loop ends once this peak is stored or another
        // thread has stored one at least as high.
        for (std::size_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
    }
    return header + 1;
}

void Released(void* block) noexcept {
    if (block == nullptr) return;
    // The caller's pointer lies one Header past the start that malloc returned and free needs.
    Header* header = static_cast<Header*>(block) - 1;
    if (header->counted) inUse -= header->size;
    std::free(header);
}

}  // namespace

void* operator new(std::size_t size) { return Counted(size); }
void* operator new[](std::size_t size) { return Counted(size); }
void operator delete(void* block) noexcept { Released(block); }
void operator delete[](void* block) noexcept { Released(block); }
void operator delete(void* block, std::size_t) noexcept { Released(block); }
void operator delete[](void* block, std::size_t) noexcept { Released(block); }

namespace formes::bench {

void CountHeap(bool on) { counting = on; }
std::size_t HeapInUse() { return inUse; }
std::size_t HeapPeak() { return peak; }
void ResetHeapPeak() { peak = std::size_t(inUse); }

}  // namespace formes::bench
