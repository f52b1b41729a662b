/*
 * Starts the command-line program in a forked child whose stdout and stderr go to descriptors the
 * caller has opened. RunCli opens the files, passes them to StartCli, closes its own copies, waits
 * for the child and reads the files back afterwards, so large output cannot block the child as a
 * full pipe would.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "test_files.h"

namespace formes::clitest {

pid_t StartCli(const std::vector<std::string>& args, int outFd, int errFd) {
    std::vector<std::string> argv{FORMES_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // The pointers reach into argv's strings, so argv must not change between here and the exec.
    for (auto& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        if (outFd < 0 || errFd < 0) _exit(127);
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    return child;
}

CliRun RunCli(const std::vector<std::string>& args, const std::string& stdoutPath) {
    const formes::testing::TempFolder folder;
    const std::string collected = folder.File("out");
    const std::string outPath = stdoutPath.empty() ? collected : stdoutPath;
    const std::string errPath = folder.File("err");

    // A given path is opened without O_CREAT: it must already exist, else the child exits with
    // 127.
    const int out = stdoutPath.empty()
                        ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                        : open(outPath.c_str(), O_WRONLY | O_CLOEXEC);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = StartCli(args, out, err);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    if (child < 0) throw std::runtime_error("fork failed");
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);

    CliRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxResidentKb = usage.ru_maxrss;
    if (stdoutPath.empty()) run.out = formes::testing::ReadText(collected);
    run.err = formes::testing::ReadText(errPath);
    return run;
}

}  // namespace formes::clitest
