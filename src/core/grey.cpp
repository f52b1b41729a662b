#include "grey.h"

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
    std::vector<std::uint8_t> grey(image.rgb.size() / 3);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const std::uint8_t* p = &image.rgb[3 * i];
        grey[i] = GreyLevel(p[0], p[1], p[2]);
    }
    return grey;
}

}  // namespace formes
