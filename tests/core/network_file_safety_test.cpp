// The network file against what lies on a real disk: FIFOs, devices, folders and
// links where a network is loaded or saved, files beside the target, permission
// bits, the longest names, a write that fails half way, and saves at the same time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "model_builders.h"
#include "model_bytes.h"
#include "network_file.h"
#include "random_weights.h"
#include "regular_file.h"
#include "test_files.h"

namespace formes {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A model of `classes` neurons over 8 x 8 pixels, its weights drawn from `seed`.
AnnModel Drawn(std::int32_t classes, std::uint32_t seed) {
    AnnModel model = testing::MakeModel(
        8, 8, std::vector<testing::Pixels>(std::size_t(classes), testing::Pixels(64)));
    RandomSource random;
    random.Seed(seed);
    InitializeWeights(model, random, 1);
    return model;
}

using testing::ReadBytes;
using testing::WriteBytes;

// The bytes SaveNetwork writes for `model`, through a file of its own.
Bytes SavedBytes(const AnnModel& model, const fs::path& folder) {
    const std::string path = (folder / "reference.ann").string();
    EXPECT_TRUE(SaveNetwork(model, path).saved);
    Bytes bytes = ReadBytes(path);
    fs::remove(path);
    return bytes;
}

class NetworkFileOnDisk : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return folder_.File(name); }

    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    }

    testing::TempFolder folder_;
    const fs::path& dir_ = folder_.path();
};

// What a case puts at the path, for loading and for saving.
struct Occupant {
    const char* name;
    std::function<void(const std::string& path, const fs::path& dir)> make;
    int saveError;  // the system's reason a save gives
};

void PrintTo(const Occupant& o, std::ostream* os) { *os << o.name; }

std::vector<Occupant> NonRegularOccupants() {
    return {
        {"Fifo",
         [](const std::string& p, const fs::path&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         EEXIST},
        {"Folder", [](const std::string& p, const fs::path&) { fs::create_directory(p); }, EISDIR},
        {"LinkToDevNull",
         [](const std::string& p, const fs::path&) { fs::create_symlink("/dev/null", p); }, EEXIST},
        {"LinkToDevZero",
         [](const std::string& p, const fs::path&) { fs::create_symlink("/dev/zero", p); }, EEXIST},
        {"LinkToAFolder",
         [](const std::string& p, const fs::path& dir) {
             fs::create_directory(dir / "sub");
             fs::create_symlink(dir / "sub", p);
         },
         EISDIR},
        {"DanglingLink",
         [](const std::string& p, const fs::path& dir) { fs::create_symlink(dir / "none", p); },
         ENOENT},
    };
}

std::string OccupantName(const ::testing::TestParamInfo<Occupant>& info) { return info.param.name; }

class NetworkFileNotRegular : public NetworkFileOnDisk,
                              public ::testing::WithParamInterface<Occupant> {};

// A FIFO blocks an ordinary open until a writer comes: the load runs aside, and a
// writer is sent after a while so that a hanging load ends and fails the test.
TEST_P(NetworkFileNotRegular, IsNotLoadedAndNothingHangs) {
    const std::string path = Path("net.ann");
    GetParam().make(path, dir_);
    AnnModel model = Drawn(3, 1);
    const Bytes before = testing::ModelBytes(model);

    auto load = std::async(std::launch::async, [&] { return LoadNetwork(model, path); });
    if (load.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        ADD_FAILURE() << "the load waits on " << GetParam().name;
        close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    const LoadResult result = load.get();
    EXPECT_EQ(result.outcome, LoadOutcome::Unreadable);
    EXPECT_EQ(result.message, "impossible de lire " + path);
    EXPECT_EQ(testing::ModelBytes(model), before);
}

TEST_P(NetworkFileNotRegular, IsNotReplacedBySaving) {
    const std::string path = Path("net.ann");
    GetParam().make(path, dir_);
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    const std::set<std::string> entries = Entries();

    const SaveResult result = SaveNetwork(Drawn(3, 1), path);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.message, WriteRefusal(path, GetParam().saveError));
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Entries(), entries) << "no temporary is left";
}

INSTANTIATE_TEST_SUITE_P(Kinds, NetworkFileNotRegular, ::testing::ValuesIn(NonRegularOccupants()),
                         OccupantName);

TEST_F(NetworkFileOnDisk, LinkToARegularFileIsLoadedAndSavedThrough) {
    const AnnModel model = Drawn(3, 2);
    const std::string real = Path("real.ann");
    const std::string link = Path("link.ann");
    WriteBytes(real, Bytes(10, 1));
    fs::create_symlink(real, link);

    ASSERT_TRUE(SaveNetwork(model, link).saved);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(real), 792u);  // 12 + 4 * 3 * (8 * 8 + 1)
    AnnModel loaded = Drawn(3, 3);
    EXPECT_EQ(LoadNetwork(loaded, link).outcome, LoadOutcome::Loaded);
    EXPECT_EQ(loaded.Weights, model.Weights);
    EXPECT_EQ(Entries(), (std::set<std::string>{"real.ann", "link.ann"}));
}

TEST_F(NetworkFileOnDisk, FilesBesideTheTargetAreLeftAlone) {
    // A user's own file, and a link planted towards another, under the names a
    // fixed temporary would take.
    const std::string path = Path("net.ann");
    WriteBytes(Path("net.ann.tmp"), Bytes{1, 2, 3});
    WriteBytes(Path("victim"), Bytes{4, 5, 6});
    fs::create_symlink(Path("victim"), Path("net.ann~"));
    fs::create_symlink(Path("victim"), Path(".net.ann.tmp"));

    ASSERT_TRUE(SaveNetwork(Drawn(3, 1), path).saved);
    ASSERT_TRUE(SaveNetwork(Drawn(3, 2), path).saved);  // over an existing file too
    EXPECT_EQ(ReadBytes(Path("net.ann.tmp")), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadBytes(Path("victim")), (Bytes{4, 5, 6}));
    EXPECT_TRUE(fs::is_symlink(Path("net.ann~")));
    EXPECT_EQ(Entries(), (std::set<std::string>{"net.ann", "net.ann.tmp", "victim", "net.ann~",
                                                ".net.ann.tmp"}));
}

TEST_F(NetworkFileOnDisk, SavingKeepsThePermissionBitsOfTheOldFile) {
    const std::string path = Path("net.ann");
    for (const mode_t mode : {0600, 0640, 0604, 0751, 0664}) {
        SCOPED_TRACE(mode);
        WriteBytes(path, Bytes(4, 0));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(SaveNetwork(Drawn(3, 1), path).saved);
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(status.st_size, 792);
        fs::remove(path);
    }
}

// A read-only file stays as it is, though its folder would let a rename replace
// it. Root may write any file: the save then runs in a child as another user.
TEST_F(NetworkFileOnDisk, AReadOnlyFileIsNotReplaced) {
    const std::string path = Path("net.ann");
    WriteBytes(path, Bytes(20, 9));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    const int code = testing::ExitCodeInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
        const SaveResult result = SaveNetwork(Drawn(3, 1), path);
        return !result.saved && result.message == WriteRefusal(path, EACCES) ? 0 : 1;
    });
    ASSERT_NE(code, -1) << "the child did not exit";
    ASSERT_NE(code, 2) << "no other user to save as";
    EXPECT_EQ(code, 0) << "the read-only file was replaced";
    EXPECT_EQ(ReadBytes(path), Bytes(20, 9));
    EXPECT_EQ(Entries(), (std::set<std::string>{"net.ann"}));
}

TEST_F(NetworkFileOnDisk, NewFileTakesTheUsualBits) {
    const mode_t mask = umask(027);
    const bool saved = SaveNetwork(Drawn(3, 1), Path("net.ann")).saved;
    umask(mask);
    ASSERT_TRUE(saved);
    struct stat status {};
    ASSERT_EQ(stat(Path("net.ann").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode_t(0640));  // 0666 less 027
}

TEST_F(NetworkFileOnDisk, NamesOfUpTo255BytesSave) {
    const AnnModel model = Drawn(2, 4);
    for (std::size_t length = 250; length <= 255; ++length) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".ann";
        ASSERT_TRUE(SaveNetwork(model, Path(name)).saved);
        AnnModel loaded = Drawn(2, 5);
        EXPECT_EQ(LoadNetwork(loaded, Path(name)).outcome, LoadOutcome::Loaded);
        EXPECT_EQ(loaded.Weights, model.Weights);
    }
    EXPECT_EQ(Entries().size(), 6u);
}

// A file size limit makes the write fail after the temporary was created: in a
// child, where the limit and the ignored signal stay.
TEST_F(NetworkFileOnDisk, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string path = Path("net.ann");
    WriteBytes(path, Bytes(20, 9));
    const int code = testing::ExitCodeInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        const SaveResult result = SaveNetwork(Drawn(3, 1), path);
        return !result.saved && result.message == WriteRefusal(path, EFBIG) ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "the save did not fail as such";
    EXPECT_EQ(ReadBytes(path), Bytes(20, 9));
    EXPECT_EQ(Entries(), (std::set<std::string>{"net.ann"}));
}

// Two saves of one file at once never share a temporary: each reports success and
// the file always holds one of the two networks whole.
TEST_F(NetworkFileOnDisk, SavesAtTheSameTimeEachWriteTheirOwnFile) {
    const AnnModel first = Drawn(40, 6);
    const AnnModel second = Drawn(40, 7);
    const Bytes firstBytes = SavedBytes(first, dir_);
    const Bytes secondBytes = SavedBytes(second, dir_);
    const std::string path = Path("net.ann");
    for (int round = 0; round < 20; ++round) {
        bool saved[2] = {false, false};
        std::thread a([&] { saved[0] = SaveNetwork(first, path).saved; });
        std::thread b([&] { saved[1] = SaveNetwork(second, path).saved; });
        a.join();
        b.join();
        EXPECT_TRUE(saved[0] && saved[1]) << "round " << round;
        const Bytes bytes = ReadBytes(path);
        EXPECT_TRUE(bytes == firstBytes || bytes == secondBytes) << "round " << round;
    }
    EXPECT_EQ(Entries(), (std::set<std::string>{"net.ann"}));
}

}  // namespace
}  // namespace formes
