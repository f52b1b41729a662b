#pragma once
// formes-cli sweep: automatic runs over a grid of settings, seeds and folds, side
// by side on the pool, one line per run in the sweep's order and one summary line
// per point; or the same runs as a plan of tasks run anywhere and merged.

#include <ostream>

#include "command_line.h"

namespace formes::cli {

void RunSweep(const CliOptions& options, std::ostream& out);

}  // namespace formes::cli
