/*
 * Turns a model's weights and images into figures about what the network recognises, and keeps no
 * state between calls. One forward pass for each entry gives a list of verdicts; the rates, the
 * confusion counts, the entries of a cell and the closest calls are then worked out from that list
 * alone, without going back to the model. They therefore match one another only when given the
 * same list, and the positions they return are indexes into it. The contribution map and the
 * largest weight read the neurons' blocks directly, and the stuck test needs only the readings of
 * a run.
 */
#include "analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "forward_pass.h"

namespace formes {

std::optional<double> RecognitionRate::Rate() const {
    if (entries == 0) return std::nullopt;
    return double(right) / double(entries);
}

EntryVerdict AnalyseEntry(const AnnModel& model, ListKind list, std::int32_t index,
                          const LaneWeights* arranged) {
    const ForwardResult pass =
        ForwardPass(model, model.Image(list, index), SafeRunnerUp(model), arranged);
    EntryVerdict entry;
    entry.list = list;
    entry.index = index;
    entry.expected = ExpectedClass(index, model.ClassCount);
    entry.winner = pass.winner;
    // A runner-up left from before a class removal (all outputs 0) counts as the winner.
    entry.runnerUp =
        pass.runnerUp >= 0 && pass.runnerUp < model.ClassCount ? pass.runnerUp : pass.winner;
    // The range check above matters here: the runner-up indexes the outputs, so one outside the
    // classes must not get through. When it falls back to the winner, both outputs are the same
    // and the margin is 0.
    entry.winnerOutput = pass.outputs[std::size_t(entry.winner)];
    entry.runnerUpOutput = pass.outputs[std::size_t(entry.runnerUp)];
    entry.margin = double(entry.winnerOutput) - double(entry.runnerUpOutput);
    entry.right = entry.winner == entry.expected;
    return entry;
}

std::vector<EntryVerdict> AnalyseEntries(const AnnModel& model) {
    std::vector<EntryVerdict> entries;
    if (model.ClassCount <= 0) return entries;
    entries.reserve(std::size_t(model.ClassCount) + std::size_t(model.ShapeCount));
    // Arranged once and lent to each call below, rather than made again for each entry; it matches
    // the weights only as long as the model does not change during the loop.
    LaneWeights arranged;
    arranged.Make(model);
    for (ListKind list : {ListKind::Classes, ListKind::Shapes})
        for (std::int32_t i = 0; i < model.Count(list); ++i)
            entries.push_back(AnalyseEntry(model, list, i, &arranged));
    return entries;
}

bool InSet(const EntryVerdict& entry, EntrySet set) {
    switch (set) {
        case EntrySet::Classes:
            return entry.list == ListKind::Classes;
        case EntrySet::Shapes:
            return entry.list == ListKind::Shapes;
        default:
            return true;
    }
}

RecognitionRate RateOf(const std::vector<EntryVerdict>& entries, EntrySet set) {
    RecognitionRate rate;
    for (const EntryVerdict& entry : entries) {
        if (!InSet(entry, set)) continue;
        ++rate.entries;
        // The bool adds 1 for a right entry and 0 for a wrong one.
        rate.right += entry.right;
    }
    return rate;
}

std::vector<RecognitionRate> PerClassRates(const std::vector<EntryVerdict>& entries,
                                           std::int32_t classCount, EntrySet set) {
    std::vector<RecognitionRate> rates(std::size_t(std::max(classCount, 0)));
    for (const EntryVerdict& entry : entries) {
        if (!InSet(entry, set) || entry.expected < 0 || entry.expected >= classCount) continue;
        RecognitionRate& rate = rates[std::size_t(entry.expected)];
        ++rate.entries;
        rate.right += entry.right;
    }
    return rates;
}

ConfusionMatrix Confusion(const std::vector<EntryVerdict>& entries, std::int32_t classCount,
                          EntrySet set) {
    const std::size_t n = std::size_t(std::max(classCount, 0));
    ConfusionMatrix counts(n, std::vector<std::int64_t>(n, 0));
    for (const EntryVerdict& entry : entries) {
        if (!InSet(entry, set)) continue;
        // A negative class turns into a huge value as size_t, so one comparison drops both
        // negative and too large indexes: -1 becomes the largest size_t.
        if (std::size_t(entry.expected) >= n || std::size_t(entry.winner) >= n) continue;
        ++counts[std::size_t(entry.expected)][std::size_t(entry.winner)];
    }
    return counts;
}

std::vector<std::vector<double>> RowShares(const ConfusionMatrix& counts) {
    std::vector<std::vector<double>> shares;
    shares.reserve(counts.size());
    for (const std::vector<std::int64_t>& row : counts) {
        std::int64_t total = 0;
        for (const std::int64_t count : row) total += count;
        std::vector<double>& out = shares.emplace_back();
        out.reserve(row.size());
        // A row of counts 3 and 1 gives 0.75 and 0.25; the test on the total keeps an empty row
        // from dividing 0 by 0.
        for (const std::int64_t count : row)
            out.push_back(total ? double(count) / double(total) : 0.0);
    }
    return shares;
}

std::vector<std::size_t> EntriesInCell(const std::vector<EntryVerdict>& entries, EntrySet set,
                                       std::int32_t expected, std::int32_t winner) {
    std::vector<std::size_t> cell;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (InSet(entries[i], set) && entries[i].expected == expected &&
            entries[i].winner == winner)
            cell.push_back(i);
    return cell;
}

std::vector<std::size_t> ClosestCallsFirst(const std::vector<EntryVerdict>& entries) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Wrong entries with margins 0.3 and 0.05 and a right one with 0.01 come out as 0.05, 0.3,
    // 0.01. The sort must be stable, since equal entries keep their list order only through it.
    std::stable_sort(order.begin(), order.end(), [&entries](std::size_t a, std::size_t b) {
        const EntryVerdict& x = entries[a];
        const EntryVerdict& y = entries[b];
        if (x.right != y.right) return !x.right;
        const bool xNaN = std::isnan(x.margin);
        const bool yNaN = std::isnan(y.margin);
        // NaN compares false with every number, so without this step it would seem equal to all
        // margins and the comparison would no longer be the consistent order that sorting
        // requires. Past this line, both margins are NaN or neither is.
        if (xNaN != yNaN) return yNaN;
        return !xNaN && x.margin < y.margin;
    });
    return order;
}

Contributions ContributionMap(const AnnModel& model, const std::uint8_t* image, std::int32_t winner,
                              std::int32_t runnerUp) {
    const std::int32_t pixels = model.PixelCount();
    const float* w = model.NeuronBlock(winner);
    const float* u = model.NeuronBlock(runnerUp);
    Contributions result;
    result.perPixel.resize(std::size_t(pixels));
    long double winnerSum = 0;
    long double runnerUpSum = 0;
    long double towardsWinner = 0;
    long double towardsRunnerUp = 0;
    for (std::int32_t p = 0; p < pixels; ++p) {
        // Black (0) gives 1, white (255) gives 0, and a grey of 204 gives 51 / 255 = 0.2.
        const long double darkness = (255 - image[p]) / 255.0L;
        winnerSum += darkness * w[p];
        runnerUpSum += darkness * u[p];
        // One weight is widened before the subtraction, so that the difference is not rounded to
        // float first.
        const long double share = darkness * (static_cast<long double>(w[p]) - u[p]);
        result.perPixel[std::size_t(p)] = double(share);
        if (share > 0) towardsWinner += share;
        if (share < 0) towardsRunnerUp += share;
        // A NaN share leaves the largest as it was, because std::max keeps its first argument when
        // the comparison is false. It also fails both sign tests above, yet still shows in
        // perPixel.
        result.largest = std::max(result.largest, double(std::fabs(share)));
    }
    result.winnerSum = double(winnerSum);
    result.runnerUpSum = double(runnerUpSum);
    result.towardsWinner = double(towardsWinner);
    result.towardsRunnerUp = double(towardsRunnerUp);
    return result;
}

float LargestWeightMagnitude(const AnnModel& model) {
    float largest = 0;
    for (std::int32_t k = 0; k < model.ClassCount; ++k) {
        const float* block = model.NeuronBlock(k);
        // std::isgreater is false for NaN, which is how NaN weights are passed over. The loop
        // stops at the pixel count, so anything a block holds beyond its pixel weights is left
        // out.
        for (std::int32_t p = 0; p < model.PixelCount(); ++p)
            if (std::isgreater(std::fabs(block[p]), largest)) largest = std::fabs(block[p]);
    }
    return largest;
}

bool RunLooksStuck(const std::vector<RunPoint>& points, bool shapesTakePart) {
    if (points.empty()) return false;
    const auto taking = [shapesTakePart](const RunPoint& point) {
        RecognitionRate rate = point.classes;
        if (shapesTakePart) {
            rate.entries += point.shapes.entries;
            rate.right += point.shapes.right;
        }
        return rate;
    };
    // The first reading that reached the best number of right entries.
    std::size_t best = 0;
    // The strict comparison keeps the earliest reading on a tie, so merely equalling the best
    // later does not restart the wait. Counts are compared, not rates.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (taking(points[i]).right > taking(points[best]).right) best = i;
    const RunPoint& last = points.back();
    const std::int64_t entries = taking(last).entries;
    if (entries == 0) return false;
    const std::int64_t without = last.recognitions - points[best].recognitions;
    // With 50 entries taking part, 200 passes are 10,000 recognitions. A best at 8,000 and a last
    // reading at 18,000 looks stuck: 10,000 without a gain, and twice that is at least 18,000. A
    // best at 12,000 and a last at 22,000 does not, since 20,000 is below 22,000.
    return without >= kStuckPasses * entries && without * 2 >= last.recognitions;
}

}  // namespace formes
