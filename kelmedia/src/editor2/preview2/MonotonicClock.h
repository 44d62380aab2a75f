// The monotonic time source of the play clock and of the video queue's timed waits. The steady
// clock serves by default; tests put a clock of their own in its place.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vel {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;

    virtual int64_t NowNs() = 0;
    // With `lock` held: waits on `cond` until `done()` holds or the clock reaches deadlineNs, and
    // answers `done()`. Wake-ups that change neither are absorbed.
    virtual bool WaitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, int64_t deadlineNs,
                           const std::function<bool()>& done) = 0;
};

class SteadyMonotonicClock : public MonotonicClock {
public:
    int64_t NowNs() override;
    bool WaitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, int64_t deadlineNs,
                   const std::function<bool()>& done) override;
};

// The process's steady clock, shared.
std::shared_ptr<MonotonicClock> SteadyClock();

}  // namespace vel
