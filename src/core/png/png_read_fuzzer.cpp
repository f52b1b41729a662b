// libFuzzer target for our PNG reader: any bytes either decode to a picture of the
// size its header gives or are rejected with a BitmapError; nothing else may
// happen (no crash, leak, or undefined behaviour under the sanitizers).
// Build: cmake -DFORMES_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++; run with the fixtures
// of tests/core/png_fixtures as its first corpus.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "errors.h"
#include "png/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const formes::RgbImage image = formes::ReadPng(data, size, "fuzz.png", 160);
        if (image.decoded() &&
            image.rgb.size() != std::size_t(image.width) * std::size_t(image.height) * 3)
            std::abort();
    } catch (const formes::BitmapError&) {
    }
    return 0;
}
