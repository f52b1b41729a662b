/*
 * Decides whether a learning step may run in AVX2 lanes and prepares, in double, the factors that
 * turn grey differences into weight changes.
 */
#include "learning_lanes.h"

#include <cmath>

namespace formes {

bool HasLanes() {
    // The processor is asked once; later calls read the kept answer.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

bool LanesFit(float t, bool held, float limit) {
    return HasLanes() && !std::isnan(t) && !(held && std::isnan(limit));
}

void SetLaneFactors(LaneRow& row, float t) {
    row.weakDarkness = static_cast<double>(t) * (1.0 / 255);
    row.strongDarkness = row.weakDarkness * (1.0 / 3);
    row.strongContrast = row.weakDarkness * 3.0;
    row.weakContrast = row.weakDarkness * 0.5;
    row.fullWeakDarkness = t;
    row.fullStrongContrast = static_cast<double>(t) * 3.0;
    row.fullWeakContrast = static_cast<double>(t) * 0.5;
}

}  // namespace formes
