#include "learning.h"

#include <cmath>

#include "fp_order.h"
#include "recognition.h"

namespace formes {

namespace {

constexpr long double kInverse255 = 1.0L / 255;
constexpr long double kOneThird = 1.0L / 3;

// Rounds to float and writes, unless the arithmetic that produced the value
// faulted: then the weight keeps its old value and FloatError is thrown.
void Store(float& weight, long double value) {
    const float rounded = static_cast<float>(value);
    ThrowOnFloatFaultIn(rounded);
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

}  // namespace

void ConstrainWeight(AnnModel& model, std::int32_t neuron, std::int32_t column, std::int32_t row,
                     Continuity continuity) {
    ClearFloatFaults();
    float* block = model.NeuronBlock(neuron);
    float& w = block[row * model.ShapeWidth + column];
    // Quiet comparisons as worded, so that a NaN weight becomes -1.
    if (!std::isgreaterequal(w, -1.0f)) w = -1.0f;
    else if (std::isgreater(w, 1.0f)) w = 1.0f;
    if (!continuity.enabled) return;

    const std::int32_t neighbour = NeighbourIndex(column, row, model.ShapeWidth, model.ShapeHeight);
    if (neighbour < 0) return;
    const float n = block[neighbour];
    const long double limit = continuity.limit;
    if (std::isless(n, w)) {
        const long double bound = n + limit;
        ThrowOnFloatFaultIn(bound);
        if (!std::isgreaterequal(bound, static_cast<long double>(w))) Store(w, bound);
    } else {
        const long double bound = n - limit;
        ThrowOnFloatFaultIn(bound);
        if (!std::islessequal(bound, static_cast<long double>(w))) Store(w, bound);
    }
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
    for (std::int32_t y = 0; y < model.ShapeHeight; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t j = y * width + x;
            const std::int32_t p = image[j];
            const std::int32_t r = reference[j];
            const long double darkness = (255 - p) * kInverse255;
            const long double contrast = (r - p) * kInverse255;
            // Each weight is read again before each change: S and D may be one neuron.
            Store(strong[j], strong[j] + darkness * t * kOneThird);
            Store(strong[j], strong[j] + contrast * t * 3.0f);
            ConstrainWeight(model, strengthened, x, y, continuity);
            Store(weak[j], weak[j] - darkness * t);
            Store(weak[j], weak[j] - contrast * t * 0.5f);
            ConstrainWeight(model, weakened, x, y, continuity);
        }
    }
}

}  // namespace formes
