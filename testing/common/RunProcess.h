#pragma once

// Runs a program to its end, as tests do to make or check files: the arguments go as a list
// (no shell, so no quoting), both output streams are kept, and a program that hangs is killed
// at the deadline instead of holding the test until the suite's timeout.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace vel_testing {

struct ProcessResult {
    int exitCode = -1;      // the exit status; 128 + the signal when one ended it, 127 when it could not start
    int signal = 0;         // the signal that ended it, if one did
    std::string out;        // everything it wrote to standard output
    std::string err;        // everything it wrote to standard error
    bool timedOut = false;  // killed at the deadline

    bool ok() const { return exitCode == 0 && !timedOut; }
    // The command, how it ended and its standard error: the message for a failed assertion.
    std::string describe() const;

    std::vector<std::string> argv;
};

constexpr std::chrono::seconds kProcessDeadline{240};

struct ProcessOptions {
    std::chrono::milliseconds deadline = kProcessDeadline;
    // Changes to this process's environment: "NAME=value" sets a variable, a bare "NAME" removes it.
    std::vector<std::string> environment;
    bool errorsIntoOutput = false;  // standard error goes to `out`, in order with standard output
};

// argv[0] is looked up on PATH. Standard input is empty.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds deadline);

// `program` followed by the words of `arguments`, split at spaces: a short way to write an
// argument list none of whose arguments holds a space.
std::vector<std::string> CommandLine(const std::string& program, const std::string& arguments);

// The program's standard output; exitCode receives its status. `errors` receives its standard
// error; without it the error text is written to this process's standard error.
std::string RunProgram(const std::vector<std::string>& argv, int* exitCode = nullptr, std::string* errors = nullptr);

// One program of the build that a test runs again and again with other arguments.
class ProgramUnderTest {
public:
    explicit ProgramUnderTest(std::string path) : path_(std::move(path)) {}

    // Its standard output, as RunProgram gives it.
    std::string OutputOf(const std::vector<std::string>& args, int* exitCode, std::string* errors = nullptr) const;
    // Its standard error only.
    std::string ErrorsOf(const std::vector<std::string>& args, int* exitCode) const;
    // The command line with every argument in single quotes, for failure messages.
    std::string Quoted(const std::vector<std::string>& args) const;

private:
    std::string path_;
};

}  // namespace vel_testing
