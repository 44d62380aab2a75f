//------------------------------------------------------------------------------
//  Clock.cc
//------------------------------------------------------------------------------
#include "Core/Time/Clock.h"

namespace Oryol {

namespace {
struct clockBase {
    int64_t frequency;
    int64_t counter;
    clockBase() {
        typedef std::chrono::steady_clock::period period;
        // The period is seconds per tick, so its inverse is ticks per second: 1/1000000000 gives
        // 1000000000.
        this->frequency = int64_t(period::den / period::num);
        this->counter = std::chrono::steady_clock::now().time_since_epoch().count();
    }
};
const clockBase&
base() {
    // Built on the first call, so a static initialiser elsewhere that runs earlier still gets a
    // finished base.
    static const clockBase b;
    return b;
}
// take the time base before main runs
const clockBase& baseAtStart = base();
} // namespace

//------------------------------------------------------------------------------
int64_t
Clock::NowMicroseconds() {
    const clockBase& b = base();
    const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    // At 1000000000 ticks per second, a difference of 1500000 ticks gives 1500.
    return TicksToMicroseconds(now - b.counter, b.frequency);
}

} // namespace Oryol
