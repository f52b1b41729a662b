#pragma once
// A finished automatic run read again step by step: replayed on a copy of the
// weights it started from, with the same options and the same continuity at each
// learning step, it goes through the same weights bit for bit, so that the
// recognition rates can be read after every one of its learning steps, which a
// reading taken while it ran (a few times a second) misses when the run is short.

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis.h"
#include "ann_model.h"
#include "auto_learning.h"
#include "learning.h"
#include "worker_pool.h"

namespace formes {

// What a run needs to be replayed: its options, the continuity that each of its
// learning steps read, in order, and the counts it ended with.
struct RunRecord {
    AutoLearningOptions options;
    std::vector<Continuity> continuities;
    std::int64_t recognitions = 0;
    std::int64_t learnings = 0;
};

// A replay reads every entry after each learning step. It is worth it for runs of
// at most this many learning steps...
inline constexpr std::int64_t kMostReplayedLearnings = 2000;
// ... whose replay costs at most this many products of a pixel by a weight: under
// two seconds of one core (about 2.5e9 a second were measured).
inline constexpr double kMostReplayedProducts = 4e9;

// Whether the run, on a model shaped as `start`, is short enough to be replayed.
bool WorthReplaying(const AnnModel& start, const RunRecord& run);

// The run's points: the weights it started from (0 recognitions), then one point
// after each learning step, at that step's number of recognitions with the
// learnings made so far, then its end; the rates as AnalyseEntries reads them.
// Nothing when the replay does not end as the run did, with its counts and the
// pixel weights of `end` bit for bit: the weights were changed beside the run
// (a manual learning step, a load), or the record is not the run's. The run's
// steps share their work on `pool`; the same bits on any. Throws FloatError where
// the run would have.
std::optional<std::vector<RunPoint>> ReplayRunPoints(const AnnModel& start, const RunRecord& run,
                                                     const AnnModel& end, WorkerPool& pool);

}  // namespace formes
