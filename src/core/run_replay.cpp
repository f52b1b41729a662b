#include "run_replay.h"

#include <cstring>

namespace formes {

namespace {

RunPoint PointOf(const AnnModel& model, std::int64_t recognitions, std::int64_t learnings) {
    const std::vector<EntryVerdict> entries = AnalyseEntries(model);
    RunPoint point;
    point.recognitions = recognitions;
    point.learnings = learnings;
    point.classes = RateOf(entries, EntrySet::Classes);
    point.shapes = RateOf(entries, EntrySet::Shapes);
    return point;
}

// The pixel weights of every neuron, bit for bit; the Outputs beside them are
// whatever the latest recognition left.
bool SamePixelWeights(const AnnModel& a, const AnnModel& b) {
    if (a.ClassCount != b.ClassCount || a.PixelCount() != b.PixelCount()) return false;
    const std::size_t bytes = std::size_t(a.PixelCount()) * sizeof(float);
    for (std::int32_t k = 0; k < a.ClassCount; ++k)
        if (std::memcmp(a.NeuronBlock(k), b.NeuronBlock(k), bytes) != 0) return false;
    return true;
}

// Thrown from the replay's callbacks when it leaves the run's path.
struct Diverged {};

}  // namespace

bool WorthReplaying(const AnnModel& start, const RunRecord& run) {
    if (run.learnings > kMostReplayedLearnings) return false;
    if (std::int64_t(run.continuities.size()) != run.learnings) return false;
    const double entries = double(start.ClassCount) + double(start.ShapeCount);
    const double perRecognition = double(start.ClassCount) * double(start.PixelCount());
    const double recognitions = double(run.recognitions) + double(run.learnings) * entries;
    return recognitions * perRecognition <= kMostReplayedProducts;
}

std::optional<std::vector<RunPoint>> ReplayRunPoints(const AnnModel& start, const RunRecord& run,
                                                     const AnnModel& end, WorkerPool& pool) {
    AnnModel model = start;
    std::vector<RunPoint> points{PointOf(model, 0, 0)};
    std::size_t learned = 0;  // learning steps made, and continuities read
    std::size_t pointed = 0;  // learning steps with their point

    // The point of a learning step is read before the next step, once the step has
    // changed the weights.
    const auto pointAfterLearning = [&](std::int64_t recognitions) {
        if (learned == pointed) return;
        points.push_back(PointOf(model, recognitions, std::int64_t(learned)));
        pointed = learned;
    };
    AutoLearningCallbacks callbacks;
    callbacks.beforeStep = [&](std::int64_t step) {
        if (step > run.recognitions) throw Diverged{};
        pointAfterLearning(step - 1);
        // The run's last step, whether it stopped there or met its rule.
        return step == run.recognitions;
    };
    callbacks.continuity = [&] {
        if (learned >= run.continuities.size()) throw Diverged{};
        return run.continuities[learned++];
    };

    AutoLearningResult result;
    try {
        result = RunAutoLearning(model, run.options, callbacks, pool);
    } catch (const Diverged&) {
        return std::nullopt;
    }
    if (result.recognitions != run.recognitions || result.learnings != run.learnings ||
        !SamePixelWeights(model, end))
        return std::nullopt;
    // The end: the point of a learning made at the last step, too.
    const RunPoint last = PointOf(model, result.recognitions, result.learnings);
    if (points.back().recognitions == last.recognitions)
        points.back() = last;
    else
        points.push_back(last);
    return points;
}

}  // namespace formes
