#include "grey.h"

#include <array>
#include <cstddef>

namespace formes {

// Each cast below is a rounding point of the formula: double for a and b, the
// 64-bit-mantissa long double for every step of v. With -ffp-contract=off and
// SSE doubles on x86-64 the compiler keeps exactly these roundings. An 8-bit
// integer times a double constant is exact in long double (8 + 53 bits), so the
// products themselves never round.
std::uint8_t GreyLevel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const double red = static_cast<double>(r) * 0.299;

    const long double greenSum = static_cast<long double>(g) * static_cast<long double>(0.587) +
                                 static_cast<long double>(red);
    const double redGreen = static_cast<double>(greenSum);

    const long double blueSum = static_cast<long double>(b) * static_cast<long double>(0.114) +
                                static_cast<long double>(redGreen);
    const long double v = blueSum + static_cast<long double>(0.01);

    // v lies in [0.01, 255.01], so the truncation is a byte.
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

std::vector<std::uint8_t> ToGrey(const RgbImage& image) {
    // The formula costs about 10 ns; images hold few distinct colours (a palette
    // image at most 256), so each colour is converted once into a small cache that
    // the colours share by a hash of their bits. A grey pixel keeps its level, as
    // the formula gives (0.299 + 0.587 + 0.114 sum to 1 well within the 0.01).
    struct Cached {
        std::uint32_t colour = 0xffffffffu;  // no colour
        std::uint8_t grey = 0;
    };
    constexpr int kCacheBits = 12;
    std::array<Cached, 1 << kCacheBits> cache{};
    // A picture of many colours (a photograph) misses the cache at almost every
    // pixel: after the first pixels it goes the plain way.
    constexpr std::size_t kTrial = 2048;
    std::size_t misses = 0;
    std::vector<std::uint8_t> grey(image.rgb.size() / 3);
    std::size_t i = 0;
    for (; i < grey.size(); ++i) {
        const std::uint8_t* p = &image.rgb[3 * i];
        if (p[0] == p[1] && p[1] == p[2]) {
            grey[i] = p[0];
            continue;
        }
        const std::uint32_t colour = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        Cached& slot = cache[(colour * 2654435761u) >> (32 - kCacheBits)];
        if (slot.colour != colour) {
            slot = {colour, GreyLevel(p[0], p[1], p[2])};
            if (++misses == kTrial / 2 && i < kTrial) break;
        }
        grey[i] = slot.grey;
    }
    for (; i < grey.size(); ++i) {
        const std::uint8_t* p = &image.rgb[3 * i];
        grey[i] = GreyLevel(p[0], p[1], p[2]);
    }
    return grey;
}

}  // namespace formes
