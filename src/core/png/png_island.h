#pragma once
// The only code that calls libpng. libpng reports an error by longjmp, which must
// never cross a C++ frame that has destructors to run: these functions hold only
// plain data, work on buffers and a FILE* the caller owns, and turn every libpng
// error into a false return with libpng's reason in `message`.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace formes::png {

inline constexpr std::size_t kIslandMessageSize = 200;

struct IslandHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads the signature and the chunks before the image data, from the file's
// current position. Any size PNG allows is reported, however large.
bool IslandReadHeader(std::FILE* file, IslandHeader* header, char (&message)[kIslandMessageSize]);

// Reads the whole picture from the file's current position as 8-bit R, G, B:
// palettes expanded, grey copied to the three channels, alpha and transparency
// dropped, 16-bit channels scaled to 8 bits by rounding, interlaced passes
// assembled. rows[y] receives width * 3 bytes of row y from the top; the header
// must still say width x height. The image's trailing chunks are checked too.
bool IslandReadRgb(std::FILE* file, IslandHeader expected, std::uint8_t* const* rows,
                   char (&message)[kIslandMessageSize]);

}  // namespace formes::png
