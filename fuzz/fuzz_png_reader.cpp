// Our PNG reader on any bytes (picture_reader_checks.h says what must hold). libpng
// is the system's and not instrumented; what is fuzzed is our code around it.

#include "fuzz_target.h"
#include "picture_reader_checks.h"
#include "png/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckPictureReader(
        [&](std::int32_t maxSide) { return formes::ReadPng(data, size, "fuzz.png", maxSide); });
    return 0;
}
