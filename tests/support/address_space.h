#pragma once
// A bound on the address space of a (child) process, for the tests that check what
// an allocation the bound refuses leaves behind. The sanitizers reserve address
// space of their own, so no bound is set under them.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FORMES_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FORMES_SANITIZED 1
#endif
#endif

namespace formes::testing {

#ifdef FORMES_SANITIZED
inline constexpr bool kAddressSpaceCanBeBounded = false;
#else
inline constexpr bool kAddressSpaceCanBeBounded = true;
#endif

// The bytes of address space the process holds now.
inline std::uint64_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * std::uint64_t(sysconf(_SC_PAGESIZE));
}

// Lets the process's address space grow by `headroom` bytes from now on, no more.
inline void BoundAddressSpace(std::uint64_t headroom) {
    const rlim_t room = AddressSpaceInUse() + headroom;
    const rlimit limit{room, room};
    setrlimit(RLIMIT_AS, &limit);
}

}  // namespace formes::testing
