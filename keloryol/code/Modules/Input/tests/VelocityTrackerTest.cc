//------------------------------------------------------------------------------
//  VelocityTrackerTest.cc
//------------------------------------------------------------------------------
#include "Input/private/VelocityTracker.h"
#include "Input/private/LeastSquaresVelocityTrackerStrategy.h"
#include "Input/InputEvent.h"
#include "Core/tests/TestUtil.h"
#include <gtest/gtest.h>
#include <vector>

using namespace Oryol;
using namespace Oryol::_priv;

namespace {

// One pointer sample: time in microseconds, position in pixels.
struct Sample {
    int64_t timeUs;
    float x;
    float y;
};

/// feed samples of pointer 0 through the general entry
void
feed(VelocityTracker& tracker, const std::vector<Sample>& samples) {
    // Positions are looked up by the slot an id holds in the set, not by the id. Each round builds
    // a fresh set, so id 0 gets slot 0 and its position belongs in pos[0].
    for (const Sample& s : samples) {
        PointerIdSet ids;
        ids.add(0);
        glm::vec2 pos[PointerIdSet::MaxPointers];
        pos[0] = glm::vec2(s.x, s.y);
        tracker.addMovement(s.timeUs, ids, pos);
    }
}

// Fills only the first touch position, which is what the tracker reads for a one-pointer pan.
InputEvent
panEvent(InputEvent::TypeCode type, int64_t timeUs, float x, float y) {
    InputEvent ev(type, timeUs);
    ev.TouchPosition[0] = glm::vec2(x, y);
    return ev;
}

// Base time of one second in microseconds; the tests give their samples as offsets from it.
const int64_t T0 = 1000000;

} // anonymous namespace

//------------------------------------------------------------------------------
TEST(VelocityTracker, IntegratingDegreeTwoFiltersVelocity) {
    // The outputs start at -1 so that a failed getVelocity can be seen to write zero.
    VelocityTracker tracker("int2");
    float vx = -1.0f, vy = -1.0f;

    feed(tracker, {{T0, 0.0f, 0.0f}});
    // One sample gives a position but no velocity.
    EXPECT_FALSE(tracker.getVelocity(0, &vx, &vy));
    EXPECT_EQ(0.0f, vx);

    feed(tracker, {{T0 + 10000, 10.0f, 0.0f}});
    VelocityEstimator est;
    ASSERT_TRUE(tracker.getEstimator(0, &est));
    // Two samples allow degree 1 only: 10 px in 0.01 s is 1000 px/s, taken over unfiltered as the
    // first velocity.
    EXPECT_EQ(1u, est.degree);
    EXPECT_NEAR(1000.0f, est.xCoeff[1], 0.05f);

    // vx 2000, ax 100000, alpha 0.5: 1000 + 100000 * 0.01 * 0.5
    feed(tracker, {{T0 + 20000, 30.0f, 0.0f}});
    ASSERT_TRUE(tracker.getVelocity(0, &vx, &vy));
    EXPECT_NEAR(1500.0f, vx, 0.1f);
    EXPECT_EQ(0.0f, vy);
    ASSERT_TRUE(tracker.getEstimator(0, &est));
    EXPECT_EQ(2u, est.degree);
    // The coefficients describe x + v*t + (a/2)*t*t, so an acceleration of 100000 shows up as
    // 50000.
    EXPECT_NEAR(50000.0f, est.xCoeff[2], 5.0f);
}

//------------------------------------------------------------------------------
TEST(VelocityTracker, SamplesWithinTwoMillisecondsGiveNoVelocity) {
    VelocityTracker tracker;
    // The samples lie on a clean line of 5 px per ms, but a span of 2 ms is too short to trust, so
    // the call fails instead of reporting 5000 px/s.
    feed(tracker, {{T0, 0.0f, 0.0f}, {T0 + 1000, 5.0f, 0.0f}, {T0 + 2000, 10.0f, 0.0f}});
    float vx, vy;
    EXPECT_FALSE(tracker.getVelocity(0, &vx, &vy));
}

//------------------------------------------------------------------------------
TEST(VelocityTracker, PauseForgetsHistory) {
    VelocityTracker tracker("int1");
    feed(tracker, {{T0, 0.0f, 0.0f}, {T0 + 10000, 10.0f, 0.0f}});
    float vx, vy;
    ASSERT_TRUE(tracker.getVelocity(0, &vx, &vy));
    // 40 ms without movement: the pointer stopped, the next sample starts over
    feed(tracker, {{T0 + 50000, 20.0f, 0.0f}});
    // The sample after the pause is now the only one in the history, and one sample has no
    // velocity.
    EXPECT_FALSE(tracker.getVelocity(0, &vx, &vy));
}

//------------------------------------------------------------------------------
TEST(VelocityTracker, PanEventsDriveTheTracker) {
    // Here the tracker is driven by input events: a pan start begins a new history, and pan events
    // add samples.
    VelocityTracker tracker;
    tracker.addMovement(panEvent(InputEvent::Type::PanningStarted, T0, 0.0f, 0.0f));
    tracker.addMovement(panEvent(InputEvent::Type::Panning, T0 + 10000, 0.0f, 10.0f));
    // A mouse move is not a pan event and must be skipped. Its y of 500 is far off the line
    // through 0, 10 and 20, so counting it would ruin the 1000 px/s expected below.
    tracker.addMovement(panEvent(InputEvent::Type::MouseMove, T0 + 15000, 0.0f, 500.0f));
    tracker.addMovement(panEvent(InputEvent::Type::PanningEnded, T0 + 20000, 0.0f, 20.0f));
    float vx, vy;
    ASSERT_TRUE(tracker.getVelocity(0, &vx, &vy));
    EXPECT_NEAR(1000.0f, vy, 1.0f);
    EXPECT_EQ(0, tracker.ActivePointerId());

    // a new drag after a pause starts from an empty history
    tracker.addMovement(panEvent(InputEvent::Type::PanningStarted, T0 + 500000, 0.0f, 0.0f));
    // The new drag has a single sample; any velocity here would come from the previous drag.
    EXPECT_FALSE(tracker.getVelocity(0, &vx, &vy));
    // cancelling is ignored by the tracker
    tracker.addMovement(InputEvent(InputEvent::Type::PanningCancelled, T0 + 510000));
    EXPECT_FALSE(tracker.getVelocity(0, &vx, &vy));
}

//------------------------------------------------------------------------------
TEST(VelocityTracker, UnknownPointerHasNoVelocity) {
    // Runs through each strategy name used in this test file, as the result for an unknown pointer
    // must not depend on the strategy.
    for (const char* name : {"lsq1", "lsq2", "lsq3", "wlsq2-delta", "wlsq2-central", "wlsq2-recent", "int1", "int2", "legacy"}) {
        SCOPED_TRACE(name);
        VelocityTracker tracker(name);
        // The gap of 20 ms suits all of them: above the 10 ms that the legacy strategy needs and
        // below the 40 ms that count as a pause.
        feed(tracker, {{T0, 0.0f, 0.0f}, {T0 + 20000, 20.0f, 0.0f}});
        float vx = 1.0f, vy = 1.0f;
        // Pointer 7 was never fed. The call has to fail and also overwrite the 1.0 in both
        // outputs, so callers that ignore the result get zero.
        EXPECT_FALSE(tracker.getVelocity(7, &vx, &vy));
        EXPECT_EQ(0.0f, vx);
        EXPECT_EQ(0.0f, vy);
        // The same tracker does answer for pointer 0, with 20 px in 20 ms, so the failure above is
        // due to the id.
        EXPECT_TRUE(tracker.getVelocity(0, &vx, &vy));
        EXPECT_NEAR(1000.0f, vx, 1.0f);
    }
}

//------------------------------------------------------------------------------
TEST(VelocityTracker, StrategyNames) {
    // Names are matched with case, and an unknown one yields a null strategy, not a default.
    EXPECT_FALSE(VelocityTracker::createStrategy("LSQ2"));
    EXPECT_FALSE(VelocityTracker::createStrategy("int3"));
    EXPECT_FALSE(VelocityTracker::createStrategy(""));

    // an unknown name keeps the working strategy
    VelocityTracker tracker("legacy");
    // A failed change leaves the strategy in place, and the samples fed next still give a
    // velocity.
    EXPECT_FALSE(tracker.configureStrategy("bogus"));
    feed(tracker, {{T0, 0.0f, 0.0f}, {T0 + 20000, 20.0f, 0.0f}});
    float vx, vy;
    EXPECT_TRUE(tracker.getVelocity(0, &vx, &vy));
    EXPECT_TRUE(tracker.configureStrategy("lsq1"));
    // A successful change starts with an empty history, so the samples given to the old strategy
    // do not count.
    EXPECT_FALSE(tracker.getVelocity(0, &vx, &vy));
}

TEST(VelocityTrackerDeathTest, UnknownStrategyAborts) {
    // The constructor has no strategy to fall back on and aborts, where configureStrategy merely
    // returns false. EXPECT_DEATH runs the block in a child process and matches its stderr, which
    // is why the report is sent there inside the block.
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            VelocityTracker tracker("bogus");
        },
        "configure stragegy failed: bogus");
}

//------------------------------------------------------------------------------
TEST(VelocityTracker, LegacyNeedsTenMilliseconds) {
    VelocityTracker shortTracker("legacy");
    feed(shortTracker, {{T0, 0.0f, 0.0f}, {T0 + 5000, 5.0f, 0.0f}});
    VelocityEstimator est;
    // The estimator still succeeds with 5 ms of data, but at degree 0: it holds the newest
    // position, 5, and no velocity.
    ASSERT_TRUE(shortTracker.getEstimator(0, &est));
    EXPECT_EQ(0u, est.degree);
    EXPECT_EQ(5.0f, est.xCoeff[0]);

    VelocityTracker longTracker("legacy");
    feed(longTracker, {{T0, 0.0f, 0.0f}, {T0 + 20000, 0.0f, 10.0f}});
    ASSERT_TRUE(longTracker.getEstimator(0, &est));
    EXPECT_EQ(1u, est.degree);
    // 10 px over 20 ms is 500 px/s.
    EXPECT_NEAR(500.0f, est.yCoeff[1], 0.01f);
}

//------------------------------------------------------------------------------
TEST(LeastSquaresStrategy, SingleSampleIsPositionOnly) {
    LeastSquaresVelocityTrackerStrategy lsq(2);
    PointerIdSet ids;
    ids.add(3);
    glm::vec2 pos[PointerIdSet::MaxPointers];
    // Id 3 is the only one in the set and therefore holds slot 0, so its position goes to pos[0],
    // not pos[3].
    pos[0] = glm::vec2(12.0f, 7.0f);
    lsq.addMovement(T0, ids, pos);
    VelocityEstimator est;
    ASSERT_TRUE(lsq.getEstimator(3, &est));
    // Degree 0 means that only the constant terms carry information; confidence is full, as a
    // single point is met exactly.
    EXPECT_EQ(0u, est.degree);
    EXPECT_EQ(12.0f, est.xCoeff[0]);
    EXPECT_EQ(7.0f, est.yCoeff[0]);
    EXPECT_EQ(1.0f, est.confidence);

    lsq.clear();
    EXPECT_FALSE(lsq.getEstimator(3, &est));
}

//------------------------------------------------------------------------------
TEST(LeastSquaresStrategy, LinearMotion) {
    // A strategy name and the degree its estimate should have for three samples.
    struct Case {
        const char* name;
        uint32_t degree;
    };
    for (const Case& c : {Case{"lsq1", 1}, Case{"lsq2", 2}, Case{"lsq3", 2}, Case{"wlsq2-delta", 2}, Case{"wlsq2-central", 2},
                          Case{"wlsq2-recent", 2}}) {
        SCOPED_TRACE(c.name);
        VelocityTracker tracker(c.name);
        // (-0.02 s, 0), (-0.01 s, 10), (0, 20): three samples, so lsq3 stops at degree 2
        feed(tracker, {{T0, 0.0f, 5.0f}, {T0 + 10000, 10.0f, 5.0f}, {T0 + 20000, 20.0f, 5.0f}});
        VelocityEstimator est;
        ASSERT_TRUE(tracker.getEstimator(0, &est));
        EXPECT_EQ(c.degree, est.degree);
        // Time zero of the fit is the newest sample, so coefficient 0 is the position there (20)
        // and coefficient 1 the velocity there (10 px / 0.01 s = 1000).
        EXPECT_EQ(T0 + 20000, est.time);
        EXPECT_NEAR(20.0f, est.xCoeff[0], 1e-3f);
        EXPECT_NEAR(1000.0f, est.xCoeff[1], 0.5f);
        // The wide tolerance is small in pixels: 50 * 0.01 * 0.01 is 0.005 px at 10 ms.
        EXPECT_NEAR(0.0f, est.xCoeff[2], 50.0f);
        EXPECT_NEAR(0.0f, est.yCoeff[1], 1e-3f);
        EXPECT_NEAR(1.0f, est.confidence, 1e-4f);
    }
}

//------------------------------------------------------------------------------
TEST(LeastSquaresStrategy, HorizonIsThreeHundredMilliseconds) {
    // a far-off sample at the horizon bends the fit; one past it is ignored
    for (int64_t age : {int64_t(301000), int64_t(300000)}) {
        // The strategy is used directly because the tracker would treat the long gap after the
        // first sample as a pause and drop it before the horizon mattered.
        LeastSquaresVelocityTrackerStrategy lsq(1);
        PointerIdSet ids;
        ids.add(0);
        glm::vec2 pos[PointerIdSet::MaxPointers];
        const int64_t newest = T0 + age;
        // The last two samples alone give 10 px in 10 ms, or 1000 px/s. With the first one at x =
        // 1000 included, the fitted line falls steeply, at about -3370 px/s.
        const Sample samples[] = {{T0, 1000.0f, 0.0f}, {newest - 10000, 0.0f, 0.0f}, {newest, 10.0f, 0.0f}};
        for (const Sample& s : samples) {
            pos[0] = glm::vec2(s.x, s.y);
            lsq.addMovement(s.timeUs, ids, pos);
        }
        VelocityEstimator est;
        ASSERT_TRUE(lsq.getEstimator(0, &est));
        // The limit is inclusive: a sample exactly 300 ms old still counts, one of 301 ms does
        // not.
        if (age > 300000) {
            EXPECT_NEAR(1000.0f, est.xCoeff[1], 0.5f);
        } else {
            EXPECT_LT(est.xCoeff[1], 0.0f);
        }
    }
}

//------------------------------------------------------------------------------
TEST(LeastSquaresStrategy, Weights) {
    PointerIdSet ids;
    ids.add(0);
    glm::vec2 pos[PointerIdSet::MaxPointers];
    LeastSquaresVelocityTrackerStrategy delta(2, LeastSquaresVelocityTrackerStrategy::WeightingDelta);
    LeastSquaresVelocityTrackerStrategy central(2, LeastSquaresVelocityTrackerStrategy::WeightingCentral);
    LeastSquaresVelocityTrackerStrategy recent(2, LeastSquaresVelocityTrackerStrategy::WeightingRecent);
    // slots 1..4 at 0, 4, 55, 80 ms
    for (int64_t t : {int64_t(0), int64_t(4000), int64_t(55000), int64_t(80000)}) {
        delta.addMovement(T0 + t, ids, pos);
        central.addMovement(T0 + t, ids, pos);
        recent.addMovement(T0 + t, ids, pos);
    }
    EXPECT_FLOAT_EQ(1.0f, delta.chooseWeight(4));
    // Delta weighs a sample by the gap to the next one: 4 ms after slot 1 gives 0.7, 51 ms after
    // slot 2 gives the full 1. Crowded samples thus count less, and the newest has no successor
    // and gets 1.
    EXPECT_FLOAT_EQ(0.7f, delta.chooseWeight(1));
    EXPECT_FLOAT_EQ(1.0f, delta.chooseWeight(2));

    // central: ages 80, 76, 25, 0 ms
    EXPECT_FLOAT_EQ(0.5f, central.chooseWeight(4));
    EXPECT_FLOAT_EQ(1.0f, central.chooseWeight(3));
    EXPECT_FLOAT_EQ(0.5f, central.chooseWeight(2));
    // recent: 0 and 25 ms weigh 1, 76 ms 0.74, 80 ms 0.7
    EXPECT_FLOAT_EQ(1.0f, recent.chooseWeight(4));
    EXPECT_FLOAT_EQ(1.0f, recent.chooseWeight(3));
    EXPECT_NEAR(0.74f, recent.chooseWeight(2), 1e-6f);
    EXPECT_NEAR(0.70f, recent.chooseWeight(1), 1e-6f);
}

//------------------------------------------------------------------------------
TEST(LeastSquaresStrategy, DependentColumnsFallBackToPosition) {
    // With all times equal to zero the column for t is zero as well, so no slope can be solved and
    // the solver reports failure.
    const float t[] = {0.0f, 0.0f, 0.0f};
    const float v[] = {1.0f, 2.0f, 3.0f};
    const float w[] = {1.0f, 1.0f, 1.0f};
    float b[4] = {}, det = 0.0f;
    EXPECT_FALSE(LeastSquaresVelocityTrackerStrategy::solveLeastSquares(t, v, w, 3, 2, b, &det));

    LeastSquaresVelocityTrackerStrategy lsq(2);
    PointerIdSet ids;
    ids.add(0);
    glm::vec2 pos[PointerIdSet::MaxPointers];
    for (float x : {1.0f, 2.0f, 3.0f}) {
        pos[0] = glm::vec2(x, 0.0f);
        // Three different positions at one and the same time lead the strategy into that failing
        // solve.
        lsq.addMovement(T0, ids, pos);
    }
    VelocityEstimator est;
    ASSERT_TRUE(lsq.getEstimator(0, &est));
    // The estimator hides the failed solve from its caller: it returns true with degree 0 and the
    // newest position, 3.
    EXPECT_EQ(0u, est.degree);
    EXPECT_EQ(3.0f, est.xCoeff[0]);
    EXPECT_EQ(1.0f, est.confidence);
}

//------------------------------------------------------------------------------
TEST(PointerIdSet, KeepsInsertionOrder) {
    PointerIdSet ids;
    EXPECT_EQ(0, ids.count());
    ids.add(9);
    ids.add(4);
    // Adding an id twice changes nothing: the count stays 2, and 9 remains the first.
    ids.add(9);
    EXPECT_EQ(2, ids.count());
    EXPECT_EQ(9, ids.first());
    EXPECT_EQ(1, ids.indexOf(4));
    ids.removeAll({9});
    EXPECT_FALSE(ids.contains(9));
    EXPECT_EQ(4, ids.first());
    // the freed slot 0 is the lowest free one, but 4 stays first by order
    ids.add(7);
    // Slots do not move up when an id goes, so 4 keeps slot 1 and 7 takes the free slot 0. Code
    // that used the slot as a measure of age would now take 7 for the older pointer.
    EXPECT_EQ(0, ids.indexOf(7));
    EXPECT_EQ(4, ids.first());
    ids.clearAll();
    EXPECT_EQ(0, ids.count());
}

TEST(PointerIdSetDeathTest, Faults) {
    PointerIdSet empty;
    // Each death block runs in a child process, so the abort and the changed reporting leave this
    // process untouched and the sets can be used again below.
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            empty.first();
        },
        "no id in set");
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            empty.indexOf(5);
        },
        "id: 5 not found in set");
    // Ids 0 to MaxPointers - 1 take every slot, so one more id is a fatal error and is not
    // silently dropped.
    PointerIdSet full;
    for (int i = 0; i < PointerIdSet::MaxPointers; i++) {
        full.add(i);
    }
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            full.add(99);
        },
        "failed add id: 99, id set full");
}
