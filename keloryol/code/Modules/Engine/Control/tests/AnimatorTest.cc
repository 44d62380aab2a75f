//------------------------------------------------------------------------------
//  AnimatorTest.cc
//------------------------------------------------------------------------------
#include "Engine/Control/Animator.h"
#include "Core/tests/TestUtil.h"
#include <gtest/gtest.h>
#include <tuple>

using namespace Oryol;

namespace {

using Triple = std::tuple<float, float, float>;
using Pair = std::pair<float, float>;

// Time moves only when a test assigns it. The tests that install fakeNow set a start value first,
// because this variable is shared by the whole file.
int64_t fakeTime = 0;
int64_t
fakeNow() {
    return fakeTime;
}

} // anonymous namespace

//------------------------------------------------------------------------------
TEST(Animator, EvaluatesBetweenKeyframes) {
    // The second component stands still in the second segment and the third in the first, so a
    // mix-up of segments or components shows in the values.
    Animator<Triple> anim;
    // An interpolator shapes the segment that ends at its keyframe. p = 0.75 is half way from 0.5
    // to 1; the decelerating curve turns 0.5 into 0.75, so the first component is 1 + 0.75 * 2 =
    // 2.5.
    anim.BeginWith(0.0f, Triple(0.0f, 10.0f, 100.0f))
        .Keyframe(0.5f, Triple(1.0f, 20.0f, 100.0f))
        .Keyframe(1.0f, Triple(3.0f, 20.0f, 0.0f), Create<DecelerateInterpolator>());
    EXPECT_EQ(3, anim.Keyframes().Size());
    EXPECT_FALSE(anim.Keyframes()[0].interpolator);

    struct Case {
        float p;
        Triple expected;
    };
    const Case cases[] = {
        {0.0f, Triple(0.0f, 10.0f, 100.0f)}, {0.25f, Triple(0.5f, 15.0f, 100.0f)}, // no interpolator: linear
        {0.5f, Triple(1.0f, 20.0f, 100.0f)}, {0.75f, Triple(2.5f, 20.0f, 25.0f)},  // decelerated: 0.5 -> 0.75
        {1.0f, Triple(3.0f, 20.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        const Triple v = anim.Evaluate(c.p);
        EXPECT_NEAR(std::get<0>(c.expected), std::get<0>(v), 1e-5f) << "p = " << c.p;
        EXPECT_NEAR(std::get<1>(c.expected), std::get<1>(v), 1e-5f) << "p = " << c.p;
        // The tolerance is wider here because these values reach 100, where neighbouring floats
        // already lie almost 1e-5 apart.
        EXPECT_NEAR(std::get<2>(c.expected), std::get<2>(v), 1e-4f) << "p = " << c.p;
    }
}

//------------------------------------------------------------------------------
TEST(Animator, ProgressFollowsTheClock) {
    // A start time other than zero shows that progress is counted from Start and not from the
    // clock's origin.
    fakeTime = 5000000;
    Animator<Pair> anim;
    anim.SetTimeSource(&fakeNow);
    // This is the default, read before any SetDuration call; the time steps below depend on it.
    EXPECT_EQ(300000, anim.GetDuration());
    anim.BeginWith(0.0f, Pair(1.0f, 2.0f)).Keyframe(1.0f, Pair(3.0f, 6.0f), Create<AccelerateDecelerateInterpolator>());
    EXPECT_FALSE(anim.IsRunning());
    anim.Start();
    EXPECT_TRUE(anim.IsRunning());
    EXPECT_EQ(5000000, anim.GetStartTime());

    fakeTime += 150000;
    // 150000 of 300000 is half the duration. The accelerate-decelerate curve maps 0.5 to 0.5, so
    // the values below are the midpoints 2 and 4.
    EXPECT_FLOAT_EQ(0.5f, anim.Update());
    EXPECT_FALSE(anim.IsFinished());
    EXPECT_NEAR(2.0f, anim.GetValue().first, 1e-5f);
    EXPECT_NEAR(4.0f, anim.GetValue().second, 1e-5f);

    // 350000 have now passed, more than the duration, so progress has to stop at 1 instead of
    // reaching 1.17.
    fakeTime += 200000;
    EXPECT_EQ(1.0f, anim.Update());
    EXPECT_TRUE(anim.IsFinished());
    // Finished and running are separate states: reaching the end does not clear the running flag.
    EXPECT_TRUE(anim.IsRunning());
    EXPECT_EQ(Pair(3.0f, 6.0f), anim.GetValue());

    // BeginWith stops the animation; a new start needs no "start again"
    anim.BeginWith(0.0f, Pair(0.0f, 0.0f));
    EXPECT_FALSE(anim.IsRunning());
    EXPECT_FALSE(anim.IsFinished());
}

//------------------------------------------------------------------------------
TEST(Animator, ManualProgressAndCopy) {
    fakeTime = 0;
    // This evaluator jumps at one half instead of blending, so its results cannot be confused with
    // those of linear interpolation.
    Animator<float> anim([](float t, const float& from, const float& to) { return t < 0.5f ? from : to; });
    anim.SetTimeSource(&fakeNow);
    anim.SetDuration(1000);
    anim.BeginWith(0.0f, 1.0f).Keyframe(1.0f, 2.0f);
    anim.Start();
    anim.SetProgress(0.75f);
    EXPECT_TRUE(anim.IsManualProgress());
    fakeTime = 100;
    // The clock alone would give 100 / 1000 = 0.1. Manual progress wins over it until the next
    // Start.
    EXPECT_EQ(0.75f, anim.Update());
    EXPECT_EQ(2.0f, anim.GetValue());

    Animator<float> copy;
    copy = anim;
    EXPECT_EQ(1000, copy.GetDuration());
    EXPECT_EQ(0.75f, copy.GetProgress());
    EXPECT_TRUE(copy.IsRunning());
    EXPECT_EQ(2, copy.Keyframes().Size());
    // A linear blend would return 1.25 here; exactly 1 proves that the custom evaluator came along
    // with the keyframes.
    EXPECT_EQ(1.0f, copy.Evaluate(0.25f)); // the copied evaluator

    testing::internal::CaptureStdout();
    // Starting while already running logs a message, ends manual mode and sets progress back to 0.
    anim.Start();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Animator: start again\n", out);
    EXPECT_FALSE(anim.IsManualProgress());
    EXPECT_EQ(0.0f, anim.GetProgress());
}

//------------------------------------------------------------------------------
TEST(Animator, ZeroDurationFinishesAtOnce) {
    Animator<float> anim;
    anim.SetDuration(0);
    anim.BeginWith(0.0f, 0.0f).Keyframe(1.0f, 4.0f);
    anim.Start();
    // Elapsed time cannot be divided by a zero duration, so the first Update goes straight to the
    // end.
    EXPECT_EQ(1.0f, anim.Update());
    EXPECT_TRUE(anim.IsFinished());
    EXPECT_EQ(4.0f, anim.GetValue());
}

//------------------------------------------------------------------------------
TEST(AnimatorDeathTest, Preconditions) {
    Animator<float> anim;
    // A death test runs its statement in a child process, so nothing it does to anim is seen by
    // the lines after it.
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            anim.Keyframe(1.0f, 1.0f);
        },
        "Animator: must call BeginWith before @method Keyframe");

    // From here anim holds a single keyframe at 0.5. The cases below need just that: a smaller
    // fraction, an equal one, and an evaluation without a second keyframe to form a segment.
    anim.BeginWith(0.5f, 0.0f);
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            anim.Keyframe(0.25f, 1.0f);
        },
        "Animator: Keyframe fraction small than the previous one, current: 0.25, prev: 0.50");
    // Fractions must grow strictly; two equal ones would form a segment of zero length.
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            anim.Keyframe(0.5f, 1.0f);
        },
        "current: 0.50, prev: 0.50");
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            anim.Evaluate(0.5f);
        },
        "Animator: must set at least one keyframe with @method Keyframe");
}
