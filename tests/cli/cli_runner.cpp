#include "cli_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_files.h"

namespace formes::clitest {
namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::string& stdoutPath) {
    const formes::testing::TempFolder folder;
    const std::string collected = folder.File("out");
    const std::string outPath = stdoutPath.empty() ? collected : stdoutPath;
    const std::string errPath = folder.File("err");

    std::vector<std::string> argv{FORMES_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int out = stdoutPath.empty()
                            ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                            : open(outPath.c_str(), O_WRONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);

    CliRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxResidentKb = usage.ru_maxrss;
    if (stdoutPath.empty()) run.out = ReadWhole(collected);
    run.err = ReadWhole(errPath);
    return run;
}

}  // namespace formes::clitest
