// LearnInLanes for processors with AVX2: this file alone is built for them.
#include "learning_lanes_kernel.h"

namespace formes {

std::int32_t LearnInFourLanes(const LaneRow& row, std::int32_t j0, std::int32_t j1) {
    return LearnGroups(row, j0, j1);
}

}  // namespace formes
