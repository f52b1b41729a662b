/*
 * Runs recognition, learning and evaluation as plain scalar loops whose steps communicate through
 * the model. Recognize stores each neuron's output beside its weights and sets Winner and
 * RunnerUp; LearnStep and the margin test read them back, so the same entry must be recognised
 * just before. Moving a float cast or reordering a sum can change the resulting bits.
 */
#include "reference_model.h"

#include <cfloat>
#include <cmath>

namespace formes::reference {
namespace {

// Each neuron owns PixelCount() + 1 floats, its output last: with 4 pixels, neuron 2 starts at 10
// and keeps its output at 14.
float& WeightAt(AnnModel& model, std::int32_t neuron, std::int32_t pixel) {
    return model
        .Weights[std::size_t(neuron) * std::size_t(model.PixelCount() + 1) + std::size_t(pixel)];
}

float OutputOf(const AnnModel& model, std::int32_t neuron) {
    return model.Weights[std::size_t(neuron) * std::size_t(model.PixelCount() + 1) +
                         std::size_t(model.PixelCount())];
}

// A runner-up left from before a class removal counts as the winner.
std::int32_t RunnerUpInRange(const AnnModel& model) {
    if (model.RunnerUp >= 0 && model.RunnerUp < model.ClassCount) return model.RunnerUp;
    return model.Winner;
}

}  // namespace

long double Sigmoid(float x) {
    const long double e = expl(-static_cast<double>(x));
    // e^710 is about 2.2e308, past DBL_MAX, so x = -710 gives exactly 0; a NaN fails the test and
    // comes through.
    if (std::isgreater(e, static_cast<long double>(DBL_MAX))) return 0.0L;
    return 1.0L / (1.0L + e);
}

std::int32_t Recognize(AnnModel& model, ListKind list, std::int32_t index) {
    const std::int32_t W = model.ShapeWidth;
    const std::int32_t H = model.ShapeHeight;
    const std::uint8_t* image = model.Store(list).data() + std::size_t(index) * std::size_t(W * H);
    // With strict comparisons from 0, an output of 0 or NaN never wins; if no output is above 0,
    // class 0 is returned and RunnerUp keeps its old value.
    float best = 0;
    float second = 0;
    std::int32_t winner = 0;
    for (std::int32_t k = 0; k < model.ClassCount; ++k) {
        float sum = 0;
        for (std::int32_t y = 0; y < H; ++y) {
            for (std::int32_t x = 0; x < W; ++x) {
                const std::int32_t g = image[y * W + x];
                const float w = WeightAt(model, k, y * W + x);
                const long double term = (static_cast<long double>(255 - g) * w) * (1.0L / 255);
                sum = static_cast<float>(term + sum);
            }
        }
        const float o = static_cast<float>(reference::Sigmoid(sum));
        WeightAt(model, k, W * H) = o;
        // Outputs 0.6, 0.9, 0.7 give winner 1 and runner-up first 0, then 2. An output equal to
        // the best changes nothing, so the lower index wins a tie.
        if (std::isgreater(o, best)) {
            second = best;
            model.RunnerUp = winner;
            best = o;
            winner = k;
        }
        if (std::isgreater(o, second) && std::isless(o, best)) {
            second = o;
            model.RunnerUp = k;
        }
    }
    model.Winner = winner;
    return winner;
}

void ConstrainWeight(AnnModel& model, std::int32_t neuron, std::int32_t column, std::int32_t row,
                     Continuity continuity) {
    const std::int32_t W = model.ShapeWidth;
    const std::int32_t H = model.ShapeHeight;
    float& w = WeightAt(model, neuron, row * W + column);
    // The negated test also turns a NaN into -1.
    if (!std::isgreaterequal(w, -1.0f))
        w = -1;
    else if (std::isgreater(w, 1.0f))
        w = 1;
    if (!continuity.enabled) return;

    // LearnStep sweeps row by row, so the pixel above is already updated, while the top row is
    // held to the pixel below, not yet updated. In a single-row image only the end columns can
    // have a neighbour.
    std::int32_t neighbour = -1;
    if (row > 0)
        neighbour = (row - 1) * W + column;
    else if (H >= 2)
        neighbour = W + column;
    else if (column == 0 && W >= 2)
        neighbour = 1;
    else if (column == W - 1 && W > 1)
        neighbour = W - 2;
    if (neighbour < 0) return;

    const float n = WeightAt(model, neuron, neighbour);
    const float L = continuity.limit;
    // Brings w within L of n: with n = 0.2 and L = 0.1, a w of 0.5 becomes 0.3 and one of -0.5
    // becomes 0.1.
    if (std::isless(n, w)) {
        const long double high = static_cast<long double>(n) + L;
        if (!std::isgreaterequal(high, static_cast<long double>(w))) w = static_cast<float>(high);
    } else {
        const long double low = static_cast<long double>(n) - L;
        if (!std::islessequal(low, static_cast<long double>(w))) w = static_cast<float>(low);
    }
}

void LearnStep(AnnModel& model, ListKind list, std::int32_t index, std::int32_t e,
               Continuity continuity) {
    const std::int32_t W = model.ShapeWidth;
    const std::int32_t H = model.ShapeHeight;
    const std::int32_t f = model.Winner;
    const std::int32_t g = RunnerUpInRange(model);

    std::int32_t S;
    std::int32_t D;
    long double z;
    // A right answer sets the winner S against the runner-up D, a wrong one the expected class
    // against the winner. With a single class S and D are the same neuron, which takes both
    // updates in turn.
    if (e == f) {
        S = f;
        D = g;
        z = (1.0f - ((static_cast<long double>(OutputOf(model, f)) - OutputOf(model, g)) + 0.01)) *
            25.0f;
    } else {
        S = e;
        D = f;
        z = ((static_cast<long double>(OutputOf(model, f)) - OutputOf(model, e)) + 0.01) * 25.0f;
    }
    // t lies between -0.1 and 0.1. For a right winner, a gap of 0.5 gives z = 12.25 and t near
    // 0.1; a gap of 0.99 gives z and t about 0, and a wider one a slightly negative t.
    const float t = static_cast<float>(reference::Sigmoid(static_cast<float>(z)) * 0.2L - 0.1);

    const std::size_t pixels = std::size_t(W * H);
    const std::uint8_t* learned = model.Store(list).data() + std::size_t(index) * pixels;
    const std::uint8_t* counterpart = model.ClassImages.data() + std::size_t(D) * pixels;
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const std::int32_t p = learned[y * W + x];
            const std::int32_t r = counterpart[y * W + x];
            const long double d = (255 - p) * (1.0L / 255);
            const long double c = (r - p) * (1.0L / 255);
            // With p = 0, r = 255 and t = 0.1, d and c are 1: S gains 0.033 and then 0.3, D loses
            // 0.1 and then 0.05. Each result is rounded to float before the next.
            float& ws = WeightAt(model, S, y * W + x);
            ws = static_cast<float>(ws + d * t * (1.0L / 3));
            ws = static_cast<float>(ws + c * t * 3.0f);
            reference::ConstrainWeight(model, S, x, y, continuity);
            float& wd = WeightAt(model, D, y * W + x);
            wd = static_cast<float>(wd - d * t);
            wd = static_cast<float>(wd - c * t * 0.5f);
            reference::ConstrainWeight(model, D, x, y, continuity);
        }
    }
}

namespace {

struct Sums {
    float winning = 0;
    float allGap = 0;
    float runnerUpGap = 0;
    float smallestGap = 1;
};

// One pass over a list; a misrecognised entry zeroes the sums and ends the pass.
void EvaluationPass(AnnModel& model, ListKind list, Sums& sums) {
    const std::int32_t C = model.ClassCount;
    for (std::int32_t i = 0; i < model.Count(list); ++i) {
        // Entries go round the classes in order: with 3 classes, entry 7 belongs to class 1.
        const std::int32_t e = i % C;
        if (reference::Recognize(model, list, i) != e) {
            sums = Sums{0, 0, 0, 0};
            return;
        }
        const long double expected = OutputOf(model, e);
        // The turn k == e adds 0, so each entry contributes C - 1 real gaps.
        for (std::int32_t k = 0; k < C; ++k)
            sums.allGap = static_cast<float>((expected - OutputOf(model, k)) + sums.allGap);
        const float gap = static_cast<float>(expected - OutputOf(model, RunnerUpInRange(model)));
        sums.runnerUpGap = static_cast<float>(static_cast<long double>(gap) + sums.runnerUpGap);
        sums.winning = static_cast<float>(expected + sums.winning);
        if (std::isless(gap, sums.smallestGap)) sums.smallestGap = gap;
    }
}

}  // namespace

std::optional<EvaluationFigures> Evaluate(AnnModel& model, bool includeShapes) {
    const std::int32_t C = model.ClassCount;
    if (C == 0) return std::nullopt;
    const std::int32_t N = C + (includeShapes ? model.ShapeCount : 0);
    Sums sums;
    EvaluationPass(model, ListKind::Classes, sums);
    if (includeShapes) EvaluationPass(model, ListKind::Shapes, sums);

    EvaluationFigures figures;
    // 3 classes and 6 shapes make 2 * 9 = 18 gaps; a single class would divide by 0.
    if (C > 1)
        figures.gapMean = static_cast<float>(static_cast<long double>(sums.allGap) / ((C - 1) * N));
    figures.runnerUpGapMean = static_cast<float>(static_cast<long double>(sums.runnerUpGap) / N);
    figures.winningMean = static_cast<float>(static_cast<long double>(sums.winning) / N);
    figures.runnerUpGapMin = sums.smallestGap;
    return figures;
}

AutoLearningResult RunAutoLearning(AnnModel& model, const AutoLearningOptions& options,
                                   const AutoLearningCallbacks& callbacks) {
    AutoLearningResult result;
    if (model.ClassCount == 0) return result;
    const bool includeShapes = options.includeShapes && model.ShapeCount > 0;
    const std::int64_t target = model.ClassCount + (includeShapes ? model.ShapeCount : 0);
    ListKind list = ListKind::Classes;
    std::int32_t j = 0;
    // Passes in a row since the last learning; reaching target means a whole round without a
    // failure.
    std::int64_t run = 0;
    bool stopRequested = false;
    while (run < target && !stopRequested) {
        // A stop request does not cut the step short: the entry is still recognised, and learned
        // if it fails, before the loop ends.
        stopRequested = callbacks.beforeStep && callbacks.beforeStep(result.recognitions + 1);
        ++result.recognitions;
        const std::int32_t w = reference::Recognize(model, list, j);
        const std::int32_t e = j % model.ClassCount;
        bool passes = w == e;
        if (passes && options.stopRule == StopRule::Margin) {
            // Outputs 0.9 and 0.6 give a margin of 30. A right answer below the threshold fails
            // too, and LearnStep then works on the winner and its runner-up.
            const long double margin = (static_cast<long double>(OutputOf(model, w)) -
                                        OutputOf(model, RunnerUpInRange(model))) *
                                       100.0f;
            passes = std::isgreaterequal(margin, static_cast<long double>(options.threshold));
        }
        if (!passes) {
            reference::LearnStep(model, list, j, e,
                                 callbacks.continuity ? callbacks.continuity() : Continuity{});
            ++result.learnings;
            run = 0;
        }
        // Sequential order moves on to the next entry even after a failure, alternating between
        // the lists when shapes are included.
        if (options.order == PresentationOrder::Sequential) {
            if (passes) ++run;
            if (++j == model.Count(list)) {
                j = 0;
                if (includeShapes)
                    list = list == ListKind::Classes ? ListKind::Shapes : ListKind::Classes;
            }
        } else if (!passes) {
            // The other order returns to the first class after a failure, so it ends only when one
            // sweep passes from there to the last entry, or on a stop.
            list = ListKind::Classes;
            j = 0;
        } else {
            ++run;
            if (++j == model.Count(list)) {
                if (list == ListKind::Shapes || !includeShapes) break;
                list = ListKind::Shapes;
                j = 0;
            }
        }
    }
    result.stopped = stopRequested;
    return result;
}

}  // namespace formes::reference
