/*
 * Runs recognition, learning, evaluation and the automatic run as scalar loops that compute in
 * long double and cast to float where a value is stored. The weights hold one block per neuron: W
 * * H weights, then the neuron's output. Recognize writes those outputs and sets Winner and
 * RunnerUp; LearnStep and the margin and gap figures read them back, so the same entry must have
 * been recognised just before.
 */
#include "literal_model.h"

#include <cfloat>
#include <cmath>

namespace formes::literal {

long double Sigmoid(float x) {
    const long double e = expl(-static_cast<double>(x));
    // Reached for x below about -709, where the result becomes exactly 0 instead of a tiny long
    // double.
    if (e > static_cast<long double>(DBL_MAX)) return 0.0L;  // beyond a double: infinity
    return 1.0L / (1.0L + e);
}

std::int32_t Recognize(AnnModel& model, ListKind list, std::int32_t index) {
    const std::int32_t W = model.ShapeWidth;
    const std::int32_t H = model.ShapeHeight;
    const std::uint8_t* store = model.Store(list).data();
    float best = 0;
    float second = 0;
    std::int32_t winner = 0;
    for (std::int32_t k = 0; k < model.ClassCount; ++k) {
        float sum = 0;
        for (std::int32_t y = 0; y < H; ++y) {
            for (std::int32_t x = 0; x < W; ++x) {
                const std::int32_t g = store[std::size_t(index) * W * H + y * W + x];
                const float w = model.Weights[std::size_t(k) * (W * H + 1) + y * W + x];
                // Dark pixels carry the signal: level 0 adds the whole weight, 255 adds nothing,
                // and 55 adds 200/255 of it.
                const long double term = (static_cast<long double>(255 - g) * w) * (1.0L / 255);
                sum = static_cast<float>(term + sum);
            }
        }
        const float o = static_cast<float>(literal::Sigmoid(sum));
        model.Weights[std::size_t(k) * (W * H + 1) + W * H] = o;
        // A new best hands its old place to the runner-up. Outputs 0.4, 0.7, 0.5 make class 0 the
        // runner-up when 0.7 arrives, then class 2 when 0.5 beats 0.4. Both comparisons below are
        // strict, so an output equal to the best changes neither place.
        if (o > best) {
            second = best;
            model.RunnerUp = winner;
            best = o;
            winner = k;
        }
        if (o > second && o < best) {
            second = o;
            model.RunnerUp = k;
        }
    }
    model.Winner = winner;
    return winner;
}

// Clamps one weight to -1..1, then, with continuity on, pulls it to within the limit of a single
// neighbour. With a neighbour of 0.2 and a limit of 0.1, a weight of 0.5 becomes 0.3.
void ConstrainWeight(AnnModel& model, std::int32_t neuron, std::int32_t column, std::int32_t row,
                     Continuity continuity) {
    const std::int32_t W = model.ShapeWidth;
    const std::int32_t H = model.ShapeHeight;
    float* block = model.Weights.data() + std::size_t(neuron) * (W * H + 1);
    float& w = block[row * W + column];
    // Written as a negation so that a NaN weight also becomes -1.
    if (!(w >= -1))
        w = -1;
    else if (w > 1)
        w = 1;
    if (!continuity.enabled) return;

    // The pixel above comes first, and the one below serves the top row. Only a picture of a
    // single row looks sideways, and there the inner columns have no neighbour and keep just the
    // clamp.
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

    const float n = block[neighbour];
    const float L = continuity.limit;
    if (n < w) {
        const long double high = static_cast<long double>(n) + L;
        if (!(high >= w)) w = static_cast<float>(high);
    } else {
        const long double low = static_cast<long double>(n) - L;
        if (!(low <= w)) w = static_cast<float>(low);
    }
}

// Strengthens neuron S and weakens neuron D for one entry, by a rate t between -0.1 and 0.1 taken
// from the outputs of the last recognition.
void LearnStep(AnnModel& model, ListKind list, std::int32_t index, std::int32_t e,
               Continuity continuity) {
    const std::int32_t W = model.ShapeWidth;
    const std::int32_t H = model.ShapeHeight;
    const std::int32_t f = model.Winner;
    const std::int32_t g = model.RunnerUp;
    const auto O = [&](std::int32_t k) {
        return model.Weights[std::size_t(k) * (W * H + 1) + W * H];
    };

    std::int32_t S;
    std::int32_t D;
    long double z;
    // After a right answer the runner-up is pushed down, and the rate shrinks as the gap widens: a
    // gap of 0.5 gives z = 12.25 and t near 0.1, a gap of 0.99 gives z = 0 and t = 0. After a
    // wrong one the false winner is pushed down, and the rate grows with its lead.
    if (e == f) {
        S = f;
        D = g;
        z = (1.0f - ((static_cast<long double>(O(f)) - O(g)) + 0.01)) * 25.0f;
    } else {
        S = e;
        D = f;
        z = ((static_cast<long double>(O(f)) - O(e)) + 0.01) * 25.0f;
    }
    const float t = static_cast<float>(literal::Sigmoid(static_cast<float>(z)) * 0.2L - 0.1);

    const std::uint8_t* learned = model.Store(list).data() + std::size_t(index) * W * H;
    const std::uint8_t* reference = model.ClassImages.data() + std::size_t(D) * W * H;
    float* wS = model.Weights.data() + std::size_t(S) * (W * H + 1);
    float* wD = model.Weights.data() + std::size_t(D) * (W * H + 1);
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const std::int32_t p = learned[y * W + x];
            const std::int32_t r = reference[y * W + x];
            // d is the pixel's darkness; c is positive where the entry is darker than D's class
            // picture. With p = 55, r = 155 and t = 0.1, S gains about 0.026 and then 0.118, while
            // D loses 0.078 and then 0.020.
            const long double d = (255 - p) * (1.0L / 255);
            const long double c = (r - p) * (1.0L / 255);
            float& ws = wS[y * W + x];
            // Each weight is rounded to float between its two additions; merging them could change
            // the last bits.
            ws = static_cast<float>(ws + d * t * (1.0L / 3));
            ws = static_cast<float>(ws + c * t * 3.0f);
            // Pixels go row by row, so the neighbour above already has this step's value, while
            // the top row is held against a row below not yet updated.
            literal::ConstrainWeight(model, S, x, y, continuity);
            float& wd = wD[y * W + x];
            wd = static_cast<float>(wd - d * t);
            wd = static_cast<float>(wd - c * t * 0.5f);
            literal::ConstrainWeight(model, D, x, y, continuity);
        }
    }
}

namespace {

struct Sums {
    float winning = 0;
    float allGap = 0;
    float runnerUpGap = 0;
    // Starts at 1 because outputs lie in 0..1, so no gap can be larger.
    float smallestGap = 1;
};

// One pass over a list; false when an entry was misrecognised (the sums are then 0).
bool EvaluationPass(AnnModel& model, ListKind list, Sums& sums) {
    const std::int32_t C = model.ClassCount;
    for (std::int32_t i = 0; i < model.Count(list); ++i) {
        // Entries cycle through the classes: with 26 classes, entry 27 is expected to be class 1.
        const std::int32_t e = i % C;
        if (literal::Recognize(model, list, i) != e) {
            sums = Sums{0, 0, 0, 0};
            return false;
        }
        // k == e adds 0, which is why the mean divides by C - 1 gaps per entry.
        for (std::int32_t k = 0; k < C; ++k) {
            sums.allGap = static_cast<float>(
                (static_cast<long double>(model.Output(e)) - model.Output(k)) + sums.allGap);
        }
        const float gap = static_cast<float>(static_cast<long double>(model.Output(e)) -
                                             model.Output(model.RunnerUp));
        sums.runnerUpGap = static_cast<float>(static_cast<long double>(gap) + sums.runnerUpGap);
        sums.winning = static_cast<float>(static_cast<long double>(model.Output(e)) + sums.winning);
        if (gap < sums.smallestGap) sums.smallestGap = gap;
    }
    return true;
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
    if (C > 1)
        figures.gapMean = static_cast<float>(static_cast<long double>(sums.allGap) / ((C - 1) * N));
    else
        figures.gapMean = std::nullopt;
    figures.runnerUpGapMean = static_cast<float>(static_cast<long double>(sums.runnerUpGap) / N);
    figures.winningMean = static_cast<float>(static_cast<long double>(sums.winning) / N);
    figures.runnerUpGapMin = sums.smallestGap;
    return figures;
}

// Presents entries until run, the count of passes in a row, reaches the number of entries; a
// learning step sets it back to 0.
AutoLearningResult RunAutoLearning(AnnModel& model, const AutoLearningOptions& options,
                                   const AutoLearningCallbacks& callbacks) {
    const bool includeShapes = options.includeShapes;
    const std::int32_t target = model.ClassCount + (includeShapes ? model.ShapeCount : 0);
    ListKind list = ListKind::Classes;
    std::int32_t j = 0;
    std::int32_t run = 0;
    AutoLearningResult result;
    bool stopRequested = false;
    std::int64_t step = 0;
    while (run < target && !stopRequested) {
        // A stop request still lets the current step finish, its learning included.
        stopRequested = callbacks.beforeStep && callbacks.beforeStep(++step);
        ++result.recognitions;
        const std::int32_t w = literal::Recognize(model, list, j);
        const std::int32_t e = j % model.ClassCount;
        bool passes = w == e;
        if (passes && options.stopRule == StopRule::Margin) {
            // The margin is in points out of 100: outputs 0.9 and 0.25 give 65, which passes a
            // threshold of 60.
            const long double margin =
                (static_cast<long double>(model.Output(w)) - model.Output(model.RunnerUp)) * 100.0f;
            passes = margin >= options.threshold;
        }
        if (!passes) {
            literal::LearnStep(model, list, j, e,
                               callbacks.continuity ? callbacks.continuity() : Continuity{});
            ++result.learnings;
            run = 0;
        }
        // Sequential order moves on even after a failure and goes round the lists, so a full count
        // means that each entry has passed since the last learning.
        if (options.order == PresentationOrder::Sequential) {
            if (passes) ++run;
            if (++j == model.Count(list)) {
                j = 0;
                if (includeShapes)
                    list = list == ListKind::Classes ? ListKind::Shapes : ListKind::Classes;
            }
        } else if (!passes) {
            // The other order starts again from the first class after a learning, so reaching the
            // end of the last list ends the run.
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

}  // namespace formes::literal
