// The command lines that README.md shows, run as written, one after the other, from
// a folder laid out as the source folder is after a build: each must succeed.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_fixtures.h"

namespace formes::clitest {
namespace {

// The lines of the README's "## The command line" section that call formes-cli,
// continuation lines joined and comments dropped.
std::vector<std::string> ReadmeCommandLines() {
    std::ifstream readme(FORMES_README);
    std::vector<std::string> commands;
    std::string line;
    bool inSection = false;
    std::string pending;
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## The command line";
        if (!inSection || line.rfind("    ", 0) != 0) continue;
        std::string code = line.substr(4);
        const std::size_t comment = code.find("  # ");
        if (comment != std::string::npos) code.erase(comment);
        while (!code.empty() && code.back() == ' ') code.pop_back();
        const bool continued = !code.empty() && code.back() == '\\';
        if (continued) code.pop_back();
        pending += code;
        if (continued) continue;
        const std::size_t start = pending.find_first_not_of(' ');
        if (start != std::string::npos &&
            pending.compare(start, 24, "build/src/cli/formes-cli") == 0)
            commands.push_back(pending.substr(start));
        pending.clear();
    }
    return commands;
}

TEST_F(CliTest, TheReadmesCommandLinesRunAsWritten) {
    namespace fs = std::filesystem;
    const std::vector<std::string> commands = ReadmeCommandLines();
    ASSERT_GE(commands.size(), 4u) << "no command lines found in " << FORMES_README;
    fs::create_directories(dir_ / "build/src/cli");
    fs::create_symlink(FORMES_CLI_PATH, dir_ / "build/src/cli/formes-cli");
    fs::create_symlink(FORMES_SAMPLES_DIR, dir_ / "samples");
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string out = Path("out" + std::to_string(i));
        const std::string shell =
            "cd '" + dir_.string() + "' && " + commands[i] + " > '" + out + "' 2>&1";
        EXPECT_EQ(std::system(shell.c_str()), 0) << commands[i] << "\n" << ReadText(out);
        EXPECT_NO_THROW(ParseJson(ReadText(out))) << commands[i];
    }
}

}  // namespace
}  // namespace formes::clitest
