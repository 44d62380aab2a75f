//------------------------------------------------------------------------------
//  GestureTest.cc
//  Touch detectors and the touchpad path on synthetic touch input.
//------------------------------------------------------------------------------
#include "Input/private/inputMgrBase.h"
#include "Core/tests/TestUtil.h"
#include <gtest/gtest.h>
#include <vector>

using namespace Oryol;
using namespace Oryol::_priv;

namespace {

const int64_t T0 = 5000000;

touchEvent
touch(touchEvent::touchType type, int64_t ms, std::vector<glm::vec2> points, uint64_t firstId = 1) {
    touchEvent ev;
    ev.type = type;
    ev.time = T0 + ms * 1000;
    ev.numTouches = int32_t(points.size());
    for (size_t i = 0; i < points.size(); i++) {
        ev.points[i].identifier = firstId + i;
        ev.points[i].pos = points[i];
        ev.points[i].isChanged = true;
    }
    return ev;
}

const auto began = touchEvent::began;
const auto moved = touchEvent::moved;
const auto ended = touchEvent::ended;

} // anonymous namespace

//------------------------------------------------------------------------------
TEST(TapDetector, SingleTap) {
    struct Case {
        int64_t endMs;
        glm::vec2 endPos;
        gestureState expected;
    };
    const Case cases[] = {
        {100, {105.0f, 100.0f}, gestureState::action},
        {300, {105.0f, 100.0f}, gestureState::none}, // too long
        {100, {145.0f, 100.0f}, gestureState::none}, // moved 45 px
    };
    for (const Case& c : cases) {
        tapDetector tap;
        tap.numRequiredTaps = 1;
        EXPECT_EQ(gestureState::none, tap.detect(touch(began, 0, {{100.0f, 100.0f}})));
        EXPECT_EQ(c.expected, tap.detect(touch(ended, c.endMs, {c.endPos})));
        if (c.expected == gestureState::action) {
            EXPECT_EQ(glm::vec2(105.0f, 100.0f), tap.position);
            EXPECT_EQ(0, tap.tapCount);
        }
    }
}

//------------------------------------------------------------------------------
TEST(TapDetector, DoubleTap) {
    struct Case {
        int64_t secondBeginMs;
        float secondX;
        gestureState expected;
    };
    const Case cases[] = {
        {400, 150.0f, gestureState::action}, // 50 px away
        {400, 200.0f, gestureState::none},   // 100 px away: counting restarts
        {900, 150.0f, gestureState::none},   // 800 ms after the first end
    };
    for (const Case& c : cases) {
        tapDetector tap;
        tap.numRequiredTaps = 2;
        tap.detect(touch(began, 0, {{100.0f, 100.0f}}));
        EXPECT_EQ(gestureState::none, tap.detect(touch(ended, 100, {{100.0f, 100.0f}})));
        EXPECT_EQ(1, tap.tapCount);
        tap.detect(touch(began, c.secondBeginMs, {{c.secondX, 100.0f}}));
        EXPECT_EQ(c.expected, tap.detect(touch(ended, c.secondBeginMs + 100, {{c.secondX, 100.0f}})));
    }
}

//------------------------------------------------------------------------------
TEST(PanDetector, StartsAfterTenPixels) {
    panDetector pan;
    EXPECT_EQ(gestureState::none, pan.detect(touch(began, 0, {{0.0f, 0.0f}})));
    EXPECT_EQ(gestureState::none, pan.detect(touch(moved, 10, {{6.0f, 0.0f}})));
    EXPECT_EQ(gestureState::start, pan.detect(touch(moved, 20, {{6.0f, 8.0f}})));
    EXPECT_EQ(gestureState::move, pan.detect(touch(moved, 30, {{7.0f, 8.0f}})));
    EXPECT_EQ(glm::vec2(7.0f, 8.0f), pan.position);
    EXPECT_EQ(gestureState::end, pan.detect(touch(ended, 40, {{9.0f, 8.0f}})));
    EXPECT_EQ(glm::vec2(9.0f, 8.0f), pan.position);
    EXPECT_EQ(touchEvent::invalid, pan.startEvent.type);

    // a second finger or another contact abandons the pan
    pan.detect(touch(began, 100, {{0.0f, 0.0f}}));
    EXPECT_EQ(gestureState::none, pan.detect(touch(moved, 110, {{0.0f, 0.0f}, {50.0f, 0.0f}})));
    EXPECT_FALSE(pan.panning);
    pan.detect(touch(began, 200, {{0.0f, 0.0f}}, 1));
    EXPECT_EQ(gestureState::none, pan.detect(touch(moved, 210, {{20.0f, 0.0f}}, 5)));
    EXPECT_EQ(touchEvent::invalid, pan.startEvent.type);
}

//------------------------------------------------------------------------------
TEST(PinchDetector, StartMoveEnd) {
    pinchDetector pinch;
    EXPECT_EQ(gestureState::start, pinch.detect(touch(began, 0, {{0.0f, 0.0f}, {100.0f, 0.0f}})));
    EXPECT_EQ(gestureState::move, pinch.detect(touch(moved, 10, {{-10.0f, 0.0f}, {110.0f, 0.0f}})));
    EXPECT_EQ(glm::vec2(110.0f, 0.0f), pinch.position1);
    EXPECT_EQ(glm::vec2(100.0f, 0.0f), pinch.startPosition1);
    EXPECT_EQ(gestureState::end, pinch.detect(touch(ended, 20, {{-20.0f, 0.0f}, {120.0f, 0.0f}})));
    EXPECT_EQ(glm::vec2(-20.0f, 0.0f), pinch.position0);

    // an end that lists one contact abandons the pinch
    pinch.detect(touch(began, 100, {{0.0f, 0.0f}, {100.0f, 0.0f}}));
    EXPECT_EQ(gestureState::none, pinch.detect(touch(ended, 110, {{0.0f, 0.0f}})));
    EXPECT_EQ(touchEvent::invalid, pinch.startEvent.type);
}

//------------------------------------------------------------------------------
TEST(PinchDetector, RepeatedIdentifiersAreDropped) {
    // both contacts of the move carry id 2: they pass the same-touches test,
    // but contact 1 of the start is not there
    pinchDetector pinch;
    pinch.detect(touch(began, 0, {{0.0f, 0.0f}, {100.0f, 0.0f}}));
    touchEvent bad = touch(moved, 10, {{1.0f, 0.0f}, {99.0f, 0.0f}});
    bad.points[0].identifier = 2;
    EXPECT_EQ(gestureState::none, pinch.detect(bad));
    EXPECT_EQ(touchEvent::invalid, pinch.startEvent.type);
    // an overstated contact count reads no further than the eight points
    touchEvent many = touch(began, 20, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    many.numTouches = 1000;
    EXPECT_EQ(nullptr, many.findPoint(77));
    EXPECT_EQ(gestureState::none, pinch.detect(many));
}

TEST(PinchDetectorDeathTest, EmptyInputAborts) {
    pinchDetector pinch;
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            pinch.detect(touch(moved, 0, {}));
        },
        OryolTest::AssertRegex("newEvent.numTouches > 0"));
}

//------------------------------------------------------------------------------
class TouchpadPath : public ::testing::Test {
protected:
    void SetUp() override {
        mgr.setup(InputSetup());
        mgr.touchpad.attached = true;
        mgr.subscribeEvents([this](const InputEvent& ev) {
            types.push_back(ev.Type);
            events.push_back(ev);
        });
    }
    inputMgrBase mgr;
    std::vector<InputEvent::TypeCode> types;
    std::vector<InputEvent> events;
};

TEST_F(TouchpadPath, PanAndFling) {
    using T = InputEvent::TypeCode;
    mgr.onTouchEvent(touch(began, 0, {{0.0f, 0.0f}}));
    EXPECT_TRUE(mgr.touchpad.touched);
    mgr.onTouchEvent(touch(moved, 10, {{0.0f, 20.0f}}));
    mgr.onTouchEvent(touch(moved, 20, {{0.0f, 30.0f}}));
    mgr.onTouchEvent(touch(moved, 30, {{0.0f, 40.0f}}));
    mgr.onTouchEvent(touch(ended, 40, {{0.0f, 50.0f}}));
    EXPECT_EQ((std::vector<T>{T::TouchBegan, T::PanningStarted, T::Panning, T::Panning, T::PanningEnded, T::Fling}), types);
    EXPECT_FALSE(mgr.touchpad.touched);
    EXPECT_TRUE(mgr.touchpad.panningEnded);
    EXPECT_EQ(glm::vec2(0.0f, 10.0f), events[3].TouchMovement[0]);
    const InputEvent& fling = events.back();
    EXPECT_EQ(T0 + 40000, fling.Time);
    EXPECT_EQ(glm::vec2(0.0f, 50.0f), fling.FlingEndPosition[0]);
    EXPECT_EQ(glm::vec2(0.0f, 0.0f), fling.FlingStartPosition[0]);
    EXPECT_GT(fling.Velocity.y, 500.0f);

    mgr.reset();
    EXPECT_FALSE(mgr.touchpad.panningEnded);
    EXPECT_EQ(glm::vec2(0.0f), mgr.touchpad.movement[0]);
}

TEST_F(TouchpadPath, SecondFingerCancelsPan) {
    using T = InputEvent::TypeCode;
    mgr.onTouchEvent(touch(began, 0, {{0.0f, 0.0f}}));
    mgr.onTouchEvent(touch(moved, 10, {{0.0f, 20.0f}}));
    mgr.onTouchEvent(touch(began, 20, {{0.0f, 20.0f}, {80.0f, 20.0f}}));
    EXPECT_EQ((std::vector<T>{T::TouchBegan, T::PanningStarted, T::PanningCancelled, T::TouchBegan, T::PinchingStarted}), types);
    EXPECT_TRUE(mgr.touchpad.pinching);
    EXPECT_FALSE(mgr.touchpad.panning);
    // one finger lifts: the pinch is abandoned
    mgr.onTouchEvent(touch(ended, 30, {{0.0f, 20.0f}}));
    EXPECT_EQ(T::PinchingCancelled, types.back());
    EXPECT_FALSE(mgr.touchpad.pinching);
}

TEST_F(TouchpadPath, TapAndDoubleTap) {
    using T = InputEvent::TypeCode;
    mgr.onTouchEvent(touch(began, 0, {{10.0f, 10.0f}}));
    mgr.onTouchEvent(touch(ended, 50, {{10.0f, 10.0f}}));
    mgr.onTouchEvent(touch(began, 200, {{12.0f, 10.0f}}));
    mgr.onTouchEvent(touch(ended, 250, {{12.0f, 10.0f}}));
    EXPECT_EQ((std::vector<T>{T::TouchBegan, T::Tapped, T::TouchBegan, T::Tapped, T::DoubleTapped}), types);
    EXPECT_EQ(glm::vec2(12.0f, 10.0f), events.back().TouchPosition[0]);
    EXPECT_TRUE(mgr.touchpad.doubleTapped);
}

TEST_F(TouchpadPath, DetachedOrDisabledIsIdle) {
    InputSetup setup;
    setup.PanEnabled = false;
    setup.TapEnabled = false;
    setup.DoubleTapEnabled = false;
    setup.PinchEnabled = false;
    mgr.setup(setup);
    mgr.onTouchEvent(touch(began, 0, {{0.0f, 0.0f}}));
    mgr.onTouchEvent(touch(ended, 10, {{0.0f, 0.0f}}));
    EXPECT_TRUE(types.empty());
    mgr.touchpad.attached = false;
    mgr.setup(InputSetup());
    mgr.onTouchEvent(touch(began, 0, {{0.0f, 0.0f}}));
    EXPECT_TRUE(types.empty());
}

TEST_F(TouchpadPath, PanEndWithoutVelocityLogs) {
    mgr.onTouchEvent(touch(began, 0, {{0.0f, 0.0f}}));
    mgr.onTouchEvent(touch(moved, 10, {{0.0f, 20.0f}}));
    testing::internal::CaptureStdout();
    mgr.onTouchEvent(touch(ended, 11, {{0.0f, 45.0f}}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("no velocity\n"));
    EXPECT_EQ(InputEvent::Type::PanningEnded, types.back());
}
