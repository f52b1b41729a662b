#include "bmp_palette.h"

#include <algorithm>

namespace formes::bmp {

Palette ReadPalette(const BmpHeader& header, std::span<const std::uint8_t> bytes) {
    Palette palette{};
    // A shorter palette than declared leaves the other indices black.
    const std::size_t count =
        std::min<std::size_t>(header.paletteCount, bytes.size() / header.paletteEntrySize);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes.data() + i * header.paletteEntrySize;
        palette[i] = {entry[2], entry[1], entry[0]};
    }
    return palette;
}

}  // namespace formes::bmp
