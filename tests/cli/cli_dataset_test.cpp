// Labelled data sets as inputs (--dataset, --idx-images with --idx-labels), the
// baseline of analyse, and crossval's folds against auto on their arrangement.

#include <algorithm>
#include <cmath>
#include <random>

#include "cli_fixtures.h"
#include "idx_writer.h"

namespace formes::clitest {
namespace {

// Runs formes-cli on small generated data sets and checks that a labelled source gives the same
// figures as plain lists of files. Tree writes noisy class folders from a fixed seed, and
// ArrangedFolders copies the same files into a class folder and a shape folder in round-robin
// order, a reference that analyse and auto can read without --dataset. Tree has to run first,
// because ArrangedFolders copies from the folder it returns. Many expected counts rest on the 11
// rounds that class b allows, so a change to the counts in Tree moves figures in several tests.
constexpr int kSide = 4;

// A noisy image of class k (of three): a bright band at a place of its own.
std::vector<std::uint8_t> Noisy(int k, std::mt19937& noise) {
    std::vector<std::uint8_t> image(kSide * kSide);
    for (int p = 0; p < kSide * kSide; ++p) {
        // Row k has base 40, the other rows 210. The draw modulo 141, less 70, lies in -70 to 70,
        // so after the clamp row k holds 0 to 110 and the rest 140 to 255. The two ranges never
        // meet, which keeps the classes distinct under the noise. The modulo is taken on the
        // unsigned draw, before the cast, so it cannot be negative.
        const int base = p / kSide == k ? 40 : 210;
        image[std::size_t(p)] = std::uint8_t(std::clamp(base + int(noise() % 141) - 70, 0, 255));
    }
    return image;
}

class CliDataset : public CliTest {
  public:
    // Classes "a", "b", "c" with 13, 11 and 12 examples and a class image each:
    // "a" has classe.bmp, the others take their first image (e10).
    std::string Tree() const {
        // A fixed seed and raw mt19937 draws, with no library distribution in between, give the
        // same pixels at each call and on each platform.
        std::mt19937 noise(3);
        const std::string root = Path("tree");
        // These are files written, not examples: b and c give up e10 as class image and keep 11
        // and 12, while a keeps its 13 thanks to classe.bmp.
        const int counts[] = {13, 12, 13};
        for (int k = 0; k < 3; ++k) {
            const std::string name(1, char('a' + k));
            std::filesystem::create_directories(root + "/" + name);
            // Numbering from 10 keeps two digits in each name (e10 to e22), so the order by name
            // is also the order by number.
            for (int e = 0; e < counts[k]; ++e)
                formes::testing::WriteGreyBmp(
                    root + "/" + name + "/e" + std::to_string(10 + e) + ".bmp", kSide, kSide,
                    Noisy(k, noise));
        }
        formes::testing::WriteGreyBmp(root + "/a/classe.bmp", kSide, kSide, Noisy(0, noise));
        return root;
    }

    // The arrangement the data set makes, written as two folders whose files sort in
    // list order: the class images, then shape j an example of class j mod 3; only
    // the rounds that keep(r) says.
    std::pair<std::string, std::string> ArrangedFolders(const std::string& tree,
                                                        const std::string& name,
                                                        const std::function<bool(int)>& keep) {
        // copy_file throws when its target exists, so each call within a test needs a name of its
        // own.
        const std::string classes = Path(name + "-classes");
        const std::string shapes = Path(name + "-shapes");
        std::filesystem::create_directories(classes);
        std::filesystem::create_directories(shapes);
        const char* prototypes[] = {"a/classe.bmp", "b/e10.bmp", "c/e10.bmp"};
        for (int k = 0; k < 3; ++k)
            std::filesystem::copy_file(tree + "/" + prototypes[k],
                                       classes + "/" + std::to_string(k) + ".bmp");
        // Examples by file name, the class image apart: a from e10, b and c from e11.
        int shape = 0;
        // The bound is the number of examples of b, the smallest class. Round 10 takes e20 of a
        // and e21 of b and c, which leaves e21 and e22 of a and e22 of c unused.
        for (int round = 0; round < 11; ++round) {
            if (!keep(round)) continue;
            for (int k = 0; k < 3; ++k) {
                const int file = (k == 0 ? 10 : 11) + round;
                char target[32];
                // The number counts files written, not rounds, so a skipped round leaves no gap
                // and shape j still belongs to class j mod 3. The zero padding keeps name order
                // equal to number order past 9.
                std::snprintf(target, sizeof target, "/%04d.bmp", shape++);
                std::filesystem::copy_file(tree + "/" + std::string(1, char('a' + k)) + "/e" +
                                               std::to_string(file) + ".bmp",
                                           shapes + target);
            }
        }
        return {classes, shapes};
    }
};

TEST_F(CliDataset, AFolderOfClassFoldersFillsBothListsRoundRobinAndSaysWhatIsLeftOut) {
    const std::string tree = Tree();
    const JsonValue analysis = RunOk({"analyse", "--dataset", tree, "--seed", "5"});
    const JsonValue& leftOut = analysis["left_out"];
    ASSERT_EQ(leftOut.items.size(), 3u);
    EXPECT_EQ(leftOut.items[0]["class"].text, "a");
    EXPECT_EQ(leftOut.items[0]["examples"].Integer(), 2);  // 13 of 11
    EXPECT_EQ(leftOut.items[1]["examples"].Integer(), 0);
    EXPECT_EQ(leftOut.items[2]["examples"].Integer(), 1);
    const JsonValue& entries = analysis["entries"];
    // Class images come first, then 11 rounds of three shapes, so entry 3 + 3r + k is class k in
    // round r. Entry 35 is round 10 of class 2, hence e21 of c.
    ASSERT_EQ(entries.items.size(), 3u + 33u);
    EXPECT_EQ(entries.items[0]["name"].text, "a");
    EXPECT_EQ(entries.items[3]["name"].text, "e10");  // a's first example
    EXPECT_EQ(entries.items[4]["name"].text, "e11");  // b's, after its class image
    EXPECT_EQ(entries.items[35]["name"].text, "e21");
    EXPECT_EQ(entries.items[35]["expected"].Integer(), 2);

    // The same as the arrangement written as files and imported as lists.
    const auto [classes, shapes] = ArrangedFolders(tree, "all", [](int) { return true; });
    // Both runs take the same seed, so that the figures can be compared as exact text. Names are
    // not compared, since the copies are called 0000, 0001 and so on.
    const JsonValue files =
        RunOk({"analyse", "--classes", classes, "--shapes", shapes, "--seed", "5"});
    EXPECT_EQ(files["rates"].Keys(), analysis["rates"].Keys());
    for (const char* set : {"classes", "shapes", "all"})
        EXPECT_EQ(files["rates"][set].text, analysis["rates"][set].text) << set;
    for (std::size_t i = 0; i < entries.items.size(); ++i)
        EXPECT_EQ(files["entries"].items[i]["margin"].text, entries.items[i]["margin"].text) << i;

    // With a mean prototype b does not give up e10, so it has 12 examples and 12 - 4 = 8 are left
    // out. For a, 13 - 4 = 9: classe.bmp is not counted among the examples.
    const JsonValue capped =
        RunOk({"evaluate", "--dataset", tree, "--per-class", "4", "--prototype", "mean"});
    EXPECT_EQ(capped["left_out"].items[0]["examples"].Integer(), 9);  // every image an example
    EXPECT_EQ(capped["left_out"].items[1]["examples"].Integer(), 8);
}

TEST_F(CliDataset, AnIdxPairPlainOrGzipAndAFileThatLies) {
    std::mt19937 noise(8);
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> labels;
    for (int i = 0; i < 12; ++i) {
        const std::vector<std::uint8_t> image = Noisy(i % 3, noise);
        for (const std::uint8_t g : image) pixels.push_back(std::uint8_t(255 - g));
        // Labels fall as i rises, so the order of first appearance (7, 5, 3) differs from the
        // sorted order (3, 5, 7) that the entries must follow.
        labels.push_back(std::uint8_t(7 - 2 * (i % 3)));  // 7, 5, 3
    }
    const auto images = testing::IdxImageBytes(12, kSide, kSide, pixels);
    WriteBytes(Path("images"), images);
    WriteBytes(Path("images.gz"), testing::Gzipped(images));
    WriteBytes(Path("labels.gz"), testing::Gzipped(testing::IdxLabelBytes(labels)));
    // The labels are compressed in both runs, so this one also covers a pair where only one file
    // is gzipped.
    const JsonValue plain = RunOk({"analyse", "--idx-images", Path("images"), "--idx-labels",
                                   Path("labels.gz"), "--seed", "2"});
    const JsonValue gzip = RunOk({"analyse", "--idx-images", Path("images.gz"), "--idx-labels",
                                  Path("labels.gz"), "--seed", "2"});
    EXPECT_EQ(plain["entries"].items.size(), 3u + 9u);
    EXPECT_EQ(plain["entries"].items[0]["name"].text, "3");
    // The number is the image's index in the file, from 0. Label 3 is on images 2, 5, 8 and 11:
    // image 2 becomes the class image and 5 the first example. Label 5 starts at image 1, so its
    // first example is 4.
    EXPECT_EQ(plain["entries"].items[3]["name"].text, "3-000005");
    EXPECT_EQ(plain["entries"].items[4]["name"].text, "5-000004");
    EXPECT_EQ(plain["left_out"].items[2]["class"].text, "7");
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(plain["entries"].items[i]["margin"].text,
                  gzip["entries"].items[i]["margin"].text);

    // The count given is 13 but the pixels are those of 12 images: 192 bytes where 13 x 16 = 208
    // are announced.
    WriteBytes(Path("lying"), testing::IdxImageBytes(13, kSide, kSide, pixels));
    const CliRun lying =
        RunCli({"evaluate", "--idx-images", Path("lying"), "--idx-labels", Path("labels.gz")});
    EXPECT_EQ(lying.exitCode, 1);
    EXPECT_EQ(lying.out, "");
    // rfind from position 0 tests for a prefix: the message must open with the path of the image
    // file, not that of the labels.
    EXPECT_EQ(lying.err.rfind(Path("lying") + " : ", 0), 0u) << lying.err;
    EXPECT_EQ(std::count(lying.err.begin(), lying.err.end(), '\n'), 1);
}

TEST_F(CliDataset, AnalyseGivesTheNearestPrototypeBaseline) {
    // Class images (0, 0) and (255, 255). s0 (100, 100): 20,000 against 48,050, class
    // 0, right; s1 (150, 160): 48,100 against 20,050, class 1, right; s2 (200, 250),
    // expected in 0, goes to 1; s3 (0, 10), expected in 1, goes to 0.
    const JsonValue analysis =
        RunOk({"analyse", "--class", Grey("k0.bmp", 2, 1, {0, 0}), "--class",
               Grey("k1.bmp", 2, 1, {255, 255}), "--shape", Grey("s0.bmp", 2, 1, {100, 100}),
               "--shape", Grey("s1.bmp", 2, 1, {150, 160}), "--shape",
               Grey("s2.bmp", 2, 1, {200, 250}), "--shape", Grey("s3.bmp", 2, 1, {0, 10})});
    const JsonValue& baseline = analysis["baseline"];
    EXPECT_EQ(baseline["rates"]["classes"].text, "1");
    EXPECT_EQ(baseline["rates"]["shapes"].text, "0.5");               // s0, s1 right; s2, s3 wrong
    // The class image counts along with the shapes here, so one right shape of two gives 2.
    EXPECT_EQ(baseline["per_class"].items[0]["right"].Integer(), 2);  // c0, s0
    EXPECT_EQ(baseline["per_class"].items[1]["right"].Integer(), 2);  // c1, s1; s3 wrong
    EXPECT_EQ(analysis["entries"].items[2]["name"].text, "s0");
}

TEST_F(CliDataset, EachFoldIsAutoOnItsArrangementOnEveryThreadCount) {
    const std::string tree = Tree();
    // These options go unchanged to both crossval and auto; a difference between the two would
    // make the comparisons below meaningless.
    const std::vector<std::string> run = {"--seed",      "11",  "--stop",       "margin",
                                          "--threshold", "15",  "--continuity", "0.4",
                                          "--max-steps", "4000"};
    const std::vector<std::string> crossval =
        Concat({"crossval", "--dataset", tree, "--folds", "3"}, run);
    // The output on one thread is the reference, and the other thread counts must match it byte
    // for byte.
    const CliRun one = RunCli(Concat(crossval, {"--threads", "1"}));
    ASSERT_EQ(one.exitCode, 0) << one.err;
    for (const char* threads : {"2", "7"})
        EXPECT_EQ(RunCli(Concat(crossval, {"--threads", threads})).out, one.out) << threads;
    const JsonValue all = ParseJson(one.out);
    ASSERT_EQ(all["folds"].items.size(), 3u);

    for (int fold = 0; fold < 3; ++fold) {
        SCOPED_TRACE(fold);
        const JsonValue& result = all["folds"].items[std::size_t(fold)];
        // Round r is tested in fold r mod 3 and trained on in the other two. Whole rounds move
        // together, so each side keeps the same number of shapes per class.
        const auto train = ArrangedFolders(tree, "train" + std::to_string(fold),
                                           [fold](int r) { return r % 3 != fold; });
        const auto test = ArrangedFolders(tree, "test" + std::to_string(fold),
                                          [fold](int r) { return r % 3 == fold; });
        const std::string ann = Path("fold" + std::to_string(fold) + ".ann");
        const JsonValue automatic =
            RunOk(Concat({"auto", "--classes", train.first, "--shapes", train.second,
                          "--include-shapes", "--save-ann", ann},
                         run));
        EXPECT_EQ(result["learnings"].text, automatic["learnings"].text);
        EXPECT_EQ(result["recognitions"].text, automatic["recognitions"].text);
        EXPECT_EQ(result["stopped"].boolean, automatic["stopped"].boolean);
        // The network saved by auto is scored on the held-out rounds only. The class images are
        // the same in both arrangements, so the baseline has the same prototypes as in training.
        const JsonValue scored =
            RunOk({"analyse", "--classes", test.first, "--shapes", test.second, "--ann", ann});
        EXPECT_EQ(result["test"]["rate"].text, scored["rates"]["shapes"].text);
        EXPECT_EQ(result["baseline_rate"].text, scored["baseline"]["rates"]["shapes"].text);
        // Of rounds 0 to 10, folds 0 and 1 test four each (0, 3, 6, 9 and 1, 4, 7, 10) and fold 2
        // only three (2, 5, 8), at three shapes a round.
        EXPECT_EQ(result["test_shapes"].Integer(), fold == 2 ? 9 : 12);

        // A fold run alone must match the same fold in the full run, so no state may pass from one
        // fold to the next. Its result is item 0 whatever its number.
        const CliRun alone = RunCli(Concat(crossval, {"--fold", std::to_string(fold)}));
        ASSERT_EQ(alone.exitCode, 0) << alone.err;
        EXPECT_EQ(ParseJson(alone.out)["folds"].items[0]["recognitions"].text,
                  result["recognitions"].text);
    }
    const JsonValue& summary = all["summary"];
    EXPECT_EQ(summary.Keys(),
              (std::vector<std::string>{"folds", "mean", "sd", "min", "max", "baseline_mean"}));
    EXPECT_EQ(summary["folds"].Integer(), 3);
    EXPECT_EQ(all.Keys(), (std::vector<std::string>{"folds", "summary", "left_out"}));
    EXPECT_EQ(all["folds"].items[0].Keys(),
              (std::vector<std::string>{"fold", "train_shapes", "test_shapes", "learnings",
                                        "recognitions", "stopped", "test", "train_rate",
                                        "baseline_rate"}));
}

TEST_F(CliDataset, ATestShareHoldsOutTheLastRounds) {
    const std::string tree = Tree();
    // 11 rounds: ceil(0.3 x 11) = 4 held out, the last ones.
    const JsonValue result =
        RunOk({"crossval", "--dataset", tree, "--test-share", "0.3", "--seed", "4"});
    ASSERT_EQ(result["folds"].items.size(), 1u);
    // Counts are in shapes, not rounds: 4 x 3 = 12 held out and 7 x 3 = 21 to learn from.
    EXPECT_EQ(result["folds"].items[0]["test_shapes"].Integer(), 12);
    EXPECT_EQ(result["folds"].items[0]["train_shapes"].Integer(), 21);
    // A single fold has no spread, and the text must still be a plain 0.
    EXPECT_EQ(result["summary"]["sd"].text, "0");
}

TEST_F(CliDataset, WrongCombinationsAreUsageErrors) {
    const std::string tree = Tree();
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The tree is real because some refusals depend on its 11 rounds: 12 folds are too many, and a
    // share of 0.99 holds out ceil(10.89) = 11, leaving none to learn from.
    const std::vector<Case> cases = {
        {{"evaluate", "--dataset", tree, "--classes", tree}, "fills both lists"},
        {{"evaluate", "--idx-images", "x"}, "go together"},
        {{"evaluate", "--dataset", tree, "--idx-labels", "x"}, "not both"},
        {{"evaluate", "--classes", tree, "--per-class", "3"}, "go with --dataset"},
        {{"evaluate", "--dataset", tree, "--prototype", "median"}, "first or mean"},
        {{"crossval", "--dataset", tree}, "needs --folds"},
        {{"crossval", "--dataset", tree, "--folds", "1"}, "at least 2"},
        {{"crossval", "--dataset", tree, "--folds", "3", "--fold", "3"}, "the folds are 0 to 2"},
        {{"crossval", "--dataset", tree, "--folds", "3", "--test-share", "0.2"}, "not both"},
        {{"crossval", "--dataset", tree, "--test-share", "1"}, "between 0 and 1"},
        {{"crossval", "--dataset", tree, "--test-share", "0.99"}, "no round on one side"},
        {{"crossval", "--dataset", tree, "--folds", "12"}, "11 rounds"},
        {{"crossval", "--dataset", tree, "--folds", "2", "--save-ann", "x"}, "unknown option"},
        {{"report", "--dataset", tree, "--html", "x", "--order", "restart"}, "goes with --folds"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        // Usage errors exit with 2, unlike the 1 expected above for a bad input file.
        EXPECT_EQ(run.exitCode, 2) << c.args.back() << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

TEST_F(CliDataset, TheReportShowsTheFoldsAndTheBaseline) {
    const std::string tree = Tree();
    const std::string page = Path("rapport.html");
    // The step limit bounds the learning, so the test ends even if a run does not meet its stop
    // rule.
    const JsonValue result = RunOk({"report", "--dataset", tree, "--html", page, "--folds", "3",
                                    "--seed", "6", "--max-steps", "2000"});
    const std::string html = ReadText(page);
    EXPECT_NE(html.find("id=\"folds\""), std::string::npos);
    EXPECT_NE(html.find("id=\"folds-summary\""), std::string::npos);
    EXPECT_NE(html.find("id=\"baseline\""), std::string::npos);
    EXPECT_NE(html.find("--folds 3"), std::string::npos);  // in the line that writes it again
    EXPECT_EQ(result["left_out"].items.size(), 3u);
}

}  // namespace
}  // namespace formes::clitest
