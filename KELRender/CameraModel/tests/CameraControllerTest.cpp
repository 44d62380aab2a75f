// The sphere view's camera controller on synthetic input events and a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CameraModel/CameraController.h"
#include "CameraModel/SphereViewGeometry.h"
#include "Engine/Base/PerspectiveCamera.h"
#include "Input/InputEvent.h"

namespace {

using kelrender::CameraController;
using kelrender::CameraTransform;
using kelrender::SphereViewMode;
using kelrender::TransformEvent;
using Type = Oryol::InputEvent::TypeCode;

constexpr float kHalfPi = 1.5707964f;

// Microseconds, shared by the controllers, the played animation and the event stamps. Time stands
// still until a test adds to it; the test then calls ResetAreas() to let the view catch up.
int64_t g_nowUs = 0;
int64_t FakeNow() { return g_nowUs; }

Oryol::InputEvent Event(Type type) { return Oryol::InputEvent(type, g_nowUs); }

Oryol::InputEvent Key(Oryol::Key::Code key) {
    Oryol::InputEvent e = Event(Type::KeyDown);
    e.KeyCode = key;
    return e;
}

Oryol::InputEvent Drag(float dx, float dy) {
    Oryol::InputEvent e = Event(Type::Panning);
    e.TouchMovement[0] = glm::vec2(dx, dy);
    return e;
}

Oryol::InputEvent Wheel(float steps) {
    Oryol::InputEvent e = Event(Type::MouseScroll);
    e.Scrolling = glm::vec2(0.0f, steps);
    return e;
}

// The end position (200, 150) is also where the fling test starts its own scroller; change both
// together.
Oryol::InputEvent Fling(float vx, float vy) {
    Oryol::InputEvent e = Event(Type::Fling);
    e.FlingStartPosition[0] = glm::vec2(100.0f, 100.0f);
    e.FlingEndPosition[0] = glm::vec2(200.0f, 150.0f);
    e.Velocity = glm::vec2(vx, vy);
    return e;
}

// Two touch points 100 pixels apart at the start, `spread` apart now.
Oryol::InputEvent Pinch(Type type, float spread) {
    // The first finger stays put, so a spread of 20 means the fingers closed to a fifth of their
    // first distance, and 130 means they opened by 30 percent.
    Oryol::InputEvent e = Event(type);
    e.TouchStartPosition[0] = glm::vec2(100.0f, 100.0f);
    e.TouchStartPosition[1] = glm::vec2(200.0f, 100.0f);
    e.TouchPosition[0] = glm::vec2(100.0f, 100.0f);
    e.TouchPosition[1] = glm::vec2(100.0f + spread, 100.0f);
    return e;
}

// Each test gets a fresh fixture, so `reports` starts empty, but all controllers made within one
// test write into it; tests that count again for another case clear it first.
class CameraControllerTest : public ::testing::Test {
protected:
    // The clock is a global and keeps its value from the previous test, so it is put back to one
    // second here.
    void SetUp() override { g_nowUs = 1000000; }

    // A controller in the mode, on the fake clock, recording its reports.
    std::shared_ptr<CameraController> Make(const SphereViewMode& mode) {
        auto c = std::make_shared<CameraController>(mode);
        c->SetTimeSource(&FakeNow);
        // The callback captures the fixture, so a controller must not report after the fixture is
        // gone; the tests keep their controllers as locals.
        c->SetTransformCallback([this](const TransformEvent& e) { reports.push_back(e); });
        return c;
    }
    static float Yaw(const CameraTransform& t) { return std::get<0>(t); }
    static float Pitch(const CameraTransform& t) { return std::get<1>(t); }
    static float Distance(const CameraTransform& t) { return std::get<2>(t); }
    static float Fov(const CameraTransform& t) { return std::get<3>(t); }

    std::vector<TransformEvent> reports;
};

TEST_F(CameraControllerTest, RotationSensitivityFollowsTheVisibleSpanOfTheSphere) {
    auto c = Make(SphereViewMode::Center(false));
    // The expected numbers fit 0.002 * span / 2.7948419, where span is 2 * (h + asin(d * sin h))
    // for half the field of view h and distance d inside the sphere. At the centre the span is the
    // field of view itself: 0.002 * 1.5707964 / 2.7948419 = 0.0011240681.
    EXPECT_NEAR(c->RotationSensitivity(), 0.0011240681f, 1e-9f);
    c->OnInputEvent(Drag(100.0f, 0.0f));
    EXPECT_NEAR(c->GetOrientation().yaw, 0.1124068f, 1e-6f);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, int32_t(Type::Panning));
    EXPECT_FALSE(reports[0].gestureEnded);
    EXPECT_EQ(Yaw(reports[0].transform), c->GetOrientation().yaw);

    // With h = pi/4 and d = 0.8125 the span is 2 * (0.7854 + 0.6120) = 2.7948, the reference span,
    // so the factor is 0.002 radians per pixel.
    c->SetFov(kHalfPi);
    c->SetDistance(0.8125f);
    EXPECT_NEAR(c->RotationSensitivity(), 0.002f, 1e-7f);
    // Outside the sphere the span is pi.
    c->SetDistance(1.8f);
    EXPECT_NEAR(c->RotationSensitivity(), 0.002f * float(M_PI) / 2.7948419f, 1e-7f);
}

TEST_F(CameraControllerTest, DragsClampPitchAndLetYawGrow) {
    auto c = Make(SphereViewMode::Inside(false));
    // The pitch is pinned long before the last drag while the yaw keeps adding up. In the second
    // loop the later drags change nothing at all, yet they are still reported, hence 100 reports
    // for 100 drags.
    for (int i = 0; i < 50; ++i) c->OnInputEvent(Drag(1000.0f, 1000.0f));
    EXPECT_FLOAT_EQ(c->GetOrientation().pitch, kHalfPi);
    EXPECT_GT(c->GetOrientation().yaw, 10.0f);  // no wrapping
    for (int i = 0; i < 50; ++i) c->OnInputEvent(Drag(0.0f, -1000.0f));
    EXPECT_FLOAT_EQ(c->GetOrientation().pitch, -kHalfPi);
    EXPECT_EQ(reports.size(), 100u);
}

TEST_F(CameraControllerTest, WheelZoomsTheFieldOfViewAndMovesTheDistanceAlong) {
    auto c = Make(SphereViewMode::Inside(false));
    // One step is 0.1 radian: 1.3089969 becomes 1.2089969, and the distance falls from 0.6 to
    // about 0.393 with it.
    c->OnInputEvent(Wheel(1.0f));
    EXPECT_FLOAT_EQ(c->GetProjection().fov, 1.2089969f);
    EXPECT_NEAR(c->GetOrientation().distance, 0.39327f, 1e-4f);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FLOAT_EQ(Fov(reports[0].transform), 1.2089969f);

    auto towards = Make(SphereViewMode::Inside(false));
    towards->OnInputEvent(Wheel(-1.0f));
    EXPECT_FLOAT_EQ(towards->GetProjection().fov, 1.3089969f + 0.1f);

    // Mode 1 has no distance range: only the field of view moves, and never past its pair.
    auto center = Make(SphereViewMode::Center(false));
    // From 1.5707964 down to 0.8726646 (50 degrees) takes seven steps of 0.1, the last one cut
    // short; the other 23 steps check that the limit holds.
    for (int i = 0; i < 30; ++i) center->OnInputEvent(Wheel(1.0f));
    EXPECT_FLOAT_EQ(center->GetProjection().fov, 0.8726646f);
    EXPECT_EQ(center->GetOrientation().distance, 0.0f);
}

// The top-down (asteroid) view stands at 1.0 although its field of view alone would put it at
// about 1.57: every wheel step zooms one way, the first as much as the later ones.
TEST_F(CameraControllerTest, EveryWheelStepZoomsTheWayTheWheelTurns) {
    for (const int type : {0, 2, 3}) {
        SCOPED_TRACE(type);
        auto in = Make(SphereViewMode::OfType(type, false));
        for (int step = 0; step < 25; ++step) {
            const float fov = in->GetProjection().fov;
            const float distance = in->GetOrientation().distance;
            in->OnInputEvent(Wheel(1.0f));
            // Less or equal, not less: once a limit is reached, further steps leave the value
            // where it is.
            EXPECT_LE(in->GetProjection().fov, fov) << "step " << step;
            EXPECT_LE(in->GetOrientation().distance, distance) << "step " << step;
        }
        auto out = Make(SphereViewMode::OfType(type, false));
        for (int step = 0; step < 25; ++step) {
            const float fov = out->GetProjection().fov;
            const float distance = out->GetOrientation().distance;
            out->OnInputEvent(Wheel(-1.0f));
            EXPECT_GE(out->GetProjection().fov, fov) << "step " << step;
            EXPECT_GE(out->GetOrientation().distance, distance) << "step " << step;
        }
    }
    // One step in takes 0.1 off the field of view and leaves the distance at 1.0, so the view does
    // not jump out towards the distance that the field of view alone would give.
    auto topDown = Make(SphereViewMode::TopDown(false));
    topDown->OnInputEvent(Wheel(1.0f));
    EXPECT_FLOAT_EQ(topDown->GetProjection().fov, 2.3911011f - 0.1f);
    EXPECT_FLOAT_EQ(topDown->GetOrientation().distance, 1.0f);
}

TEST_F(CameraControllerTest, ArrowKeysStepTheDistanceWithinItsPairAndOtherKeysDoNothing) {
    auto c = Make(SphereViewMode::Inside(false));
    c->OnInputEvent(Key(Oryol::Key::Down));
    EXPECT_FLOAT_EQ(c->GetOrientation().distance, 0.6125f);
    // SetDistance() sends no report, which is why the two key presses make two reports below.
    c->SetDistance(0.01f);
    c->OnInputEvent(Key(Oryol::Key::Up));
    EXPECT_FLOAT_EQ(c->GetOrientation().distance, 0.01f);
    ASSERT_EQ(reports.size(), 2u);  // the Up arrow at the minimum still reports
    EXPECT_FLOAT_EQ(Distance(reports[1].transform), 0.01f);
    c->OnInputEvent(Key(Oryol::Key::Left));
    c->OnInputEvent(Event(Type::MouseMove));
    EXPECT_EQ(reports.size(), 2u);
}

// The larger velocity component alone, clamped to 4000 pixels per second; the report names where
// the fling ends, and the per-frame steps get there.
TEST_F(CameraControllerTest, FlingKeepsTheLargerComponentClampedAndTurnsFrameByFrame) {
    // 3000 against 5000 keeps the vertical part, cut to 4000; -9000 against 100 keeps the
    // horizontal part, cut to -4000 with its sign.
    const struct {
        float vx, vy, clampedX, clampedY;
    } cases[] = {{3000.0f, 5000.0f, 0.0f, 4000.0f}, {-9000.0f, 100.0f, -4000.0f, 0.0f}};
    for (const auto& f : cases) {
        SCOPED_TRACE(testing::Message() << f.vx << ", " << f.vy);
        reports.clear();
        auto c = Make(SphereViewMode::Center(false));
        const float k = c->RotationSensitivity();
        c->OnInputEvent(Fling(f.vx, f.vy));
        ASSERT_TRUE(c->IsFlingRunning());
        // A scroller of the test's own, begun where the fling gesture ends, predicts the travel in
        // pixels. The pixels turn into radians by the sensitivity read before the fling.
        Oryol::FlingScroller expected;
        expected.Fling(200.0f, 150.0f, f.clampedX, f.clampedY, -100000.0f, 100000.0f, -100000.0f, 100000.0f);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].gestureEnded);
        EXPECT_EQ(reports[0].type, int32_t(Type::Fling));
        const float yaw = k * (expected.GetFinalX() - 200.0f);
        const float pitch = std::clamp(k * (expected.GetFinalY() - 150.0f), -kHalfPi, kHalfPi);
        EXPECT_NEAR(Yaw(reports[0].transform), yaw, 1e-5f);
        EXPECT_NEAR(Pitch(reports[0].transform), pitch, 1e-5f);
        // Exactly one of the two angles must be zero: both zero, or both non-zero, makes the two
        // comparisons equal and fails.
        EXPECT_NE(yaw == 0.0f, pitch == 0.0f);
        // Half-way the turn is under way; at the end it is where the report said.
        g_nowUs += expected.GetDuration() / 2;
        c->ResetAreas();
        EXPECT_GT(std::abs(c->GetOrientation().yaw) + std::abs(c->GetOrientation().pitch), 0.0f);
        // The slack is needed by the vertical case, where both sides are 0 and a strict comparison
        // would fail.
        EXPECT_LT(std::abs(c->GetOrientation().yaw), std::abs(yaw) + 1e-6f);
        g_nowUs += expected.GetDuration();
        c->ResetAreas();
        EXPECT_FALSE(c->IsFlingRunning());
        EXPECT_NEAR(c->GetOrientation().yaw, yaw, 1e-5f);
        EXPECT_NEAR(c->GetOrientation().pitch, pitch, 1e-5f);
    }
}

TEST_F(CameraControllerTest, MousePressDuringAFlingStopsTheTurnAndReportsThePose) {
    for (const Type press : {Type::MouseButtonDown, Type::TouchBegan}) {
        reports.clear();
        auto c = Make(SphereViewMode::Center(false));
        c->OnInputEvent(Fling(3000.0f, 0.0f));
        g_nowUs += 50000;
        c->ResetAreas();
        const float yaw = c->GetOrientation().yaw;
        EXPECT_GT(yaw, 0.0f);
        c->OnInputEvent(Event(press));
        EXPECT_FALSE(c->IsFlingRunning());
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1].type, int32_t(press));
        EXPECT_EQ(Yaw(reports[1].transform), yaw);
        // Another half second would carry a live fling further, so an unchanged yaw shows that the
        // press ended it rather than paused it.
        g_nowUs += 500000;
        c->ResetAreas();
        EXPECT_EQ(c->GetOrientation().yaw, yaw);
        // Without a fling a press does nothing.
        c->OnInputEvent(Event(press));
        EXPECT_EQ(reports.size(), 2u);
    }
}

// Double tap and Enter step to the next mode with a one-second transition that ignores input;
// modes 3 and 100 lead to 0.
TEST_F(CameraControllerTest, DoubleTapAndEnterStepTheModesWithATransitionThatIgnoresInput) {
    SphereViewMode custom;
    custom.SetFov(1.0f);
    const struct {
        SphereViewMode from;
        Oryol::InputEvent event;
        int next;
    } cases[] = {{SphereViewMode::Inside(false), Event(Type::DoubleTapped), 1},
                 {SphereViewMode::Outside(false), Event(Type::DoubleTapped), 0},
                 {custom, Key(Oryol::Key::Enter), 0},
                 {SphereViewMode::Center(false), Key(Oryol::Key::Enter), 2}};
    for (const auto& step : cases) {
        SCOPED_TRACE(testing::Message() << "from mode " << step.from.GetType());
        reports.clear();
        auto c = Make(step.from);
        c->SetYaw(0.7f);
        const CameraTransform before = c->GetPose();
        // The starting modes are not animated, yet stepping runs a transition; the animated copy
        // here supplies the expected values.
        const SphereViewMode target = SphereViewMode::OfType(step.next, true);
        c->OnInputEvent(step.event);
        ASSERT_EQ(reports.size(), 1u);
        // The report names the target's own pose with yaw 0, while the view keeps its 0.7, as the
        // final check of the pose shows.
        EXPECT_EQ(reports[0].transform, CameraTransform(0.0f, target.GetOrientation().pitch,
                                                        target.GetOrientation().distance, target.GetFov()));
        EXPECT_EQ(c->GetViewMode().GetType(), step.next);
        EXPECT_TRUE(c->IsTransitionRunning());
        EXPECT_EQ(c->GetLimits().fov.maximum, target.GetLimits().fov.maximum);

        // Half-way through the accelerate-decelerate curve the values are half-way.
        g_nowUs += 500000;
        c->ResetAreas();
        // From mode 0 to 1 that is a field of view of (1.3089969 + 1.5707964) / 2 = 1.4398967 and
        // a distance of 0.3.
        EXPECT_NEAR(c->GetProjection().fov, (Fov(before) + target.GetFov()) * 0.5f, 1e-5f);
        EXPECT_NEAR(c->GetOrientation().distance, (Distance(before) + target.GetOrientation().distance) * 0.5f, 1e-5f);
        const CameraTransform during = c->GetPose();
        c->OnInputEvent(Drag(100.0f, 100.0f));
        c->OnInputEvent(Wheel(1.0f));
        c->OnInputEvent(Key(Oryol::Key::Down));
        c->OnInputEvent(Event(Type::DoubleTapped));
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_EQ(c->GetPose(), during);

        g_nowUs += 500000;
        c->ResetAreas();
        EXPECT_FALSE(c->IsTransitionRunning());
        // Compared exactly, so the transition has to land on the target values themselves, not on
        // an interpolated near miss.
        EXPECT_EQ(c->GetPose(), CameraTransform(0.7f, target.GetOrientation().pitch, target.GetOrientation().distance,
                                                target.GetFov()));
        c->OnInputEvent(Drag(10.0f, 0.0f));
        EXPECT_EQ(reports.size(), 2u);
    }
}

TEST_F(CameraControllerTest, ASecondModeRestartsTheTransitionFromWhereTheViewIs) {
    auto c = Make(SphereViewMode::Inside(false));
    c->SetViewMode(SphereViewMode::Outside(true));
    g_nowUs += 500000;
    c->ResetAreas();
    const float midway = c->GetOrientation().distance;
    c->SetViewMode(SphereViewMode::Center(true));
    // No time passes between the switch and this frame, so a restart from either mode's own
    // distance would show as a jump away from `midway`.
    c->ResetAreas();
    EXPECT_FLOAT_EQ(c->GetOrientation().distance, midway);
    // A full second, since the restarted transition has its whole duration ahead of it, not the
    // half left of the first.
    g_nowUs += 1000000;
    c->ResetAreas();
    EXPECT_EQ(c->GetOrientation().distance, 0.0f);
    // Not animated: at once.
    c->SetViewMode(SphereViewMode::TopDown(false));
    // No ResetAreas() is needed: the new pose is there as soon as the setter returns.
    EXPECT_FALSE(c->IsTransitionRunning());
    EXPECT_FLOAT_EQ(c->GetOrientation().pitch, -kHalfPi);
    EXPECT_FLOAT_EQ(c->GetProjection().fov, 2.3911011f);
}

// A pinch past the fov maximum reports the overshoot as the gesture's end, springs back to the
// maximum within 0.3 s and ignores input meanwhile.
TEST_F(CameraControllerTest, PinchOvershootSpringsBackAndInputWaitsForIt) {
    auto c = Make(SphereViewMode::Inside(false));
    // Beginning a pinch only arms it; the first report comes with the first move.
    c->OnInputEvent(Pinch(Type::PinchingStarted, 100.0f));
    EXPECT_TRUE(reports.empty());
    c->OnInputEvent(Pinch(Type::Pinching, 20.0f));  // fingers closing: zoom out
    ASSERT_EQ(reports.size(), 1u);
    const float fovMax = c->GetLimits().fov.maximum;
    const float overshoot = c->GetProjection().fov;
    EXPECT_GT(overshoot, fovMax);
    // The overshoot may be at most 5 percent of the maximum; the small addend is for rounding.
    EXPECT_LE(overshoot, fovMax * 1.05f + 1e-6f);
    c->OnInputEvent(Pinch(Type::PinchingEnded, 20.0f));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].gestureEnded);
    // The end report carries the overshoot, not the limit the view is about to return to.
    EXPECT_EQ(Fov(reports[1].transform), overshoot);
    EXPECT_TRUE(c->IsSpringBackRunning());
    c->OnInputEvent(Drag(100.0f, 0.0f));
    c->OnInputEvent(Wheel(1.0f));
    EXPECT_EQ(reports.size(), 2u);
    g_nowUs += 150000;
    c->ResetAreas();
    EXPECT_GT(c->GetProjection().fov, fovMax);
    EXPECT_LT(c->GetProjection().fov, overshoot);
    g_nowUs += 150000;
    c->ResetAreas();
    EXPECT_FALSE(c->IsSpringBackRunning());
    EXPECT_FLOAT_EQ(c->GetProjection().fov, fovMax);
    c->OnInputEvent(Drag(100.0f, 0.0f));
    EXPECT_EQ(reports.size(), 3u);

    // A pinch move without a pinch begin does nothing; inside the limits the end only reports.
    reports.clear();
    auto center = Make(SphereViewMode::Center(false));
    center->OnInputEvent(Pinch(Type::Pinching, 300.0f));
    EXPECT_TRUE(reports.empty());
    center->OnInputEvent(Pinch(Type::PinchingStarted, 100.0f));
    center->OnInputEvent(Pinch(Type::Pinching, 130.0f));
    EXPECT_LT(center->GetProjection().fov, kHalfPi);
    EXPECT_EQ(center->GetOrientation().distance, 0.0f);  // a (0, 0) distance pair
    // A cancelled pinch counts as an ended one. The two reports are the move and this end, as the
    // begin is silent.
    center->OnInputEvent(Pinch(Type::PinchingCancelled, 130.0f));
    EXPECT_FALSE(center->IsSpringBackRunning());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].gestureEnded);
}

TEST_F(CameraControllerTest, PoseCameraAndSwitchingOff) {
    auto c = Make(SphereViewMode::Inside(false));
    c->OnInputEvent(Fling(3000.0f, 0.0f));
    // Setting a pose has to stop the fling, else the next frame would turn the view away from it.
    c->SetPose(CameraTransform(0.3f, -0.2f, 0.5f, 1.1f));
    EXPECT_FALSE(c->IsFlingRunning());
    EXPECT_EQ(c->GetPose(), CameraTransform(0.3f, -0.2f, 0.5f, 1.1f));
    c->SetAspect(16.0f / 9.0f);
    // Roll is not among the four pose values, so it is set on its own; PoseMatrix() below takes it
    // from the orientation.
    c->SetRoll(0.1f);
    Oryol::PerspectiveCamera camera(1.0f, 1.0f, "camera", glm::vec3(0, 1, 0));
    c->ApplyToCamera(&camera);
    EXPECT_FLOAT_EQ(camera.GetFov(), 1.1f);
    EXPECT_FLOAT_EQ(camera.GetAspect(), 16.0f / 9.0f);
    const glm::mat4 expected = kelrender::PoseMatrix(c->GetOrientation());
    const glm::mat4 world = camera.GetLocalMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(world[i][j], expected[i][j], 1e-5f);

    // A played pose animation moves all four values.
    Oryol::Animator<CameraTransform> animation;
    animation.SetTimeSource(&FakeNow);
    // The end key is reached after 0.3 s of fake time, so its position 1.0 is a fraction of the
    // run, not seconds.
    animation.BeginWith(0.0f, c->GetPose()).Keyframe(1.0f, CameraTransform(1.0f, 0.0f, 0.0f, 1.5f));
    animation.Start();
    c->StartPoseAnimation(animation);
    g_nowUs += 300000;
    c->ResetAreas();
    EXPECT_EQ(c->GetPose(), CameraTransform(1.0f, 0.0f, 0.0f, 1.5f));

    reports.clear();
    c->DeActivate();
    EXPECT_FALSE(c->IsActive());
    c->OnInputEvent(Drag(100.0f, 0.0f));
    EXPECT_TRUE(reports.empty());
    c->Activate();
    c->Lock();
    c->Unlock();
    c->OnInputEvent(Drag(100.0f, 0.0f));
    EXPECT_EQ(reports.size(), 1u);

    // One shared factory; what it makes starts in mode 0, not animated, with 75 degrees of view at
    // 0.6 from the centre and aspect 1.
    auto& factory = kelrender::CameraControllerFactory::GetDefault();
    EXPECT_EQ(&factory, &kelrender::CameraControllerFactory::GetDefault());
    auto made = std::dynamic_pointer_cast<CameraController>(factory.Create());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetViewMode().GetType(), 0);
    EXPECT_FALSE(made->GetViewMode().IsAnimated());
    EXPECT_EQ(made->GetPose(), CameraTransform(0.0f, 0.0f, 0.6f, 1.3089969f));
    EXPECT_EQ(made->GetProjection().aspect, 1.0f);
}

}  // namespace
