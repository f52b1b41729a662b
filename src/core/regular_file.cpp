#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// Creates a file of a fresh name in `folder`, exclusively and never through a
// link, open for writing; -1 on failure, errno saying why.
int CreateTemporary(const std::string& folder, mode_t mode, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "/" + TemporaryName();
        const int fd =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes `bytes` into the open file and flushes it to disk, then closes it; errno
// says why when it fails.
bool WriteFlushAndClose(Descriptor& fd, std::span<const std::uint8_t> bytes) {
    const bool written = WriteAll(fd.get(), bytes) && fsync(fd.get()) == 0;
    const int failure = written ? 0 : errno;
    const bool closed = fd.Close();
    if (failure != 0) errno = failure;
    return written && closed;
}

// Whether link() failed for want of hard links in the file system (FAT, some
// network shares), rather than for the name or the folder.
bool NoHardLinks(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

// Creates each name in turn directly, exclusively, and writes the bytes into the
// first one created: the way left where there are no hard links.
std::optional<std::string> CreateEachDirectly(const std::string& folder,
                                              const std::function<std::string(int)>& nameAt,
                                              int first, std::span<const std::uint8_t> bytes) {
    for (int i = first;; ++i) {
        const std::string name = nameAt(i);
        if (name.empty()) {
            errno = EEXIST;
            return std::nullopt;
        }
        const std::string path = folder + "/" + name;
        Descriptor fd(
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        if (WriteFlushAndClose(fd, bytes)) {
            FlushFolder(folder);
            return name;
        }
        const int failure = errno;
        unlink(path.c_str());
        errno = failure;
        return std::nullopt;
    }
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

bool ReplaceRegularFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::optional<Target> target = TargetOf(path);
    if (!target) return false;
    const std::string folder = FolderOf(target->path);

    // An existing file's bits are set below, exactly; a new one takes the umask.
    std::string temporary;
    Descriptor fd(CreateTemporary(folder, target->exists ? 0600 : 0666, temporary));
    if (fd.get() < 0) return false;

    int failure = 0;
    if (target->exists && fchmod(fd.get(), target->mode) != 0) failure = errno;
    if (failure == 0 && !WriteFlushAndClose(fd, bytes)) failure = errno;
    if (failure == 0 && rename(temporary.c_str(), target->path.c_str()) != 0) failure = errno;
    if (failure != 0) {
        unlink(temporary.c_str());
        errno = failure;  // the step that failed says why, not the clean-up
        return false;
    }
    FlushFolder(folder);
    return true;
}

std::optional<std::string> CreateNewRegularFile(const std::string& folder,
                                                const std::function<std::string(int)>& nameAt,
                                                std::span<const std::uint8_t> bytes) {
    std::string temporary;
    Descriptor fd(CreateTemporary(folder, 0666, temporary));
    if (fd.get() < 0) return std::nullopt;
    const auto fail = [&temporary](int failure) {
        unlink(temporary.c_str());
        errno = failure;
        return std::nullopt;
    };
    if (!WriteFlushAndClose(fd, bytes)) return fail(errno);
    for (int i = 0;; ++i) {
        const std::string name = nameAt(i);
        if (name.empty()) return fail(EEXIST);
        // A link is made only under a name that no file bears, atomically: whoever
        // created the name first keeps it, and the file appears whole.
        if (link(temporary.c_str(), (folder + "/" + name).c_str()) == 0) {
            unlink(temporary.c_str());
            FlushFolder(folder);
            return name;
        }
        if (errno == EEXIST) continue;
        if (NoHardLinks(errno)) {
            unlink(temporary.c_str());
            return CreateEachDirectly(folder, nameAt, i, bytes);
        }
        return fail(errno);
    }
}

SaveResult SaveRegularFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (ReplaceRegularFile(path, bytes)) return {};
    return {false, WriteRefusal(path, errno)};
}

std::string WithSystemReason(std::string message, int error) {
    if (error != 0) message.append(" (").append(std::strerror(error)).append(")");
    return message;
}

std::string WriteRefusal(const std::string& path, int error) {
    return WithSystemReason("impossible d'écrire " + path, error);
}

}  // namespace formes
