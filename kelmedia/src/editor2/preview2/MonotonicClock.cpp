/*
 * Reads std::chrono::steady_clock as a nanosecond count and waits on the same count, so a deadline
 * is simply a NowNs() value plus a delay.
 */
#include "editor2/preview2/MonotonicClock.h"

#include <chrono>

namespace vel {

int64_t SteadyMonotonicClock::NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SteadyMonotonicClock::WaitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                                     int64_t deadlineNs, const std::function<bool()>& done) {
    const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(deadlineNs)};
    return cond.wait_until(lock, deadline, done);
}

std::shared_ptr<MonotonicClock> SteadyClock() {
    // Built on the first call; the language runs this initialization once even when threads race.
    static const std::shared_ptr<MonotonicClock> clock = std::make_shared<SteadyMonotonicClock>();
    return clock;
}

}  // namespace vel
