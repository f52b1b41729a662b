#include "bmp_rle.h"

#include <algorithm>
#include <vector>

namespace formes::bmp {

namespace {

// Walks an RLE8 or RLE4 stream and records the palette index of every pixel it
// writes. Rows are counted from the bottom of the picture, as the stream goes.
class RleStream {
  public:
    RleStream(const BmpHeader& header, const BmpData& file)
        : file_(file),
          stream_(file.pixels),
          width_(static_cast<std::size_t>(header.width)),
          height_(static_cast<std::size_t>(header.height)),
          nibbles_(header.encoding == Encoding::Rle4),
          // Pixels the stream skips (delta, early end of line or of bitmap) keep
          // index 0.
          indices_(width_ * height_, 0) {}

    std::vector<std::uint8_t> Decode() {
        for (;;) {
            if (stream_.size() - pos_ < 2) {
                // A stream that ends once every row has been closed needs no
                // end-of-bitmap code.
                if (y_ >= height_) break;
                Truncated();
            }
            const std::uint8_t count = stream_[pos_];
            const std::uint8_t value = stream_[pos_ + 1];
            pos_ += 2;
            if (count > 0) {
                Repeat(count, value);
                continue;
            }
            if (value == 1) break;  // end of bitmap
            switch (value) {
                case 0:
                    EndOfLine();
                    break;
                case 2:
                    Delta();
                    break;
                default:
                    Absolute(value);
                    break;
            }
        }
        return std::move(indices_);
    }

  private:
    [[noreturn]] void Truncated() const { FailBmp(file_.name, "données tronquées"); }
    [[noreturn]] void Invalid() const { FailBmp(file_.name, "données RLE invalides"); }

    void Need(std::size_t bytes) const {
        if (stream_.size() - pos_ < bytes) Truncated();
    }

    // A run must start in a row of the picture.
    void InPicture() const {
        if (y_ >= height_) Invalid();
    }

    // Writers such as ImageMagick encode each row over its padded length, so a run
    // may pass the right edge: the pixels beyond it are dropped, while the stream
    // goes on past the whole run.
    std::size_t Visible(std::size_t n) const { return std::min(n, width_ - x_); }

    void Put(std::uint8_t index) {
        indices_[(height_ - 1 - y_) * width_ + x_] = index;
        ++x_;
    }

    // An encoded run: one byte repeated, or for RLE4 its two nibbles alternating.
    void Repeat(std::size_t count, std::uint8_t value) {
        InPicture();
        const std::size_t visible = Visible(count);
        for (std::size_t i = 0; i < visible; ++i) {
            Put(nibbles_ ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F)
                         : value);
        }
    }

    // An absolute run of n literal pixels, padded to an even number of bytes.
    void Absolute(std::size_t n) {
        const std::size_t bytes = nibbles_ ? (n + 1) / 2 : n;
        const std::size_t padded = bytes + bytes % 2;
        Need(padded);
        InPicture();
        const std::uint8_t* src = stream_.data() + pos_;
        const std::size_t visible = Visible(n);
        for (std::size_t i = 0; i < visible; ++i) {
            Put(nibbles_
                    ? static_cast<std::uint8_t>(i % 2 == 0 ? src[i / 2] >> 4 : src[i / 2] & 0x0F)
                    : src[i]);
        }
        pos_ += padded;
    }

    void EndOfLine() {
        if (y_ >= height_) Invalid();
        ++y_;
        x_ = 0;
    }

    // Moves right and up; landing just past the last row ends the picture.
    void Delta() {
        Need(2);
        const std::size_t dx = stream_[pos_];
        const std::size_t dy = stream_[pos_ + 1];
        pos_ += 2;
        if (dx > width_ - x_ || dy > height_ - y_) Invalid();
        x_ += dx;
        y_ += dy;
    }

    const BmpData& file_;
    std::span<const std::uint8_t> stream_;
    std::size_t width_;
    std::size_t height_;
    bool nibbles_;
    std::size_t pos_ = 0;
    std::size_t x_ = 0;
    std::size_t y_ = 0;
    std::vector<std::uint8_t> indices_;
};

}  // namespace

void DecodeRle(const BmpHeader& header, const Palette& palette, const BmpData& file,
               std::uint8_t* rgb) {
    const std::vector<std::uint8_t> indices = RleStream(header, file).Decode();
    for (const std::uint8_t index : indices) {
        const auto& c = palette[index];
        *rgb++ = c[0];
        *rgb++ = c[1];
        *rgb++ = c[2];
    }
}

std::uint64_t MaxRleStreamBytes(const BmpHeader& header) {
    // Each pixel of a row padded to 8 pixels (the widest padding, RLE4's) costs at
    // most 4 bytes (a run of one costs 2, a move of one 4); closing a row costs at
    // most 4 (an end of line, or a move up), and the end of bitmap 2.
    const std::uint64_t paddedWidth = (std::uint64_t(header.width) + 7) / 8 * 8;
    return std::uint64_t(header.height) * (4 * paddedWidth + 4) + 2;
}

}  // namespace formes::bmp
