#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Clock
    @brief the engine's monotonic clock

    The time base is taken by a static initialiser before main. Conversion to
    microseconds splits whole seconds from the remainder, so it cannot
    overflow for any counter value that fits 64 bits.
*/
#include <chrono>
#include <cstdint>

namespace Oryol {

class Clock {
public:
    /// a point in time of the monotonic clock (ns resolution)
    typedef std::chrono::steady_clock::time_point TimePoint;

    /// microseconds since the time base
    static int64_t NowMicroseconds();
    /// the monotonic clock now
    static TimePoint Now() { return std::chrono::steady_clock::now(); }
    /// ticks of a counter with the given frequency (ticks per second) in microseconds,
    /// truncated toward zero
    static int64_t TicksToMicroseconds(int64_t ticks, int64_t frequency) {
        const int64_t seconds = ticks / frequency;
        const int64_t rest = ticks % frequency;
        return seconds * 1000000 + (rest * 1000000) / frequency;
    }
};

} // namespace Oryol
