#pragma once
// What the network makes of every entry, for readers who want to know what it has
// learned and where it fails: each entry's winner, runner-up and margin, the
// recognition rates, the confusion of expected and winning classes, the entries
// behind one cell, the closest calls, and how the pixels of one image share the
// winner's lead over the runner-up. Every function only reads the model: the
// recognitions go through the forward pass, never into Output, Winner or RunnerUp.

#include <cstdint>
#include <optional>
#include <vector>

#include "ann_model.h"
#include "recognition.h"

namespace formes {

// One entry as the network recognises it now.
struct EntryVerdict {
    ListKind list = ListKind::Classes;
    std::int32_t index = 0;
    std::int32_t expected = 0;  // ExpectedClass of the entry
    std::int32_t winner = 0;    // chosen as Recognize chooses it
    std::int32_t runnerUp = 0;  // likewise; the winner itself when no other comes second
    float winnerOutput = 0;
    float runnerUpOutput = 0;
    double margin = 0;   // winnerOutput - runnerUpOutput (exact: both are floats in [0, 1])
    bool right = false;  // winner == expected
};

// Which entries a figure is taken over.
enum class EntrySet { Classes, Shapes, All };

// The entries and the right ones; the rate is empty when there is no entry.
struct RecognitionRate {
    std::int64_t entries = 0;
    std::int64_t right = 0;
    std::optional<double> Rate() const;
};

// Recognises entry `index` of `list` with the forward pass. The runner-up starts
// from the model's RunnerUp (the winner when that lies outside the classes), as a
// Recognize called now would start. Requires ClassCount > 0. Throws FloatError.
EntryVerdict AnalyseEntry(const AnnModel& model, ListKind list, std::int32_t index,
                          const LaneWeights* arranged = nullptr);

// Every class entry in order, then every shape; empty with no class.
std::vector<EntryVerdict> AnalyseEntries(const AnnModel& model);

bool InSet(const EntryVerdict& entry, EntrySet set);

RecognitionRate RateOf(const std::vector<EntryVerdict>& entries, EntrySet set);

// The rate of the entries expected in each class, classCount of them.
std::vector<RecognitionRate> PerClassRates(const std::vector<EntryVerdict>& entries,
                                           std::int32_t classCount, EntrySet set);

// counts[expected][winner] over the entries of the set; classCount x classCount.
using ConfusionMatrix = std::vector<std::vector<std::int64_t>>;
ConfusionMatrix Confusion(const std::vector<EntryVerdict>& entries, std::int32_t classCount,
                          EntrySet set);
// Each cell's share of its row's entries, what the matrix's colours show; 0 in a row
// without entries.
std::vector<std::vector<double>> RowShares(const ConfusionMatrix& counts);

// The positions in `entries` of the set's entries expected in `expected` and won by
// `winner`, in list order.
std::vector<std::size_t> EntriesInCell(const std::vector<EntryVerdict>& entries, EntrySet set,
                                       std::int32_t expected, std::int32_t winner);

// The positions of all entries, the closest calls first: the wrong ones before the
// right ones, each by increasing margin (a NaN margin last), then in list order.
std::vector<std::size_t> ClosestCallsFirst(const std::vector<EntryVerdict>& entries);

// How one image's pixels share the difference between two neurons' sums: pixel p
// gives darkness(p) x (weight of `winner` at p - weight of `runnerUp` at p), with
// darkness (255 - g) / 255. The pixels add up to winnerSum - runnerUpSum.
struct Contributions {
    std::vector<double> perPixel;  // W x H, in the images' order
    double winnerSum = 0;          // sum of darkness x the winner's weights
    double runnerUpSum = 0;        // the same for the runner-up
    double towardsWinner = 0;      // the sum of the positive contributions
    double towardsRunnerUp = 0;    // the sum of the negative ones (<= 0)
    double largest = 0;            // the largest magnitude of one pixel's contribution
};

// Sums in extended precision, without the per-pixel rounding of Recognize: these
// are for reading, and agree with Recognize's sums to within the roundings.
// Requires 0 <= winner, runnerUp < ClassCount and an image of W * H bytes.
Contributions ContributionMap(const AnnModel& model, const std::uint8_t* image, std::int32_t winner,
                              std::int32_t runnerUp);

// The largest magnitude among the pixel weights (NaN ignored); 0 with no class.
float LargestWeightMagnitude(const AnnModel& model);

// One reading of an automatic run, as it goes.
struct RunPoint {
    std::int64_t recognitions = 0;
    std::int64_t learnings = 0;
    RecognitionRate classes;
    RecognitionRate shapes;
};

// Passes over the entries taking part that a run may go without a better rate
// before it looks stuck.
inline constexpr std::int64_t kStuckPasses = 200;

// Whether the run looks stuck: the number of right entries among those taking part
// (the classes, and the shapes when they take part) has not gone above its best
// for kStuckPasses passes over them and for the second half of the run at least.
bool RunLooksStuck(const std::vector<RunPoint>& points, bool shapesTakePart);

}  // namespace formes
