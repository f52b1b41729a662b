#pragma once
// The header of a BMP file as the reader uses it: the file header, one of the
// OS/2 1.x (12 bytes), OS/2 2.x (16..64 bytes) or Windows (40, 52, 56, 108, 124
// bytes) headers, and the bitfield masks, already checked and reduced to what the
// pixel decoders need. Internal to the BMP reader.

#include <cstddef>
#include <cstdint>
#include <string>

namespace formes::bmp {

enum class Encoding {
    Palette,  // 1, 2, 4 or 8 bits per pixel, uncompressed
    Rle8,     // 8 bits, run-length encoded
    Rle4,     // 4 bits, run-length encoded
    Direct,   // 16, 24 or 32 bits per pixel, uncompressed
};

struct BmpHeader {
    std::int32_t width = 0;   // > 0
    std::int32_t height = 0;  // > 0; rows are stored bottom-up unless topDown
    bool topDown = false;
    int bitCount = 0;  // 1, 2, 4, 8, 16, 24 or 32
    Encoding encoding = Encoding::Palette;
    // Red, green and blue masks of a 16 or 32-bit pixel (the default layout when
    // the file gives none); unused for 24 bits and palettes.
    std::uint32_t masks[3] = {0, 0, 0};
    // The palette starts here and holds at most paletteCount entries of
    // paletteEntrySize bytes (B, G, R[, reserved]); it ends at pixelOffset.
    std::size_t paletteOffset = 0;
    std::size_t paletteEntrySize = 4;
    std::uint32_t paletteCount = 0;  // at most 2^bitCount; 0 for direct colours
    std::size_t pixelOffset = 0;     // at least paletteOffset
};

// The largest header the reader ever looks at: file header, v5 header and four
// masks. A file prefix of this many bytes is enough for ParseBmpHeader.
inline constexpr std::size_t kMaxHeaderBytes = 14 + 124 + 16;

// Parses and checks the header at the start of data (size bytes available; only
// the header itself is read). Throws BitmapError "<name> : <reason>".
BmpHeader ParseBmpHeader(const std::uint8_t* data, std::size_t size, const std::string& name);

// Throws BitmapError with the message "<name> : <reason>".
[[noreturn]] void FailBmp(const std::string& name, const char* reason);

}  // namespace formes::bmp
