#pragma once
// What the picture readers' fuzz targets check: on any bytes, a picture or a
// BitmapError, nothing else, at the window's size limit and at the command line's
// larger one; a decoded picture lies within the limit, has every pixel and converts
// to grey. A broken promise aborts, which the fuzzer reports as a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "errors.h"
#include "grey.h"
#include "rgb_image.h"

// `read(maxSide)` reads the input with that size limit.
template <class Read>
void CheckPictureReader(const Read& read) {
    for (const std::int32_t maxSide : {160, 4096}) {
        try {
            const formes::RgbImage image = read(maxSide);
            if (!image.decoded()) continue;
            const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
            if (image.width <= 0 || image.height <= 0 || image.width > maxSide ||
                image.height > maxSide || image.rgb.size() != pixels * 3)
                std::abort();
            if (formes::ToGrey(image).size() != pixels) std::abort();
        } catch (const formes::BitmapError&) {
        }
    }
}
