#include "evaluation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "errors.h"
#include "fp_status.h"
#include "numbers.h"
#include "recognition.h"

namespace formes {

namespace {

// Below this many multiply-adds (about 0.2 ms) an evaluation's entries are not
// shared: waking the pool would cost more than it saves.
constexpr std::int64_t kParallelWork = 200'000;

// Entries handed to a thread at a time: about this many multiply-adds.
constexpr std::int64_t kChunkWork = 32'768;

float Rounded(long double value) {
    const float rounded = static_cast<float>(value);
    ThrowOnFloatFaultIn(rounded);
    return rounded;
}

// The four accumulators while the entries are recognised.
struct Sums {
    float winning = 0;
    float allGap = 0;
    float runnerUpGap = 0;
    float runnerUpGapMin = 1;

    // A misrecognition zeroes everything gathered so far, the smallest gap included.
    void Zero() { *this = Sums{0, 0, 0, 0}; }

    // Adds an entry recognised as its expected class e; output(k) is neuron k's output.
    template <typename Output>
    void Add(const Output& output, std::int32_t classes, std::int32_t e, std::int32_t runnerUp) {
        const long double expectedOutput = output(e);
        for (std::int32_t k = 0; k < classes; ++k)
            allGap = Rounded((expectedOutput - output(k)) + allGap);
        const float gap = Rounded(expectedOutput - output(runnerUp));
        runnerUpGap = Rounded(static_cast<long double>(gap) + runnerUpGap);
        winning = Rounded(expectedOutput + winning);
        if (std::isless(gap, runnerUpGapMin)) runnerUpGapMin = gap;
    }

    // Recognises the entries of one list in turn; a misrecognition ends the pass.
    void Pass(AnnModel& model, ListKind list, std::int32_t count, WorkerPool& pool,
              const LaneWeights& arranged) {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t e = ExpectedClass(i, model.ClassCount);
            if (Recognize(model, list, i, pool, &arranged) != e) {
                Zero();
                return;
            }
            Add([&](std::int32_t k) { return model.Output(k); }, model.ClassCount, e,
                SafeRunnerUp(model));
        }
    }
};

// The recognitions of every entry, made apart on the pool's threads: entry i is
// class i below the class count, shape i - ClassCount above.
class SharedRecognitions {
  public:
    SharedRecognitions(const AnnModel& model, std::int32_t entries, const LaneWeights& arranged)
        : model_(model),
          arranged_(arranged),
          classes_(model.ClassCount),
          entries_(entries),
          outputs_(std::size_t(entries) * std::size_t(classes_)),
          winner_(std::size_t(entries)),
          runnerUp_(std::size_t(entries)),
          faulted_(std::size_t(entries)),
          classCut_(classes_),
          shapeCut_(entries) {}

    void Recognise(WorkerPool& pool) {
        const WeightCheck check =
            PixelWeightsFinite(model_) ? WeightCheck::KnownFinite : WeightCheck::PerRecognition;
        const std::int64_t work = std::int64_t(classes_) * model_.PixelCount();
        std::int64_t chunk = std::max<std::int64_t>(1, kChunkWork / work);
        chunk = std::max<std::int64_t>(
            chunk, (entries_ + WorkerPool::kMaxTasks - 1) / WorkerPool::kMaxTasks);
        const std::int32_t chunks = std::int32_t((entries_ + chunk - 1) / chunk);
        pool.Run(chunks, [&](int c) {
            const std::int32_t start = std::int32_t(c * chunk);
            const std::int32_t end = std::int32_t(std::min<std::int64_t>(entries_, start + chunk));
            for (std::int32_t i = start; i < end; ++i) RecogniseEntry(i, check);
        });
    }

    bool Faulted(std::int32_t i) const { return faulted_[std::size_t(i)] != 0; }
    std::int32_t Winner(std::int32_t i) const { return winner_[std::size_t(i)]; }
    // The RunnerUp the entry's selection set, or -1 when it left RunnerUp as it was.
    std::int32_t RunnerUp(std::int32_t i) const { return runnerUp_[std::size_t(i)]; }
    float* Outputs(std::int32_t i) { return &outputs_[std::size_t(i) * std::size_t(classes_)]; }

    // Takes the recognition that the model holds as entry i's.
    void Take(std::int32_t i, const AnnModel& model) {
        for (std::int32_t k = 0; k < classes_; ++k) Outputs(i)[k] = model.Output(k);
        winner_[std::size_t(i)] = model.Winner;
        runnerUp_[std::size_t(i)] = model.RunnerUp;
        faulted_[std::size_t(i)] = 0;
    }

    ListKind List(std::int32_t i) const {
        return i < classes_ ? ListKind::Classes : ListKind::Shapes;
    }
    std::int32_t Index(std::int32_t i) const { return i < classes_ ? i : i - classes_; }

  private:
    void RecogniseEntry(std::int32_t i, WeightCheck check) {
        // Entries after a misrecognition or a fault in their pass are never read.
        if (i > (i < classes_ ? classCut_ : shapeCut_).load(std::memory_order_relaxed)) return;
        const std::int32_t e = ExpectedClass(Index(i), classes_);
        std::int32_t runnerUp = -1;
        try {
            const std::int32_t winner = RecognizeImage(model_, model_.Image(List(i), Index(i)),
                                                       Outputs(i), runnerUp, check, &arranged_);
            winner_[std::size_t(i)] = winner;
            runnerUp_[std::size_t(i)] = runnerUp;
            if (winner != e) Cut(i < classes_ ? classCut_ : shapeCut_, i);
        } catch (const FloatError&) {
            // The gathering stops at this entry if it gets there: nothing after it in
            // its pass is read. (A faulty class after a misrecognised one is never
            // reached, so the shapes are still recognised.)
            faulted_[std::size_t(i)] = 1;
            Cut(i < classes_ ? classCut_ : shapeCut_, i);
        }
    }

    static void Cut(std::atomic<std::int32_t>& cut, std::int32_t i) {
        std::int32_t current = cut.load(std::memory_order_relaxed);
        while (i < current && !cut.compare_exchange_weak(current, i, std::memory_order_relaxed)) {
        }
    }

    const AnnModel& model_;
    const LaneWeights& arranged_;
    const std::int32_t classes_;
    const std::int32_t entries_;
    std::vector<float> outputs_;
    std::vector<std::int32_t> winner_;
    std::vector<std::int32_t> runnerUp_;
    std::vector<std::uint8_t> faulted_;
    std::atomic<std::int32_t> classCut_;  // the first misrecognised or faulty class
    std::atomic<std::int32_t> shapeCut_;  // the first misrecognised or faulty entry after them
};

// The serial passes' arithmetic over recognitions made beforehand: the entries are
// taken in order and the model is left with the recognition of the last one taken.
class Gathering {
  public:
    Gathering(AnnModel& model, SharedRecognitions& recognitions, WorkerPool& pool)
        : model_(model), recognitions_(recognitions), pool_(pool), runnerUp_(model.RunnerUp) {}

    void Pass(std::int32_t first, std::int32_t end) {
        const std::int32_t classes = model_.ClassCount;
        for (std::int32_t i = first; i < end; ++i) {
            if (recognitions_.Faulted(i)) Replay(i);
            last_ = i;
            if (recognitions_.RunnerUp(i) >= 0) runnerUp_ = recognitions_.RunnerUp(i);
            const std::int32_t winner = recognitions_.Winner(i);
            const std::int32_t e = ExpectedClass(recognitions_.Index(i), classes);
            if (winner != e) {
                sums.Zero();
                return;
            }
            const float* outputs = recognitions_.Outputs(i);
            sums.Add([outputs](std::int32_t k) { return outputs[k]; }, classes, e,
                     SafeRunnerUp(runnerUp_, winner, classes));
        }
    }

    // Leaves the model as the last entry's recognition left it.
    void Finish() {
        if (last_ < 0) return;
        const float* outputs = recognitions_.Outputs(last_);
        for (std::int32_t k = 0; k < model_.ClassCount; ++k) model_.Output(k) = outputs[k];
        model_.Winner = recognitions_.Winner(last_);
        model_.RunnerUp = runnerUp_;
    }

    Sums sums;

  private:
    // The serial pass would fault here: recognising the entry again from the state
    // the entries before it left throws that fault, with the same partial outputs.
    void Replay(std::int32_t i) {
        Finish();
        Recognize(model_, recognitions_.List(i), recognitions_.Index(i), pool_);
        recognitions_.Take(i, model_);
    }

    AnnModel& model_;
    SharedRecognitions& recognitions_;
    WorkerPool& pool_;
    std::int32_t runnerUp_;
    std::int32_t last_ = -1;
};

std::string Percent(float figure, std::string_view decimalSeparator) {
    return FormatOneOptionalDecimal(static_cast<long double>(figure) * 100, decimalSeparator);
}

std::optional<EvaluationFigures> EvaluateOn(AnnModel& model, bool includeShapes, WorkerPool& pool,
                                            bool shareEntries) {
    const std::int32_t classes = model.ClassCount;
    if (classes == 0) return std::nullopt;
    const std::int32_t entries = classes + (includeShapes ? model.ShapeCount : 0);

    // The weights stay as they are through the evaluation: arranged once for all
    // its recognitions.
    LaneWeights arranged;
    arranged.Make(model);
    Sums sums;
    if (shareEntries) {
        SharedRecognitions recognitions(model, entries, arranged);
        recognitions.Recognise(pool);
        // The threads' faults were caught; the gathering starts with clear flags.
        ClearFloatFaults();
        Gathering gathering(model, recognitions, pool);
        gathering.Pass(0, classes);
        // The shapes add onto what the class pass left, zeroed or not.
        gathering.Pass(classes, entries);
        gathering.Finish();
        sums = gathering.sums;
    } else {
        ClearFloatFaults();
        sums.Pass(model, ListKind::Classes, classes, pool, arranged);
        if (includeShapes) sums.Pass(model, ListKind::Shapes, model.ShapeCount, pool, arranged);
    }

    // The divisor is the full entry count, however many entries were counted.
    EvaluationFigures figures;
    if (classes > 1) {
        const std::int32_t pairs = (classes - 1) * entries;
        figures.gapMean = Rounded(static_cast<long double>(sums.allGap) / pairs);
    }
    figures.runnerUpGapMean = Rounded(static_cast<long double>(sums.runnerUpGap) / entries);
    figures.winningMean = Rounded(static_cast<long double>(sums.winning) / entries);
    figures.runnerUpGapMin = sums.runnerUpGapMin;
    return figures;
}

}  // namespace

std::optional<EvaluationFigures> Evaluate(AnnModel& model, bool includeShapes, WorkerPool& pool) {
    const std::int64_t entries = model.ClassCount + (includeShapes ? model.ShapeCount : 0);
    const std::int64_t work = entries * model.ClassCount * model.PixelCount();
    if (work < kParallelWork && !pool.SharesEveryJob())
        return EvaluateOn(model, includeShapes, pool, false);
    return pool.Choose(SharedJob::Evaluation, work,
                       [&](bool share) { return EvaluateOn(model, includeShapes, pool, share); });
}

EvaluationTexts FormatEvaluation(const EvaluationFigures& figures,
                                 std::string_view decimalSeparator) {
    EvaluationTexts texts;
    texts.winningMean = Percent(figures.winningMean, decimalSeparator);
    if (figures.gapMean) texts.gapMean = Percent(*figures.gapMean, decimalSeparator);
    texts.runnerUpGapMean = Percent(figures.runnerUpGapMean, decimalSeparator);
    texts.runnerUpGapMin = Percent(figures.runnerUpGapMin, decimalSeparator);
    return texts;
}

}  // namespace formes
