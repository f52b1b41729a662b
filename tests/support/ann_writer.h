#pragma once
// Network files for the tests: the class count, the width and the height as 32-bit
// little-endian integers, then the floats as stored (each neuron's width * height
// weights followed by its output), or fewer or more of them to make a file short
// or long.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

namespace formes::testing {

inline std::vector<std::uint8_t> AnnFileBytes(std::int32_t classes, std::int32_t width,
                                              std::int32_t height,
                                              const std::vector<float>& floats) {
    std::vector<std::uint8_t> bytes;
    const auto put = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
    };
    put(std::uint32_t(classes));
    put(std::uint32_t(width));
    put(std::uint32_t(height));
    for (const float f : floats) put(std::bit_cast<std::uint32_t>(f));
    return bytes;
}

inline void WriteAnnFile(const std::string& path, std::int32_t classes, std::int32_t width,
                         std::int32_t height, const std::vector<float>& floats) {
    WriteBytes(path, AnnFileBytes(classes, width, height, floats));
}

}  // namespace formes::testing
