/*
 * Starts a child program with posix_spawnp, gathers what it writes through two pipes until both
 * reach end of file or the deadline passes, then reaps it and turns its wait status into a
 * ProcessResult. The options overload of RunProcess does that work; the deadline overload,
 * RunProgram and ProgramUnderTest are thin layers that end in it. Failures to start are reported
 * in the result as exit code 127, not thrown.
 */
#include "RunProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <sstream>

extern char** environ;

namespace vel_testing {

// The deadline is tested first because a killed child also has an exit code, 137, which would hide
// why it ended. A normal failure reads like "tool -x: exit 3", with the error text on the next
// line.
std::string ProcessResult::describe() const {
    std::ostringstream text;
    for (size_t i = 0; i < argv.size(); ++i) text << (i ? " " : "") << argv[i];
    if (timedOut) {
        text << ": killed at the deadline";
    } else {
        text << ": exit " << exitCode;
    }
    if (!err.empty()) text << "\n" << err;
    return text.str();
}

namespace {

// Without a '=' find gives npos and substr keeps the whole entry, so "HOME=/root" and a bare
// "HOME" both yield "HOME" and compare equal.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with `changes` made: "NAME=value" sets, a bare "NAME" removes.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool changed = std::any_of(changes.begin(), changes.end(),
                                         [&](const std::string& change) { return NameOf(change) == NameOf(entry); });
        if (!changed) all.push_back(entry);
    }
    // Entries named in `changes` were left out above, so a set variable replaces the old one
    // instead of standing beside it, and a bare name is simply not added back.
    for (const std::string& change : changes) {
        if (change.find('=') != std::string::npos) all.push_back(change);
    }
    return all;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    ProcessResult result;
    // Stored before any early return, so that describe() can name the command even when it never
    // started.
    result.argv = argv;
    if (argv.empty()) {
        result.exitCode = 127;
        return result;
    }
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps these descriptors out of the started program; the copies dup2 makes as 1
    // and 2 don't carry the flag and stay open there.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        result.exitCode = 127;
        return result;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        result.exitCode = 127;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    // With errorsIntoOutput both streams share one pipe, which keeps their order. The error pipe
    // then gets no writer in the child and reads as ended at once, leaving `err` empty.
    posix_spawn_file_actions_adddup2(&actions, options.errorsIntoOutput ? outPipe[1] : errPipe[1], 2);
    std::vector<char*> args;
    // The pointers refer to the strings in `argv`, and those in `env` to the strings in
    // `environment`, so both vectors must stay unchanged until the spawn call returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> environment = EnvironmentWith(options.environment);
    std::vector<char*> env;
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    // The child holds its own write ends by now. The parent must close its copies, or the reads
    // below would never see end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // posix_spawnp returns the error number itself, so zero is the only success.
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        result.exitCode = 127;
        result.err = std::string("cannot start ") + argv[0];
        return result;
    }

    // Both pipes are read as they fill, so a child that writes much to either never blocks.
    const auto end = std::chrono::steady_clock::now() + options.deadline;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // Waits for the time left but at most a second a turn: 240000 ms left gives 1000, 300 left
        // gives 300. The loop then works out the time left anew.
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up can arrive with data still in the pipe, so it leads to a read too; only a
            // read of zero bytes ends the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& f : fds) {
        if (f.fd >= 0) ::close(f.fd);
    }
    int status = 0;
    // Also reaps a child killed at the deadline, so no zombie stays behind.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // A child ended by SIGKILL (9) gets 137 here, while RunProgram reports plain 128 for any
    // signal or timeout.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + result.signal;
    return result;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds deadline) {
    ProcessOptions options;
    options.deadline = deadline;
    return RunProcess(argv, options);
}

std::vector<std::string> CommandLine(const std::string& program, const std::string& arguments) {
    std::vector<std::string> argv = {program};
    std::istringstream words(arguments);
    // Runs of whitespace yield no empty words, and quotes are ordinary characters: "-i 'a b'"
    // becomes three arguments.
    for (std::string word; words >> word;) argv.push_back(word);
    return argv;
}

std::string RunProgram(const std::vector<std::string>& argv, int* exitCode, std::string* errors) {
    ProcessResult result = RunProcess(argv);
    if (exitCode) *exitCode = result.signal != 0 || result.timedOut ? 128 : result.exitCode;
    if (errors) {
        *errors = std::move(result.err);
    } else {
        std::cerr << result.err;
    }
    // A member of a local is not moved implicitly on return; without the move the output would be
    // copied.
    return std::move(result.out);
}

std::string ProgramUnderTest::OutputOf(const std::vector<std::string>& args, int* exitCode, std::string* errors) const {
    std::vector<std::string> argv{path_};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, exitCode, errors);
}

std::string ProgramUnderTest::ErrorsOf(const std::vector<std::string>& args, int* exitCode) const {
    std::string errors;
    // Passing `errors` also keeps RunProgram from echoing the text to this process's standard
    // error.
    OutputOf(args, exitCode, &errors);
    return errors;
}

std::string ProgramUnderTest::Quoted(const std::vector<std::string>& args) const {
    std::string line = path_;
    for (const std::string& a : args) line += " '" + a + "'";
    return line;
}

}  // namespace vel_testing
