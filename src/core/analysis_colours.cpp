#include "analysis_colours.h"

#include <algorithm>
#include <cmath>

#include "analysis.h"

namespace formes {
namespace {

// Colours of a well-tried diverging palette (red-blue, for colour-deficient eyes
// too): its two ends, its light middle, and the tints halfway.
constexpr Rgb kNegative{33, 102, 172};
constexpr Rgb kNegativeTint{146, 197, 222};
constexpr Rgb kZero{247, 247, 247};
constexpr Rgb kPositiveTint{244, 165, 130};
constexpr Rgb kPositive{178, 24, 43};
constexpr Rgb kNaN{128, 128, 128};

Rgb Mix(Rgb a, Rgb b, double t) {
    const auto channel = [t](std::uint8_t x, std::uint8_t y) {
        return std::uint8_t(std::lround(x + (double(y) - x) * t));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

}  // namespace

Rgb DivergingColour(double value, double scale) {
    if (std::isnan(value)) return kNaN;
    if (value == 0) return kZero;
    if (!(scale > 0)) return kNaN;
    const double t = std::min(std::fabs(value) / scale, 1.0);
    const bool positive = value > 0;
    const Rgb tint = positive ? kPositiveTint : kNegativeTint;
    const Rgb end = positive ? kPositive : kNegative;
    return t < 0.5 ? Mix(kZero, tint, t * 2) : Mix(tint, end, t * 2 - 1);
}

Rgb ShareColour(double share) {
    constexpr Rgb kNone{255, 255, 255};
    constexpr Rgb kHalf{107, 174, 214};
    constexpr Rgb kAll{8, 48, 107};
    if (std::isnan(share)) return kNaN;
    const double t = std::clamp(share, 0.0, 1.0);
    return t < 0.5 ? Mix(kNone, kHalf, t * 2) : Mix(kHalf, kAll, t * 2 - 1);
}

namespace {

void Put(std::vector<std::uint8_t>& rgb, Rgb colour) {
    rgb.push_back(colour.r);
    rgb.push_back(colour.g);
    rgb.push_back(colour.b);
}

}  // namespace

std::vector<std::vector<std::uint8_t>> WeightTilesRgb(const AnnModel& model, double scale) {
    // The scale's colours at 4,097 steps from -scale to +scale, made once for all the
    // tiles and looked up: the tiles are coloured a few times a second during a run.
    // A step is 1/2048 of the scale, well below one level of any channel.
    constexpr int kHalfSteps = 2048;
    std::vector<Rgb> table(2 * kHalfSteps + 1);
    for (int i = 0; i <= 2 * kHalfSteps; ++i)
        table[std::size_t(i)] = DivergingColour(double(i - kHalfSteps) / kHalfSteps * scale, scale);
    const bool scaled = scale > 0;
    std::vector<std::vector<std::uint8_t>> tiles(std::size_t(model.ClassCount));
    for (std::int32_t k = 0; k < model.ClassCount; ++k) {
        std::vector<std::uint8_t>& rgb = tiles[std::size_t(k)];
        rgb.reserve(std::size_t(model.PixelCount()) * 3);
        const float* weights = model.NeuronBlock(k);
        for (std::int32_t p = 0; p < model.PixelCount(); ++p) {
            const float w = weights[p];
            if (std::isnan(w) || !scaled || w == 0) {
                Put(rgb, DivergingColour(w, scale));
                continue;
            }
            const double position = std::clamp(double(w) / scale, -1.0, 1.0) * kHalfSteps;
            Put(rgb, table[std::size_t(std::lround(position) + kHalfSteps)]);
        }
    }
    return tiles;
}

std::vector<std::uint8_t> ContributionRgb(const Contributions& contributions) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(contributions.perPixel.size() * 3);
    for (const double share : contributions.perPixel)
        Put(rgb, DivergingColour(share, contributions.largest));
    return rgb;
}

std::vector<std::uint8_t> ConfusionRgb(const std::vector<std::vector<std::int64_t>>& counts) {
    std::vector<std::uint8_t> rgb;
    for (const std::vector<double>& row : RowShares(counts))
        for (const double share : row) Put(rgb, ShareColour(share));
    return rgb;
}

}  // namespace formes
