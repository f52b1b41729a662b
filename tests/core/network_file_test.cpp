/*
 * Checks saving a network, loading it back, and the outcome and message given when either fails.
 * The fixture gives each test a temporary folder and builds file images with a 12-byte header of
 * class count, width and height, followed by the weights. Round-trip tests compare bits or bytes,
 * while the rejection table writes one faulty image per case and loads it into a model of three 8
 * x 8 classes that must stay unchanged. The last tests look at the folder itself, for replaced
 * files and leftovers.
 */
#include "network_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ann_writer.h"
#include "model_builders.h"
#include "random_weights.h"
#include "test_files.h"

namespace formes {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The members are public because the case table further down calls File from outside the class.
class NetworkFile : public ::testing::Test {
  public:
    std::string Path(const char* name) const { return folder_.File(name); }

    static Bytes Read(const std::string& path) { return testing::ReadBytes(path); }
    static void Write(const std::string& path, const Bytes& bytes) {
        testing::WriteBytes(path, bytes);
    }
    // A header and `floats` weights of 0.25.
    static Bytes File(std::int32_t classes, std::int32_t width, std::int32_t height,
                      std::size_t floats) {
        // The number of floats is not derived from the header, so a case can announce more weights
        // than it holds.
        return testing::AnnFileBytes(classes, width, height, std::vector<float>(floats, 0.25f));
    }

    // Three classes of 8 x 8 with drawn weights and outputs.
    static AnnModel ThreeClasses() {
        // The seed is fixed, so two calls give identical models. A test that loads into one must
        // first change its weights, or a load that did nothing would pass.
        AnnModel model =
            testing::MakeModel(8, 8, std::vector<testing::Pixels>(3, testing::Pixels(64)));
        RandomSource random;
        random.Seed(21);
        InitializeWeights(model, random, 1);
        for (std::int32_t k = 0; k < 3; ++k) model.Output(k) = 0.1f * float(k + 1);
        return model;
    }

    testing::TempFolder folder_;
    // Must stay below folder_: members are initialised in declaration order, and this one is bound
    // through folder_.
    const fs::path& dir_ = folder_.path();
};

TEST_F(NetworkFile, SaveThenLoadRestoresEveryBit) {
    AnnModel model = ThreeClasses();
    // Values a loaded file may hold: a NaN with a payload, -0, a denormal, infinity.
    model.NeuronBlock(1)[0] = std::bit_cast<float>(0x7fc01234u);
    model.NeuronBlock(1)[1] = -0.0f;
    model.NeuronBlock(1)[2] = 1e-42f;
    model.NeuronBlock(2)[5] = -HUGE_VALF;
    const std::string path = Path("net.ann");
    ASSERT_TRUE(SaveNetwork(model, path).saved);
    EXPECT_EQ(fs::file_size(path), 792u);  // 12 + 4 * 3 * (8 * 8 + 1)

    AnnModel loaded = ThreeClasses();
    // Wipes the drawn weights, which would otherwise match most of the saved ones before the load.
    std::fill(loaded.Weights.begin(), loaded.Weights.end(), 0.5f);
    const LoadResult result = LoadNetwork(loaded, path);
    EXPECT_EQ(result.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(result.message, "");
    ASSERT_EQ(loaded.Weights.size(), model.Weights.size());
    // Bits are compared because a NaN never equals itself and -0 equals 0, so a float comparison
    // would fail on the first and miss a lost sign on the second.
    for (std::size_t i = 0; i < model.Weights.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(loaded.Weights[i]),
                  std::bit_cast<std::uint32_t>(model.Weights[i]))
            << i;
}

TEST_F(NetworkFile, IsLittleEndianHeaderThenWeights) {
    AnnModel model = testing::MakeModel(2, 1, {{0, 0}});
    testing::SetWeights(model, 0, {1.0f, -2.0f});
    model.Output(0) = 0.5f;
    const std::string path = Path("tiny.ann");
    ASSERT_TRUE(SaveNetwork(model, path).saved);
    // First 1 class, width 2, height 1, four bytes each with the low byte first. Then 1.0f, which
    // is 0x3f800000 and so ends in 0x80, 0x3f, then -2.0f, and the output 0.5f last in the block.
    EXPECT_EQ(Read(path), (Bytes{1, 0, 0,    0,    2, 0, 0, 0,    1, 0, 0, 0,  //
                                 0, 0, 0x80, 0x3f, 0, 0, 0, 0xc0, 0, 0, 0, 0x3f}));
}

TEST_F(NetworkFile, BytesAfterTheWeightsAreIgnored) {
    AnnModel model = ThreeClasses();
    Bytes bytes = File(3, 8, 8, 3 * 65);
    // Five extra bytes, so the file does not even end on a whole float.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    Write(Path("long.ann"), bytes);
    EXPECT_EQ(LoadNetwork(model, Path("long.ann")).outcome, LoadOutcome::Loaded);
    for (float w : model.Weights) ASSERT_EQ(w, 0.25f);
}

// One faulty file image with the expected result. The message needs a placeholder because the
// table is built before the test's folder, and thus the path, is known.
struct RejectCase {
    const char* name;
    Bytes bytes;
    LoadOutcome outcome;
    const char* message;  // "@" stands for the file's path
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter,
// instead of dumping the struct's raw bytes.
void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << c.name << ": " << c.bytes.size() << " bytes -> \"" << c.message << '"';
}

class NetworkFileRejects : public NetworkFile, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(NetworkFileRejects, WithAMessageAndTheModelUnchanged) {
    const RejectCase& c = GetParam();
    const std::string path = Path("bad.ann");
    Write(path, c.bytes);
    AnnModel model = ThreeClasses();
    const AnnModel before = model;
    const LoadResult result = LoadNetwork(model, path);
    EXPECT_EQ(result.outcome, c.outcome);
    std::string message = c.message;
    if (const auto at = message.find('@'); at != std::string::npos) message.replace(at, 1, path);
    EXPECT_EQ(result.message, message);
    // Covers 4 bytes for each weight, outputs included, as both live in Weights.
    EXPECT_EQ(std::memcmp(model.Weights.data(), before.Weights.data(), 4 * before.Weights.size()),
              0);
}

// Takes its argument by value, so the cut is made on a copy. A size beyond the end would pad with
// zeros rather than cut.
Bytes Prefix(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Where several things are wrong, the expected outcome shows the order of the checks: class count,
// then size, then weights. Three classes of 8 x 8 need 3 * 65 = 195 floats; WeightsEndEarly stops
// after 194 whole ones, while LastWeightCut keeps 790 of 792 bytes and so ends inside the last
// float. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, NetworkFileRejects,
    ::testing::Values(
        RejectCase{"FourClassesIntoThree", NetworkFile::File(4, 8, 8, 4 * 65),
                   LoadOutcome::WrongClassCount, "il faut 4 classes"},
        RejectCase{"OtherSize", NetworkFile::File(3, 16, 12, 3 * 193), LoadOutcome::WrongSize,
                   "il faut taille 16 x 12"},
        RejectCase{"BothDifferOnlyClassesShown", NetworkFile::File(2, 16, 12, 0),
                   LoadOutcome::WrongClassCount, "il faut 2 classes"},
        // The class count is judged before the rest of the header is needed.
        RejectCase{"WrongCountAloneInTheFile", Prefix(NetworkFile::File(5, 8, 8, 0), 4),
                   LoadOutcome::WrongClassCount, "il faut 5 classes"},
        RejectCase{"NegativeCount", NetworkFile::File(-1, 8, 8, 0), LoadOutcome::WrongClassCount,
                   "il faut -1 classes"},
        RejectCase{"EmptyFile", {}, LoadOutcome::Unreadable, "impossible de lire @"},
        RejectCase{"EndsInTheCount", {3, 0}, LoadOutcome::Unreadable, "impossible de lire @"},
        RejectCase{"EndsInTheSize", Prefix(NetworkFile::File(3, 8, 8, 0), 10),
                   LoadOutcome::Unreadable, "impossible de lire @"},
        RejectCase{"WeightsEndEarly", NetworkFile::File(3, 8, 8, 3 * 65 - 1),
                   LoadOutcome::Truncated, "fichier incomplet : @"},
        RejectCase{"LastWeightCut", Prefix(NetworkFile::File(3, 8, 8, 3 * 65), 12 + 4 * 195 - 2),
                   LoadOutcome::Truncated, "fichier incomplet : @"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkFile, MissingFileIsUnreadable) {
    AnnModel model = ThreeClasses();
    const LoadResult result = LoadNetwork(model, Path("none.ann"));
    EXPECT_EQ(result.outcome, LoadOutcome::Unreadable);
    EXPECT_EQ(result.message, "impossible de lire " + Path("none.ann"));
}

TEST_F(NetworkFile, SavingReplacesAnExistingFileAndLeavesNoTemporary) {
    const std::string path = Path("net.ann");
    // The old file is longer than the new one, so writing over it without dropping the tail would
    // leave 5000 bytes instead of 792.
    Write(path, Bytes(5000, 7));
    ASSERT_TRUE(SaveNetwork(ThreeClasses(), path).saved);
    EXPECT_EQ(fs::file_size(path), 792u);
    // One entry in the folder means that the target is there and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(NetworkFile, AFailedSaveSaysSoAndLeavesTheTargetAlone) {
    const std::string missingDir = Path("missing/net.ann");
    const SaveResult noDir = SaveNetwork(ThreeClasses(), missingDir);
    EXPECT_FALSE(noDir.saved);
    // With the system's reason, which tells a missing folder from a full disk.
    EXPECT_EQ(noDir.message,
              "impossible d'écrire " + missingDir + " (" + std::strerror(ENOENT) + ")");

    // A directory in the way cannot be replaced by the file.
    const std::string occupied = Path("occupied");
    // The inner folder keeps the target from being empty, so it could not be removed as an empty
    // directory to make room for the file.
    fs::create_directories(occupied + "/inside");
    const SaveResult blocked = SaveNetwork(ThreeClasses(), occupied);
    EXPECT_FALSE(blocked.saved);
    EXPECT_TRUE(fs::is_directory(occupied + "/inside"));
    EXPECT_FALSE(fs::exists(occupied + ".tmp"));
}

}  // namespace
}  // namespace formes
