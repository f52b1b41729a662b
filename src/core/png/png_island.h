#pragma once
// The only code that calls libpng. libpng reports an error by longjmp, which must
// never cross a C++ frame that has destructors to run: these functions hold only
// plain data, write into buffers the caller owns, and turn every libpng error into
// a false return with libpng's reason in `message`.
//
// The decoder is libpng's progressive reader: the caller hands it the file's bytes
// in order, as many at a time as it likes, and so decides what is read and when.
// Once the last row is decoded, the rest of the compressed stream is not inflated
// (nothing in it can change a pixel); its chunks are still checked to the end.

#include <cstddef>
#include <cstdint>

namespace formes::png {

inline constexpr std::size_t kIslandMessageSize = 200;

struct IslandHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_*
};

// libpng's state and where the rows go; opaque outside the island.
struct IslandDecoder;

// A new decoder, or null when there is no memory for one.
IslandDecoder* IslandCreate();
void IslandDestroy(IslandDecoder* decoder);

// Where the picture goes: rows[y] receives width * 3 bytes of R, G, B for row y from
// the top (palettes expanded, grey copied to the three channels, alpha and
// transparency dropped, 16-bit channels scaled to 8 bits by rounding, interlaced
// passes assembled). Set once the header is known and before the image data is fed.
void IslandSetRows(IslandDecoder* decoder, std::uint8_t* const* rows);

// Hands the next bytes of the file to libpng. False, with libpng's reason, when it
// refuses them; the decoder is then spent.
bool IslandFeed(IslandDecoder* decoder, const std::uint8_t* data, std::size_t size,
                char (&message)[kIslandMessageSize]);

// The header, once the header chunk has been fed; false before. Any size PNG allows
// is reported, however large.
bool IslandHeaderRead(const IslandDecoder* decoder, IslandHeader* header);

// Whether every row of the picture has been decoded.
bool IslandRowsComplete(const IslandDecoder* decoder);

// Whether the end chunk has been fed and accepted.
bool IslandEnded(const IslandDecoder* decoder);

// libpng's latest warning, empty when there was none: a damaged compressed stream is
// only a warning to libpng, which then stops decoding rows.
const char* IslandLastWarning(const IslandDecoder* decoder);

}  // namespace formes::png
