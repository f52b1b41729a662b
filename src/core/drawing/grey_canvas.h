#pragma once
// A grey picture being drawn by hand, at the shapes' size, and the edits of the
// drawing pad. Levels as in the image stores: 0 black, 255 white (the paper).
// Every edit keeps the size and leaves pixels outside the canvas alone, so a
// stroke that runs off an edge is simply cut there.

#include <cstdint>
#include <vector>

namespace formes {

inline constexpr std::uint8_t kPaperLevel = 255;

struct GreyCanvas {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width * height levels, row-major from the top row.
    std::vector<std::uint8_t> pixels;

    GreyCanvas() = default;
    GreyCanvas(std::int32_t w, std::int32_t h, std::uint8_t level = kPaperLevel)
        : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), level) {}

    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    std::uint8_t At(std::int32_t x, std::int32_t y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
    bool operator==(const GreyCanvas&) const = default;
};

// Paints a square brush of size x size pixels at (x, y): columns x - (size - 1) / 2
// to x + size / 2, and rows likewise, so an odd size is centred on the pixel.
// Requires size >= 1.
void PaintBrush(GreyCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t size,
                std::uint8_t level);

// Paints the brush at every pixel of the straight line from (x0, y0) to (x1, y1),
// both ends included, so that a fast mouse leaves no gaps.
void PaintStroke(GreyCanvas& canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                 std::int32_t y1, std::int32_t size, std::uint8_t level);

// Every pixel back to the paper.
void ClearCanvas(GreyCanvas& canvas);

// Every level g becomes 255 - g.
void InvertCanvas(GreyCanvas& canvas);

enum class ShiftDirection { Left, Right, Up, Down };

// Moves the picture by one pixel; the row or column that leaves is lost and the
// one that comes in is paper.
void ShiftCanvas(GreyCanvas& canvas, ShiftDirection direction);

// Adds to every pixel, in row-major order, a level drawn uniformly from
// -amplitude..amplitude (one 32-bit draw of a Mersenne twister seeded with `seed`,
// modulo 2 * amplitude + 1), the sum held to 0..255. The same seed gives the same
// noise. Requires 0 <= amplitude <= 255.
void AddNoise(GreyCanvas& canvas, std::int32_t amplitude, std::uint32_t seed);

}  // namespace formes
