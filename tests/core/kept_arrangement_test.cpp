// The arranged copy of the weights that a model keeps between recognitions: made
// where the same weights are recognised again, forgotten by every change of them,
// and never read stale.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "history.h"
#include "learning.h"
#include "model_sets.h"
#include "network_file.h"
#include "random_weights.h"
#include "recognition.h"
#include "recognition_lanes.h"
#include "same_bits.h"
#include "worker_pool.h"

namespace formes {
namespace {

using testing::SameBits;

class KeptArrangement : public ::testing::Test {
  protected:
    void SetUp() override {
        SetRecognitionLanes(LaneKind::Avx512);
        if (RecognitionLanes() != LaneKind::Avx512) {
            SetRecognitionLanes(DefaultLaneKind());
            GTEST_SKIP() << "the arrangement is kept for the AVX-512 lanes only";
        }
    }
    void TearDown() override { SetRecognitionLanes(DefaultLaneKind()); }

    // The outputs, winner and runner-up of shape i by the model's own recognition,
    // and by the extended path on a copy, which keeps no arrangement.
    static void ExpectExtendedResults(AnnModel& model, std::int32_t i, const std::string& where) {
        AnnModel plain = model;
        WorkerPool pool(1);
        Recognize(model, ListKind::Shapes, i, pool);
        SetRecognitionLanes(LaneKind::None);
        Recognize(plain, ListKind::Shapes, i, pool);
        SetRecognitionLanes(LaneKind::Avx512);
        EXPECT_TRUE(SameBits(model.Weights.Values(), plain.Weights.Values())) << where;
        EXPECT_EQ(model.Winner, plain.Winner) << where;
        EXPECT_EQ(model.RunnerUp, plain.RunnerUp) << where;
    }

    static void RecogniseTwice(AnnModel& model) {
        WorkerPool pool(1);
        Recognize(model, ListKind::Shapes, 0, pool);
        Recognize(model, ListKind::Shapes, 1, pool);
    }
};

// Small weights are arranged at their first recognition; large ones at the second
// (the first arranges its chunks itself), so that learning after every
// recognition does not write the copy out each time.
TEST_F(KeptArrangement, IsMadeAtOnceForSmallWeightsAndAtTheSecondRecognitionOfLargeOnes) {
    {
        AnnModel model = testing::RandomModel(10, 28, 28, 1, 0.1f, 7);
        WorkerPool pool(1);
        Recognize(model, ListKind::Shapes, 0, pool);
        EXPECT_NE(model.Weights.Arranged(), nullptr);
    }
    AnnModel model = testing::RandomModel(26, 160, 160, 4, 0.1f, 7);
    WorkerPool pool(1);
    Recognize(model, ListKind::Shapes, 0, pool);
    EXPECT_EQ(model.Weights.Arranged(), nullptr) << "one recognition arranges chunk by chunk";
    Recognize(model, ListKind::Shapes, 1, pool);
    ASSERT_NE(model.Weights.Arranged(), nullptr);
    // Outputs are written beside the weights without forgetting the copy.
    const LaneWeights* kept = model.Weights.Arranged();
    for (std::int32_t i = 0; i < 4; ++i)
        ExpectExtendedResults(model, i, "shape " + std::to_string(i));
    EXPECT_EQ(model.Weights.Arranged(), kept);
}

// Every way the weights change forgets the copy, and the next recognitions give
// the extended path's bits from the new weights.
TEST_F(KeptArrangement, EveryChangeOfTheWeightsForgetsIt) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "formes_kept_arrangement.ann";
    {
        AnnModel other = testing::RandomModel(10, 28, 28, 1, 0.5f, 99);
        ASSERT_TRUE(SaveNetwork(other, file.string()).message.empty());
    }
    WorkerPool pool(1);
    struct Change {
        const char* name;
        std::function<void(AnnModel&)> apply;
    };
    const std::vector<Change> changes = {
        {"a learning step",
         [&](AnnModel& m) {
             LearnStep(m, ListKind::Shapes, 1, (m.Winner + 1) % m.ClassCount, Continuity{}, pool);
         }},
        {"a constrained weight", [](AnnModel& m) { ConstrainWeight(m, 3, 4, 5, Continuity{}); }},
        {"weights drawn again",
         [](AnnModel& m) {
             RandomSource random;
             random.Seed(4);
             InitializeWeights(m, random, 0.3f);
         }},
        {"a class removed", [](AnnModel& m) { RemoveClass(m, 2); }},
        {"a network loaded",
         [&](AnnModel& m) { ASSERT_TRUE(LoadNetwork(m, file.string()).message.empty()); }},
        {"an undo",
         [](AnnModel& m) {
             History history;
             ShownState shown;
             shown.classNames.assign(std::size_t(m.ClassCount), "c");
             const auto now = HistoryClock::now();
             history.record(m, shown, "avant", now);
             for (float& w : m.Weights) w = -w;
             RecogniseTwice(m);
             ASSERT_TRUE(history.undo(m, shown));
         }},
        {"a write through a neuron's block", [](AnnModel& m) { m.NeuronBlock(9)[100] = 0.75f; }},
        {"a write through the matrix", [](AnnModel& m) { m.Weights[5] = -0.5f; }},
        {"the matrix assigned",
         [](AnnModel& m) { m.Weights = std::vector<float>(m.Weights.size(), 0.01f); }},
    };
    for (const Change& change : changes) {
        AnnModel model = testing::RandomModel(10, 28, 28, 3, 0.1f, 11);
        RecogniseTwice(model);
        ASSERT_NE(model.Weights.Arranged(), nullptr) << change.name;
        change.apply(model);
        EXPECT_EQ(model.Weights.Arranged(), nullptr) << change.name;
        for (std::int32_t i = 0; i < 3; ++i) {
            ExpectExtendedResults(model, i, change.name);
            ExpectExtendedResults(model, i, change.name);  // the copy now made again
        }
        EXPECT_NE(model.Weights.Arranged(), nullptr) << change.name;
    }
    std::filesystem::remove(file);
}

// A copy of the model takes the weights alone and arranges them itself; changing
// either side's weights leaves the other's arrangement as it was.
TEST_F(KeptArrangement, CopiesMakeTheirOwn) {
    AnnModel model = testing::RandomModel(26, 16, 16, 3, 0.1f, 3);
    RecogniseTwice(model);
    AnnModel copy = model;
    EXPECT_EQ(copy.Weights.Arranged(), nullptr);
    RecogniseTwice(copy);
    ASSERT_NE(copy.Weights.Arranged(), nullptr);
    EXPECT_NE(copy.Weights.Arranged(), model.Weights.Arranged());
    copy.NeuronBlock(0)[0] = 0.9f;
    EXPECT_EQ(copy.Weights.Arranged(), nullptr);
    EXPECT_NE(model.Weights.Arranged(), nullptr);
    for (std::int32_t i = 0; i < 3; ++i) {
        ExpectExtendedResults(model, i, "original");
        ExpectExtendedResults(copy, i, "copy");
    }
}

// Copies of one arranged model on several threads arrange their own, forget them
// as they learn and make them again in the forgotten ones' room: each gives the
// steps of the same run made alone.
TEST_F(KeptArrangement, CopiesOnOtherThreadsLearnAsAlone) {
    AnnModel base = testing::RandomModel(10, 28, 28, 6, 0.1f, 5);
    RecogniseTwice(base);
    ASSERT_NE(base.Weights.Arranged(), nullptr);
    const auto learn = [](AnnModel& m) {
        WorkerPool pool(1);
        for (int step = 0; step < 60; ++step) {
            const std::int32_t i = step % m.ShapeCount;
            Recognize(m, ListKind::Shapes, i, pool);
            Recognize(m, ListKind::Shapes, (i + 1) % m.ShapeCount, pool);
            if (step % 3 != 2)
                LearnStep(m, ListKind::Shapes, i, i % m.ClassCount, Continuity{}, pool);
        }
    };
    AnnModel alone = base;
    learn(alone);
    std::vector<AnnModel> copies(4, base);
    std::vector<std::thread> threads;
    for (AnnModel& copy : copies) threads.emplace_back([&learn, &copy] { learn(copy); });
    for (std::thread& t : threads) t.join();
    for (const AnnModel& copy : copies) {
        EXPECT_TRUE(SameBits(copy.Weights.Values(), alone.Weights.Values()));
        EXPECT_EQ(copy.Winner, alone.Winner);
    }
    EXPECT_NE(base.Weights.Arranged(), nullptr);
    ExpectExtendedResults(base, 0, "the base, after its copies");
}

}  // namespace
}  // namespace formes
