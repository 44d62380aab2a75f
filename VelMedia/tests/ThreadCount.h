// Threads of this process, for tests that a component leaves none behind.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

namespace vel_testing {

// Threads of the process now. The first thread a process starts may bring a helper thread of the
// runtime along (the race detector's), so one is started and joined before the first count.
inline size_t ListedThreads() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

inline size_t ThreadCount() {
    // The warm-up thread itself can stay listed a moment after its join: wait until it has left,
    // so that it is never counted as the component's.
    static const bool warmedUp = [] {
        const size_t alone = ListedThreads();
        std::thread([] {}).join();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ListedThreads() > alone && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return true;
    }();
    (void)warmedUp;
    return ListedThreads();
}

// The thread count once it is `expected`, or what it is after five seconds: a joined thread can
// stay listed for a moment after its join returned.
inline size_t ThreadCountReaching(size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    size_t n = ThreadCount();
    while (n != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        n = ThreadCount();
    }
    return n;
}

}  // namespace vel_testing
