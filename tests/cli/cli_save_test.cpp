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
    const std::string oldBytes = ReadText(Path("old.ann"));
    const std::string newBytes = ReadText(Path("new.ann"));
    ASSERT_EQ(oldBytes.size(), 12u + 4u * 26 * (160 * 160 + 1));
    ASSERT_NE(oldBytes, newBytes);

    std::mt19937 engine(5);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count() * 3 / 2);
    int replaced = 0;
    constexpr int kKills = 30;
    // The killed runs' output is thrown away.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    for (int kill = 0; kill < kKills; ++kill) {
        std::filesystem::copy_file(Path("old.ann"), Path("target.ann"),
                                   std::filesystem::copy_options::overwrite_existing);
        const pid_t child = StartCli(args("1", Path("target.ann")), null, null);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(engine)));
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string bytes = ReadText(Path("target.ann"));
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes)
            << "kill " << kill << ": " << bytes.size() << " bytes of neither network";
        replaced += bytes == newBytes;
    }
    close(null);
    // Not asserted: how many kills came after the rename depends on the machine.
    std::cout << replaced << " of " << kKills << " killed runs had replaced the file\n";
}

}  // namespace
}  // namespace formes::clitest
