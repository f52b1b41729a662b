// The BMP reader on any bytes (picture_reader_checks.h says what must hold).

#include "bmp/bmp_reader.h"
#include "fuzz_target.h"
#include "picture_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckPictureReader(
        [&](std::int32_t maxSide) { return formes::ReadBmp(data, size, "fuzz.bmp", maxSide); });
    return 0;
}
