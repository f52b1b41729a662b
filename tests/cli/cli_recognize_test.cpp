// recognize: the winner, the runner-up, the stored outputs and the rows of the
// results list, on networks of known weights; the order in which images enter.

#include "cli_fixtures.h"

namespace formes::clitest {
namespace {

std::vector<std::string> Texts(const JsonValue& array) {
    std::vector<std::string> texts;
    for (const auto& item : array.items) texts.push_back(item.text);
    return texts;
}

TEST_F(CliTest, RecognizeWithNoClassGivesWinnerZeroAndNoOutputs) {
    const CliRun run = RunCli({"recognize", "s0", "--shape", Uniform("a.bmp", 8, 8, 0)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "{\"winner\":0,\"runner_up\":0,\"outputs\":[],\"rows\":[]}\n");
}

TEST_F(CliTest, RecognizeWithZeroWeightsGivesOneHalfEverywhere) {
    const std::vector<float> zeros(3 * (8 * 8 + 1), 0.0f);
    const JsonValue json =
        RunOk({"recognize", "c2", "--class", Uniform("a.bmp", 8, 8, 0), "--class",
               Uniform("b.bmp", 8, 8, 100), "--class", Uniform("c.bmp", 8, 8, 200), "--ann",
               Ann("zero.ann", 3, 8, 8, zeros)});
    EXPECT_EQ(json.Keys(), (std::vector<std::string>{"winner", "runner_up", "outputs", "rows"}));
    EXPECT_EQ(json["winner"].Integer(), 0);
    EXPECT_EQ(json["runner_up"].Integer(), 0);  // all outputs equal: no runner-up below the winner
    EXPECT_EQ(Texts(json["outputs"]), (std::vector<std::string>{"0.5", "0.5", "0.5"}));
    EXPECT_EQ(Texts(json["rows"]), std::vector<std::string>(3, "50.0       "));
}

struct HandSetCase {
    const char* entry;
    std::int64_t winner;
    std::int64_t runnerUp;
    std::vector<std::string> outputs;
    std::vector<std::string> rows;
};

void PrintTo(const HandSetCase& c, std::ostream* os) {
    *os << c.entry << ": winner " << c.winner << ", runner-up " << c.runnerUp << ", outputs "
        << ::testing::PrintToString(c.outputs);
}

class CliHandSetRecognition : public CliTest, public ::testing::WithParamInterface<HandSetCase> {};

// Sum 1 gives 1 / (1 + e^-1) = 0.7310585786..., stored as the float whose shortest
// decimal is 0.7310586; sum 0 gives 0.5.
TEST_P(CliHandSetRecognition, PrintsStoredOutputsAndRows) {
    const HandSetCase& c = GetParam();
    const JsonValue json = RunOk(Concat({"recognize", c.entry}, TwoClassInputs()));
    EXPECT_EQ(json["winner"].Integer(), c.winner);
    EXPECT_EQ(json["runner_up"].Integer(), c.runnerUp);
    EXPECT_EQ(Texts(json["outputs"]), c.outputs);
    EXPECT_EQ(Texts(json["rows"]), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CliHandSetRecognition,
    ::testing::Values(HandSetCase{"c0", 0, 1, {"0.7310586", "0.5"}, {"73.1       ", "50.0       "}},
                      HandSetCase{
                          "c1", 1, 0, {"0.5", "0.7310586"}, {"50.0       ", "73.1       "}}),
    [](const auto& info) { return std::string(info.param.entry); });

// A folder's *.bmp files enter sorted by file name, whatever the case of the
// extension; other files and sub-folders are left out.
TEST_F(CliTest, FolderImagesEnterSortedByFileName) {
    const std::filesystem::path folder = dir_ / "images";
    std::filesystem::create_directories(folder / "d.bmp");
    formes::testing::WriteUniformBmp((folder / "b.bmp").string(), 1, 1, 255);
    formes::testing::WriteUniformBmp((folder / "a.bmp").string(), 1, 1, 0);
    formes::testing::WriteUniformBmp((folder / "c.BMP").string(), 1, 1, 255);
    WriteBytes(folder / "notes.txt", {'x'});
    // Neuron 0 weighs the pixel by 1, the others by 0: only a black image moves it.
    const std::string ann = Ann("net.ann", 3, 1, 1, {1, 0, 0, 0, 0, 0});
    const std::vector<std::string> inputs = {"--classes",     folder.string(), "--shapes",
                                             folder.string(), "--ann",         ann};

    for (const char* entry : {"c0", "s0"}) {  // a.bmp, black
        EXPECT_EQ(Texts(RunOk(Concat({"recognize", entry}, inputs))["outputs"]),
                  (std::vector<std::string>{"0.7310586", "0.5", "0.5"}))
            << entry;
    }
    for (const char* entry : {"c1", "s2"}) {  // b.bmp and c.BMP, white
        EXPECT_EQ(Texts(RunOk(Concat({"recognize", entry}, inputs))["outputs"]),
                  (std::vector<std::string>{"0.5", "0.5", "0.5"}))
            << entry;
    }
    EXPECT_EQ(RunCli(Concat({"recognize", "c3"}, inputs)).exitCode, 2) << "three images only";
}

// --class and --shape files enter in the command line's order, before the folders.
TEST_F(CliTest, FilesEnterInCommandLineOrderBeforeFolders) {
    const std::filesystem::path folder = dir_ / "images";
    std::filesystem::create_directories(folder);
    formes::testing::WriteUniformBmp((folder / "a.bmp").string(), 1, 1, 0);
    const std::string white = Uniform("white.bmp", 1, 1, 255);
    const std::string ann = Ann("net.ann", 2, 1, 1, {1, 0, 0, 0});
    const std::vector<std::string> inputs = {"--classes", folder.string(), "--class",
                                             white,       "--ann",         ann};
    EXPECT_EQ(Texts(RunOk(Concat({"recognize", "c0"}, inputs))["outputs"]),
              (std::vector<std::string>{"0.5", "0.5"}));
    EXPECT_EQ(Texts(RunOk(Concat({"recognize", "c1"}, inputs))["outputs"]),
              (std::vector<std::string>{"0.7310586", "0.5"}));
}

}  // namespace
}  // namespace formes::clitest
