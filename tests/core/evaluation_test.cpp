/*
 * Builds two-pixel networks whose weights are set by hand, so that the expected figures can be
 * worked out on paper, and compares them with what Evaluate returns. A table of cases goes through
 * Evaluate and then FormatEvaluation, which turns the figures into percent texts. Separate tests
 * cover one class, no class, rounding, and the state that an evaluation leaves in the model.
 * Evaluate writes its recognitions into the model it receives, so each test builds its own.
 */
#include "evaluation.h"

#include <gtest/gtest.h>

#include "model_builders.h"
#include "program_pool.h"
#include "recognition.h"

namespace formes {
namespace {

using testing::kBlack;
using testing::kWhite;
using testing::MakeModel;
using testing::Pixels;
using testing::SetWeights;

const Pixels kLeft{kBlack, kWhite};
const Pixels kRight{kWhite, kBlack};
const Pixels kBlank{kWhite, kWhite};

// Neuron 0 sees the left pixel, neuron 1 the right one: an image of its own side
// gives its neuron sigma(2) = 0.8808 and the other sigma(-2) = 0.1192, a gap of 0.7616.
AnnModel TwoSides(const std::vector<Pixels>& classes, const std::vector<Pixels>& shapes) {
    AnnModel model = MakeModel(2, 1, classes, shapes);
    SetWeights(model, 0, {2, -2});
    // A one-class model has no second neuron, so there is no second set of weights to fill.
    if (model.ClassCount > 1) SetWeights(model, 1, {-2, 2});
    return model;
}

struct EvaluationCase {
    const char* name;
    std::vector<Pixels> classes;
    std::vector<Pixels> shapes;
    bool includeShapes;
    EvaluationTexts texts;  // trouvé moy., ecart moy., ecart 2° moy., ecart 2° min.
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter when a case fails.
void PrintTo(const EvaluationCase& c, std::ostream* os) {
    *os << c.name << ": " << c.classes.size() << " classes, " << c.shapes.size() << " shapes"
        << (c.includeShapes ? " included" : "") << " -> " << c.texts.winningMean << " | "
        << c.texts.gapMean << " | " << c.texts.runnerUpGapMean << " | " << c.texts.runnerUpGapMin;
}

class EvaluateTexts : public ::testing::TestWithParam<EvaluationCase> {};

TEST_P(EvaluateTexts, FourFiguresInPercent) {
    const EvaluationCase& c = GetParam();
    AnnModel model = TwoSides(c.classes, c.shapes);
    const std::optional<EvaluationFigures> figures =
        Evaluate(model, c.includeShapes, testing::ProgramPool());
    // Ends the test here on an empty result, before the figures are dereferenced below.
    ASSERT_TRUE(figures);
    const EvaluationTexts texts = FormatEvaluation(*figures, ".");
    EXPECT_EQ(texts.winningMean, c.texts.winningMean);
    EXPECT_EQ(texts.gapMean, c.texts.gapMean);
    EXPECT_EQ(texts.runnerUpGapMean, c.texts.runnerUpGapMean);
    EXPECT_EQ(texts.runnerUpGapMin, c.texts.runnerUpGapMin);
}

// Entry i is expected to be class i modulo 2, so {kRight, kRight} is wrong at entry 0 only, yet
// the good entry 1 adds nothing. A miss among the shapes also wipes out what the classes had
// earned. Good shapes after a missed class give 2 x 0.8808 / 4 = 0.4404 and 2 x 0.7616 / 4 =
// 0.3808. The blank class gives (0.5 + 0.8808) / 2 = 0.6904.
INSTANTIATE_TEST_SUITE_P(
    Passes, EvaluateTexts,
    ::testing::Values(
        // With two classes the gap to all others is the gap to the runner-up.
        EvaluationCase{
            "AllRecognised", {kLeft, kRight}, {}, false, {"88.1", "76.2", "76.2", "76.2"}},
        EvaluationCase{"ShapesLeftOut",
                       {kLeft, kRight},
                       {kRight, kRight},
                       false,
                       {"88.1", "76.2", "76.2", "76.2"}},
        EvaluationCase{"ShapesIncluded",
                       {kLeft, kRight},
                       {kLeft, kRight},
                       true,
                       {"88.1", "76.2", "76.2", "76.2"}},
        EvaluationCase{"MisrecognisedClass", {kRight, kRight}, {}, false, {"0", "0", "0", "0"}},
        // The shapes' sums alone, divided by all four entries; the minimum stays 0.
        EvaluationCase{"MisrecognisedClassThenGoodShapes",
                       {kRight, kRight},
                       {kLeft, kRight},
                       true,
                       {"44", "38.1", "38.1", "0"}},
        EvaluationCase{
            "MisrecognisedShape", {kLeft, kRight}, {kLeft, kLeft}, true, {"0", "0", "0", "0"}},
        // A blank class image gives both neurons 0.5: RunnerUp = Winner, a gap of 0.
        EvaluationCase{
            "RunnerUpLevelWithWinner", {kBlank, kRight}, {}, false, {"69", "38.1", "38.1", "0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Evaluate, SingleClassHasNoGapMean) {
    AnnModel model = TwoSides({kLeft}, {});
    const std::optional<EvaluationFigures> figures = Evaluate(model, false, testing::ProgramPool());
    ASSERT_TRUE(figures);
    // With one neuron there is no other output to measure a gap to: the mean is an empty optional,
    // which formats as an empty text, while the runner-up minimum is a plain 0.
    EXPECT_FALSE(figures->gapMean);
    EXPECT_EQ(figures->runnerUpGapMin, 0.0f);
    const EvaluationTexts texts = FormatEvaluation(*figures, ",");
    EXPECT_EQ(texts.winningMean, "88,1");
    EXPECT_EQ(texts.gapMean, "");
}

TEST(Evaluate, NoClassRecognisesNothing) {
    AnnModel model = MakeModel(2, 1, {}, {kLeft});
    // A value that no recognition here could produce: finding it intact afterwards shows that the
    // shape was not run either, although shapes are included.
    model.Winner = 4;
    EXPECT_FALSE(Evaluate(model, true, testing::ProgramPool()));
    EXPECT_EQ(model.Winner, 4);
}

TEST(Evaluate, LeavesTheLastRecognitionBehind) {
    AnnModel model = TwoSides({kLeft, kRight}, {kLeft, kRight, kLeft});
    Evaluate(model, true, testing::ProgramPool());
    AnnModel last = model;
    // Shape 2 is a left image, won by neuron 0, while shape 1 is won by neuron 1. An evaluation
    // that stopped a shape early would therefore leave a different Winner.
    Recognize(last, ListKind::Shapes, 2, testing::ProgramPool());
    EXPECT_EQ(model.Winner, last.Winner);
    EXPECT_EQ(model.RunnerUp, last.RunnerUp);
    EXPECT_EQ(model.Output(0), last.Output(0));
    EXPECT_EQ(model.Output(1), last.Output(1));
}

TEST(FormatEvaluation, FiguresTimesHundredWithOneOptionalDecimal) {
    EvaluationFigures figures;
    figures.winningMean = 0.877f;
    figures.gapMean = 0.5f;
    figures.runnerUpGapMean = 0.0625f;  // 6.25 exactly, away from zero
    figures.runnerUpGapMin = 1;
    // A whole percentage drops its decimal, so 0.5 gives 50 and not 50.0. The tie at 6.25 tells
    // the rounding modes apart: half to even would give 6.2.
    const EvaluationTexts texts = FormatEvaluation(figures, ".");
    EXPECT_EQ(texts.winningMean, "87.7");
    EXPECT_EQ(texts.gapMean, "50");
    EXPECT_EQ(texts.runnerUpGapMean, "6.3");
    EXPECT_EQ(texts.runnerUpGapMin, "100");
}

}  // namespace
}  // namespace formes
