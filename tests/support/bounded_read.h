#pragma once
// What reading a picture file costs, checked where it cannot hurt: the read runs in
// a child process whose address space may grow by a bounded amount only, so that a
// reader that loads what it does not need fails there instead of filling memory;
// and sparse files, whose holes take no disk space, stand for files of gigabytes.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "address_space.h"
#include "errors.h"
#include "rgb_image.h"

namespace formes::testing {

// Runs `readPicture` in a child whose address space may grow by `headroom` bytes
// only; returns what it returned, the message of the BitmapError it threw, or how
// the child ended.
inline std::string InBoundedChild(std::uint64_t headroom,
                                  const std::function<std::string()>& readPicture) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (kAddressSpaceCanBeBounded) BoundAddressSpace(headroom);
        std::string outcome;
        try {
            outcome = readPicture();
        } catch (const BitmapError& e) {
            outcome = e.what();
        } catch (const std::exception& e) {
            outcome = std::string("other: ") + e.what();
        }
        const ssize_t written = write(fds[1], outcome.data(), outcome.size());
        _exit(written == ssize_t(outcome.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string outcome;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + outcome;
    return outcome;
}

// A short text for a decoded picture, so that the child can hand it back: its size
// and a hash of its pixels.
inline std::string Described(const RgbImage& image) {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const std::uint8_t byte : image.rgb) hash = (hash ^ byte) * 1099511628211u;
    return std::to_string(image.width) + "x" + std::to_string(image.height) + " " +
           std::to_string(hash);
}

// A file `size` bytes long holding `pieces` (offset, bytes) and holes between them.
inline void WriteSparse(
    const std::string& path, std::uint64_t size,
    const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& pieces) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const auto& [at, bytes] : pieces) {
            out.seekp(std::streamoff(at));
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    }
    std::filesystem::resize_file(path, size);
}

}  // namespace formes::testing
