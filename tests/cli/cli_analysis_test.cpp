// analyse and report: the figures of every entry on a network of known weights, the
// HTML page read back (its pictures, its tables, no outside resource, the command
// line that writes it again) and the CSV table.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli_fixtures.h"

namespace formes::clitest {
namespace {

// TwoClassInputs plus two shapes dark on the left: s0 is expected in class 0 and is
// right, s1 in class 1 and is won by class 0.
class CliAnalysis : public CliTest {
  protected:
    std::vector<std::string> Inputs() {
        std::vector<std::string> inputs = TwoClassInputs();
        const std::string left = Path("left.bmp");
        for (int i = 0; i < 2; ++i) inputs.insert(inputs.end(), {"--shape", left});
        return inputs;
    }
};

// Outputs: a sum of 1 gives the float 0.7310586 (0.731058597564697265625 exactly),
// a sum of 0 gives 0.5; every margin is their difference, 0.231058597564697265625,
// printed as its shortest double.
TEST_F(CliAnalysis, AnalysePrintsRatesPerClassConfusionAndEveryEntry) {
    const CliRun run = RunCli(Concat({"analyse"}, Inputs()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string expected =
        R"({"rates":{"classes":1,"shapes":0.5,"all":0.75},)"
        R"("per_class":[{"class":0,"entries":2,"right":2,"rate":1},)"
        R"({"class":1,"entries":2,"right":1,"rate":0.5}],)"
        R"("confusion":[[2,0],[1,1]],)"
        R"("baseline":{"rates":{"classes":1,"shapes":0.5,"all":0.75},)"
        R"("per_class":[{"class":0,"entries":2,"right":2,"rate":1},)"
        R"({"class":1,"entries":2,"right":1,"rate":0.5}]},)"
        R"("entries":[{"entry":"c0","name":"left","expected":0,"winner":0,"runner_up":1,"margin":0.23105859756469727,"right":true},)"
        R"({"entry":"c1","name":"right","expected":1,"winner":1,"runner_up":0,"margin":0.23105859756469727,"right":true},)"
        R"({"entry":"s0","name":"left","expected":0,"winner":0,"runner_up":1,"margin":0.23105859756469727,"right":true},)"
        R"({"entry":"s1","name":"left","expected":1,"winner":0,"runner_up":1,"margin":0.23105859756469727,"right":false}]})"
        "\n";
    EXPECT_EQ(run.out, expected);
    // "inclure formes" decides nothing here: both lists are always analysed.
    EXPECT_EQ(RunCli(Concat({"analyse", "--include-shapes"}, Inputs())).out, expected);
}

TEST_F(CliAnalysis, AnalyseWithoutAClassIsRejected) {
    const CliRun run = RunCli({"analyse", "--shape", Uniform("a.bmp", 4, 4, 0)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "the analysis needs at least one class\n");
}

TEST_F(CliAnalysis, WrongReportLinesExitWithTwo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"report", "--class", Path("left.bmp")},
          {"analyse", "--html", Path("a.html")},
          {"analyse", "--save-ann", Path("a.ann")},
          {"report", "--html"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 2) << args[1];
        EXPECT_EQ(run.out, "");
    }
}

std::vector<std::uint8_t> FromBase64(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || !at) break;
        buffer = (buffer << 6) | std::uint32_t(at - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(std::uint8_t(buffer >> bits));
        }
    }
    return bytes;
}

std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Every text that stands between `open` and the next `close`, in order.
std::vector<std::string> AllBetween(const std::string& page, const std::string& open,
                                    const std::string& close) {
    std::vector<std::string> found;
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
        at += open.size();
        const std::size_t end = page.find(close, at);
        if (end == std::string::npos) break;
        found.push_back(page.substr(at, end - at));
        at = end + close.size();
    }
    return found;
}

TEST_F(CliAnalysis, ReportWritesASelfContainedPageThatItsCommandWritesAgain) {
    const std::string html = Path("rapport.html");
    const std::string csv = Path("rapport.csv");
    const JsonValue json =
        RunOk(Concat({"report", "--html", html, "--csv", csv, "--seed", "5"}, Inputs()));
    EXPECT_EQ(json["rates"]["all"].text, "0.75");
    EXPECT_EQ(json["html"].text, html);
    const std::string page = ReadText(html);
    ASSERT_NE(page.find("</html>"), std::string::npos);

    // Nothing is fetched from outside: every source is inline data, no link, no script.
    for (const char* outside : {"http:", "https:", "<link", "<script", "url("})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    int tiles = 0;
    for (const std::string& address : AllBetween(page, "src=\"", "\"")) {
        ASSERT_EQ(address.rfind("data:image/png;base64,", 0), 0u) << address.substr(0, 40);
        const std::vector<std::uint8_t> png = FromBase64(address.substr(22));
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
        if (BigEndian(png, 16) == 2 && BigEndian(png, 20) == 1) ++tiles;  // 2 x 1 weights
    }
    EXPECT_EQ(tiles, 2);  // one tile per neuron; the confusion picture is 2 x 2

    // The tables: the rates and the confusion counts.
    EXPECT_NE(page.find("<td class=\"name\">toutes</td><td>4</td><td>3</td><td>75,0&nbsp;%"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><th>right</th><td>1</td><td>1</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<figcaption>left</figcaption>"), std::string::npos);

    // The page names the line that writes it; run again, that line gives the same page.
    const std::vector<std::string> command = AllBetween(page, "<pre id=\"command\">", "</pre>");
    ASSERT_EQ(command.size(), 1u);
    std::string line = command[0];
    for (std::size_t at = line.find("&amp;"); at != std::string::npos;
         at = line.find("&amp;", at + 1))
        line.replace(at, 5, "&");
    EXPECT_NE(line.find("--seed 5"), std::string::npos);
    std::filesystem::remove(html);
    const std::string program = std::filesystem::path(FORMES_CLI_PATH).parent_path().string();
    const std::string shell = "PATH='" + program + "':\"$PATH\"; " + line + " > /dev/null";
    ASSERT_EQ(std::system(shell.c_str()), 0) << line;
    EXPECT_EQ(ReadText(html), page);

    EXPECT_EQ(ReadText(csv),
              "entry,name,expected,winner,runner_up,winner_output,runner_up_output,margin,right\n"
              "c0,left,0,0,1,0.7310586,0.5,0.23105859756469727,true\n"
              "c1,right,1,1,0,0.7310586,0.5,0.23105859756469727,true\n"
              "s0,left,0,0,1,0.7310586,0.5,0.23105859756469727,true\n"
              "s1,left,1,0,1,0.7310586,0.5,0.23105859756469727,false\n");
}

// The seed the page names is the one that drew the weights when none was given.
TEST_F(CliAnalysis, ReportWithoutASeedNamesTheClocksSeed) {
    const std::string html = Path("r.html");
    const std::vector<std::string> classes = {"--class", Uniform("a.bmp", 3, 3, 0), "--class",
                                              Uniform("b.bmp", 3, 3, 90)};
    RunOk(Concat({"report", "--html", html}, classes));
    const std::string page = ReadText(html);
    const std::size_t at = page.find("--seed ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t digits = at + 7;
    const std::string seed =
        page.substr(digits, page.find_first_not_of("0123456789", digits) - digits);
    ASSERT_FALSE(seed.empty());
    const std::string again = Path("again.html");
    RunOk(Concat({"report", "--html", again, "--seed", seed}, classes));
    const std::string weights = page.substr(page.find("id=\"weights\""));
    const std::string weightsAgain = ReadText(again).substr(ReadText(again).find("id=\"weights\""));
    EXPECT_EQ(weights, weightsAgain);
}

// The report's files are saved as the network file is: nothing beside the target is
// touched (a user's own "rapport.html.part" stays), the old file keeps its permission
// bits, a FIFO is refused rather than replaced, and no temporary is left behind.
TEST_F(CliAnalysis, ReportFilesAreReplacedWholeAndNothingBesideThem) {
    namespace fs = std::filesystem;
    const std::string html = Path("rapport.html");
    WriteBytes(html, {'o', 'l', 'd'});
    fs::permissions(html, fs::perms::owner_read | fs::perms::owner_write);
    WriteBytes(html + ".part", {'m', 'i', 'n', 'e'});
    const std::string csv = Path("entrees.csv");
    ASSERT_EQ(mkfifo(csv.c_str(), 0600), 0);

    const CliRun run = RunCli(Concat({"report", "--html", html, "--csv", csv}, Inputs()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "cannot write " + csv + " (" + std::strerror(EEXIST) + ")\n");
    EXPECT_NE(ReadText(html).find("</html>"), std::string::npos);
    EXPECT_EQ(fs::status(html).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadText(html + ".part"), "mine");
    EXPECT_TRUE(fs::is_fifo(csv));

    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"diagonal.ann", "entrees.csv", "left.bmp",
                                              "rapport.html", "rapport.html.part", "right.bmp"}));
}

TEST_F(CliAnalysis, OnTheDigitsTheSavedNetworkRecognisesMostShapes) {
    if (!std::filesystem::exists(kDigitsDir)) GTEST_SKIP() << "no digits in " << kDigitsDir;
    const std::vector<std::string> inputs = {"--classes", kDigitsDir + "/classes", "--shapes",
                                             kDigitsDir + "/shapes"};
    const std::string ann = Path("digits.ann");
    RunOk(Concat(
        {"auto", "--include-shapes", "--seed", "1", "--max-steps", "100000", "--save-ann", ann},
        inputs));
    const JsonValue json = RunOk(Concat({"analyse", "--ann", ann}, inputs));
    EXPECT_EQ(json["entries"].items.size(), 1750u);
    EXPECT_EQ(json["confusion"].items.size(), 10u);
    long long right = 0;
    for (const JsonValue& entry : json["entries"].items) right += entry["right"].boolean;
    EXPECT_EQ(double(right) / 1750, json["rates"]["all"].Number());
    EXPECT_GT(json["rates"]["shapes"].Number(), 0.8);
}

}  // namespace
}  // namespace formes::clitest
