/*
 * Checks a call counter that prints a rate line to stdout once a second or more has passed since
 * its interval began. Time comes from FakeTime, so a test moves the clock by adding nanoseconds
 * and then calls Inc, without sleeping. The expected rate is calls times 1000 divided by the
 * elapsed milliseconds.
 */
#include "editor2/FPSLogger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Nanoseconds in one millisecond, the unit in which the tests step the clock.
constexpr int64_t kMs = 1000000;

// Source captures this, so the object must outlive the logger that uses it; each test declares it
// first. The value is atomic because Inc may read it from several threads.
struct FakeTime {
    std::atomic<int64_t> ns{5000 * kMs};
    vel::FPSLogger::NowNs Source() {
        return [this] { return ns.load(); };
    }
};

// Returns what a single Inc prints. GoogleTest allows one stdout capture at a time, so a capture
// opened by the test must be closed before this is called.
std::string CapturedInc(vel::FPSLogger& logger) {
    testing::internal::CaptureStdout();
    logger.Inc();
    return testing::internal::GetCapturedStdout();
}

TEST(FPSLoggerTest, ThirtyEvenCallsInASecondReportThirtyAndStartAgain) {
    FakeTime time;
    vel::FPSLogger logger("encode", time.Source());
    std::string lines;
    for (int i = 1; i <= 30; ++i) {
        // The division truncates to 33333333, so 30 steps without the extra 1 would reach only
        // 999999990 ns. With it they reach 1000000020 ns, while 29 steps stay below a second.
        time.ns += 1000 * kMs / 30 + 1;  // the 30th call is just past one second
        lines += CapturedInc(logger);
        if (i < 30) {
            EXPECT_EQ(lines, "") << "call " << i;
        }
    }
    EXPECT_NE(lines.find("FPSCounter:encode fps:30\n"), std::string::npos) << lines;

    // The next interval counts from zero: 15 calls over the next second report 15.
    for (int i = 1; i <= 15; ++i) {
        time.ns += 1000 * kMs / 15 + 1;
        // Assigned, not appended, so after the loop only the output of the 15th call is left to
        // check.
        lines = CapturedInc(logger);
    }
    EXPECT_NE(lines.find("FPSCounter:encode fps:15\n"), std::string::npos) << lines;
}

TEST(FPSLoggerTest, NothingIsWrittenBeforeOneSecond) {
    FakeTime time;
    vel::FPSLogger logger("exporter", time.Source());
    testing::internal::CaptureStdout();
    for (int i = 0; i < 999; ++i) {
        time.ns += kMs;
        logger.Inc();
    }
    time.ns += kMs - 1;  // 999.999999 ms: still under the interval
    logger.Inc();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(FPSLoggerTest, OneCallAfterAPauseReportsTheCountOverTheWholePause) {
    FakeTime time;
    vel::FPSLogger logger("encode", time.Source());
    testing::internal::CaptureStdout();
    for (int i = 0; i < 4; ++i) logger.Inc();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    time.ns += 2500 * kMs;
    // 5 calls counted since the start: 1000 * 5 / 2500.
    EXPECT_NE(CapturedInc(logger).find("FPSCounter:encode fps:2\n"), std::string::npos);
}

TEST(FPSLoggerTest, CountsFromManyThreadsAreNotLost) {
    FakeTime time;
    vel::FPSLogger logger("encode", time.Source());
    constexpr int kThreads = 4;
    constexpr int kCalls = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i) logger.Inc();
        });
    for (auto& thread : threads) thread.join();
    time.ns += 1000 * kMs;
    // The clock stands still while the threads run, so nothing is printed then. The 4 * 5000 calls
    // plus this one make 20001 over exactly 1000 ms, and a single lost call would change the
    // number.
    EXPECT_NE(CapturedInc(logger).find("FPSCounter:encode fps:20001\n"), std::string::npos);
}

}  // namespace
