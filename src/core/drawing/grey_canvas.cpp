/*
 * Edits a grey picture in place. PaintStroke walks a line and calls PaintBrush at each pixel, and
 * the brush does the clipping, so positions outside the canvas are allowed. The other edits treat
 * the whole picture; ShiftCanvas alone builds a second one, because its pixels depend on their
 * neighbours.
 */
#include "grey_canvas.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <random>

namespace formes {

void PaintBrush(GreyCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t size,
                std::uint8_t level) {
    assert(size >= 1);
    // A size of 4 at x = 10 covers columns 9 to 12. A brush wholly outside leaves left > right or
    // top > bottom, and the loops paint nothing.
    const std::int32_t left = std::max(x - (size - 1) / 2, 0);
    const std::int32_t right = std::min(x + size / 2, canvas.width - 1);
    const std::int32_t top = std::max(y - (size - 1) / 2, 0);
    const std::int32_t bottom = std::min(y + size / 2, canvas.height - 1);
    for (std::int32_t row = top; row <= bottom; ++row)
        for (std::int32_t column = left; column <= right; ++column)
            canvas.pixels[std::size_t(row) * std::size_t(canvas.width) + std::size_t(column)] =
                level;
}

void PaintStroke(GreyCanvas& canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                 std::int32_t y1, std::int32_t size, std::uint8_t level) {
    // Bresenham's line: every step moves one pixel along the longer axis.
    const std::int32_t dx = std::abs(x1 - x0);
    // Kept negative, so that `error` adds both terms. From (0, 0) to (3, 1), dx = 3, dy = -1 and
    // error starts at 2; the brush visits (0, 0), (1, 0), (2, 1) and (3, 1).
    const std::int32_t dy = -std::abs(y1 - y0);
    const std::int32_t stepX = x0 < x1 ? 1 : -1;
    const std::int32_t stepY = y0 < y1 ? 1 : -1;
    std::int32_t error = dx + dy;
    std::int32_t x = x0;
    std::int32_t y = y0;
    for (;;) {
        PaintBrush(canvas, x, y, size, level);
        if (x == x1 && y == y1) break;
        // Taken once, so that both tests see the error before either step changes it.
        const std::int32_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

void ClearCanvas(GreyCanvas& canvas) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), kPaperLevel);
}

void InvertCanvas(GreyCanvas& canvas) {
    for (std::uint8_t& level : canvas.pixels) level = std::uint8_t(255 - level);
}

void ShiftCanvas(GreyCanvas& canvas, ShiftDirection direction) {
    const std::int32_t w = canvas.width;
    const std::int32_t h = canvas.height;
    const std::int32_t dx = direction == ShiftDirection::Left    ? -1
                            : direction == ShiftDirection::Right ? 1
                                                                 : 0;
    const std::int32_t dy = direction == ShiftDirection::Up     ? -1
                            : direction == ShiftDirection::Down ? 1
                                                                : 0;
    GreyCanvas shifted(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            // Looks back to the source: moving right, column 5 takes column 4, and column 0 has no
            // source and stays paper.
            const std::int32_t fromX = x - dx;
            const std::int32_t fromY = y - dy;
            if (canvas.Contains(fromX, fromY))
                shifted.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                    canvas.At(fromX, fromY);
        }
    canvas.pixels = std::move(shifted.pixels);
}

void AddNoise(GreyCanvas& canvas, std::int32_t amplitude, std::uint32_t seed) {
    assert(amplitude >= 0 && amplitude <= 255);
    std::mt19937 engine(seed);
    const std::uint32_t span = std::uint32_t(2 * amplitude + 1);
    for (std::uint8_t& level : canvas.pixels) {
        // Signed before the subtraction, which would otherwise wrap. For amplitude 10 the span is
        // 21, and draws 0 to 20 become -10 to 10.
        const std::int32_t change = std::int32_t(engine() % span) - amplitude;
        level = std::uint8_t(std::clamp(std::int32_t(level) + change, 0, 255));
    }
}

}  // namespace formes
