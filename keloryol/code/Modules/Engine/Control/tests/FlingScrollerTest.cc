//------------------------------------------------------------------------------
//  FlingScrollerTest.cc
//------------------------------------------------------------------------------
#include "Engine/Control/FlingScroller.h"
#include "Engine/Control/TimeInterpolator.h"
#include "Core/Ptr.h"
#include <gtest/gtest.h>

using namespace Oryol;

namespace {

// The scrollers under test read this through fakeNow, so a test decides exactly how much of a
// fling has passed when it calls ComputeOffset.
int64_t fakeTime = 0;
int64_t
fakeNow() {
    return fakeTime;
}

// Resets the shared clock along with building the scroller, so no test depends on the time an
// earlier one left behind.
FlingScroller
makeScroller() {
    fakeTime = 1000000;
    FlingScroller scroller;
    scroller.SetTimeSource(&fakeNow);
    return scroller;
}

} // anonymous namespace

//------------------------------------------------------------------------------
TEST(FlingScroller, SplineTable) {
    // The first entry is slightly above zero, while the last one is exactly 1, so a finished fling
    // can land on its end point.
    EXPECT_NEAR(2.29e-5f, FlingScroller::SplinePosition(0), 0.05e-5f);
    EXPECT_NEAR(0.27400f, FlingScroller::SplinePosition(10), 1e-5f);
    EXPECT_NEAR(0.85841f, FlingScroller::SplinePosition(50), 1e-5f);
    EXPECT_NEAR(0.99581f, FlingScroller::SplinePosition(90), 1e-5f);
    EXPECT_NEAR(0.99996f, FlingScroller::SplinePosition(99), 1e-5f);
    EXPECT_EQ(1.0f, FlingScroller::SplinePosition(100));
    // Strict growth matters because the covered distance follows the table: an entry smaller than
    // the one before would move the point backwards.
    for (int i = 1; i <= 100; i++) {
        EXPECT_GT(FlingScroller::SplinePosition(i), FlingScroller::SplinePosition(i - 1));
    }
}

//------------------------------------------------------------------------------
TEST(FlingScroller, DurationAndDistance) {
    FlingScroller scroller;
    EXPECT_FLOAT_EQ(29188.236f, scroller.GetPhysicalCoeff());
    // Three times the speed lasts about 2.25 times as long and travels about 6.74 times as far,
    // which is three times the ratio of the durations.
    EXPECT_EQ(848031, scroller.SplineFlingDuration(1000.0f));
    EXPECT_NEAR(296.81, scroller.SplineFlingDistance(1000.0f), 0.01);
    EXPECT_EQ(1904148, scroller.SplineFlingDuration(3000.0f));
    EXPECT_NEAR(1999.36, scroller.SplineFlingDistance(3000.0f), 0.01);
    // Only the magnitude of the velocity counts for the duration.
    EXPECT_EQ(scroller.SplineFlingDuration(-1000.0f), scroller.SplineFlingDuration(1000.0f));
}

//------------------------------------------------------------------------------
TEST(FlingScroller, RunsAlongTheVelocity) {
    FlingScroller scroller = makeScroller();
    EXPECT_FALSE(scroller.IsRunning());
    // (600, 800) has magnitude 1000
    scroller.Fling(10.0f, 20.0f, 600.0f, 800.0f, -1e5f, 1e5f, -1e5f, 1e5f);
    EXPECT_TRUE(scroller.IsRunning());
    EXPECT_EQ(848031, scroller.GetDuration());
    EXPECT_NEAR(296.81f, scroller.GetDistance(), 0.01f);
    // The distance is split by the unit direction (0.6, 0.8): about 178.09 along x and 237.45
    // along y. The wide limits keep clamping out of this test.
    EXPECT_NEAR(10.0f + 0.6f * 296.81f, scroller.GetFinalX(), 0.01f);
    EXPECT_NEAR(20.0f + 0.8f * 296.81f, scroller.GetFinalY(), 0.01f);

    // half way: table[50] of the distance (plus the slope over the sub-percent rest)
    fakeTime += scroller.GetDuration() / 2;
    // The duration is odd, so its half is cut to 424015, a hair before the middle; the comparison
    // below therefore needs a tolerance.
    scroller.ComputeOffset();
    EXPECT_TRUE(scroller.IsRunning());
    const float covered = (scroller.GetCurrX() - 10.0f) / (scroller.GetFinalX() - 10.0f);
    EXPECT_NEAR(FlingScroller::SplinePosition(50), covered, 1e-4f);
    EXPECT_GT(scroller.GetCurrVelocity(), 0.0f);

    // Elapsed time equal to the duration already counts as finished, and the position is then
    // exactly the final one, without rounding error.
    fakeTime = scroller.GetStartTime() + scroller.GetDuration();
    scroller.ComputeOffset();
    EXPECT_FALSE(scroller.IsRunning());
    EXPECT_EQ(scroller.GetFinalX(), scroller.GetCurrX());
    EXPECT_EQ(scroller.GetFinalY(), scroller.GetCurrY());
}

//------------------------------------------------------------------------------
TEST(FlingScroller, ZeroVelocityFinishesAtOnce) {
    FlingScroller scroller = makeScroller();
    // Zero velocity has no direction to split a distance by, and y starts above its limit of 40.
    // The result must be a fling without length that is still clamped, so y ends at 40.
    scroller.Fling(5.0f, 50.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 40.0f);
    EXPECT_EQ(0, scroller.GetDuration());
    EXPECT_EQ(0.0f, scroller.GetDistance());
    // The clock has not moved since Fling; a duration of 0 is over at once.
    scroller.ComputeOffset();
    EXPECT_FALSE(scroller.IsRunning());
    EXPECT_EQ(5.0f, scroller.GetCurrX());
    EXPECT_EQ(40.0f, scroller.GetCurrY());
}

//------------------------------------------------------------------------------
TEST(FlingScroller, LimitsShortenTheMotion) {
    FlingScroller scroller = makeScroller();
    // natural distance about 1999 px, but x may only reach 100
    scroller.Fling(0.0f, 7.0f, 3000.0f, 0.0f, -100.0f, 100.0f, 0.0f, 10.0f);
    EXPECT_EQ(100.0f, scroller.GetFinalX());
    EXPECT_EQ(7.0f, scroller.GetFinalY());
    // Clamping the end point leaves the duration alone, so the point covers 100 px in the time
    // meant for 1999 px.
    EXPECT_EQ(1904148, scroller.GetDuration());

    // the point runs the spline towards the clamped end over the whole duration
    float lastX = 0.0f;
    int steps = 0;
    // The step cap ends the loop should the scroller never stop; at 16667 a step the duration
    // takes 115 steps.
    while (scroller.IsRunning() && steps < 1000) {
        fakeTime += 16667;
        scroller.ComputeOffset();
        EXPECT_LE(scroller.GetCurrX(), 100.0f);
        EXPECT_GE(scroller.GetCurrX(), lastX);
        EXPECT_EQ(7.0f, scroller.GetCurrY());
        lastX = scroller.GetCurrX();
        // Once the duration is reached, k + 1 would lie past index 100, the last entry checked
        // above, so the table is compared only before that.
        if (fakeTime - scroller.GetStartTime() < scroller.GetDuration()) {
            const float t = float(double(fakeTime - scroller.GetStartTime()) / double(scroller.GetDuration()));
            const int k = int(t * 100);
            // Between two entries the position is interpolated, so it must lie between the
            // neighbouring entries scaled to 100 px, give or take float rounding.
            EXPECT_GE(scroller.GetCurrX(), 100.0f * FlingScroller::SplinePosition(k) - 1e-3f);
            EXPECT_LE(scroller.GetCurrX(), 100.0f * FlingScroller::SplinePosition(k + 1) + 1e-3f);
        }
        steps++;
    }
    EXPECT_FALSE(scroller.IsRunning());
    EXPECT_EQ(100.0f, scroller.GetCurrX());
    // Fewer than 114 steps would mean that the scroller stopped early.
    EXPECT_GE(int64_t(steps) * 16667, scroller.GetDuration() - 16667);
}

//------------------------------------------------------------------------------
TEST(FlingScroller, StartOutsideTheLimitsIsClamped) {
    FlingScroller scroller = makeScroller();
    // the start lies beyond maxX: every step is lowered to the limit
    scroller.Fling(150.0f, 0.0f, -1000.0f, 0.0f, -100.0f, 100.0f, -1.0f, 1.0f);
    // The free end would be 150 - 296.81 = -146.81, which the lower limit raises to -100.
    EXPECT_EQ(-100.0f, scroller.GetFinalX());
    fakeTime += 1000;
    scroller.ComputeOffset();
    // After 1000 of 848031 the point has hardly left 150, so the upper limit decides the position.
    // Being clamped does not end the fling.
    EXPECT_EQ(100.0f, scroller.GetCurrX());
    EXPECT_TRUE(scroller.IsRunning());
    fakeTime = scroller.GetStartTime() + scroller.GetDuration();
    scroller.ComputeOffset();
    EXPECT_FALSE(scroller.IsRunning());
    EXPECT_EQ(scroller.GetFinalX(), scroller.GetCurrX());
}

//------------------------------------------------------------------------------
TEST(FlingScroller, Reset) {
    FlingScroller scroller = makeScroller();
    scroller.Fling(1.0f, 2.0f, 1000.0f, 0.0f, -1e5f, 1e5f, -1e5f, 1e5f);
    // Duration and start time are saved before Reset because it keeps them, while it clears the
    // positions and the running state.
    const int64_t duration = scroller.GetDuration();
    const int64_t start = scroller.GetStartTime();
    scroller.Reset();
    EXPECT_FALSE(scroller.IsRunning());
    EXPECT_EQ(0.0f, scroller.GetStartX());
    EXPECT_EQ(0.0f, scroller.GetFinalX());
    EXPECT_EQ(0.0f, scroller.GetCurrY());
    EXPECT_EQ(duration, scroller.GetDuration());
    EXPECT_EQ(start, scroller.GetStartTime());
}

//------------------------------------------------------------------------------
TEST(TimeInterpolator, Curves) {
    // These Ptr variables keep the interpolators alive; the table below stores only raw pointers
    // and must not outlive them.
    Ptr<TimeInterpolator> accelDecel = Create<AccelerateDecelerateInterpolator>();
    Ptr<TimeInterpolator> decel1 = Create<DecelerateInterpolator>();
    Ptr<TimeInterpolator> decel2 = Create<DecelerateInterpolator>(2.0f);
    struct Case {
        TimeInterpolator* interp;
        float x;
        float expected;
    };
    // For x = 0.5 factor 1 gives 1 - 0.5^2 = 0.75 and factor 2 gives 1 - 0.5^4 = 15/16.
    const Case cases[] = {
        {accelDecel.get(), 0.0f, 0.0f}, {accelDecel.get(), 0.5f, 0.5f}, {accelDecel.get(), 1.0f, 1.0f},
        {decel1.get(), 0.5f, 0.75f},    {decel1.get(), 1.0f, 1.0f},     {decel2.get(), 0.5f, 15.0f / 16.0f},
        {decel2.get(), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, c.interp->Interpolate(c.x), 1e-6f) << "x = " << c.x;
    }
}
