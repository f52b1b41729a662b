// The command line's errors: wrong command lines (exit 2) and rejected input
// (exit 1), each with one line on stderr and nothing on stdout.

#include <algorithm>
#include <filesystem>
#include <functional>

#include "cli_fixtures.h"

namespace formes::clitest {
namespace {

// --help wins over the rest of the line: the second case has an unknown option before it and still
// exits with 0. The words sought are a sample of commands, options and the size limit of grey, not
// the full text.
TEST(CliHelp, DescribesEveryCommandAndExitsWithZero) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"auto", "--bogus", "--help"}, {"-h"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        for (const char* word : {"recognize", "learn", "evaluate", "auto", "grey", "--max-steps",
                                 "--save-ann", "--include-shapes", "4096"}) {
            EXPECT_NE(run.out.find(word), std::string::npos) << word;
        }
    }
}

// The first newline must be the last character, which rules out a second line as well as a missing
// end of line. The check for emptiness has to come first: for an empty string size() - 1 wraps to
// npos, which is also what find returns, so the comparison would pass. ASSERT_FALSE returns from
// this helper alone, so the calling test goes on.
void ExpectOneErrorLine(const CliRun& run) {
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

// name becomes part of the test's name through the lambda at the end of the table, so it must be
// unique and made of letters, digits or underscores.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// a failure would print the struct's raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name << ": " << ::testing::PrintToString(c.args);
}

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, WrongCommandLineExitsWithTwo) {
    const CliRun run = RunCli(GetParam().args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    ExpectOneErrorLine(run);
}

const std::string& S = kSamplesClasses;
const std::string& SH = kSamplesShapes;

// Entries count from 0, so c4 asks for a fifth class and s36 for a thirty-seventh shape; --toward
// 4 fails likewise. That can be told from the folders' contents alone, yet it still counts as a
// wrong command line. 4294967296 is 2^32, one more than a 32-bit unsigned seed can hold, and 5x
// checks that a number with something after it is not cut down to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {}}, UsageCase{"UnknownCommand", {"frobnicate"}},
        UsageCase{"OptionBeforeCommand", {"--classes", S, "evaluate"}},
        UsageCase{"UnknownOption", {"evaluate", "--bogus"}},
        UsageCase{"OptionOfAnotherCommand", {"evaluate", "--toward", "1"}},
        UsageCase{"SaveOnRecognize", {"recognize", "c0", "--classes", S, "--save-ann", "x.ann"}},
        UsageCase{"MissingValue", {"evaluate", "--classes"}},
        UsageCase{"FlagWithValue", {"evaluate", "--include-shapes=yes"}},
        UsageCase{"SeedNotANumber", {"evaluate", "--seed", "abc"}},
        UsageCase{"SeedNegative", {"evaluate", "--seed", "-1"}},
        UsageCase{"SeedTooLarge", {"evaluate", "--seed", "4294967296"}},
        UsageCase{"ThreadsZero", {"evaluate", "--threads", "0"}},
        UsageCase{"ThreadsNotANumber", {"evaluate", "--threads", "all"}},
        UsageCase{"MaxStepsZero", {"auto", "--classes", S, "--max-steps", "0"}},
        UsageCase{"MaxStepsNotANumber", {"auto", "--classes", S, "--max-steps", "5x"}},
        UsageCase{"UnknownOrder", {"auto", "--order", "random"}},
        UsageCase{"UnknownStopRule", {"auto", "--stop", "never"}},
        UsageCase{"UnexpectedArgument", {"evaluate", "extra"}},
        UsageCase{"RecognizeWithoutEntry", {"recognize", "--classes", S}},
        UsageCase{"RecognizeTwoEntries", {"recognize", "c1", "c2", "--classes", S}},
        UsageCase{"EntryMalformed", {"recognize", "x1", "--classes", S}},
        UsageCase{"EntryNegative", {"recognize", "c-1", "--classes", S}},
        UsageCase{"EntryWithoutNumber", {"recognize", "s", "--classes", S}},
        UsageCase{"ClassEntryBeyondList", {"recognize", "c4", "--classes", S}},
        UsageCase{"ShapeEntryBeyondList", {"recognize", "s36", "--classes", S, "--shapes", SH}},
        UsageCase{"ClassEntryWithNoClass", {"recognize", "c0", "--shapes", SH}},
        UsageCase{"LearnWithoutToward", {"learn", "c0", "--classes", S}},
        UsageCase{"TowardBeyondClasses", {"learn", "c0", "--toward", "4", "--classes", S}},
        UsageCase{"TowardNotANumber", {"learn", "c0", "--toward", "one", "--classes", S}},
        UsageCase{"GreyWithoutFile", {"grey"}},
        UsageCase{"GreyWithModelOption", {"grey", "x.bmp", "--classes", S}}),
    [](const auto& info) { return std::string(info.param.name); });

// A rejection: the arguments built on the test's folder, and the message
// (nullptr: any one-line message, for the texts of errors of the file system or of
// the number parser).
struct RejectionCase {
    const char* name;
    // A function and not a ready list, because the table is built before the test's folder exists;
    // the files are made when the test calls it.
    std::function<std::vector<std::string>(CliTest&)> args;
    const char* message;
};

void PrintTo(const RejectionCase& c, std::ostream* os) {
    *os << c.name << " -> \"" << (c.message ? c.message : "(any one-line message)") << '"';
}

// Joins the folder fixture with the parameter through WithParamInterface, since TestWithParam
// would bring in a second Test base.
class CliRejection : public CliTest, public ::testing::WithParamInterface<RejectionCase> {};

TEST_P(CliRejection, RejectedInputExitsWithOneAndTheMessage) {
    const CliRun run = RunCli(GetParam().args(*this));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    ExpectOneErrorLine(run);
    // The message, after the name of the file it is about where there is one.
    if (GetParam().message) {
        // Compares the end of the line, newline included, so that a file name in front is allowed
        // and added text after the message is not.
        EXPECT_TRUE(run.err.ends_with(std::string(GetParam().message) + "\n")) << run.err;
    }
}

// Among a folder's files, the one of another size is named in the message.
TEST_F(CliTest, AnImageOfAnotherSizeIsNamed) {
    std::filesystem::create_directory(Path("set"));
    // b.bmp differs in height alone and stands between two files of the same size, so naming the
    // first or last file of the folder would not pass.
    Uniform("set/a.bmp", 8, 8);
    Uniform("set/b.bmp", 8, 9);
    Uniform("set/c.bmp", 8, 8);
    const CliRun run = RunCli({"evaluate", "--shapes", Path("set")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.ends_with("b.bmp : images must have the same size\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Three classes of 8 x 8, then the given network file.
std::vector<std::string> ThreeClassesWith(CliTest& t, std::int32_t classes, std::int32_t width,
                                          std::int32_t height) {
    // A full set of weights: one per pixel plus one more for each class, so 4 classes of 8 x 8
    // take 4 x 65 = 260. The file is thus complete in itself, and its mismatch with the three
    // classes is what gets rejected.
    const std::vector<float> zeros(std::size_t(classes) * (width * height + 1), 0.0f);
    // The network's path stays last, as NetworkFileCutInItsWeights writes over the file through
    // args.back().
    return {"evaluate",
            "--class",
            t.Uniform("a.bmp", 8, 8, 0),
            "--class",
            t.Uniform("b.bmp", 8, 8, 128),
            "--class",
            t.Uniform("c.bmp", 8, 8, 255),
            "--ann",
            t.Ann("net.ann", classes, width, height, zeros)};
}

// The first three cases alter the network's class count, its size or both against three classes of
// 8 x 8. When both differ, the class count must be the one reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliRejection,
    ::testing::Values(
        RejectionCase{"NetworkOfOtherClassCount",
                      [](CliTest& t) { return ThreeClassesWith(t, 4, 8, 8); }, "il faut 4 classes"},
        RejectionCase{"NetworkOfOtherSize",
                      [](CliTest& t) { return ThreeClassesWith(t, 3, 16, 12); },
                      "il faut taille 16 x 12"},
        RejectionCase{"NetworkDifferingInBothNamesTheClassCount",
                      [](CliTest& t) { return ThreeClassesWith(t, 4, 16, 12); },
                      "il faut 4 classes"},
        RejectionCase{"ShapeOfOtherSize",
                      [](CliTest& t) {
                          return std::vector<std::string>{"evaluate", "--class",
                                                          t.Uniform("a.bmp", 8, 8), "--shape",
                                                          t.Uniform("b.bmp", 8, 9)};
                      },
                      "images must have the same size"},
        RejectionCase{"ClassOfOtherSizeThanTheShapes",
                      [](CliTest& t) {
                          // The same rule with the kinds swapped: here the shape comes first and
                          // sets the size, and the width differs instead of the height.
                          return std::vector<std::string>{"evaluate", "--shape",
                                                          t.Uniform("a.bmp", 8, 8), "--class",
                                                          t.Uniform("b.bmp", 9, 8)};
                      },
                      "images must have the same size"},
        RejectionCase{"FirstRejectionStopsTheCommand",
                      [](CliTest& t) {
                          // The third image is wider than 160 and would give "image too big"; the
                          // expected message is that of the second, so images are taken in the
                          // order of the options and the first error ends the run.
                          return std::vector<std::string>{"evaluate",
                                                          "--class",
                                                          t.Uniform("a.bmp", 8, 8),
                                                          "--class",
                                                          t.Uniform("b.bmp", 4, 4),
                                                          "--class",
                                                          t.Uniform("c.bmp", 161, 1)};
                      },
                      "images must have the same size"},
        RejectionCase{
            "ClassWiderThan160",
            [](CliTest& t) {
                // One past the limit in width with the height well inside; 160 x 160 itself passes
                // in ImageOf160By160IsAccepted.
                return std::vector<std::string>{"evaluate", "--class", t.Uniform("a.bmp", 161, 10)};
            },
            "image too big"},
        RejectionCase{
            "ShapeHigherThan160",
            [](CliTest& t) {
                return std::vector<std::string>{"evaluate", "--shape", t.Uniform("a.bmp", 10, 161)};
            },
            "image too big"},
        RejectionCase{"GreyOfAnImageBeyond4096",
                      [](CliTest& t) {
                          // grey has a limit of its own, 4096, far above the 160 of classes and
                          // shapes.
                          return std::vector<std::string>{"grey", t.Uniform("a.bmp", 4097, 1)};
                      },
                      "image too big"},
        RejectionCase{"LearnWithNoClass",
                      [](CliTest& t) {
                          return std::vector<std::string>{
                              "learn", "s0", "--toward", "0", "--shape", t.Uniform("a.bmp", 8, 8)};
                      },
                      "learning needs at least one class"},
        RejectionCase{"AutoWithNoClass", [](CliTest&) { return std::vector<std::string>{"auto"}; },
                      "automatic learning needs at least one class"},
        RejectionCase{"InitIntervalNotANumberOnAClassImport",
                      [](CliTest& t) {
                          // The interval is read when a class is imported, so the class is needed
                          // for this error; ShapeImportNeverReadsTheInitInterval shows the
                          // opposite case.
                          return std::vector<std::string>{"evaluate", "--init-interval", "abc",
                                                          "--class", t.Uniform("a.bmp", 8, 8)};
                      },
                      nullptr},
        RejectionCase{"InitIntervalWithADecimalComma",
                      [](CliTest& t) {
                          // A comma must not be taken as the end of the number, which would
                          // quietly give 0.
                          return std::vector<std::string>{"evaluate", "--init-interval", "0,5",
                                                          "--class", t.Uniform("a.bmp", 8, 8)};
                      },
                      nullptr},
        RejectionCase{"ContinuityNotANumber",
                      [](CliTest& t) {
                          return std::vector<std::string>{
                              "learn",        "c0", "--toward", "0",
                              "--continuity", "x",  "--class",  t.Uniform("a.bmp", 8, 8)};
                      },
                      nullptr},
        RejectionCase{"ThresholdNotANumberEvenUnderCorrect",
                      [](CliTest& t) {
                          // No --stop is given, and the threshold is parsed all the same, whether
                          // or not the rule in force uses it.
                          return std::vector<std::string>{"auto", "--threshold", "x", "--class",
                                                          t.Uniform("a.bmp", 8, 8)};
                      },
                      nullptr},
        RejectionCase{
            "MissingImageFile",
            [](CliTest& t) {
                return std::vector<std::string>{"evaluate", "--class", t.Path("none.bmp")};
            },
            nullptr},
        RejectionCase{
            "NotABitmap",
            [](CliTest& t) {
                WriteBytes(t.Path("text.bmp"), {'h', 'e', 'l', 'l', 'o'});
                return std::vector<std::string>{"evaluate", "--class", t.Path("text.bmp")};
            },
            nullptr},
        RejectionCase{"MissingFolder",
                      [](CliTest& t) {
                          return std::vector<std::string>{"evaluate", "--classes", t.Path("none")};
                      },
                      nullptr},
        RejectionCase{"NetworkFileEndingInItsHeader",
                      [](CliTest& t) {
                          // Six bytes end in the middle of the header, which takes 12.
                          WriteBytes(t.Path("short.ann"), {1, 0, 0, 0, 8, 0});
                          return std::vector<std::string>{"evaluate", "--class",
                                                          t.Uniform("a.bmp", 8, 8), "--ann",
                                                          t.Path("short.ann")};
                      },
                      nullptr},
        RejectionCase{"NetworkFileCutInItsWeights",
                      [](CliTest& t) {
                          auto args = ThreeClassesWith(t, 3, 8, 8);
                          // Three classes need 3 x 65 = 195 weights; the file is rewritten with
                          // 194, under a header that still announces the full size.
                          auto bytes = AnnFileBytes(3, 8, 8, std::vector<float>(3 * 65 - 1, 0.0f));
                          WriteBytes(args.back(), bytes);
                          return args;
                      },
                      nullptr},
        RejectionCase{"SaveIntoMissingFolder",
                      [](CliTest& t) {
                          // The folder none is not created by the test, so the evaluation has its
                          // input but its network has nowhere to go. Nothing may appear on stdout
                          // even so.
                          return std::vector<std::string>{"evaluate", "--class",
                                                          t.Uniform("a.bmp", 8, 8), "--save-ann",
                                                          t.Path("none/net.ann")};
                      },
                      nullptr},
        RejectionCase{"MissingNetworkFile",
                      [](CliTest& t) {
                          return std::vector<std::string>{"evaluate", "--class",
                                                          t.Uniform("a.bmp", 8, 8), "--ann",
                                                          t.Path("none.ann")};
                      },
                      nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A full device makes the write of the result fail: that is an error, for the help
// text as for a command's result, small or large.
TEST_F(CliTest, ResultThatCannotBeWrittenExitsWithOne) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to write to";
    const std::string image = Uniform("a.bmp", 8, 8, 0);
    // A short result can wait in a buffer until the last flush, so the failure may show up there
    // and not at a write; the 16384 pixels of the grey image make the large result.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"evaluate", "--class", image},
                                                 {"grey", Uniform("wide.bmp", 4096, 4, 0)}}) {
        const CliRun run = RunCli(args, "/dev/full");
        EXPECT_EQ(run.exitCode, 1) << args[0];
        EXPECT_EQ(run.err, "cannot write the result on stdout\n") << args[0];
    }
}

// With shapes alone the bad value passes unnoticed, whereas a command with a class rejects it. No
// class can win either, hence the empty winning_mean.
TEST_F(CliTest, ShapeImportNeverReadsTheInitInterval) {
    const JsonValue json = RunOk({"evaluate", "--init-interval", "abc", "--shape",
                                  Uniform("a.bmp", 8, 8), "--shape", Uniform("b.bmp", 8, 8)});
    EXPECT_EQ(json["evaluation"]["winning_mean"].text, "");
}

TEST_F(CliTest, ImageOf160By160IsAccepted) {
    // The limit is inclusive: 161 in either direction is rejected above.
    RunOk({"evaluate", "--class", Uniform("a.bmp", 160, 160, 0), "--seed", "1"});
}

}  // namespace
}  // namespace formes::clitest
