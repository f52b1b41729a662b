// report's files as other programs read them: names that a spreadsheet would run as
// formulas stay text in the table.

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

}  // namespace
}  // namespace formes::clitest
