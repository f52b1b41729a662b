/*
 * Turns uncompressed rows into top-down RGB bytes. DecodeUncompressed first checks the data
 * against UncompressedBytesNeeded, then walks the output from the top row, finds the matching file
 * row and converts each pixel by its depth: through the palette up to 8 bits, through three
 * Channel objects at 16 and 32, by plain byte reordering at 24. The size helpers work from the
 * same 4-byte row stride as the decoder, so all three must change together.
 */
#include "bmp_pixels.h"

#include <bit>

namespace formes::bmp {

namespace {

// One colour channel of a 16 or 32-bit pixel: the masked bits, shifted down, are
// scaled from 0..max to 0..255 and rounded to nearest (halves up), so that any
// width of mask, wider than 8 bits included, covers the full range. A mask with
// gaps keeps its bits in place; a zero mask gives 0.
class Channel {
  public:
    // A zero mask needs its own shift because countr_zero would give 32, too far for a 32-bit
    // shift. max_ is computed from shift_, so shift_ must stay declared before it.
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), max_(mask >> shift_) {}

    // With mask 0x7C00, shift_ is 10 and max_ 31, so a value of 16 gives (16 * 510 + 31) / 62 =
    // 132. The 64-bit value keeps the product from wrapping for wide masks.
    std::uint8_t From(std::uint32_t pixel) const {
        if (max_ == 0) return 0;
        const std::uint64_t value = (pixel & mask_) >> shift_;
        return static_cast<std::uint8_t>((value * 510 + max_) / (2 * max_));
    }

  private:
    std::uint32_t mask_;
    int shift_;
    std::uint64_t max_;
};

void Put(std::uint8_t* rgb, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

}  // namespace

// A 1-bit image 10 wide and 3 high has a stride of 4 and needs 4 * 2 + 2 = 10 bytes, against 12
// when padded. Height must be at least 1, or the subtraction wraps.
std::uint64_t UncompressedBytesNeeded(const BmpHeader& header) {
    const std::uint64_t bits = std::uint64_t(header.width) * std::uint64_t(header.bitCount);
    const std::uint64_t stride = (bits + 31) / 32 * 4;
    return stride * (std::uint64_t(header.height) - 1) + (bits + 7) / 8;
}

std::uint64_t UncompressedBytesPadded(const BmpHeader& header) {
    const std::uint64_t bits = std::uint64_t(header.width) * std::uint64_t(header.bitCount);
    return (bits + 31) / 32 * 4 * std::uint64_t(header.height);
}

void DecodeUncompressed(const BmpHeader& header, const Palette& palette, const BmpData& file,
                        std::uint8_t* rgb) {
    const std::size_t width = static_cast<std::size_t>(header.width);
    const std::size_t height = static_cast<std::size_t>(header.height);
    const std::size_t bits = static_cast<std::size_t>(header.bitCount);
    const std::size_t stride = (width * bits + 31) / 32 * 4;
    // This one check covers every row read below, so the loops do no bounds tests.
    if (file.pixels.size() < UncompressedBytesNeeded(header)) {
        FailBmp(file.name, "données tronquées");
    }

    const Channel red(header.masks[0]);
    const Channel green(header.masks[1]);
    const Channel blue(header.masks[2]);
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t fileRow = header.topDown ? y : height - 1 - y;
        const std::uint8_t* src = file.pixels.data() + fileRow * stride;
        std::uint8_t* dst = rgb + y * width * 3;
        for (std::size_t x = 0; x < width; ++x, dst += 3) {
            switch (bits) {
                case 1:
                case 2:
                case 4:
                case 8: {
                    // Pixels fill each byte from its most significant bits.
                    const std::size_t bit = x * bits;
                    // At 4 bits, x = 3 starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low
                    // nibble.
                    const unsigned shift = static_cast<unsigned>(8 - bits - bit % 8);
                    const unsigned index = (src[bit / 8] >> shift) & ((1u << bits) - 1);
                    const auto& c = palette[index];
                    Put(dst, c[0], c[1], c[2]);
                    break;
                }
                case 16: {
                    const std::uint32_t pixel = ReadU16(src + 2 * x);
                    Put(dst, red.From(pixel), green.From(pixel), blue.From(pixel));
                    break;
                }
                case 24: {
                    const std::uint8_t* p = src + 3 * x;
                    // The file stores blue first, hence the reversed indices.
                    Put(dst, p[2], p[1], p[0]);
                    break;
                }
                default: {  // 32
                    const std::uint32_t pixel = ReadU32(src + 4 * x);
                    Put(dst, red.From(pixel), green.From(pixel), blue.From(pixel));
                    break;
                }
            }
        }
    }
}

}  // namespace formes::bmp
