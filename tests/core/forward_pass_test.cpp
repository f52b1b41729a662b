#include "forward_pass.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "errors.h"
#include "model_builders.h"
#include "model_bytes.h"
#include "program_pool.h"
#include "recognition.h"

namespace formes {
namespace {

using testing::kBlack;
using testing::MakeModel;
using testing::ModelBytes;
using testing::SetWeights;

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Random images and weights over the whole range a network file can bring (NaN,
// denormals, far beyond the clamps) on several sizes and class counts: the pass
// gives Recognize's bits, winner and runner-up, and leaves every byte of the model.
TEST(ForwardPass, GivesRecognizesBitsAndWritesNothing) {
    std::mt19937 engine(31);
    std::uniform_int_distribution<int> kind(0, 15);
    std::uniform_real_distribution<float> unit(-1, 1);
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {8, 8}, {17, 9}, {160, 160}};
    for (const auto& [width, height] : sizes) {
        for (std::int32_t classes : {1, 2, 9, 10, 11, 26, 81}) {
            if (width * height > 1000 && classes > 26) continue;
            const std::size_t pixels = std::size_t(width) * height;
            AnnModel model = MakeModel(
                width, height, std::vector<testing::Pixels>(classes, testing::Pixels(pixels)),
                std::vector<testing::Pixels>(2, testing::Pixels(pixels)));
            for (auto& g : model.ClassImages) g = std::uint8_t(engine());
            for (auto& g : model.ShapeImages) g = std::uint8_t(engine() % 2 ? 255 : engine());
            for (float& w : model.Weights) {
                switch (kind(engine)) {
                    case 0:
                        w = std::nanf("");
                        break;
                    case 1:
                        w = unit(engine) * 1e-40f;
                        break;
                    case 2:
                        w = unit(engine) * 40;
                        break;
                    default:
                        w = unit(engine);
                }
            }
            model.RunnerUp = 4;
            model.Winner = 3;
            for (ListKind list : {ListKind::Classes, ListKind::Shapes}) {
                const std::vector<std::uint8_t> before = ModelBytes(model);
                const ForwardResult pass = ForwardPass(model, list, 1 % model.Count(list));
                EXPECT_EQ(ModelBytes(model), before);

                AnnModel recognized = model;
                const std::int32_t winner =
                    Recognize(recognized, list, 1 % model.Count(list), testing::ProgramPool());
                const std::string where = std::to_string(width) + "x" + std::to_string(height) +
                                          " " + std::to_string(classes) +
                                          (list == ListKind::Classes ? " classes" : " shapes");
                ASSERT_EQ(pass.outputs.size(), std::size_t(classes)) << where;
                EXPECT_EQ(pass.winner, winner) << where;
                EXPECT_EQ(pass.runnerUp, recognized.RunnerUp) << where;
                for (std::int32_t k = 0; k < classes; ++k)
                    ASSERT_EQ(Bits(pass.outputs[k]), Bits(recognized.Output(k)))
                        << where << " neuron " << k;
            }
        }
    }
}

// Outputs all exactly 0 (sums of -200): no winner by comparison, and the runner-up
// stays where it started, as Recognize leaves RunnerUp.
TEST(ForwardPass, AllZeroOutputsKeepTheRunnerUpItStartsFrom) {
    AnnModel model = MakeModel(1, 1, std::vector<testing::Pixels>(3, testing::Pixels{kBlack}));
    for (std::int32_t k = 0; k < 3; ++k) SetWeights(model, k, {-200});
    model.RunnerUp = 2;
    EXPECT_EQ(ForwardPass(model, ListKind::Classes, 0).runnerUp, 2);
    const ForwardResult pass = ForwardPass(model, model.Image(ListKind::Classes, 0), 1);
    EXPECT_EQ(pass.winner, 0);
    EXPECT_EQ(pass.runnerUp, 1);
    EXPECT_EQ(pass.outputs, std::vector<float>(3, 0.0f));
}

// An image that is in neither store: a user's drawing, say.
TEST(ForwardPass, RunsOnAnImageOutsideTheStores) {
    AnnModel model = MakeModel(2, 1, {{255, 255}, {255, 255}});
    SetWeights(model, 0, {1, 0});
    SetWeights(model, 1, {0, 2});
    const std::uint8_t right[] = {255, kBlack};
    const ForwardResult pass = ForwardPass(model, right);
    EXPECT_EQ(pass.winner, 1);
    EXPECT_EQ(pass.runnerUp, 0);
    EXPECT_EQ(pass.outputs[0], 0.5f);                  // sum 0
    EXPECT_EQ(pass.outputs[1], float(Sigmoid(2.0f)));  // 510 / 255
}

TEST(ForwardPass, FaultThrowsAndLeavesTheModel) {
    AnnModel model = MakeModel(2, 1, std::vector<testing::Pixels>(3, testing::Pixels{0, 0}));
    SetWeights(model, 1, {FLT_MAX, FLT_MAX});
    const std::vector<std::uint8_t> before = ModelBytes(model);
    EXPECT_THROW(ForwardPass(model, ListKind::Classes, 0), FloatError);
    EXPECT_EQ(ModelBytes(model), before);
}

// The classes that share the winner's output, when several do; none when the
// winner stands alone (a runner-up tie does not count) or its output is NaN.
TEST(ForwardPass, TiedForFirstNamesTheClassesSharingTheHighestOutput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::vector<float> outputs;
        std::int32_t winner;
        std::vector<std::int32_t> tied;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, 0, {0, 1, 2}},
        {{0.2f, 0.7f, 0.1f, 0.7f}, 1, {1, 3}},
        {{0.9f, 0.4f, 0.4f}, 0, {}},
        {{0.5f}, 0, {}},
        {{nan, nan}, 0, {}},
        {{}, 0, {}},
    };
    for (const auto& c : cases) {
        ForwardResult result;
        result.outputs = c.outputs;
        result.winner = c.winner;
        EXPECT_EQ(TiedForFirst(result), c.tied) << ::testing::PrintToString(c.outputs);
    }
}

// A blank picture has no dark pixel to weigh: every class gives 0.5, whatever the
// weights.
TEST(ForwardPass, ABlankPictureTiesEveryClass) {
    AnnModel model = MakeModel(2, 1, {{255, 255}, {255, 255}, {255, 255}});
    SetWeights(model, 0, {1, -3});
    SetWeights(model, 2, {0.25f, 7});
    const std::uint8_t blank[] = {255, 255};
    EXPECT_EQ(TiedForFirst(ForwardPass(model, blank)), (std::vector<std::int32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace formes
