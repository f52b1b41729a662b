/*
 * Rewrites one line of stderr in place at each Update that is due, and erases it in Finish.
 */
#include "progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace formes::cli {
namespace {
constexpr auto kInterval = std::chrono::milliseconds(250);
}

ProgressLine::ProgressLine()
    : enabled_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      next_(start_ + kInterval) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Finish() {
    if (written_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    // Cleared so that the destructor's own call, after an explicit Finish, does not erase text
    // printed since.
    written_ = false;
    enabled_ = false;
}

void ProgressLine::Update(std::int64_t steps, std::int64_t learnings) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    // Counted from now and not from the missed time, so a late call causes no burst of refreshes.
    next_ = now + kInterval;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r\033[K%lld steps, %lld learnings, %.1f s",
                 static_cast<long long>(steps), static_cast<long long>(learnings), seconds);
    std::fflush(stderr);
    written_ = true;
}

}  // namespace formes::cli
