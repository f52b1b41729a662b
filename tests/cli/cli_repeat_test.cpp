// auto --repeat N: N runs from consecutive seeds, each the run that auto --seed s
// gives alone, and their summary.

#include <algorithm>

#include "address_space.h"
#include "cli_fixtures.h"

namespace formes::clitest {
namespace {

// Checks that one auto --repeat run prints exactly what the separate single-seed runs add up to. A
// parameterised test runs auto once per seed, has ExpectedRepeat splice those outputs into the
// expected line, and compares it byte for byte with the repeated run. The expected text thus comes
// from the program's own single runs, not from stored figures. The remaining tests cover the
// default first seed, refused counts, an error reported once rather than per run, and memory use
// over many runs.
struct RepeatCase {
    const char* name;
    std::vector<std::string> options;  // besides the inputs, --seed and --repeat
    bool withNetwork;                  // load an .ann file after the images
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name instead of
// a dump of the struct's bytes.
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class CliRepeat : public CliTest, public ::testing::WithParamInterface<RepeatCase> {};

// The output --repeat must give, built from the single runs: each one's object
// with its seed in front, then the summary over them.
std::string ExpectedRepeat(const std::vector<std::string>& singles, std::uint32_t firstSeed) {
    std::string runs;
    std::vector<long long> recognitions;
    int metRule = 0;
    for (std::size_t i = 0; i < singles.size(); ++i) {
        // Each single output must be a non-empty line ending in a newline: only the last character
        // is cut.
        const std::string line = singles[i].substr(0, singles[i].size() - 1);  // no newline
        // Dropping the line's opening brace lets the seed become the first key of the same object:
        // {"a":1} from seed 7 becomes {"seed":7,"a":1}.
        runs += (i ? "," : "") + std::string("{\"seed\":") + std::to_string(firstSeed + i) + "," +
                line.substr(1);
        const JsonValue json = ParseJson(line);
        recognitions.push_back(json["recognitions"].Integer());
        // A run counts as having met its rule when its "stopped" is false.
        if (!json["stopped"].boolean) ++metRule;
    }
    std::sort(recognitions.begin(), recognitions.end());
    const std::size_t n = recognitions.size();
    // Twice the median stays a whole number, so no floating-point formatting enters the expected
    // text. For 3, 4 it is 7, written 3.5; for 3, 5 it is 8, written 4. At least one run is
    // needed, since the even branch reads index n / 2 - 1.
    const long long twice =
        n % 2 ? 2 * recognitions[n / 2] : recognitions[n / 2 - 1] + recognitions[n / 2];
    const std::string median = std::to_string(twice / 2) + (twice % 2 ? ".5" : "");
    return "{\"runs\":[" + runs + "],\"summary\":{\"runs\":" + std::to_string(n) +
           ",\"met_rule\":" + std::to_string(metRule) + ",\"median_recognitions\":" + median +
           "}}\n";
}

TEST_P(CliRepeat, EachRunIsTheSingleRunOfItsSeed) {
    std::vector<std::string> inputs = {"auto",     "--classes",    kSamplesClasses,
                                       "--shapes", kSamplesShapes, "--include-shapes"};
    // The network is saved once, before the case's options are added, so the single runs and the
    // repeated one all load the same file.
    if (GetParam().withNetwork) {
        const std::string ann = Path("start.ann");
        const CliRun save =
            RunCli(Concat(inputs, {"--seed", "99", "--max-steps", "3", "--save-ann", ann}));
        ASSERT_EQ(save.exitCode, 0) << save.err;
        inputs = Concat(inputs, {"--ann", ann});
    }
    inputs = Concat(inputs, GetParam().options);
    std::vector<std::string> singles;
    // Seeds 7 to 11 are the five that --seed 7 --repeat 5 must go through; the bounds, the count
    // and the 7 given to ExpectedRepeat change together.
    for (std::uint32_t seed = 7; seed < 12; ++seed) {
        const CliRun single = RunCli(Concat(inputs, {"--seed", std::to_string(seed)}));
        ASSERT_EQ(single.exitCode, 0) << single.err;
        singles.push_back(single.out);
    }
    const CliRun repeat = RunCli(Concat(inputs, {"--seed", "7", "--repeat", "5"}));
    EXPECT_EQ(repeat.exitCode, 0) << repeat.err;
    EXPECT_EQ(repeat.err, "");
    // Comparing the raw text also pins key order and number spelling, which comparing parsed
    // values would miss.
    EXPECT_EQ(repeat.out, ExpectedRepeat(singles, 7));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRepeat,
    ::testing::Values(RepeatCase{"Redrawn", {}, false},
                      RepeatCase{"ImportedWeightsKept", {"--no-init"}, false},
                      RepeatCase{"NetworkFileRedrawn", {}, true},
                      RepeatCase{"NetworkFileKept", {"--no-init"}, true},
                      RepeatCase{"RestartOnMarginCapped",
                                 {"--order", "restart", "--stop", "margin", "--threshold", "20",
                                  "--max-steps", "60", "--continuity", "0.3"},
                                 false}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, RepeatStartsFromSeedOneByDefault) {
    const std::vector<std::string> inputs = {"auto", "--classes", kSamplesClasses};
    std::vector<std::string> singles;
    for (const char* seed : {"1", "2"})
        singles.push_back(RunCli(Concat(inputs, {"--seed", seed})).out);
    EXPECT_EQ(RunCli(Concat(inputs, {"--repeat", "2"})).out, ExpectedRepeat(singles, 1));
}

TEST_F(CliTest, RepeatIsRefusedWithoutACountOrWithASave) {
    // The first element names its type because the loop deduces the list's element type from it;
    // the bare braces after it cannot supply one.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--repeat", "0"},
                                                  {"--repeat", "x"},
                                                  {"--repeat", "1000001"},
                                                  {"--repeat", "2000000000"},
                                                  {"--repeat"},
                                                  {"--repeat", "2", "--save-ann", Path("n.ann")}}) {
        const CliRun run = RunCli(Concat({"auto", "--classes", kSamplesClasses}, extra));
        EXPECT_EQ(run.exitCode, 2) << extra.back();
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliTest, RepeatOfAFieldThatIsNotANumberIsOneError) {
    const CliRun run =
        RunCli({"auto", "--classes", kSamplesClasses, "--repeat", "3", "--threshold", "abc"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // With three runs asked for, a single newline shows that the message is not repeated for each
    // run.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// The runs are written as they finish and kept nowhere: fifty times the runs take
// no more memory (they took about 1.1 KB each, 55 MB here), and the line is whole.
TEST_F(CliTest, ManyRunsTakeNoMoreMemoryThanAFew) {
    if (!testing::kAddressSpaceCanBeBounded)
        GTEST_SKIP() << "the sanitizers' allocators hold freed blocks back: the peak says "
                        "nothing of the program's own";
    const std::vector<std::string> inputs = Concat({"auto"}, TwoClassInputs());
    const std::string few = Path("few.json");
    const std::string many = Path("many.json");
    WriteBytes(few, {});
    WriteBytes(many, {});
    const CliRun small = RunCli(Concat(inputs, {"--repeat", "1000"}), few);
    const CliRun large = RunCli(Concat(inputs, {"--repeat", "50000"}), many);
    ASSERT_EQ(small.exitCode, 0) << small.err;
    ASSERT_EQ(large.exitCode, 0) << large.err;
#ifndef FORMES_SANITIZED  // the sanitizers hold freed memory back for a while
    // The bound is 8 MB. At about 1.1 KB kept per run, the 49,000 extra runs would add some 54 MB
    // and fail.
    EXPECT_LT(large.maxResidentKb - small.maxResidentKb, 8 * 1024)
        << small.maxResidentKb << " KB for 1,000 runs, " << large.maxResidentKb << " KB for 50,000";
#endif
    const JsonValue json = ParseJson(ReadText(many));
    ASSERT_EQ(json["runs"].items.size(), 50000u);
    // No --seed is given, so run i carries seed i + 1; a lost, doubled or misplaced run breaks the
    // sequence, and ASSERT stops at the first one.
    for (std::size_t i = 0; i < json["runs"].items.size(); ++i)
        ASSERT_EQ(json["runs"].items[i]["seed"].Integer(), static_cast<long long>(i + 1));
    EXPECT_EQ(json["summary"]["runs"].Integer(), 50000);
}

}  // namespace
}  // namespace formes::clitest
