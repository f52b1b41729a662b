#pragma once
// Runs the formes-cli under test as a child process and collects what it wrote.

#include <sys/types.h>

#include <string>
#include <vector>

namespace formes::clitest {

struct CliRun {
    int exitCode = -1;  // -1 when the program did not exit normally (a crash)
    std::string out;
    std::string err;
    long maxResidentKb = 0;  // the child's peak resident memory
};

// Runs formes-cli with the arguments (the program name excluded). Its stdout goes to
// `stdoutPath` instead of being collected when one is given (out is then empty).
CliRun RunCli(const std::vector<std::string>& args, const std::string& stdoutPath = "");

// Starts formes-cli with the arguments, its stdout and stderr written to the open
// files outFd and errFd, and returns at once with the child's id (-1 if it could not
// be started); the caller waits for it.
pid_t StartCli(const std::vector<std::string>& args, int outFd, int errFd);

}  // namespace formes::clitest
