// A monotonic clock that moves only when a test advances it. Timed waits on it end when an
// advance reaches their deadline; tests can wait (on real time, with a deadline of seconds) until
// some thread is blocked on a given deadline.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "editor2/preview2/MonotonicClock.h"

namespace vel_testing {

class ManualClock : public vel::MonotonicClock {
public:
    static constexpr int64_t kMs = 1000000;

    explicit ManualClock(int64_t startNs = 1000 * 1000 * kMs) : now_(startNs) {}

    int64_t NowNs() override { return now_.load(); }

    // The caller's mutex is let go while the waiter registers, so Advance never takes it under the
    // registry lock in the reverse order; `done` is checked again before each wait.
    bool WaitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, int64_t deadlineNs,
                   const std::function<bool()>& done) override {
        Waiter waiter{&cond, lock.mutex(), deadlineNs};
        lock.unlock();
        {
            std::lock_guard<std::mutex> registry(registryMutex_);
            waiters_.push_back(&waiter);
            registryChanged_.notify_all();
        }
        lock.lock();
        while (!done() && now_.load() < deadlineNs) cond.wait(lock);
        const bool result = done();
        lock.unlock();
        {
            std::lock_guard<std::mutex> registry(registryMutex_);
            waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
            registryChanged_.notify_all();
        }
        lock.lock();
        return result;
    }

    void Advance(int64_t ns) {
        std::lock_guard<std::mutex> registry(registryMutex_);
        now_ += ns;
        for (Waiter* waiter : waiters_) {
            std::lock_guard<std::mutex> guard(*waiter->mutex);
            waiter->cond->notify_all();
        }
    }
    void AdvanceMs(int64_t ms) { Advance(ms * kMs); }

    // True once some thread waits with this deadline; false after five seconds without one.
    bool AwaitWaiterAt(int64_t deadlineNs) {
        std::unique_lock<std::mutex> registry(registryMutex_);
        return registryChanged_.wait_for(registry, std::chrono::seconds(5), [&] {
            return std::any_of(waiters_.begin(), waiters_.end(),
                               [&](const Waiter* w) { return w->deadlineNs == deadlineNs; });
        });
    }
    // The deadline of a wait that starts now and lasts ms.
    int64_t InMs(int64_t ms) { return NowNs() + ms * kMs; }

    std::vector<int64_t> Deadlines() {
        std::lock_guard<std::mutex> registry(registryMutex_);
        std::vector<int64_t> deadlines;
        for (const Waiter* w : waiters_) deadlines.push_back(w->deadlineNs);
        return deadlines;
    }

private:
    struct Waiter {
        std::condition_variable* cond;
        std::mutex* mutex;
        int64_t deadlineNs;
    };

    std::atomic<int64_t> now_;
    std::mutex registryMutex_;
    std::condition_variable registryChanged_;
    std::vector<Waiter*> waiters_;
};

}  // namespace vel_testing
