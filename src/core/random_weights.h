#pragma once
// The process's random source and the drawing of pixel weights.

#include <cstdint>
#include <random>

#include "ann_model.h"

namespace formes {

// Uniform 31-bit draws, 0..2147483647, from one generator seeded once.
class RandomSource {
  public:
    void Seed(std::uint32_t seed) { engine_.seed(seed); }
    std::int32_t Draw() { return std::int32_t(engine_() >> 1); }

  private:
    std::mt19937 engine_{0};
};

// Seeds the source from the calendar time in whole seconds.
void SeedRandom(RandomSource& random);

// n != 0: one draw modulo n; n == 0: 0 without drawing.
std::int32_t RandomBelow(RandomSource& random, std::int32_t n);

// The init interval as the weights use it: the parsed field rounded to float, a
// value below 0 taken as 0 and one above 1 as 1.
float ClampInitInterval(float parsed);

// One initial pixel weight: ((d - 10000) * 0.0001) * r in extended precision,
// rounded to float, d = RandomBelow(20001).
float RandomWeight(RandomSource& random, float r);

// Redraws every pixel weight of every neuron, neuron by neuron, pixel by pixel;
// leaves the Output slots as they are.
void InitializeWeights(AnnModel& model, RandomSource& random, float r);

}  // namespace formes
