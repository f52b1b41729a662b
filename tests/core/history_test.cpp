#include "history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "model_builders.h"
#include "same_bits.h"

namespace formes {
namespace {

using testing::MakeModel;

const HistoryClock::time_point kT0{};

// The bits of every weight and Output: equal floats are not enough (-0 and 0, NaN).
using formes::testing::SameBits;

EvaluationTexts Figures(const std::string& winning) { return {winning, "1", "2", "3"}; }

// A model with its window-side state, changed the way the window changes it.
struct Session {
    AnnModel model = MakeModel(2, 2, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}});
    ShownState shown{{"a", "b", "c"}, Figures("10")};
    History history;

    // A change of the weights: every weight becomes a value of its own, among them
    // a negative zero, a subnormal and a NaN.
    void learn(const std::string& label, float base) {
        history.record(model, shown, label, kT0);
        for (std::size_t i = 0; i < model.Weights.size(); ++i)
            model.Weights[i] = base + float(i) * 0.001f;
        model.Weights[0] = -0.0f;
        model.Weights[1] = std::numeric_limits<float>::denorm_min();
        model.Weights[2] = std::numeric_limits<float>::quiet_NaN();
        shown.figures = Figures(std::to_string(int(base)));
    }
    void removeClass(std::int32_t k) {
        history.record(model, shown, "retirer", kT0);
        RemoveClass(model, k);
        shown.classNames.erase(shown.classNames.begin() + k);
    }
    bool undo() { return history.undo(model, shown); }
    bool redo() { return history.redo(model, shown); }
};

struct Snapshot {
    std::vector<float> weights;
    ImageStore images;
    std::vector<std::string> names;
    EvaluationTexts figures;
    std::int32_t classCount;
};

Snapshot Take(const Session& s) {
    return {s.model.Weights, s.model.ClassImages, s.shown.classNames, s.shown.figures,
            s.model.ClassCount};
}

void ExpectState(const Session& s, const Snapshot& expected) {
    EXPECT_TRUE(SameBits(s.model.Weights, expected.weights));
    EXPECT_EQ(s.model.ClassImages, expected.images);
    EXPECT_EQ(s.model.ClassCount, expected.classCount);
    EXPECT_EQ(s.shown.classNames, expected.names);
    EXPECT_EQ(s.shown.figures.winningMean, expected.figures.winningMean);
}

TEST(History, UndoAndRedoWalkBackAndForthThroughBitIdenticalStates) {
    Session s;
    std::vector<Snapshot> states{Take(s)};
    for (float base : {100.f, 200.f, 300.f}) {
        s.learn("apprendre", base);
        states.push_back(Take(s));
    }
    ASSERT_EQ(s.history.size(), 4u);
    EXPECT_EQ(s.history.current(), 3u);

    // Back to the start, one step at a time, then forth again; and once more.
    for (int round = 0; round < 2; ++round) {
        for (int i = 2; i >= 0; --i) {
            ASSERT_TRUE(s.undo());
            ExpectState(s, states[std::size_t(i)]);
        }
        EXPECT_FALSE(s.undo());
        ExpectState(s, states[0]);
        for (std::size_t i = 1; i <= 3; ++i) {
            ASSERT_TRUE(s.redo());
            ExpectState(s, states[i]);
        }
        EXPECT_FALSE(s.redo());
    }
}

TEST(History, TheCurrentPointHoldsNoStateAndEveryOtherOneDoes) {
    Session s;
    s.learn("un", 1);
    s.learn("deux", 2);
    s.undo();
    EXPECT_TRUE(s.history.point(0).state);
    EXPECT_FALSE(s.history.point(1).state);
    EXPECT_TRUE(s.history.point(2).state);
    EXPECT_EQ(s.history.point(0).label, "");
    EXPECT_EQ(s.history.point(1).label, "un");
    EXPECT_EQ(s.history.point(2).label, "deux");
    // The figures after "deux" are kept with its point.
    EXPECT_EQ(s.history.point(2).state->figures.winningMean, "2");
}

TEST(History, LeavingAPointKeepsWhatChangedThereSinceArriving) {
    // A recognition after an undo writes the Outputs: coming back gives them too.
    Session s;
    s.learn("un", 1);
    s.undo();
    s.model.Output(1) = 0.25f;
    const Snapshot recognised = Take(s);
    s.redo();
    s.undo();
    ExpectState(s, recognised);
}

TEST(History, ANewChangeDropsWhatCouldBeRedone) {
    Session s;
    s.learn("un", 1);
    s.learn("deux", 2);
    s.learn("trois", 3);
    s.undo();
    s.undo();
    const Snapshot afterOne = Take(s);
    s.learn("autre", 9);
    EXPECT_FALSE(s.history.canRedo());
    ASSERT_EQ(s.history.size(), 3u);
    EXPECT_EQ(s.history.point(2).label, "autre");
    ASSERT_TRUE(s.undo());
    ExpectState(s, afterOne);
    EXPECT_EQ(s.history.current(), 1u);
}

TEST(History, AJumpGoesToAnyPointAndBack) {
    Session s;
    std::vector<Snapshot> states{Take(s)};
    for (float base : {1.f, 2.f, 3.f, 4.f}) {
        s.learn("apprendre", base);
        states.push_back(Take(s));
    }
    for (std::size_t target : {0u, 3u, 1u, 4u, 2u}) {
        ASSERT_TRUE(s.history.moveTo(target, s.model, s.shown));
        EXPECT_EQ(s.history.current(), target);
        ExpectState(s, states[target]);
    }
    EXPECT_FALSE(s.history.moveTo(2, s.model, s.shown));  // already there
    EXPECT_FALSE(s.history.moveTo(5, s.model, s.shown));  // no such point
    ExpectState(s, states[2]);
}

TEST(History, ARemovedClassComesBackWithItsImageNameAndNeuron) {
    Session s;
    s.learn("apprendre", 5);
    const Snapshot three = Take(s);
    s.removeClass(1);
    const Snapshot two = Take(s);
    ASSERT_EQ(s.model.ClassCount, 2);

    ASSERT_TRUE(s.undo());
    ExpectState(s, three);
    ASSERT_TRUE(s.redo());
    ExpectState(s, two);
    s.removeClass(0);
    s.removeClass(0);
    EXPECT_EQ(s.model.ClassCount, 0);
    EXPECT_TRUE(s.model.Weights.empty());
    s.history.moveTo(1, s.model, s.shown);
    ExpectState(s, three);
}

TEST(History, TheShapesAndTheLatestRecognitionAreLeftAsTheyAre) {
    Session s;
    s.model.ShapeCount = 1;
    s.model.ShapeImages = {9, 9, 9, 9};
    s.learn("un", 1);
    s.model.Winner = 2;
    s.model.RunnerUp = 1;
    s.undo();
    EXPECT_EQ(s.model.ShapeImages, (ImageStore{9, 9, 9, 9}));
    EXPECT_EQ(s.model.ShapeCount, 1);
    EXPECT_EQ(s.model.Winner, 2);
    EXPECT_EQ(s.model.RunnerUp, 1);
}

TEST(History, TheCapDropsTheOldestPointsFirst) {
    Session s;
    std::vector<Snapshot> states{Take(s)};
    s.learn("1", 1);
    states.push_back(Take(s));
    const std::size_t oneState = s.history.bytesUsed();
    s.learn("2", 2);
    states.push_back(Take(s));
    const std::size_t perState = s.history.bytesUsed() - oneState;
    // Room for three stored states besides the current point (the labels and
    // figures all have one character; the margin of a byte covers the first
    // point's empty label).
    s.history.setCap(oneState + 2 * perState + 1);
    for (int i = 3; i <= 6; ++i) {
        s.learn(std::to_string(i), float(i));
        states.push_back(Take(s));
        EXPECT_LE(s.history.bytesUsed(), s.history.cap());
    }
    // Kept: the states after "3", "4" and "5", and the current one after "6".
    ASSERT_EQ(s.history.size(), 4u);
    EXPECT_EQ(s.history.droppedCount(), 3u);
    EXPECT_EQ(s.history.point(0).label, "3");
    EXPECT_EQ(s.history.point(3).label, "6");
    int undone = 0;
    while (s.undo()) ++undone;
    EXPECT_EQ(undone, 3);
    ExpectState(s, states[3]);
}

TEST(History, ACapBelowOneStateKeepsOnlyTheCurrentPoint) {
    Session s;
    s.history.setCap(0);
    s.learn("un", 1);
    EXPECT_EQ(s.history.size(), 1u);
    EXPECT_FALSE(s.history.canUndo());
    EXPECT_EQ(s.history.point(0).label, "un");
    EXPECT_FALSE(s.history.point(0).state);  // the model is its state
}

TEST(History, LearningStepsShareOneCopyOfTheClassImages) {
    // 100 x 100 pixels: 40 004 bytes of weights and 10 000 of image per class.
    Session s;
    s.model = MakeModel(100, 100, {testing::Pixels(10000, 7)});
    s.shown.classNames = {"seule"};
    s.learn("un", 1);
    const std::size_t first = s.history.bytesUsed();
    s.learn("deux", 2);
    const std::size_t perStep = s.history.bytesUsed() - first;
    EXPECT_GE(perStep, 40004u);
    EXPECT_LT(perStep, 40004u + 10000u);
    // Undoing both stores the newest state and keeps the class list shared.
    s.undo();
    s.undo();
    EXPECT_LT(s.history.bytesUsed() - first, 2 * perStep + 10000u);
}

TEST(History, ACaptureCommittedAfterTheChangeRecordsTheStateBeforeIt) {
    Session s;
    s.learn("un", 1);
    const Snapshot before = Take(s);
    HistoryState captured = s.history.capture(s.model, s.shown);
    s.model.Weights.assign(s.model.Weights.size(), 0.5f);  // a load
    s.history.commit(std::move(captured), "charger", kT0);
    ASSERT_EQ(s.history.size(), 3u);
    s.undo();
    ExpectState(s, before);
}

TEST(History, ACapturedStateIsTheSameUntilABitOfTheNetworkOrTheClassListChanges) {
    Session s;
    const HistoryState captured = s.history.capture(s.model, s.shown);
    EXPECT_TRUE(SameState(captured, s.model, s.shown));
    s.shown.figures = Figures("99");  // the figures are not part of it
    EXPECT_TRUE(SameState(captured, s.model, s.shown));

    Session changed;
    changed.model.Weights[4] = -0.0f;  // equal to 0 but not the same bits
    EXPECT_FALSE(SameState(captured, changed.model, changed.shown));
    changed = Session();
    changed.model.ClassImages[11] = 0;
    EXPECT_FALSE(SameState(captured, changed.model, changed.shown));
    changed = Session();
    changed.shown.classNames[2] = "d";
    EXPECT_FALSE(SameState(captured, changed.model, changed.shown));
    changed = Session();
    changed.removeClass(2);
    EXPECT_FALSE(SameState(captured, changed.model, changed.shown));

    // No class, no size: the first image of a new size into empty lists changes
    // nothing that the history keeps.
    const HistoryState empty = History().capture(MakeModel(8, 8, {}), {});
    EXPECT_TRUE(SameState(empty, MakeModel(16, 16, {}), {}));
    // Nor does a size a refused first image leaves behind, whose pixel count does
    // not fit in 32 bits (the undefined-behaviour checker watches the products).
    AnnModel refused = MakeModel(8, 8, {});
    refused.ShapeWidth = refused.ShapeHeight = 2147483647;
    EXPECT_TRUE(SameState(empty, refused, {}));
    EXPECT_TRUE(SameState(History().capture(refused, {}), MakeModel(8, 8, {}), {}));
}

TEST(History, ItFitsTheModelWhileTheImageSizeStays) {
    Session s;
    EXPECT_TRUE(s.history.fits(s.model));
    s.learn("un", 1);
    EXPECT_TRUE(s.history.fits(s.model));
    s.model = MakeModel(3, 3, {});
    EXPECT_FALSE(s.history.fits(s.model));

    // A state without classes fits any size: nothing in it has one.
    History empty;
    empty.record(MakeModel(8, 8, {}), {}, "ajouter", kT0);
    EXPECT_TRUE(empty.fits(s.model));
}

TEST(History, ClearingEndsTheHistoryWithItsNote) {
    Session s;
    s.learn("un", 1);
    s.history.clear("nouvelle taille", kT0 + std::chrono::seconds(5));
    EXPECT_EQ(s.history.size(), 0u);
    EXPECT_EQ(s.history.bytesUsed(), 0u);
    EXPECT_FALSE(s.undo());
    EXPECT_EQ(s.history.note(), "nouvelle taille");
    EXPECT_EQ(s.history.noteTime(), kT0 + std::chrono::seconds(5));
    s.learn("deux", 2);
    EXPECT_EQ(s.history.size(), 2u);
    EXPECT_TRUE(s.undo());
}

}  // namespace
}  // namespace formes
