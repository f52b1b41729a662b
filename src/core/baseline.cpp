/*
 * Classifies entries by comparing their pixels directly with each class image, leaving the model
 * unchanged. The entries are first listed with their expected class, then the pool's tasks fill in
 * the verdicts, each on its own slice of the list.
 */
#include "baseline.h"

#include <algorithm>
#include <limits>

namespace formes {

std::int32_t NearestPrototype(const AnnModel& model, const std::uint8_t* image) {
    const std::int32_t pixels = model.PixelCount();
    std::int32_t nearest = 0;
    std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
    for (std::int32_t k = 0; k < model.ClassCount; ++k) {
        const std::uint8_t* prototype = model.Image(ListKind::Classes, k);
        // At most 160 x 160 x 255^2 < 2^31: exact in 64 bits with room to spare.
        std::uint64_t distance = 0;
        for (std::int32_t p = 0; p < pixels; ++p) {
            const std::int32_t d = std::int32_t(image[p]) - std::int32_t(prototype[p]);
            distance += std::uint64_t(d * d);
        }
        // The strict comparison keeps the earlier class on a tie: distances 40, 25, 25 give class
        // 1.
        if (distance < best) {
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

std::vector<EntryVerdict> BaselineEntries(const AnnModel& model, WorkerPool& pool) {
    std::vector<EntryVerdict> entries;
    if (model.ClassCount <= 0) return entries;
    for (ListKind list : {ListKind::Classes, ListKind::Shapes})
        for (std::int32_t i = 0; i < model.Count(list); ++i) {
            // The vector reaches its full size before the pool starts, so no task can see its
            // elements move.
            EntryVerdict& entry = entries.emplace_back();
            entry.list = list;
            entry.index = i;
            entry.expected = ExpectedClass(i, model.ClassCount);
        }
    const std::size_t count = entries.size();
    // Several tasks per thread even out the load, and there are never more tasks than entries, so
    // no slice is empty.
    const std::size_t tasks = std::min<std::size_t>(
        {count, std::size_t(WorkerPool::kMaxTasks), std::size_t(pool.Threads()) * 4});
    pool.Run(int(tasks), [&](int task) {
        // Each slice ends where the next begins: 10 entries in 4 tasks split at 0, 2, 5, 7 and 10.
        const std::size_t end = count * (std::size_t(task) + 1) / tasks;
        for (std::size_t i = count * std::size_t(task) / tasks; i < end; ++i) {
            EntryVerdict& entry = entries[i];
            entry.winner = NearestPrototype(model, model.Image(entry.list, entry.index));
            entry.runnerUp = entry.winner;
            entry.right = entry.winner == entry.expected;
        }
    });
    return entries;
}

}  // namespace formes
