#include "evaluation.h"

#include <cmath>

#include "fp_order.h"
#include "numbers.h"
#include "recognition.h"

namespace formes {

namespace {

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

    // Recognises the entries of one list; a misrecognition zeroes everything
    // gathered so far, the smallest gap included, and ends the pass.
    void Pass(AnnModel& model, ListKind list, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t e = ExpectedClass(i, model.ClassCount);
            if (Recognize(model, list, i) != e) {
                *this = Sums{0, 0, 0, 0};
                return;
            }
            const long double expectedOutput = model.Output(e);
            for (std::int32_t k = 0; k < model.ClassCount; ++k)
                allGap = Rounded((expectedOutput - model.Output(k)) + allGap);
            const float gap = Rounded(expectedOutput - model.Output(SafeRunnerUp(model)));
            runnerUpGap = Rounded(static_cast<long double>(gap) + runnerUpGap);
            winning = Rounded(expectedOutput + winning);
            if (std::isless(gap, runnerUpGapMin)) runnerUpGapMin = gap;
        }
    }
};

std::string Percent(float figure, std::string_view decimalSeparator) {
    return FormatOneOptionalDecimal(static_cast<long double>(figure) * 100, decimalSeparator);
}

}  // namespace

std::optional<EvaluationFigures> Evaluate(AnnModel& model, bool includeShapes) {
    const std::int32_t classes = model.ClassCount;
    if (classes == 0) return std::nullopt;
    const std::int32_t entries = classes + (includeShapes ? model.ShapeCount : 0);

    ClearFloatFaults();
    Sums sums;
    sums.Pass(model, ListKind::Classes, classes);
    // The shapes add onto what the class pass left, zeroed or not.
    if (includeShapes) sums.Pass(model, ListKind::Shapes, model.ShapeCount);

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
