#pragma once
// Files for the formes-cli tests: a temporary folder per test, network files with
// chosen weights, and the bundled samples and shared digits.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ann_writer.h"
#include "bmp_writer.h"
#include "cli_runner.h"
#include "json_reader.h"
#include "test_files.h"

namespace formes::clitest {

inline const std::string kSamplesClasses = std::string(FORMES_SAMPLES_DIR) + "/classes";
inline const std::string kSamplesShapes = std::string(FORMES_SAMPLES_DIR) + "/shapes";
inline const std::string kDigitsDir = std::string(FORMES_SHARED_DIR) + "/datasets/digits8x8";

using formes::testing::AnnFileBytes;
using formes::testing::WriteBytes;

using formes::testing::ReadText;

// Every test gets its own empty folder, removed afterwards.
class CliTest : public ::testing::Test {
  public:
    std::string Path(const std::string& name) const { return folder_.File(name); }

    // A grey image written as an 8-bit BMP; returns its path.
    std::string Grey(const std::string& name, std::int32_t width, std::int32_t height,
                     const std::vector<std::uint8_t>& levels) const {
        formes::testing::WriteGreyBmp(Path(name), width, height, levels);
        return Path(name);
    }
    std::string Uniform(const std::string& name, std::int32_t width, std::int32_t height,
                        std::uint8_t level = 255) const {
        formes::testing::WriteUniformBmp(Path(name), width, height, level);
        return Path(name);
    }
    std::string Ann(const std::string& name, std::int32_t classes, std::int32_t width,
                    std::int32_t height, const std::vector<float>& floats) const {
        formes::testing::WriteAnnFile(Path(name), classes, width, height, floats);
        return Path(name);
    }

    // Two classes of 2 x 1 pixels, each black on one side, and a network whose neuron
    // k weighs only pixel k, by 1: the image of class k gives neuron k a sum of 1 and
    // the other neuron a sum of 0.
    std::vector<std::string> TwoClassInputs() const {
        const std::string left = Grey("left.bmp", 2, 1, {0, 255});
        const std::string right = Grey("right.bmp", 2, 1, {255, 0});
        const std::string ann = Ann("diagonal.ann", 2, 2, 1, {1, 0, 0, 0, 1, 0});
        return {"--class", left, "--class", right, "--ann", ann};
    }

    // Runs formes-cli, expects success and returns its output, parsed.
    JsonValue RunOk(const std::vector<std::string>& args) const {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0) << "stderr: " << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.empty() ? '\0' : run.out.back(), '\n') << "one line on stdout";
        return ParseJson(run.out);
    }

  protected:
    formes::testing::TempFolder folder_;
    const std::filesystem::path& dir_ = folder_.path();
};

inline std::vector<std::string> Concat(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace formes::clitest
