/*
 * Runs the same operation on two copies of one model, one through the engine and one through the
 * literal loops, and describes the first place where the results part. CheckEquivalence builds the
 * models and hands each comparison to a Checker as a closure. The comparison functions share one
 * convention: an empty optional means identical, a string says what differs. They work on their
 * own copies, so a check leaves the model it was given unchanged for the next one.
 */
#include "equivalence.h"

#include <cstring>
#include <functional>
#include <optional>

#include "bench_data.h"
#include "evaluation.h"
#include "learning.h"
#include "literal_model.h"
#include "recognition.h"

namespace formes::bench {
namespace {

// Compares the stored bytes, which is stricter than ==: 0.0f and -0.0f count as different here,
// while two NaNs with the same bits count as equal.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The first difference between two models' recognition state and weights.
std::optional<std::string> Difference(const AnnModel& engine, const AnnModel& literal) {
    if (engine.Winner != literal.Winner) return "winner differs";
    if (engine.RunnerUp != literal.RunnerUp) return "runner-up differs";
    // Must come before the loop, which uses the engine's size to index both vectors.
    if (engine.Weights.size() != literal.Weights.size()) return "weight count differs";
    for (std::size_t i = 0; i < engine.Weights.size(); ++i) {
        if (!SameBits(engine.Weights[i], literal.Weights[i])) {
            // The index is the reliable part of this text: std::to_string prints six decimals, so
            // two floats that differ in their last bit can read the same.
            return "float " + std::to_string(i) + " differs: " + std::to_string(engine.Weights[i]) +
                   " against " + std::to_string(literal.Weights[i]);
        }
    }
    return std::nullopt;
}

// Turns the outcome of each check into text. It holds references to the caller's two vectors, so
// both must outlive it.
class Checker {
  public:
    Checker(std::vector<std::string>& log, std::vector<std::string>& failures)
        : log_(log), failures_(failures) {}

    // Calls the check before returning, which is why callers can pass lambdas that capture loop
    // variables by reference.
    void Run(const std::string& name, const std::function<std::optional<std::string>()>& check) {
        std::optional<std::string> difference;
        try {
            difference = check();
        } catch (const std::exception& error) {
            // A check that throws a std::exception is recorded as a difference, and the checks
            // after it still run.
            difference = std::string("error: ") + error.what();
        }
        log_.push_back(name + (difference ? ": DIFFERENT, " + *difference : ": identical"));
        if (difference) failures_.push_back(name + ": " + *difference);
    }

  private:
    std::vector<std::string>& log_;
    std::vector<std::string>& failures_;
};

// Every class image and every shape recognised in turn on two copies of the model.
std::optional<std::string> RecognizeAll(const AnnModel& model) {
    // Both copies live through the whole walk, so whatever one recognition leaves in a model is
    // the starting state of the next. The comparison after each entry stops at the first one that
    // diverges.
    AnnModel engine = model;
    AnnModel literal = model;
    for (const ListKind list : {ListKind::Classes, ListKind::Shapes}) {
        for (std::int32_t i = 0; i < model.Count(list); ++i) {
            // Compares the returned values; Difference then compares the winners stored in the
            // models. The variable named literal does not hide the namespace, because lookup
            // before :: ignores variables.
            if (Recognize(engine, list, i) != literal::Recognize(literal, list, i)) {
                return "returned winner differs at entry " + std::to_string(i);
            }
            if (auto difference = Difference(engine, literal)) {
                return *difference + " at entry " + std::to_string(i);
            }
        }
    }
    return std::nullopt;
}

// Steps on the shapes (the classes when there is none), towards classes that are
// sometimes the winner and sometimes not.
std::optional<std::string> LearnSteps(const AnnModel& model, Continuity continuity, int steps) {
    AnnModel engine = model;
    AnnModel literal = model;
    const ListKind list = model.ShapeCount > 0 ? ListKind::Shapes : ListKind::Classes;
    for (int i = 0; i < steps; ++i) {
        // Wraps round the list: with 8 shapes, step 8 presents shape 0 again. The list must not be
        // empty, or the remainder would divide by zero.
        const std::int32_t index = i % model.Count(list);
        Recognize(engine, list, index);
        literal::Recognize(literal, list, index);
        // Every third step aims at the current winner, the others at a class taken from the step
        // number: with 10 classes, step 1 gives 7 and step 2 gives 14 % 10 = 4. Both sides receive
        // this one value, so they are always taught towards the same class.
        const std::int32_t expected = i % 3 == 0 ? engine.Winner : (i * 7) % model.ClassCount;
        LearnStep(engine, list, index, expected, continuity);
        literal::LearnStep(literal, list, index, expected, continuity);
        if (auto difference = Difference(engine, literal)) {
            return *difference + " after step " + std::to_string(i + 1);
        }
    }
    return std::nullopt;
}

std::optional<std::string> SameFigures(const std::optional<EvaluationFigures>& a,
                                       const std::optional<EvaluationFigures>& b) {
    if (a.has_value() != b.has_value()) return "one evaluation is empty";
    // The line above has already returned if only one was empty, so here both are, which counts as
    // the same. Past this line both can be dereferenced.
    if (!a) return std::nullopt;
    if (!SameBits(a->winningMean, b->winningMean)) return "winning mean differs";
    if (!SameBits(a->runnerUpGapMean, b->runnerUpGapMean)) return "runner-up gap mean differs";
    if (!SameBits(a->runnerUpGapMin, b->runnerUpGapMin)) return "smallest runner-up gap differs";
    if (a->gapMean.has_value() != b->gapMean.has_value()) return "one gap mean is missing";
    if (a->gapMean && !SameBits(*a->gapMean, *b->gapMean)) return "gap mean differs";
    return std::nullopt;
}

std::optional<std::string> EvaluateBoth(const AnnModel& model, bool includeShapes) {
    AnnModel engine = model;
    AnnModel literal = model;
    if (auto d = SameFigures(Evaluate(engine, includeShapes),
                             literal::Evaluate(literal, includeShapes))) {
        return d;
    }
    // Equal figures are not enough: the two models must also match after the evaluation.
    return Difference(engine, literal);
}

std::optional<std::string> AutoBoth(const AnnModel& model, const AutoLearningOptions& options,
                                    Continuity continuity, std::int64_t maxSteps) {
    AnnModel engine = model;
    AnnModel literal = model;
    AutoLearningCallbacks callbacks;
    // Cuts a run that does not end by itself: with maxSteps 20000, the answer is false up to step
    // 19999 and true from 20000. The callbacks capture plain values and keep no state, so the
    // second run gets the same answers as the first.
    callbacks.beforeStep = [maxSteps](std::int64_t step) { return step >= maxSteps; };
    callbacks.continuity = [continuity] { return continuity; };
    const AutoLearningResult a = RunAutoLearning(engine, options, callbacks);
    const AutoLearningResult b = literal::RunAutoLearning(literal, options, callbacks);
    if (a.learnings != b.learnings || a.recognitions != b.recognitions || a.stopped != b.stopped) {
        // Shows learnings/recognitions, the engine's pair first. The stopped flag is compared too
        // but not printed, so equal pairs here mean that it is what differs.
        return "counters differ: " + std::to_string(a.learnings) + "/" +
               std::to_string(a.recognitions) + " against " + std::to_string(b.learnings) + "/" +
               std::to_string(b.recognitions);
    }
    return Difference(engine, literal);
}

// A model whose one shape is white: every sum 0, every output one half.
AnnModel WithWhiteShape(AnnModel model) {
    // Fills the first PixelCount() bytes, which is shape 0; further shapes keep their pixels. The
    // model needs at least one shape. It is taken by value, so the caller's stays as it was.
    std::fill(model.ShapeImages.begin(), model.ShapeImages.begin() + model.PixelCount(), 255);
    return model;
}

}  // namespace

std::vector<std::string> CheckEquivalence(std::vector<std::string>& log) {
    std::vector<std::string> failures;
    Checker check(log, failures);

    struct Size {
        std::int32_t classes, width, height;
    };
    // From 26 x 160 x 160 = 665,600 pixel weights down to a single one, with a one-row image and a
    // single-class model among them.
    for (const Size s :
         {Size{26, 160, 160}, Size{10, 28, 28}, Size{10, 8, 8}, Size{3, 5, 1}, Size{1, 1, 1}}) {
        const std::string size = std::to_string(s.classes) + " classes of " +
                                 std::to_string(s.width) + " x " + std::to_string(s.height);
        // r = 1 saturates many outputs at 0 or 1 (ties); r = 0 makes every output one half.
        for (const float r : {0.1f, 1.0f, 0.0f}) {
            const AnnModel model = RandomModel(s.classes, s.width, s.height, 8, r, 7);
            check.Run("Recognize, " + size + ", r = " + std::to_string(r),
                      [&] { return RecognizeAll(model); });
        }
        const AnnModel model = RandomModel(s.classes, s.width, s.height, 8, 0.1f, 8);
        check.Run("Recognize, " + size + ", white shape",
                  [&] { return RecognizeAll(WithWhiteShape(model)); });
        // Continuity off, then on with a positive, a zero and a negative limit. The limit appears
        // in the check's name only when continuity is on.
        for (const Continuity continuity : {Continuity{false, 0.5f}, Continuity{true, 0.5f},
                                            Continuity{true, 0.0f}, Continuity{true, -0.1f}}) {
            check.Run(
                "LearnStep, " + size +
                    (continuity.enabled ? ", continuity " + std::to_string(continuity.limit) : ""),
                [&] { return LearnSteps(model, continuity, s.width >= 100 ? 12 : 60); });
        }
    }

    std::string source;
    const AnnModel digits = DigitsModel(source);
    const AnnModel raw = RawDigitsModel(source);
    // Pushed directly rather than through the Checker, so the log also holds this line, which is
    // not the result of a check.
    log.push_back("digits: " + source);
    check.Run("Evaluate, digits recognised, shapes included",
              [&] { return EvaluateBoth(digits, true); });
    check.Run("Evaluate, digits recognised, classes only",
              [&] { return EvaluateBoth(digits, false); });
    check.Run("Evaluate, digits untrained, shapes included",
              [&] { return EvaluateBoth(raw, true); });
    check.Run("Evaluate, a single class",
              [&] { return EvaluateBoth(RandomModel(1, 8, 8, 3, 0.1f, 9), true); });

    // 3 seeds x 2 orders x 2 stop rules, each without and with continuity, make 24 runs.
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        const AnnModel samples = SamplesModel(seed);
        for (const auto order :
             {PresentationOrder::Sequential, PresentationOrder::RestartAfterFailure}) {
            for (const auto rule : {StopRule::Correct, StopRule::Margin}) {
                AutoLearningOptions options{true, order, rule, 5.0f};
                const std::string name =
                    "RunAutoLearning, samples, seed " + std::to_string(seed) +
                    (order == PresentationOrder::Sequential ? ", sequential" : ", restart") +
                    (rule == StopRule::Correct ? ", correct" : ", margin 5");
                check.Run(name, [&] { return AutoBoth(samples, options, Continuity{}, 20000); });
                check.Run(name + ", continuity 0.3", [&] {
                    return AutoBoth(samples, options, Continuity{true, 0.3f}, 20000);
                });
            }
        }
    }
    // Only the first option is given; the others keep their defaults.
    check.Run("RunAutoLearning, digits, 20000 steps",
              [&] { return AutoBoth(raw, AutoLearningOptions{true}, Continuity{}, 20000); });
    return failures;
}

}  // namespace formes::bench
