// The BMP reader on any bytes: a picture or a BitmapError, nothing else, at the
// window's size limit and at the command line's larger one; a decoded picture has
// every pixel and converts to grey.

#include <cstdlib>
#include <string>

#include "bmp/bmp_reader.h"
#include "errors.h"
#include "fuzz_target.h"
#include "grey.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::int32_t maxSide : {160, 4096}) {
        try {
            const formes::RgbImage image = formes::ReadBmp(data, size, "fuzz.bmp", maxSide);
            if (!image.decoded()) continue;
            const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
            if (image.width <= 0 || image.height <= 0 || image.width > maxSide ||
                image.height > maxSide || image.rgb.size() != pixels * 3)
                std::abort();
            if (formes::ToGrey(image).size() != pixels) std::abort();
        } catch (const formes::BitmapError&) {
        }
    }
    return 0;
}
