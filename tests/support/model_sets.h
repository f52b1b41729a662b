#pragma once
// The larger models the equivalence tests and the benchmarks run on: random images
// and weights of a given size, the 8 x 8 digits (random images of that size when the
// shared data set is absent) and the bundled samples.

#include <cstdint>
#include <string>

#include "ann_model.h"

namespace formes::testing {

// `classes` class images and `shapes` shape images of random grey levels, weights
// drawn from [-r, r], every Output 0. The same seed gives the same model.
AnnModel RandomModel(std::int32_t classes, std::int32_t width, std::int32_t height,
                     std::int32_t shapes, float r, std::uint32_t seed);

// The 10 digit prototypes and their 1,740 shapes, with weights that recognise every
// class and every shape: groups of shapes that a trained network misrecognises are
// replaced by copies of groups it recognises, so that an evaluation covers them all.
// `source` says where the images came from.
AnnModel DigitsModel(std::string& source);

// The digits (or their stand-in) as imported, with weights drawn at random: most
// entries misrecognised.
AnnModel RawDigitsModel(std::string& source);

// The bundled samples: 4 classes and 36 shapes of 16 x 16, weights drawn from the
// seed with the default init interval.
AnnModel SamplesModel(std::uint32_t seed);

}  // namespace formes::testing
