#pragma once
// A progress line on stderr during a long automatic run, refreshed at most four
// times a second, and only when stderr is a terminal (never in pipes or logs).

#include <chrono>
#include <cstdint>

namespace formes::cli {

class ProgressLine {
  public:
    ProgressLine();
    ~ProgressLine();  // Finish()
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Update(std::int64_t steps, std::int64_t learnings);

    // Erases the line if one was written, before the result is printed on the same
    // terminal; no more updates follow.
    void Finish();

  private:
    bool enabled_;
    bool written_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point next_;
};

}  // namespace formes::cli
