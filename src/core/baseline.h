#pragma once
// The nearest-prototype rule, a baseline that needs no learning: an entry goes to
// the class whose image is nearest in summed squared grey difference, ties to the
// lowest index. A network that does not beat it on the same entries has learned
// little. Integer arithmetic throughout: the same result on every machine.

#include <cstdint>
#include <vector>

#include "analysis.h"
#include "ann_model.h"
#include "worker_pool.h"

namespace formes {

// The class whose image is nearest to `image` (W * H bytes). Requires ClassCount > 0.
std::int32_t NearestPrototype(const AnnModel& model, const std::uint8_t* image);

// The rule's verdict on every class entry, then every shape, in the order of
// AnalyseEntries: winner is the nearest class, right whether it is the expected
// one; the runner-up is the winner and the outputs and margin are 0 (the rule has
// none). The entries are shared among the pool's threads. Empty with no class.
std::vector<EntryVerdict> BaselineEntries(const AnnModel& model, WorkerPool& pool);

}  // namespace formes
