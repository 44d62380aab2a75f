// A one-shot gate for ordering threads in tests.
#pragma once

#include <condition_variable>
#include <mutex>

namespace vel_testing {

// Once open it stays open, so a Wait that comes after Open returns at once and the two calls may
// come in either order.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        cond_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers spurious wakeups and a gate opened before the wait.
        cond_.wait(lock, [this] { return open_; });
    }
    bool IsOpen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool open_ = false;
};

}  // namespace vel_testing
