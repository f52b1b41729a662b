// --save-ann under SIGKILL: killed at any moment of a run, formes-cli leaves the
// target holding the old network or the whole new one, never a part.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "cli_fixtures.h"

namespace formes::clitest {
namespace {

// Starts formes-cli with its output thrown away; returns the child's id.
pid_t StartCli(const std::vector<std::string>& args) {
    std::vector<std::string> argv{FORMES_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    return child;
}

TEST_F(CliTest, SaveKilledAtAnyMomentLeavesTheOldNetworkOrTheNewOne) {
    // 26 classes of 160 x 160: a network of 2.7 MB, so that a good share of the
    // kills lands while it is written.
    std::filesystem::create_directory(Path("classes"));
    for (int k = 0; k < 26; ++k) {
        formes::testing::WriteUniformBmp(Path("classes/" + std::string(1, char('a' + k)) + ".bmp"),
                                         160, 160, std::uint8_t(k * 9));
    }
    const auto args = [this](const std::string& seed, const std::string& target) {
        return std::vector<std::string>{"evaluate", "--classes",  Path("classes"), "--seed",
                                        seed,       "--save-ann", target};
    };
    ASSERT_EQ(RunCli(args("2", Path("old.ann"))).exitCode, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunCli(args("1", Path("new.ann"))).exitCode, 0);
    const auto duration = std::chrono::steady_clock::now() - start;
    const std::string oldBytes = ReadFile(Path("old.ann"));
    const std::string newBytes = ReadFile(Path("new.ann"));
    ASSERT_EQ(oldBytes.size(), 12u + 4u * 26 * (160 * 160 + 1));
    ASSERT_NE(oldBytes, newBytes);

    std::mt19937 engine(5);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count() * 3 / 2);
    int replaced = 0;
    constexpr int kKills = 30;
    for (int kill = 0; kill < kKills; ++kill) {
        std::filesystem::copy_file(Path("old.ann"), Path("target.ann"),
                                   std::filesystem::copy_options::overwrite_existing);
        const pid_t child = StartCli(args("1", Path("target.ann")));
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(engine)));
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string bytes = ReadFile(Path("target.ann"));
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes)
            << "kill " << kill << ": " << bytes.size() << " bytes of neither network";
        replaced += bytes == newBytes;
    }
    // Not asserted: how many kills came after the rename depends on the machine.
    std::cout << replaced << " of " << kKills << " killed runs had replaced the file\n";
}

}  // namespace
}  // namespace formes::clitest
