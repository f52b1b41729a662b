// report's files and line as other programs read them: names that a spreadsheet
// would run as formulas stay text in the table, the JSON line stays UTF-8 whatever
// the file names, and two outputs are never one file.

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "cli_fixtures.h"

namespace formes::clitest {
namespace {

class CliReport : public CliTest {};

TEST_F(CliReport, NamesThatLookLikeFormulasStayTextInTheTable) {
    std::vector<std::string> line = {"report", "--csv", Path("t.csv"), "--seed", "1"};
    const std::vector<std::string> names = {"=HYPERLINK(\"x\")", "cr\rcr", "-2+3", "@x", "+1"};
    for (std::size_t k = 0; k < names.size(); ++k)
        line.insert(line.end(),
                    {"--class", Uniform(names[k] + ".bmp", 2, 2, std::uint8_t(50 * k))});
    RunOk(line);
    const std::string csv = ReadText(Path("t.csv"));
    const std::vector<std::string> written = {"\"'=HYPERLINK(\"\"x\"\")\"", "\"cr\rcr\"", "'-2+3",
                                              "'@x", "'+1"};
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string start =
            "\nc" + std::to_string(k) + "," + written[k] + "," + std::to_string(k) + ",";
        EXPECT_NE(csv.find(start), std::string::npos) << start << " in\n" << csv;
    }
}

// Whether `text` is well-formed UTF-8 (RFC 3629): no stray continuation byte, no
// overlong form, no surrogate, nothing past U+10FFFF, no sequence cut short.
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t at) {
            return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
        };
        const unsigned lead = byte(i);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC2 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF5 ? 4
                                                 : 0;
        if (length == 0) return false;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

struct PathCase {
    const char* name;
    std::string bytes;    // in the file name
    std::string written;  // as the JSON line spells them
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class CliReportPaths : public CliTest, public ::testing::WithParamInterface<PathCase> {};

// The line stays UTF-8 whatever the bytes of the names it prints, and the reader
// gets those bytes back.
TEST_P(CliReportPaths, StayUtf8AndGiveTheirBytesBack) {
    const PathCase& c = GetParam();
    const std::string html = Path("r" + c.bytes + ".html");
    const CliRun run = RunCli(Concat({"report", "--html", html}, TwoClassInputs()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(IsUtf8(run.out)) << run.out;
    EXPECT_NE(run.out.find("r" + c.written + ".html\""), std::string::npos) << run.out;
    EXPECT_EQ(ParseJson(run.out)["html"].text, html);
    EXPECT_NE(ReadText(html).find("</html>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, CliReportPaths,
    ::testing::Values(PathCase{"Latin1", "\xe9t\xe9", "\\udce9t\\udce9"},
                      PathCase{"LoneFF", "x\xff", "x\\udcff"},
                      PathCase{"StrayContinuation", "\x80", "\\udc80"},
                      PathCase{"Overlong", "\xc0\xaf", "\\udcc0\\udcaf"},
                      PathCase{"Surrogate", "\xed\xa0\x80", "\\udced\\udca0\\udc80"},
                      PathCase{"PastTheLastCodePoint", "\xf4\x90\x80\x80",
                               "\\udcf4\\udc90\\udc80\\udc80"},
                      PathCase{"CutShort", "\xe2\x82-", "\\udce2\\udc82-"},
                      PathCase{"Utf8KeptAsItIs", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
                               "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every command, given files whose names are not UTF-8, prints a UTF-8 line.
TEST_F(CliReport, EveryCommandPrintsUtf8WhateverItsFilesAreCalled) {
    const std::string left = Grey("l\xe9.bmp", 2, 1, {0, 255});
    const std::string right = Grey("r\xff.bmp", 2, 1, {255, 0});
    const std::string ann = Ann("n\xfe.ann", 2, 2, 1, {1, 0, 0, 0, 1, 0});
    const std::vector<std::string> inputs = {"--class", left, "--class", right, "--ann", ann};
    const std::string saved = Path("s\xe9.ann");
    // A labelled set whose class folders and files are not UTF-8 either: its entries
    // are named after them.
    for (const char* label : {"a\xe9", "b\xff"}) {
        std::filesystem::create_directories(dir_ / "set" / label);
        for (const char* file : {"1\xfe.bmp", "2\xfe.bmp", "3\xfe.bmp"})
            Grey(std::string("set/") + label + "/" + file, 2, 1,
                 label[0] == 'a' ? std::vector<std::uint8_t>{0, 255}
                                 : std::vector<std::uint8_t>{255, 0});
    }
    const std::vector<std::string> set = {"--dataset", Path("set")};
    for (const std::vector<std::string>& line :
         {Concat({"recognize", "c0"}, inputs),
          Concat({"learn", "c0", "--toward", "1", "--save-ann", saved}, inputs),
          Concat({"evaluate", "--save-ann", saved}, inputs),
          Concat({"auto", "--seed", "2", "--save-ann", saved}, inputs),
          Concat({"auto", "--repeat", "3"}, inputs), Concat({"analyse"}, inputs),
          Concat({"report", "--html", Path("p\xe9.html"), "--csv", Path("t\xe9.csv")}, inputs),
          std::vector<std::string>{"grey", left}, Concat({"analyse"}, set),
          Concat({"crossval", "--folds", "2", "--max-steps", "20"}, set)}) {
        const CliRun run = RunCli(line);
        EXPECT_EQ(run.exitCode, 0) << line[0] << ": " << run.err;
        EXPECT_TRUE(IsUtf8(run.out)) << line[0] << ": " << run.out;
        EXPECT_NO_THROW(ParseJson(run.out)) << line[0];
    }
}

// The page is UTF-8 too: a name's stray byte shows as U+FFFD, and the command line
// that writes the page again spells such bytes for the shell, so that it still does.
TEST_F(CliReport, ThePageStaysUtf8AndItsCommandLineStillWritesItAgain) {
    const std::string html = Path("p\xff'q.html");
    const std::vector<std::string> line = {"report",
                                           "--html",
                                           html,
                                           "--seed",
                                           "3",
                                           "--class",
                                           Uniform("caf\xe9.bmp", 2, 2, 0),
                                           "--class",
                                           Uniform("b.bmp", 2, 2, 90)};
    RunOk(line);
    const std::string page = ReadText(html);
    EXPECT_TRUE(IsUtf8(page));
    EXPECT_NE(page.find("<figcaption>caf&#xFFFD;</figcaption>"), std::string::npos);

    const std::size_t start = page.find("<pre id=\"command\">");
    ASSERT_NE(start, std::string::npos);
    const std::size_t from = start + std::string("<pre id=\"command\">").size();
    std::string command = page.substr(from, page.find("</pre>", from) - from);
    for (const auto& [entity, text] : std::vector<std::pair<std::string, std::string>>{
             {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (std::size_t at = command.find(entity); at != std::string::npos;
             at = command.find(entity, at + 1))
            command.replace(at, entity.size(), text);
    std::filesystem::remove(html);
    const std::string program = std::filesystem::path(FORMES_CLI_PATH).parent_path().string();
    const std::string shell = "PATH='" + program + "':\"$PATH\"; " + command + " > /dev/null";
    ASSERT_EQ(std::system(shell.c_str()), 0) << command;
    EXPECT_EQ(ReadText(html), page);
}

// Two outputs in one file would leave only the table: the line is refused before
// anything is written, however the two paths spell the file.
TEST_F(CliReport, TwoOutputsToOneFileAreRefused) {
    namespace fs = std::filesystem;
    const std::string page = Path("rapport.html");
    fs::create_directory(Path("sous"));
    const std::string existing = Path("ancien.html");
    WriteBytes(existing, {'o', 'l', 'd'});
    fs::create_symlink(existing, Path("lien.html"));
    fs::create_hard_link(existing, Path("dur.html"));
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {page, page},
        {page, dir_.string() + "/./rapport.html"},
        {page, Path("sous") + "/../rapport.html"},
        {page, dir_.string() + "//rapport.html"},
        {existing, Path("lien.html")},
        {Path("lien.html"), existing},
        {existing, Path("sous") + "/../ancien.html"},
        {existing, Path("dur.html")},
    };
    for (const auto& [html, csv] : pairs) {
        const CliRun run =
            RunCli(Concat({"report", "--html", html, "--csv", csv}, TwoClassInputs()));
        EXPECT_EQ(run.exitCode, 2) << html << " " << csv;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "--html " + html + " and --csv " + csv +
                               " name the same file: the table would replace the page\n");
        EXPECT_FALSE(fs::exists(page)) << csv;
        EXPECT_EQ(ReadText(existing), "old") << csv;
    }
    // A link to a file not yet there names it too, once the page has made it.
    fs::create_symlink(page, Path("vers-rapport.csv"));
    const CliRun run = RunCli(
        Concat({"report", "--html", page, "--csv", Path("vers-rapport.csv")}, TwoClassInputs()));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(ReadText(page).find("</html>"), std::string::npos);
    // Two files are two files.
    RunOk(Concat({"report", "--html", page, "--csv", Path("rapport.csv")}, TwoClassInputs()));
    EXPECT_NE(ReadText(page).find("</html>"), std::string::npos);
    EXPECT_EQ(ReadText(Path("rapport.csv")).substr(0, 6), "entry,");
}

}  // namespace
}  // namespace formes::clitest
