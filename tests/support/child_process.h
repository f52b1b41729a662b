#pragma once
// A piece of a test run in a child process, for what must not reach the test
// program itself: a bound on memory or file size, an ignored signal, another user.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace formes::testing {

// Runs `body` in a forked child and returns the exit code it returned (0 to 255), or
// -1 when the child could not be started or did not exit (a crash, a signal). An
// exception out of `body` ends the child with 255.
inline int ExitCodeInChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        try {
            _exit(body());
        } catch (...) {
            _exit(255);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace formes::testing
