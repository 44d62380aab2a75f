/*
 * Checks that a RunLoop calls its callbacks in the order they were added, that adds and removes
 * requested during a run show up in the next one, and that Clock counts microseconds without going
 * backwards or overflowing.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include <vector>
#include "Core/RunLoop.h"
#include "Core/Time/Clock.h"
#include "TestUtil.h"

using namespace Oryol;

TEST(RunLoopTest, IdsAndOrder) {
    RunLoop loop;
    std::vector<int> calls;
    EXPECT_EQ(loop.Add([&] { calls.push_back(1); }), 1);
    EXPECT_EQ(loop.Add([&] { calls.push_back(2); }), 2);
    EXPECT_EQ(loop.Add([&] { calls.push_back(3); }), 3);
    EXPECT_TRUE(loop.HasCallback(2));
    loop.Run();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(loop.HasCallback(4));
}

TEST(RunLoopTest, DeferredAddAndRemove) {
    RunLoop loop;
    std::vector<char> calls;
    RunLoop::Id self = 0, later = 0;
    loop.Add([&] {
        calls.push_back('a');
        // Also true in the second run, since calls is cleared in between; the 'n' queued then
        // comes too late for that run's check.
        if (calls.size() == 1) {
            loop.Add([&] { calls.push_back('n'); });
            loop.Remove(later); // later still runs in this pass
        }
    });
    // The id is known only once Add returns, so the callback reads self by reference when it runs.
    self = loop.Add([&] {
        calls.push_back('s');
        loop.Remove(self);
    });
    later = loop.Add([&] { calls.push_back('l'); });
    loop.Run();
    EXPECT_EQ(calls, (std::vector<char>{'a', 's', 'l'}));
    calls.clear();
    loop.Run();
    EXPECT_EQ(calls, (std::vector<char>{'a', 'n'}));

    // added and removed between two runs: never runs
    bool ran = false;
    const RunLoop::Id id = loop.Add([&] { ran = true; });
    loop.Remove(id);
    // A removed id still counts as present until the next run carries the removal out.
    EXPECT_TRUE(loop.HasCallback(id));
    loop.Run();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(loop.HasCallback(id));
}

TEST(RunLoopTest, DoubleRemoveAborts) {
    RunLoop loop;
    const RunLoop::Id id = loop.Add([] {});
    // No run follows, so this removal is still pending when the second one arrives.
    loop.Remove(id);
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            loop.Remove(id);
        },
        "Trying to insert duplicate element!");
}

TEST(ClockTest, MonotonicMicroseconds) {
    const int64_t t0 = Clock::NowMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t t1 = Clock::NowMicroseconds();
    EXPECT_GE(t0, 0);
    // sleep_for waits at least the given time, so 10 ms is a firm lower bound; an upper bound
    // would depend on the scheduler.
    EXPECT_GE(t1 - t0, 10000);
}

// Fractions are cut off, not rounded: the extra 1999 ns become 1 microsecond, and 25 ticks at 10
// MHz are 2.5 microseconds and become 2.
TEST(ClockTest, ConversionDoesNotOverflow) {
    const int64_t ns = 1000000000;
    // 100 hours of a nanosecond counter: ticks * 1000000 alone would overflow
    EXPECT_EQ(Clock::TicksToMicroseconds(100 * 3600 * ns + 1999, ns), 100LL * 3600 * 1000000 + 1);
    // 30 days of a 10 MHz counter
    const int64_t tenMHz = 10000000;
    EXPECT_EQ(Clock::TicksToMicroseconds(30LL * 86400 * tenMHz + 25, tenMHz), 30LL * 86400 * 1000000 + 2);
    EXPECT_EQ(Clock::TicksToMicroseconds(INT64_MAX, ns), INT64_MAX / 1000);
}
