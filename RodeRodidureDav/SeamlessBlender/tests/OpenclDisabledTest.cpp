// Run with OpenCV's OpenCL switched off: the probe says so in one line and creates nothing.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "SeamlessBlender.h"

namespace vel {
namespace {

TEST(SeamlessFacadeProbes, OpenclSwitchedOffLogsOnlyItsAbsence) {
    bool answer = true;
    const auto logged = vel_testing::CaptureLog([&] { answer = SeamlessBlender::isOpenclAvailable(); });
    EXPECT_FALSE(answer);
    EXPECT_EQ(vel_testing::CountOf(logged.out, " have OpenCL ? :0"), 1u) << logged.out;
    EXPECT_EQ(vel_testing::CountOf(logged.out + logged.err, "\n"), 1u) << logged.out << logged.err;
}

}  // namespace
}  // namespace vel
