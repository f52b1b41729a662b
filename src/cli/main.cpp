// formes-cli: parses the command line, runs the command, and turns every error into
// one line on stderr and an exit code.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "help_text.h"

namespace {

int Fail(const char* message, int code) {
    std::string line = message;
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::cout.flush();
    std::cerr << line << std::endl;
    return code;
}

// The result counts only once it is written: a full disk or a failing device is an
// error, not a silent success with nothing on stdout. The exit code.
int Written() {
    std::cout.flush();
    if (!std::cout) return Fail("cannot write the result on stdout", 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace formes::cli;
    try {
        const CliOptions options =
            ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (options.command == Command::Help) {
            std::cout << kHelpText;
            return Written();
        }
        RunCommand(options, std::cout);
        return Written();
    } catch (const UsageError& error) {
        return Fail(error.what(), 2);
    } catch (const std::exception& error) {
        return Fail(error.what(), 1);
    } catch (...) {
        return Fail("unexpected error", 1);
    }
}
