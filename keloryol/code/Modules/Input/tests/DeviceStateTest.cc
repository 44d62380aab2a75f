//------------------------------------------------------------------------------
//  DeviceStateTest.cc
//  Subscriber table, keyboard, mouse drag and fling, gamepad mappings.
//------------------------------------------------------------------------------
#include "Input/private/inputMgrBase.h"
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace Oryol;
using namespace Oryol::_priv;
using T = InputEvent::TypeCode;

namespace {

// the test clock: every event stamp advances it by 10 ms
int64_t fakeTime = 0;
int64_t
fakeNow() {
    fakeTime += 10000;
    return fakeTime;
}

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        fakeTime = 0;
        mgr.dispatcher.nowFunc = &fakeNow;
        mgr.setup(InputSetup());
        mgr.keyboard.attached = true;
        mgr.mouse.attached = true;
        mgr.subscribeEvents([this](const InputEvent& ev) { events.push_back(ev); });
    }
    std::vector<T> types() const {
        std::vector<T> t;
        for (const InputEvent& ev : events) {
            t.push_back(ev.Type);
        }
        return t;
    }
    inputMgrBase mgr;
    std::vector<InputEvent> events;
};

} // anonymous namespace

//------------------------------------------------------------------------------
TEST(InputEvent, Defaults) {
    InputEvent ev(1234);
    EXPECT_EQ(T::InvalidType, ev.Type);
    EXPECT_EQ(22, int(ev.Type));
    EXPECT_EQ(4, int(ev.Button));
    EXPECT_EQ(Key::InvalidKey, ev.KeyCode);
    EXPECT_EQ(glm::vec2(0.0f), ev.TouchStartPosition[1]);
    EXPECT_EQ(glm::vec2(0.0f), ev.Velocity);
    EXPECT_EQ(1234, ev.Time);
}

//------------------------------------------------------------------------------
TEST(InputDispatcher, IdsAndOrder) {
    inputDispatcher table;
    std::vector<int> calls;
    EXPECT_EQ(1, table.subscribeEvents([&](const InputEvent&) { calls.push_back(1); }));
    EXPECT_EQ(2, table.subscribeEvents([&](const InputEvent&) { calls.push_back(2); }));
    EXPECT_EQ(3, table.subscribeEvents([&](const InputEvent&) { calls.push_back(3); }));
    table.notifyEvent(InputEvent());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), calls);

    calls.clear();
    table.unsubscribeEvents(2);
    table.unsubscribeEvents(42);
    table.notifyEvent(InputEvent());
    EXPECT_EQ((std::vector<int>{1, 3}), calls);
    table.unsubscribeEvents(1);
    EXPECT_EQ(4, table.subscribeEvents([&](const InputEvent&) { calls.push_back(4); }));
    EXPECT_EQ(2, table.numSubscribers());
}

//------------------------------------------------------------------------------
TEST(InputDispatcher, ChangesDuringDispatch) {
    inputDispatcher table;
    std::vector<int> calls;
    int added = 0;
    // 1 removes itself and 3, and adds a subscriber; 2 sees every event
    table.subscribeEvents([&](const InputEvent&) {
        calls.push_back(1);
        table.unsubscribeEvents(1);
        table.unsubscribeEvents(3);
        added = table.subscribeEvents([&](const InputEvent&) { calls.push_back(4); });
    });
    table.subscribeEvents([&](const InputEvent&) { calls.push_back(2); });
    table.subscribeEvents([&](const InputEvent&) { calls.push_back(3); });
    table.notifyEvent(InputEvent());
    EXPECT_EQ((std::vector<int>{1, 2}), calls);
    EXPECT_EQ(4, added);

    calls.clear();
    table.notifyEvent(InputEvent());
    EXPECT_EQ((std::vector<int>{2, 4}), calls);

    // adding and removing within one dispatch leaves nothing behind
    table.subscribeEvents([&](const InputEvent&) {
        table.unsubscribeEvents(table.subscribeEvents([&](const InputEvent&) { calls.push_back(9); }));
    });
    calls.clear();
    table.notifyEvent(InputEvent());
    table.notifyEvent(InputEvent());
    EXPECT_EQ((std::vector<int>{2, 4, 2, 4}), calls);
}

//------------------------------------------------------------------------------
TEST_F(Manager, PointerLockAnswer) {
    EXPECT_EQ(0, mgr.mouse.onButtonDown(MouseButton::Left));
    size_t seen = 0;
    mgr.dispatcher.pointerLockHandler = [&](const InputEvent& ev) {
        seen = events.size();
        return ev.Type == T::MouseButtonDown ? 7 : 0;
    };
    EXPECT_EQ(7, mgr.mouse.onButtonDown(MouseButton::Right));
    EXPECT_EQ(events.size(), seen);
    EXPECT_EQ(0, mgr.mouse.onButtonUp(MouseButton::Right));
}

//------------------------------------------------------------------------------
TEST_F(Manager, KeyBetweenFrames) {
    mgr.keyboard.onKeyDown(Key::Enter);
    mgr.keyboard.onKeyUp(Key::Enter);
    EXPECT_TRUE(mgr.keyboard.KeyDown(Key::Enter));
    EXPECT_TRUE(mgr.keyboard.KeyUp(Key::Enter));
    EXPECT_FALSE(mgr.keyboard.KeyPressed(Key::Enter));
    EXPECT_TRUE(mgr.keyboard.AnyKeyDown());
    EXPECT_EQ((std::vector<T>{T::KeyDown, T::KeyUp}), types());
    EXPECT_EQ(Key::Enter, events[1].KeyCode);
    mgr.reset();
    EXPECT_FALSE(mgr.keyboard.KeyDown(Key::Enter));
    EXPECT_FALSE(mgr.keyboard.KeyUp(Key::Enter));
    EXPECT_FALSE(mgr.keyboard.AnyKeyDown());

    mgr.keyboard.onKeyDown(Key::Up);
    mgr.keyboard.onKeyRepeat(Key::Up);
    mgr.reset();
    EXPECT_TRUE(mgr.keyboard.KeyPressed(Key::Up));
    EXPECT_FALSE(mgr.keyboard.KeyRepeat(Key::Up));
}

TEST_F(Manager, KeyOutOfRange) {
    EXPECT_THROW(mgr.keyboard.onKeyDown(Key::Code(121)), std::out_of_range);
    EXPECT_THROW(mgr.keyboard.onKeyUp(Key::Code(-1)), std::out_of_range);
    EXPECT_FALSE(mgr.keyboard.AnyKeyDown());
    EXPECT_TRUE(events.empty());
}

TEST_F(Manager, Characters) {
    for (int i = 0; i < 130; i++) {
        mgr.keyboard.onWChar(uint16_t('a' + i % 26));
    }
    EXPECT_EQ(130u, events.size());
    EXPECT_EQ(128, mgr.keyboard.charCount);
    EXPECT_EQ(0, mgr.keyboard.Text()[128]);
    EXPECT_EQ('a' + 127 % 26, mgr.keyboard.Text()[127]);
    mgr.reset();
    EXPECT_EQ(0, mgr.keyboard.Text()[0]);
}

//------------------------------------------------------------------------------
TEST_F(Manager, LeftDragEndsInFling) {
    mgr.mouse.onButtonDown(MouseButton::Left, glm::vec2(10.0f, 10.0f));
    mgr.mouse.onPosMov(glm::vec2(15.0f, 10.0f));
    mgr.mouse.onPosMov(glm::vec2(20.0f, 12.0f));
    testing::internal::CaptureStdout();
    mgr.mouse.onButtonUp(MouseButton::Left, glm::vec2(20.0f, 12.0f));
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ((std::vector<T>{T::MouseButtonDown, T::MouseMove, T::PanningStarted, T::MouseMove, T::Panning, T::MouseButtonUp,
                              T::PanningEnded, T::Fling}),
              types());
    EXPECT_EQ(MouseButton::Left, events[0].Button);
    EXPECT_EQ(glm::vec2(5.0f, 0.0f), events[1].Movement);
    EXPECT_EQ(glm::vec2(15.0f, 10.0f), events[2].TouchPosition[0]);
    EXPECT_EQ(glm::vec2(10.0f, 10.0f), events[2].TouchStartPosition[0]);
    EXPECT_EQ(glm::vec2(5.0f, 2.0f), events[4].TouchMovement[0]);
    const InputEvent& fling = events[7];
    EXPECT_EQ(glm::vec2(10.0f, 10.0f), fling.FlingStartPosition[0]);
    EXPECT_EQ(glm::vec2(20.0f, 12.0f), fling.FlingEndPosition[0]);
    EXPECT_EQ(glm::vec2(20.0f, 12.0f), fling.TouchPosition[0]);
    EXPECT_GT(fling.Velocity.x, 0.0f);
    EXPECT_EQ(events[6].Time, fling.Time);
    EXPECT_NE(std::string::npos, out.find("fling event, down position: 10.00,10.00, up position: 20.00,12.00, vx: "));
    EXPECT_FALSE(mgr.mouse.dragging);
}

TEST_F(Manager, QuickDragEndsWithoutFling) {
    mgr.dispatcher.nowFunc = [] { return int64_t(42); };
    mgr.mouse.onButtonDown(MouseButton::Left, glm::vec2(0.0f, 0.0f));
    mgr.mouse.onPosMov(glm::vec2(50.0f, 0.0f));
    mgr.mouse.onButtonUp(MouseButton::Left, glm::vec2(50.0f, 0.0f));
    EXPECT_EQ(T::PanningEnded, events.back().Type);
}

TEST_F(Manager, RightDragIsNoPan) {
    mgr.mouse.onButtonDown(MouseButton::Right, glm::vec2(0.0f, 0.0f));
    mgr.mouse.onPosMov(glm::vec2(30.0f, 0.0f));
    mgr.mouse.onButtonUp(MouseButton::Right, glm::vec2(30.0f, 0.0f));
    EXPECT_EQ((std::vector<T>{T::MouseButtonDown, T::MouseMove, T::MouseButtonUp}), types());
    EXPECT_EQ(MouseButton::Right, events[2].Button);
}

TEST_F(Manager, PressWhilePanningCancels) {
    mgr.mouse.onButtonDown(MouseButton::Left, glm::vec2(0.0f, 0.0f));
    mgr.mouse.onPosMov(glm::vec2(30.0f, 0.0f));
    mgr.mouse.onButtonDown(MouseButton::Left, glm::vec2(30.0f, 0.0f));
    EXPECT_EQ((std::vector<T>{T::MouseButtonDown, T::MouseMove, T::PanningStarted, T::PanningCancelled, T::MouseButtonDown}),
              types());
    EXPECT_EQ(glm::vec2(30.0f, 0.0f), mgr.mouse.downPosition);
    EXPECT_FALSE(mgr.mouse.dragging);
}

TEST_F(Manager, MouseFrameState) {
    mgr.mouse.onButtonDown(MouseButton::Middle, glm::vec2(3.0f, 4.0f));
    mgr.mouse.onScroll(glm::vec2(0.0f, 2.0f));
    mgr.mouse.onScroll(glm::vec2(0.0f, 2.0f));
    mgr.mouse.onDoubleClick(MouseButton::Middle);
    EXPECT_EQ(glm::vec2(0.0f, 2.0f), mgr.mouse.scroll);
    EXPECT_EQ(glm::vec2(0.0f), mgr.mouse.movement);
    EXPECT_EQ(glm::vec2(3.0f, 4.0f), mgr.mouse.position);
    EXPECT_TRUE(mgr.mouse.ButtonDown(MouseButton::Middle));
    EXPECT_EQ((std::vector<T>{T::MouseButtonDown, T::MouseScroll, T::MouseScroll, T::MouseDoubleClick}), types());
    EXPECT_EQ(glm::vec2(0.0f, 2.0f), events[1].Scrolling);
    mgr.reset();
    EXPECT_EQ(glm::vec2(0.0f), mgr.mouse.scroll);
    EXPECT_FALSE(mgr.mouse.ButtonDown(MouseButton::Middle));
    EXPECT_TRUE(mgr.mouse.ButtonPressed(MouseButton::Middle));
}

//------------------------------------------------------------------------------
TEST_F(Manager, GamepadMappings) {
    GamepadMapping custom;
    custom.buttons[GamepadGizmo::A] = 33;
    custom.axes[GamepadGizmo::LeftStickHori].axis = 2;
    custom.axes[GamepadGizmo::LeftStickHori].scale = 2.0f;
    custom.axes[GamepadGizmo::LeftStickHori].bias = -1.0f;
    mgr.addGamepadMapping("pad", custom);
    EXPECT_EQ(33, mgr.gamepadMapping("pad").buttons[GamepadGizmo::A]);
    EXPECT_EQ(-1, mgr.gamepadMapping("other").buttons[GamepadGizmo::A]);
    mgr.addGamepadMapping("__default", custom);
    EXPECT_EQ(33, mgr.gamepadMapping("other").buttons[GamepadGizmo::A]);

    Gamepad& pad = mgr.gamepad[0];
    pad.attached = true;
    pad.mapping = custom;
    pad.axes[2] = 0.25f;
    pad.pressed = 1u << 1;
    pad.down = 1u << 1;
    EXPECT_FLOAT_EQ(-0.5f, pad.MappedAxisValue(GamepadGizmo::LeftStickHori));
    EXPECT_EQ(0.0f, pad.MappedAxisValue(GamepadGizmo::RightStickVert));
    EXPECT_TRUE(pad.MappedButtonPressed(GamepadGizmo::A));  // raw 33 reads bit 1
    EXPECT_FALSE(pad.MappedButtonPressed(GamepadGizmo::B)); // unmapped
    mgr.reset();
    EXPECT_FALSE(pad.ButtonDown(1));
    EXPECT_TRUE(pad.ButtonPressed(1));
    EXPECT_EQ(0.0f, pad.AxisValue(2));

    // the set-up record's mappings are registered in key order
    InputSetup setup;
    setup.GamepadMappings.Add("__default", GamepadMapping());
    setup.GamepadMappings.Add("pad2", custom);
    mgr.setup(setup);
    EXPECT_EQ(-1, mgr.gamepadMapping("other").buttons[GamepadGizmo::A]);
    EXPECT_EQ(33, mgr.gamepadMapping("pad2").buttons[GamepadGizmo::A]);
    EXPECT_EQ(1, mgr.singleTapDetector.numRequiredTaps);
    EXPECT_EQ(2, mgr.doubleTapDetector.numRequiredTaps);
}
