// Waits for a condition that another thread (here: the audio device) makes true, with a
// deadline of seconds instead of a guess at how long it takes.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vel {

inline bool PollUntil(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace vel
