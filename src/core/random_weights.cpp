/*
 * Fills a network's pixel weights with random multiples of 0.0001 scaled by the interval r. Each
 * weight takes one draw, so the same generator state and network size give the same weights.
 */
#include "random_weights.h"

#include <cmath>
#include <ctime>

namespace formes {

void SeedRandom(RandomSource& random) { random.Seed(std::uint32_t(std::time(nullptr))); }

std::int32_t RandomBelow(RandomSource& random, std::int32_t n) {
    if (n == 0) return 0;
    return random.Draw() % n;
}

float ClampInitInterval(float parsed) {
    // Quiet comparisons: a NaN fails both tests and is returned unchanged.
    if (std::isless(parsed, 0.0f)) return 0.0f;
    if (std::isgreater(parsed, 1.0f)) return 1.0f;
    return parsed;
}

float RandomWeight(RandomSource& random, float r) {
    const std::int32_t d = RandomBelow(random, 20001);
    // d runs from 0 to 20000, so step spans -1 to 1: d = 15000 with r = 0.5 gives 0.25.
    const long double step = static_cast<long double>(d - 10000) * 0.0001L;
    return float(step * static_cast<long double>(r));
}

void InitializeWeights(AnnModel& model, RandomSource& random, float r) {
    // Clamping is idempotent, so a caller that passes the parsed field unclamped
    // still draws from [-1, 1] at most.
    r = ClampInitInterval(r);
    const std::int32_t pixels = model.PixelCount();
    for (std::int32_t k = 0; k < model.ClassCount; ++k) {
        float* block = model.NeuronBlock(k);
        for (std::int32_t j = 0; j < pixels; ++j) block[j] = RandomWeight(random, r);
    }
}

}  // namespace formes
