#pragma once
// Bit-for-bit comparison of floats: the engine's shortcuts and shared paths must give
// the reference's very bits, NaN payloads and the sign of zero included.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace formes::testing {

inline bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace formes::testing
