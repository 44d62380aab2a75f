// The surface pool in a program that never ran the platform set-up.
#include <gtest/gtest.h>
#include "Core/private/qt/qtPlatform.h"
#include "TestUtil.h"

TEST(PlatformDeathTest, UsingThePoolBeforeSetUpIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string text = OryolTest::Quote("Platform resource not initialized, need call PlatformSetup in main\n");
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            Oryol::AcquireOffscreenSurface();
        },
        text);
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            Oryol::ReleaseOffscreenSurface(nullptr);
        },
        text);
}
