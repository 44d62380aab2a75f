// A program run to its end with its output thrown away: its wall time and peak resident memory.
#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench_run {

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
};

// The first `cores` cores of the process's own mask; false when it has fewer.
inline bool FirstCores(int cores, cpu_set_t* set) {
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < cores) return false;
    CPU_ZERO(set);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, set);
            ++taken;
        }
    }
    return true;
}

// Starts the program on the given cores (as taskset limits them; on the process's own without),
// with its output thrown away and the environment's entries ("KEY=value") set; -1 if it can't.
inline pid_t Spawn(const std::vector<std::string>& argv, const cpu_set_t* cores = nullptr,
                   const std::vector<std::string>& environment = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (cores && sched_setaffinity(0, sizeof *cores, cores) != 0) _exit(126);
        for (const std::string& entry : environment) {
            const size_t eq = entry.find('=');
            if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), STDOUT_FILENO);
            dup2(fileno(null), STDERR_FILENO);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits for the program's end: its time since `start` and its peak; ok for an exit code of 0.
inline RunResult Reap(pid_t pid, std::chrono::steady_clock::time_point start) {
    RunResult result;
    if (pid < 0) return result;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakMb = usage.ru_maxrss / 1024.0;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// Runs the program to its end.
inline RunResult Run(const std::vector<std::string>& argv, const cpu_set_t* cores = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    return Reap(Spawn(argv, cores), start);
}

}  // namespace bench_run
