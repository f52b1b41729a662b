#pragma once
// The colours of the analysis pictures, shared by the window and the report so that
// both show a weight or a count in the same colour.

#include <cstdint>
#include <vector>

#include "analysis.h"
#include "ann_model.h"

namespace formes {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// A diverging scale for signed values: blue for -scale and below, near white for 0,
// red for +scale and above, through lighter tints between; grey for NaN (and for
// every value when scale is not above 0, except 0 itself).
Rgb DivergingColour(double value, double scale);

// A sequential scale for shares in [0, 1] (a cell's count over its row's): white
// for 0 to deep blue for 1.
Rgb ShareColour(double share);

// Each neuron's pixel weights as W x H RGB pixels (3 bytes each, rows from the top)
// on the diverging scale, in neuron order.
std::vector<std::vector<std::uint8_t>> WeightTilesRgb(const AnnModel& model, double scale);

// A contribution map as W x H RGB pixels on the diverging scale of its largest
// magnitude: red where a pixel pulls towards the winner, blue towards the runner-up.
std::vector<std::uint8_t> ContributionRgb(const Contributions& contributions);

// A confusion matrix as N x N RGB pixels, row = expected class, column = winner,
// each cell coloured by its share of the row's entries.
std::vector<std::uint8_t> ConfusionRgb(const std::vector<std::vector<std::int64_t>>& counts);

}  // namespace formes
