#include "learning.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "fp_order.h"
#include "recognition.h"

namespace formes {

namespace {

constexpr long double kInverse255 = 1.0L / 255;
constexpr long double kOneThird = 1.0L / 3;

// The longest run of pixels whose weights are saved aside before they change: the
// widest image.
constexpr std::int32_t kMaxRun = 160;

// Rounds to float and writes. Checked, a fault in the arithmetic that produced the
// value leaves the weight as it was and throws FloatError.
template <bool Checked>
void Store(float& weight, long double value) {
    const float rounded = static_cast<float>(value);
    if constexpr (Checked) ThrowOnFloatFaultIn(rounded);
    weight = rounded;
}

// Index of the weight that (column, row) is held against, or -1 for none.
std::int32_t NeighbourIndex(std::int32_t column, std::int32_t row, std::int32_t width,
                            std::int32_t height) {
    if (row > 0) return (row - 1) * width + column;
    if (height >= 2) return width + column;
    if (width >= 2 && column == 0) return 1;
    if (width >= 2 && column == width - 1) return width - 2;
    return -1;
}

template <bool Checked>
void Constrain(AnnModel& model, std::int32_t neuron, std::int32_t column, std::int32_t row,
               Continuity continuity) {
    float* block = model.NeuronBlock(neuron);
    float& w = block[row * model.ShapeWidth + column];
    // Quiet comparisons as worded, so that a NaN weight becomes -1.
    if (!std::isgreaterequal(w, -1.0f))
        w = -1.0f;
    else if (std::isgreater(w, 1.0f))
        w = 1.0f;
    if (!continuity.enabled) return;

    const std::int32_t neighbour = NeighbourIndex(column, row, model.ShapeWidth, model.ShapeHeight);
    if (neighbour < 0) return;
    const float n = block[neighbour];
    const long double limit = continuity.limit;
    if (std::isless(n, w)) {
        const long double bound = n + limit;
        if constexpr (Checked) ThrowOnFloatFaultIn(bound);
        if (!std::isgreaterequal(bound, static_cast<long double>(w))) Store<Checked>(w, bound);
    } else {
        const long double bound = n - limit;
        if constexpr (Checked) ThrowOnFloatFaultIn(bound);
        if (!std::islessequal(bound, static_cast<long double>(w))) Store<Checked>(w, bound);
    }
}

// The six changes of one pixel: the strengthened weight, its constraint, the
// weakened weight, its constraint. Each weight is read again before each change,
// since S and D may be one neuron.
template <bool Checked>
void LearnPixel(AnnModel& model, std::int32_t strengthened, std::int32_t weakened, std::int32_t x,
                std::int32_t y, long double darkness, long double contrast, float t,
                Continuity continuity) {
    const std::int32_t j = y * model.ShapeWidth + x;
    float& strong = model.NeuronBlock(strengthened)[j];
    float& weak = model.NeuronBlock(weakened)[j];
    Store<Checked>(strong, strong + darkness * t * kOneThird);
    Store<Checked>(strong, strong + contrast * t * 3.0f);
    Constrain<Checked>(model, strengthened, x, y, continuity);
    Store<Checked>(weak, weak - darkness * t);
    Store<Checked>(weak, weak - contrast * t * 0.5f);
    Constrain<Checked>(model, weakened, x, y, continuity);
}

// The products of one step, each formed exactly as the per-pixel formula forms it
// (d x t x 1/3, d x t, c x t x 3, c x t x 0.5), looked up by grey level and by
// grey difference instead of being formed again for every pixel.
struct StepProducts {
    long double strongDarkness[256];
    long double weakDarkness[256];
    long double strongContrast[511];  // index: r - p + 255
    long double weakContrast[511];

    explicit StepProducts(float t) {
        for (std::int32_t p = 0; p < 256; ++p) {
            const long double darkness = (255 - p) * kInverse255;
            strongDarkness[p] = darkness * t * kOneThird;
            weakDarkness[p] = darkness * t;
        }
        for (std::int32_t difference = -255; difference <= 255; ++difference) {
            const long double contrast = difference * kInverse255;
            strongContrast[difference + 255] = contrast * t * 3.0f;
            weakContrast[difference + 255] = contrast * t * 0.5f;
        }
    }
};

// Below this many pixels the tables cost more than they save.
constexpr std::int32_t kPixelsForTables = 1024;

// The clamp of every changed weight, inline.
inline void Clamp(float& w) {
    if (!std::isgreaterequal(w, -1.0f))
        w = -1.0f;
    else if (std::isgreater(w, 1.0f))
        w = 1.0f;
}

// The continuity rule against the neighbour weight n, inline.
inline void HoldNear(float& w, float n, long double limit) {
    if (std::isless(n, w)) {
        const long double bound = n + limit;
        if (!std::isgreaterequal(bound, static_cast<long double>(w))) w = static_cast<float>(bound);
    } else {
        const long double bound = n - limit;
        if (!std::islessequal(bound, static_cast<long double>(w))) w = static_cast<float>(bound);
    }
}

// One row's changes from the tables, unchecked: the same operations in the same
// order as LearnPixel, with the constraint inlined.
void LearnRowFromTables(const StepProducts& products, float* strong, float* weak,
                        const std::uint8_t* image, const std::uint8_t* reference,
                        std::int32_t width, std::int32_t height, std::int32_t y, std::int32_t x0,
                        std::int32_t run, Continuity continuity) {
    const long double limit = continuity.limit;
    for (std::int32_t x = x0; x < x0 + run; ++x) {
        const std::int32_t j = y * width + x;
        const std::int32_t p = image[j];
        const std::int32_t c = reference[j] - p + 255;
        const std::int32_t neighbour =
            continuity.enabled ? NeighbourIndex(x, y, width, height) : -1;

        float s = strong[j];
        s = static_cast<float>(s + products.strongDarkness[p]);
        s = static_cast<float>(s + products.strongContrast[c]);
        Clamp(s);
        if (neighbour >= 0) HoldNear(s, strong[neighbour], limit);
        strong[j] = s;

        // Read after the write above: S and D may be one neuron.
        float w = weak[j];
        w = static_cast<float>(w - products.weakDarkness[p]);
        w = static_cast<float>(w - products.weakContrast[c]);
        Clamp(w);
        if (neighbour >= 0) HoldNear(w, weak[neighbour], limit);
        weak[j] = w;
    }
}

}  // namespace

void ConstrainWeight(AnnModel& model, std::int32_t neuron, std::int32_t column, std::int32_t row,
                     Continuity continuity) {
    ClearFloatFaults();
    Constrain<true>(model, neuron, column, row, continuity);
}

void LearnStep(AnnModel& model, ListKind list, std::int32_t index, std::int32_t expected,
               Continuity continuity) {
    const std::int32_t f = model.Winner;
    const std::int32_t g = SafeRunnerUp(model);
    ClearFloatFaults();

    // Roles: S is strengthened, D weakened; z grows with how badly the margin fails.
    std::int32_t strengthened = 0;
    std::int32_t weakened = 0;
    long double zExtended = 0;
    const long double winnerOutput = model.Output(f);
    if (expected == f) {
        strengthened = f;
        weakened = g;
        const long double margin = (winnerOutput - model.Output(g)) + 0.01;
        zExtended = (1.0f - margin) * 25.0f;
    } else {
        strengthened = expected;
        weakened = f;
        const long double margin = (winnerOutput - model.Output(expected)) + 0.01;
        zExtended = margin * 25.0f;
    }
    const float z = static_cast<float>(zExtended);
    ThrowOnFloatFaultIn(z);
    const float t = static_cast<float>(Sigmoid(z) * 0.2L - 0.1);
    ThrowOnFloatFaultIn(t);

    // The reference is the weakened neuron's class image, whichever list is learned.
    const std::uint8_t* image = model.Image(list, index);
    const std::uint8_t* reference = model.Image(ListKind::Classes, weakened);
    float* strong = model.NeuronBlock(strengthened);
    float* weak = model.NeuronBlock(weakened);
    const std::int32_t width = model.ShapeWidth;
    // The flags are tested once per run of pixels (a row, or one pixel when a row
    // does not fit the buffer); on a fault the run's weights are put back and the
    // run is redone change by change, so that the fault surfaces at the very change
    // that raised it with everything before it done.
    const std::int32_t run = width <= kMaxRun ? width : 1;
    std::optional<StepProducts> products;
    if (model.PixelCount() >= kPixelsForTables) products.emplace(t);
    float oldStrong[kMaxRun];
    float oldWeak[kMaxRun];
    for (std::int32_t y = 0; y < model.ShapeHeight; ++y) {
        for (std::int32_t x0 = 0; x0 < width; x0 += run) {
            const std::int32_t j0 = y * width + x0;
            std::copy_n(strong + j0, run, oldStrong);
            std::copy_n(weak + j0, run, oldWeak);
            auto learnRun = [&](auto checked) {
                for (std::int32_t x = x0; x < x0 + run; ++x) {
                    const std::int32_t j = y * width + x;
                    const std::int32_t p = image[j];
                    const std::int32_t r = reference[j];
                    const long double darkness = (255 - p) * kInverse255;
                    const long double contrast = (r - p) * kInverse255;
                    LearnPixel<decltype(checked)::value>(model, strengthened, weakened, x, y,
                                                         darkness, contrast, t, continuity);
                }
            };
            if (products)
                LearnRowFromTables(*products, strong, weak, image, reference, width,
                                   model.ShapeHeight, y, x0, run, continuity);
            else
                learnRun(std::false_type{});
            if (FloatFaultRaisedIn(weak[j0])) {
                // S and D may be one neuron: put back the weakened run last, as it
                // was read last.
                std::copy_n(oldStrong, run, strong + j0);
                std::copy_n(oldWeak, run, weak + j0);
                ClearFloatFaults();
                learnRun(std::true_type{});
            }
        }
    }
}

}  // namespace formes
