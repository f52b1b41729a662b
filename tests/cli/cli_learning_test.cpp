// evaluate, learn and auto: the evaluation texts, one learning step, automatic runs
// with their counters and limits, and networks saved and loaded back.

#include "cli_fixtures.h"

namespace formes::clitest {
namespace {

struct EvaluationTexts {
    std::string winning, gap, runnerUpGap, runnerUpMin;
    bool operator==(const EvaluationTexts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EvaluationTexts& t) {
    return out << '[' << t.winning << '|' << t.gap << '|' << t.runnerUpGap << '|' << t.runnerUpMin
               << ']';
}

EvaluationTexts TextsOf(const JsonValue& evaluation) {
    EXPECT_EQ(evaluation.Keys(),
              (std::vector<std::string>{"winning_mean", "gap_mean", "runner_up_gap_mean",
                                        "runner_up_gap_min"}));
    return {evaluation["winning_mean"].text, evaluation["gap_mean"].text,
            evaluation["runner_up_gap_mean"].text, evaluation["runner_up_gap_min"].text};
}

// Every entry of the two-class fixture recognised as expected: the right neuron at
// 0.7310586, the other at 0.5, a gap of 0.2310586.
const EvaluationTexts kTwoClassesRight = {"73.1", "23.1", "23.1", "23.1"};
const EvaluationTexts kAllZero = {"0", "0", "0", "0"};

TEST_F(CliTest, EvaluatePrintsOnlyTheEvaluation) {
    const CliRun run = RunCli(Concat({"evaluate"}, TwoClassInputs()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\"evaluation\":{\"winning_mean\":\"73.1\",\"gap_mean\":\"23.1\","
              "\"runner_up_gap_mean\":\"23.1\",\"runner_up_gap_min\":\"23.1\"}}\n");
}

TEST_F(CliTest, EvaluateWithNoClassGivesEmptyTexts) {
    EXPECT_EQ(TextsOf(RunOk({"evaluate"})["evaluation"]), (EvaluationTexts{}));
}

TEST_F(CliTest, EvaluateWithOneClassLeavesTheGapMeanEmpty) {
    // One neuron: it is winner and runner-up, so the runner-up gap is 0.
    const JsonValue json = RunOk({"evaluate", "--class", Grey("left.bmp", 2, 1, {0, 255}), "--ann",
                                  Ann("one.ann", 1, 2, 1, {1, 0, 0})});
    EXPECT_EQ(TextsOf(json["evaluation"]), (EvaluationTexts{"73.1", "", "0", "0"}));
}

// The shapes count only with --include-shapes and whole groups of two.
struct IncludeCase {
    const char* name;
    std::vector<const char*> shapes;  // "L" black on the left (class 0), "R" on the right
    bool include;
    EvaluationTexts expected;
};

void PrintTo(const IncludeCase& c, std::ostream* os) {
    *os << c.name << ": shapes";
    for (const char* shape : c.shapes) *os << ' ' << shape;
    *os << (c.include ? ", included" : "") << " -> " << c.expected;
}

class CliIncludeShapes : public CliTest, public ::testing::WithParamInterface<IncludeCase> {};

TEST_P(CliIncludeShapes, EvaluationCoversShapesOnlyInWholeGroups) {
    std::vector<std::string> args = Concat({"evaluate"}, TwoClassInputs());
    int n = 0;
    for (const char* shape : GetParam().shapes) {
        const bool left = shape[0] == 'L';
        args.push_back("--shape");
        args.push_back(
            Grey(std::string("s") + std::to_string(n++) + ".bmp", 2, 1,
                 left ? std::vector<std::uint8_t>{0, 255} : std::vector<std::uint8_t>{255, 0}));
    }
    if (GetParam().include) args.push_back("--include-shapes");
    EXPECT_EQ(TextsOf(RunOk(args)["evaluation"]), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliIncludeShapes,
    ::testing::Values(IncludeCase{"RightShapesIncluded", {"L", "R"}, true, kTwoClassesRight},
                      IncludeCase{"WrongShapeIncluded", {"R", "R"}, true, kAllZero},
                      IncludeCase{"WrongShapeLeftOut", {"R", "R"}, false, kTwoClassesRight},
                      IncludeCase{
                          "WrongShapeNotInWholeGroups", {"R", "R", "R"}, true, kTwoClassesRight},
                      IncludeCase{"NoShapes", {}, true, kTwoClassesRight}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, LearnStepWidensTheMarginAndSavesTheNetwork) {
    const std::string saved = Path("learned.ann");
    const JsonValue json =
        RunOk(Concat({"learn", "c0", "--toward", "0", "--save-ann", saved}, TwoClassInputs()));
    EXPECT_EQ(json.Keys(),
              (std::vector<std::string>{"winner", "runner_up", "outputs", "rows", "evaluation"}));
    EXPECT_EQ(json["winner"].Integer(), 0);
    ASSERT_EQ(json["outputs"].items.size(), 2u);
    // The strengthened weight of the black pixel is already at its bound of 1; the
    // weakened neuron loses weight on it, so its output falls below one half.
    EXPECT_EQ(json["outputs"].items[0].text, "0.7310586");
    EXPECT_LT(json["outputs"].items[1].Number(), 0.5);
    EXPECT_EQ(json["rows"].items[0].text, "73.1       ");
    EXPECT_NE(TextsOf(json["evaluation"]), kTwoClassesRight);

    EXPECT_EQ(std::filesystem::file_size(saved), 12u + 4u * 2u * (2u * 1u + 1u));
    const JsonValue again = RunOk({"recognize", "c0", "--class", Path("left.bmp"), "--class",
                                   Path("right.bmp"), "--ann", saved});
    EXPECT_EQ(again["outputs"].items[1].text, json["outputs"].items[1].text);
}

TEST_F(CliTest, LearnReadsTheContinuityOption) {
    const std::vector<std::string> learn =
        Concat({"learn", "c0", "--toward", "0"}, TwoClassInputs());
    const JsonValue free = RunOk(learn);
    const JsonValue held = RunOk(Concat(learn, {"--continuity", "0"}));
    EXPECT_NE(free["outputs"].items[1].text, held["outputs"].items[1].text);
}

TEST_F(CliTest, SavedNetworkLoadsBackToTheSameBytes) {
    const std::vector<std::string> samples = {"--classes", kSamplesClasses, "--shapes",
                                              kSamplesShapes};
    RunOk(
        Concat({"auto", "--seed", "7", "--include-shapes", "--save-ann", Path("a.ann")}, samples));
    // The same evaluation after the load leaves the same outputs in the file.
    RunOk(Concat(
        {"evaluate", "--include-shapes", "--ann", Path("a.ann"), "--save-ann", Path("b.ann")},
        samples));
    EXPECT_EQ(std::filesystem::file_size(Path("a.ann")), 12u + 4u * 4u * (16u * 16u + 1u));
    EXPECT_EQ(ReadText(Path("a.ann")), ReadText(Path("b.ann")));
}

TEST_F(CliTest, SeedMakesRunsRepeatable) {
    const auto run = [&](const char* seed, const std::string& saved) {
        return RunCli({"auto", "--seed", seed, "--classes", kSamplesClasses, "--shapes",
                       kSamplesShapes, "--include-shapes", "--save-ann", saved});
    };
    const CliRun first = run("3", Path("first.ann"));
    const CliRun second = run("3", Path("second.ann"));
    const CliRun other = run("4", Path("other.ann"));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(ReadText(Path("first.ann")), ReadText(Path("second.ann")));
    EXPECT_NE(ReadText(Path("first.ann")), ReadText(Path("other.ann")));
}

TEST_F(CliTest, ThreadCountChangesNoResult) {
    const auto run = [&](const char* threads, const std::string& saved) {
        return RunCli({"auto", "--seed", "5", "--threads", threads, "--classes", kSamplesClasses,
                       "--shapes", kSamplesShapes, "--include-shapes", "--save-ann", saved});
    };
    const CliRun one = run("1", Path("one.ann"));
    ASSERT_EQ(one.exitCode, 0) << one.err;
    for (const char* threads : {"2", "3", "64"}) {
        const std::string saved = Path(std::string("threads") + threads + ".ann");
        EXPECT_EQ(run(threads, saved).out, one.out) << threads;
        EXPECT_EQ(ReadText(saved), ReadText(Path("one.ann"))) << threads;
    }
}

struct AutoCase {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const AutoCase& c, std::ostream* os) {
    *os << c.name << ": " << ::testing::PrintToString(c.options);
}

class CliAutoOnSamples : public CliTest, public ::testing::WithParamInterface<AutoCase> {};

// The bundled samples are learnable: every run ends by its rule, having presented
// at least the 40 entries in a row that make it end.
TEST_P(CliAutoOnSamples, EndsByItsRuleWithEveryEntryRecognised) {
    const JsonValue json = RunOk(Concat({"auto", "--seed", "11", "--classes", kSamplesClasses,
                                         "--shapes", kSamplesShapes, "--include-shapes"},
                                        GetParam().options));
    EXPECT_EQ(json.Keys(),
              (std::vector<std::string>{"learnings", "recognitions", "stopped", "evaluation"}));
    EXPECT_FALSE(json["stopped"].boolean);
    EXPECT_GE(json["recognitions"].Integer(), json["learnings"].Integer() + 40);
    const EvaluationTexts texts = TextsOf(json["evaluation"]);
    EXPECT_NE(texts.winning, "0") << "a misrecognised entry would zero the figures";
    EXPECT_NE(texts.gap, "0");
}

INSTANTIATE_TEST_SUITE_P(
    Orders, CliAutoOnSamples,
    ::testing::Values(AutoCase{"Sequential", {}}, AutoCase{"Restart", {"--order", "restart"}},
                      AutoCase{"MarginOfFivePercent", {"--stop", "margin", "--threshold", "5"}},
                      AutoCase{"WithContinuity", {"--continuity", "0.5"}}),
    [](const auto& info) { return std::string(info.param.name); });

class CliMaxSteps : public CliTest, public ::testing::WithParamInterface<std::int64_t> {};

// One class under the margin rule never passes (its runner-up is itself), so every
// step learns; the limit ends the run after step N, counted.
TEST_P(CliMaxSteps, EndsAfterStepNCounted) {
    const std::string n = std::to_string(GetParam());
    const JsonValue json =
        RunOk({"auto", "--seed", "1", "--class", Grey("left.bmp", 2, 1, {0, 255}), "--stop",
               "margin", "--max-steps", n});
    EXPECT_EQ(json["learnings"].Integer(), GetParam());
    EXPECT_EQ(json["recognitions"].Integer(), GetParam());
    EXPECT_TRUE(json["stopped"].boolean);
}

INSTANTIATE_TEST_SUITE_P(Limits, CliMaxSteps, ::testing::Values(1, 2, 25),
                         [](const auto& info) { return "Steps" + std::to_string(info.param); });

TEST_F(CliTest, AutoKeepsLoadedWeightsWithNoInit) {
    // The loaded network already recognises both classes: two passes end the run.
    const JsonValue kept = RunOk(Concat({"auto", "--no-init"}, TwoClassInputs()));
    EXPECT_EQ(kept["learnings"].Integer(), 0);
    EXPECT_EQ(kept["recognitions"].Integer(), 2);
    EXPECT_EQ(TextsOf(kept["evaluation"]), kTwoClassesRight);

    // Re-drawn from an interval of 0, every output is one half and class 1 loses
    // against class 0 until it is learned.
    const JsonValue redrawn = RunOk(Concat({"auto", "--init-interval", "0"}, TwoClassInputs()));
    EXPECT_GT(redrawn["learnings"].Integer(), 0);
}

TEST_F(CliTest, AutoLearnsTheDigits) {
    if (!std::filesystem::exists(kDigitsDir + "/shapes")) {
        GTEST_SKIP() << "the digits are not in " << kDigitsDir;
    }
    const JsonValue json =
        RunOk({"auto", "--seed", "5", "--classes", kDigitsDir + "/classes", "--shapes",
               kDigitsDir + "/shapes", "--include-shapes", "--max-steps", "20000"});
    EXPECT_LE(json["recognitions"].Integer(), 20000);
    EXPECT_EQ(json["stopped"].boolean, json["recognitions"].Integer() == 20000);
    EXPECT_GT(json["learnings"].Integer(), 0);
}

}  // namespace
}  // namespace formes::clitest
