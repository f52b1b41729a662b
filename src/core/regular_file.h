#pragma once
// Reading and replacing regular files, and nothing else: a FIFO, a device, a folder
// or a socket is neither opened for reading (a FIFO would block for ever) nor
// replaced. The one place where the core calls the operating system (POSIX) for
// files: exclusive creation, never following links, and flushing to disk are not in
// the standard library.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace formes {

// A regular file open for reading from its start; closed by the destructor.
class RegularFileReader {
  public:
    // Opens `path` (links followed) when it names a regular file that can be read;
    // nothing otherwise. Never blocks on a FIFO.
    static std::optional<RegularFileReader> Open(const std::string& path);

    RegularFileReader(RegularFileReader&& other) noexcept;
    RegularFileReader& operator=(RegularFileReader&&) = delete;
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;
    ~RegularFileReader();

    // Reads up to `count` bytes into `data`; fewer only at the end of the file or
    // on a read error. Returns how many were read.
    std::size_t Read(std::uint8_t* data, std::size_t count);

    // The same from byte `offset`, leaving the position of Read as it was.
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t count);

    // The file's size when it was opened or now; nothing when the system cannot say.
    std::optional<std::uint64_t> Size() const;

  private:
    explicit RegularFileReader(int fd) : fd_(fd) {}
    int fd_;
};

// Replaces the file at `path` by `bytes` as careful desktop programs save: a
// temporary of a unique name is created exclusively beside the target (never
// through a link), written, flushed to disk and renamed over the target, so that
// at any moment, a crash included, the target is the old file or the whole new
// one. A target that is a link is replaced where the link leads. The old file's
// permission bits are kept; a new file gets the usual ones (0666 less the umask).
// Returns false, with the target as it was and no temporary left, when the target
// exists and is not a regular file, or one the process may not write, or when any
// step fails; errno then says why (EISDIR or EEXIST for a target that is a folder
// or another kind of file, EACCES for a read-only one).
bool ReplaceRegularFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Creates a new file holding `bytes` in `folder`, under the first of the names
// nameAt(0), nameAt(1), ... (an empty name ends them) that no file bears at that
// moment, and returns that name. Never replaces a file, not even one that another
// program creates meanwhile under the name being tried: the bytes are written and
// flushed to a temporary first, then linked under the name, which fails when the
// name is taken, and the next name is tried; where the file system has no hard
// links, each name is created exclusively and written in place instead. Nothing,
// with no temporary left, when every name is taken (errno EEXIST) or a step fails
// (errno says why).
std::optional<std::string> CreateNewRegularFile(const std::string& folder,
                                                const std::function<std::string(int)>& nameAt,
                                                std::span<const std::uint8_t> bytes);

// The outcome of a write the system may refuse.
struct SaveResult {
    bool saved = true;
    std::string message;  // why the file could not be written, WriteRefusal's words
};

// ReplaceRegularFile, with WriteRefusal's message when it fails.
SaveResult SaveRegularFile(const std::string& path, std::span<const std::uint8_t> bytes);

// `message`, then the system's reason for `error` in brackets when there is one,
// "(No space left on device)": a full disk and a read-only folder look alike without
// it. The reason is the C library's, in the process locale's language.
std::string WithSystemReason(std::string message, int error);

// The window's and the network file's message of a refused write:
// "impossible d'écrire PATH (reason)".
std::string WriteRefusal(const std::string& path, int error);

}  // namespace formes
