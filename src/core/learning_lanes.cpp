#include "learning_lanes.h"

#include <cmath>

#include "learning_lanes_kernel.h"

namespace formes {

bool LanesFit(float t, bool held, float limit) {
    return !std::isnan(t) && !(held && std::isnan(limit));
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

std::int32_t LearnInTwoLanes(const LaneRow& row, std::int32_t j0, std::int32_t j1) {
    return LearnGroups(row, j0, j1);
}

bool HasFourLanes() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

std::int32_t LearnInLanes(const LaneRow& row, std::int32_t j0, std::int32_t j1) {
    return HasFourLanes() ? LearnInFourLanes(row, j0, j1) : LearnInTwoLanes(row, j0, j1);
}

}  // namespace formes
