// Lets a test wait until another thread is blocked in a kernel wait (a join, a condition, a
// contended lock) instead of sleeping and hoping it got there.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vel_testing {

inline pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// True once thread `tid` of this process sleeps in a futex wait; false after `deadline`.
inline bool WaitUntilBlockedInFutex(pid_t tid, std::chrono::seconds deadline = std::chrono::seconds(10)) {
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream statFile(task + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
        std::ifstream syscallFile(task + "/syscall");
        long number = -1;
        syscallFile >> number;
        if (state == 'S' && number == SYS_futex) return true;
        std::this_thread::yield();
    }
    return false;
}

}  // namespace vel_testing
