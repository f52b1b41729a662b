#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

namespace formes {

namespace {

// Closes a descriptor on every path out of a scope, unless released.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now and says whether the system reported every write done.
    bool Close() { return close(release()) == 0; }

  private:
    int fd_;
};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(std::size_t(written));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A name no other save uses at the same time: random letters, drawn afresh for
// each attempt; the exclusive creation settles any collision.
std::string TemporaryName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 engine{std::random_device{}() ^ (std::uint64_t(getpid()) << 32) ^
                                        counter++};
    std::uniform_int_distribution<int> letter(0, int(sizeof kLetters) - 2);
    std::string name = ".formes-";
    for (int i = 0; i < 12; ++i) name += kLetters[letter(engine)];
    return name + ".tmp";
}

// The file a save replaces: `path`, or where the link at `path` leads. Empty when
// `path` exists and is not (or does not lead to) a regular file.
struct Target {
    std::string path;
    bool exists = false;
    mode_t mode = 0;
};

std::optional<Target> TargetOf(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT) return std::nullopt;
        return Target{path, false, 0};
    }
    Target target{path, true, 0};
    if (S_ISLNK(link.st_mode)) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr) return std::nullopt;  // dangling or looping
        target.path = resolved;
        std::free(resolved);
    }
    struct stat file {};
    if (stat(target.path.c_str(), &file) != 0) return std::nullopt;
    if (!S_ISREG(file.st_mode)) {
        errno = S_ISDIR(file.st_mode) ? EISDIR : EEXIST;
        return std::nullopt;
    }
    // A file its owner made read-only is not replaced behind their back, though the
    // folder would allow the rename: the save fails as writing into it would (EACCES).
    if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return std::nullopt;
    target.mode = file.st_mode & 0777;
    return target;
}

// Makes the rename itself durable; a folder that cannot be flushed still holds the
// renamed file, so a failure here is not a failed save.
void FlushFolder(const std::string& folder) {
    const Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) fsync(fd.get());
}

}  // namespace

std::optional<RegularFileReader> RegularFileReader::Open(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer; the type is then
    // checked on the open descriptor, so nothing can be swapped in between.
    Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat status {};
    if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
    return RegularFileReader(fd.release());
}

RegularFileReader::RegularFileReader(RegularFileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

RegularFileReader::~RegularFileReader() {
    if (fd_ >= 0) close(fd_);
}

std::size_t RegularFileReader::Read(std::uint8_t* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = read(fd_, data + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    return done;
}

std::size_t RegularFileReader::ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t count) {
    if (offset > std::uint64_t(std::numeric_limits<off_t>::max()) - count) return 0;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fd_, data + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    return done;
}

std::optional<std::uint64_t> RegularFileReader::Size() const {
    struct stat status {};
    if (fstat(fd_, &status) != 0 || status.st_size < 0) return std::nullopt;
    return std::uint64_t(status.st_size);
}

std::FILE* RegularFileReader::ReleaseToStream() {
    std::FILE* stream = fdopen(fd_, "rb");
    if (stream != nullptr) fd_ = -1;
    return stream;
}

bool ReplaceRegularFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::optional<Target> target = TargetOf(path);
    if (!target) return false;
    const std::string folder = FolderOf(target->path);

    // An existing file's bits are set below, exactly; a new one takes the umask.
    const mode_t mode = target->exists ? 0600 : 0666;
    std::string temporary;
    int created = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "/" + TemporaryName();
        created =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (created >= 0 || errno != EEXIST) break;
    }
    if (created < 0) return false;
    Descriptor fd(created);

    const bool written = (!target->exists || fchmod(fd.get(), target->mode) == 0) &&
                         WriteAll(fd.get(), bytes) && fsync(fd.get()) == 0;
    int failure = written ? 0 : errno;
    const bool closed = fd.Close();
    if (!closed && failure == 0) failure = errno;
    if (failure == 0 && rename(temporary.c_str(), target->path.c_str()) != 0) failure = errno;
    if (failure != 0) {
        unlink(temporary.c_str());
        errno = failure;  // the step that failed says why, not the clean-up
        return false;
    }
    FlushFolder(folder);
    return true;
}

std::string WithSystemReason(std::string message, int error) {
    if (error != 0) message.append(" (").append(std::strerror(error)).append(")");
    return message;
}

std::string WriteRefusal(const std::string& path, int error) {
    return WithSystemReason("impossible d'écrire " + path, error);
}

}  // namespace formes
