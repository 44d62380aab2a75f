//------------------------------------------------------------------------------
//  QtTranslationTest.cc
//  The Qt back end: key, button, wheel and pixel-ratio mapping, the closures
//  it posts to the render thread, and its hooks on the bridge.
//------------------------------------------------------------------------------
#include "Input/Input.h"
#include "Input/private/inputMgr.h"
#include "Core/App.h"
#include "Core/AppContext.h"
#include "Core/Core.h"
#include "Core/private/qt/qtBridge.h"
#include "Gfx/Gfx.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <vector>

using namespace Oryol;
using namespace Oryol::_priv;
using T = InputEvent::TypeCode;

namespace {

// The fixture plays both sides of the thread boundary on one thread. The helpers hand Qt events to
// the bridge as a widget would, which only queues closures on the core's looper; nothing reaches
// the subscriber until runPosted drains that queue. Events are collected in dispatch order, so a
// test can compare the whole sequence. Core and input are set up for each test, while graphics is
// optional and comes from setupDisplay, because the pixel ratio depends on it.
class QtBackend : public testing::Test {
protected:
    // The core goes first and is discarded last, since the input module posts its closures there
    // and hooks into its run loops.
    void SetUp() override {
        this->ctx->GetCore()->Setup();
        this->ctx->GetInput()->Setup(this->ctx);
        this->ctx->GetInput()->SubscribeEvents([this](const InputEvent& e) { this->events.push_back(e); });
    }
    // The IsValid checks let a test discard the input module itself or never set up graphics; the
    // core outlives both.
    void TearDown() override {
        if (this->ctx->GetInput()->IsValid()) {
            this->ctx->GetInput()->Discard();
        }
        if (this->ctx->GetGfx()->IsValid()) {
            this->ctx->GetGfx()->Discard();
        }
        this->ctx->GetCore()->Discard();
    }
    /// graphics on the App's bridge, driven on this thread, with a plain GL
    /// context standing in for the widget's
    void setupDisplay(double devicePixelRatio) {
        // A failing ASSERT returns from this helper only, so the calling test body would carry on
        // without a display.
        ASSERT_TRUE(this->widgetContext.create());
        // The bridge has to know the context, the size and the ratio before Setup, because the new
        // display starts with that ratio, with no frame in between.
        this->bridge->notifyGLInited(&this->widgetContext, 400, 300, devicePixelRatio);
        this->ctx->GetGfx()->Setup(GfxSetup::Window(400, 300, "input"));
        ASSERT_TRUE(this->ctx->GetGfx()->IsValid());
    }
    /// the start of a frame: the graphics module takes the bridge's display attributes
    void beginFrame() { this->ctx->GetCore()->PreRunLoop()->Run(); }
    inputMgr& mgr() { return *this->ctx->GetInput()->Manager(); }
    /// run the closures posted so far, as the render thread would
    void runPosted() {
        // The quit closure is queued behind those already posted, so RunLooper handles them in
        // order and then returns. Without it the call would keep waiting for work.
        Core* core = this->ctx->GetCore();
        core->PostClosure([core] { core->QuitLoop(); }, 0);
        core->RunLooper();
    }
    // The kinds used here are 0 press, 1 release, 2 double click, 3 move and 4 wheel. The event
    // lives on the stack and is gone when the helper returns, long before runPosted, so the queued
    // closure can rely only on values taken from it during the forward call.
    void mouse(int kind, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
        QMouseEvent e(type, QPointF(pos), button, button, Qt::NoModifier);
        this->bridge->forwardMouseEvent(kind, &e);
    }
    // The angle is in Qt's eighths of a degree, 120 for one notch of a common wheel; the pixel
    // delta stays null.
    void wheel(QPoint angle) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        this->bridge->forwardMouseEvent(4, &e);
    }
    // Kind 0 is a press and 1 a release, and the Qt event type is chosen to agree with it.
    void key(int kind, int qtKey) {
        QKeyEvent e(kind == 0 ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
        this->bridge->forwardKeyEvent(kind, &e);
    }

    // Members initialise in declaration order, so app has to stand before ctx and bridge, which
    // are taken from it.
    App app;
    AppContext* ctx = app.GetAppContext();
    qtBridge* bridge = app.GetBridge();
    // As a member it is destroyed after TearDown, so the context is still there while the graphics
    // module is discarded.
    QOpenGLContext widgetContext;
    std::vector<InputEvent> events;
};

} // anonymous namespace

//------------------------------------------------------------------------------
TEST(QtKeyTable, MapsQtKeys) {
    // Runs of keys are checked at their ends: A to Z give 19 to 44, F1 to F25 give 70 to 94, and 0
    // to 9 give 95 to 104. Return (52) and Enter (110) stay distinct, whereas Asterisk and
    // Multi_key share 107. Code 0 means the key has no mapping.
    const struct {
        int qtKey;
        int code;
    } cases[] = {
        {Qt::Key_Space, 1},
        {Qt::Key_Apostrophe, 2},
        {Qt::Key_Comma, 3},
        {Qt::Key_Slash, 6},
        {Qt::Key_Semicolon, 17},
        {Qt::Key_A, 19},
        {Qt::Key_Z, 44},
        {Qt::Key_BracketLeft, 45},
        {Qt::Key_Backslash, 46},
        {Qt::Key_BracketRight, 47},
        {Qt::Key_QuoteLeft, 48},
        {Qt::Key_Escape, 51},
        {Qt::Key_Return, 52},
        {Qt::Key_Tab, 53},
        {Qt::Key_Backspace, 54},
        {Qt::Key_Insert, 55},
        {Qt::Key_Delete, 56},
        {Qt::Key_Right, 57},
        {Qt::Key_Left, 58},
        {Qt::Key_Down, 59},
        {Qt::Key_Up, 60},
        {Qt::Key_PageUp, 61},
        {Qt::Key_PageDown, 62},
        {Qt::Key_Home, 63},
        {Qt::Key_End, 64},
        {Qt::Key_CapsLock, 65},
        {Qt::Key_ScrollLock, 66},
        {Qt::Key_NumLock, 67},
        {Qt::Key_Print, 68},
        {Qt::Key_Pause, 69},
        {Qt::Key_F1, 70},
        {Qt::Key_F25, 94},
        {Qt::Key_0, 95},
        {Qt::Key_5, 100},
        {Qt::Key_9, 104},
        {Qt::Key_Period, 105},
        {Qt::Key_division, 106},
        {Qt::Key_Asterisk, 107},
        {Qt::Key_Multi_key, 107},
        {Qt::Key_Minus, 108},
        {Qt::Key_Plus, 109},
        {Qt::Key_Enter, 110},
        {Qt::Key_Equal, 111},
        {Qt::Key_Super_L, 115},
        {Qt::Key_Shift, 116},
        {Qt::Key_Control, 117},
        {Qt::Key_Alt, 118},
        {Qt::Key_Super_R, 119},
        {Qt::Key_Menu, 120},
        // not in the table
        {Qt::Key_Meta, 0},
        {Qt::Key_F26, 0},
        {Qt::Key_Exclam, 0},
        {0, 0},
    };
    for (const auto& c : cases) {
        // A failure prints the Qt key in hex, the form in which Qt's header lists the values.
        EXPECT_EQ(c.code, int(qtInputBackend::mapKey(c.qtKey))) << std::hex << c.qtKey;
    }
}

//------------------------------------------------------------------------------
TEST(QtKeyTable, CoversOneHundredAndThreeKeys) {
    // scan the Latin-1 keys and Qt's function keys: 103 keys reach 102 distinct codes
    int mapped = 0;
    // One flag per code from 0 to 120, the highest code in the table being Menu's.
    std::vector<bool> codes(121, false);
    for (int k = 0; k < 0x01020000; k++) {
        // Jumps from the end of Latin-1 straight to Qt's special keys, which leaves 256 + 131072
        // values to try instead of almost 17 million.
        if (k > 0xff && k < 0x01000000) {
            k = 0x01000000;
        }
        const int code = qtInputBackend::mapKey(k);
        if (code != 0) {
            mapped++;
            codes[code] = true;
        }
    }
    // Two keys share code 107, so the count of keys is one above the count of codes.
    EXPECT_EQ(103, mapped);
    int distinct = 0;
    for (bool b : codes) {
        distinct += b ? 1 : 0;
    }
    EXPECT_EQ(102, distinct);
    // The sums agree: codes 1 to 120 without these 18 leave the 102 distinct ones. A newly mapped
    // key that uses one of them has to be taken off this list, and both totals above change.
    for (int unused : {4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 49, 50, 112, 113, 114}) {
        EXPECT_FALSE(codes[unused]) << unused;
    }
}

//------------------------------------------------------------------------------
TEST(QtMapping, ButtonsWheelAndPixelRatio) {
    EXPECT_EQ(MouseButton::Left, qtInputBackend::mapButton(Qt::LeftButton));
    EXPECT_EQ(MouseButton::Middle, qtInputBackend::mapButton(Qt::MiddleButton));
    EXPECT_EQ(MouseButton::Right, qtInputBackend::mapButton(Qt::RightButton));
    // Buttons without a counterpart become InvalidMouseButton, which the event path uses to drop
    // them.
    EXPECT_EQ(MouseButton::InvalidMouseButton, qtInputBackend::mapButton(Qt::BackButton));
    EXPECT_EQ(MouseButton::InvalidMouseButton, qtInputBackend::mapButton(Qt::NoButton));

    // A notch is 120 units and fractions survive: 60 units give 0.5, not 0.
    EXPECT_EQ(glm::vec2(0, 1), qtInputBackend::wheelNotches(0, 120));
    EXPECT_EQ(glm::vec2(0, -2), qtInputBackend::wheelNotches(0, -240));
    EXPECT_EQ(glm::vec2(0.5f, 0), qtInputBackend::wheelNotches(60, 0));

    EXPECT_EQ(glm::vec2(20, 40), qtInputBackend::framebufferPosition(10, 20, 2.0));
    // Halves round away from zero on both sides: 3 * 1.5 = 4.5 becomes 5, and -3 * 1.5 = -4.5
    // becomes -5. Truncating or flooring would fail one of these two lines.
    EXPECT_EQ(glm::vec2(5, 5), qtInputBackend::framebufferPosition(3, 3, 1.5));
    EXPECT_EQ(glm::vec2(-5, 2), qtInputBackend::framebufferPosition(-3, 1, 1.5));
}

//------------------------------------------------------------------------------
TEST_F(QtBackend, MouseEventsReachTheHandlersAsFramebufferPixels) {
    this->setupDisplay(2.0);
    this->mouse(0, QEvent::MouseButtonPress, QPoint(10, 20), Qt::LeftButton);
    this->mouse(0, QEvent::MouseButtonPress, QPoint(10, 20), Qt::BackButton); // ignored
    EXPECT_TRUE(this->events.empty());                                        // nothing before the render thread runs
    glm::vec2 pressedAt(0.0f);
    // Queued between the press and the move, so it sees the state the press left behind and
    // changes the ratio before the later closures run. Capturing pressedAt by reference works
    // because runPosted drains the queue within this scope.
    this->ctx->GetCore()->PostClosure(
        [this, &pressedAt] {
        pressedAt = this->mgr().mouse.position;
        // the ratio is read when each closure runs: a frame with another ratio
        this->bridge->resize(400, 300, 1.5);
        // resize alone only informs the bridge; it takes a frame start for the display to adopt
        // 1.5.
        this->beginFrame();
        },
        0);
    // Runs at ratio 1.5: 3 * 1.5 = 4.5, rounded to 5.
    this->mouse(3, QEvent::MouseMove, QPoint(3, 3), Qt::NoButton);
    this->mouse(2, QEvent::MouseButtonDblClick, QPoint(90, 90), Qt::RightButton);
    this->mouse(1, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::MiddleButton);
    this->mouse(7, QEvent::MouseMove, QPoint(1, 1), Qt::NoButton); // unknown kind
    this->runPosted();

    EXPECT_EQ(glm::vec2(20, 40), pressedAt);
    // Seven calls give five events: down, move, pan start, double click and up. The back button
    // and the unknown kind 7 add nothing.
    ASSERT_EQ(5u, this->events.size());
    EXPECT_EQ(T::MouseButtonDown, this->events[0].Type);
    EXPECT_EQ(MouseButton::Left, this->events[0].Button);
    // the left button is held, so the move also starts a pan
    EXPECT_EQ(T::MouseMove, this->events[1].Type);
    EXPECT_EQ(glm::vec2(5, 5), this->events[1].Position);
    // Movement is taken between framebuffer positions, across the change of ratio: (5, 5) - (20,
    // 40) = (-15, -35).
    EXPECT_EQ(glm::vec2(-15, -35), this->events[1].Movement);
    EXPECT_EQ(T::PanningStarted, this->events[2].Type);
    EXPECT_EQ(T::MouseDoubleClick, this->events[3].Type);
    EXPECT_EQ(MouseButton::Right, this->events[3].Button);
    // The middle button's release does not end the pan that the left button holds, so no
    // PanningEnded follows.
    EXPECT_EQ(T::MouseButtonUp, this->events[4].Type);
    EXPECT_EQ(MouseButton::Middle, this->events[4].Button);
    // the double click did not move the mouse
    EXPECT_EQ(glm::vec2(5, 5), this->mgr().mouse.position);
}

//------------------------------------------------------------------------------
TEST_F(QtBackend, RatioComesFromTheDisplayAttributes) {
    this->setupDisplay(2.0);
    // the widget moved to another screen; until the next frame the display keeps its ratio
    this->bridge->resize(400, 300, 3.0);
    // This closure runs while the display still has ratio 2, so (10, 20) becomes (20, 40) although
    // the bridge already knows 3.
    this->mouse(3, QEvent::MouseMove, QPoint(10, 20), Qt::NoButton);
    glm::vec2 before(0.0f);
    double ratioBefore = 0.0;
    this->ctx->GetCore()->PostClosure(
        [this, &before, &ratioBefore] {
        before = this->mgr().mouse.position;
        ratioBefore = this->ctx->GetGfx()->DisplayAttrs().DevicePixelRatio;
        this->beginFrame();
        },
        0);
    // The same widget point as before, but queued behind beginFrame, so it is scaled by 3 to (30,
    // 60).
    this->mouse(3, QEvent::MouseMove, QPoint(10, 20), Qt::NoButton);
    this->runPosted();
    EXPECT_EQ(2.0, ratioBefore);
    EXPECT_EQ(glm::vec2(20, 40), before);
    EXPECT_EQ(3.0, this->ctx->GetGfx()->DisplayAttrs().DevicePixelRatio);
    EXPECT_EQ(glm::vec2(30, 60), this->mgr().mouse.position);
}

//------------------------------------------------------------------------------
TEST_F(QtBackend, WithoutAGraphicsModuleWidgetPixelsStay) {
    // no display, no framebuffer to scale to, whatever the widget's ratio
    this->bridge->resize(400, 300, 2.0);
    this->mouse(3, QEvent::MouseMove, QPoint(10, 20), Qt::NoButton);
    this->runPosted();
    EXPECT_FALSE(this->ctx->GetGfx()->IsValid());
    // Taking the ratio from the bridge instead of the display would give (20, 40) here.
    EXPECT_EQ(glm::vec2(10, 20), this->mgr().mouse.position);
}

//------------------------------------------------------------------------------
TEST_F(QtBackend, WheelTurnsAreNotches) {
    this->wheel(QPoint(0, 120));
    // A turn of zero produces no event, hence two events from three calls.
    this->wheel(QPoint(0, 0));
    this->wheel(QPoint(0, -240));
    this->runPosted();
    ASSERT_EQ(2u, this->events.size());
    EXPECT_EQ(T::MouseScroll, this->events[0].Type);
    EXPECT_EQ(glm::vec2(0, 1), this->events[0].Scrolling);
    EXPECT_EQ(glm::vec2(0, -2), this->events[1].Scrolling);
    // The state keeps the latest turn, not the sum, which would be -1.
    EXPECT_EQ(glm::vec2(0, -2), this->mgr().mouse.scroll);
}

//------------------------------------------------------------------------------
TEST_F(QtBackend, KeysAndTheFrameReset) {
    this->key(0, Qt::Key_Return);
    this->key(1, Qt::Key_Return);
    // An unmapped key still arrives as a KeyDown with InvalidKey, unlike an unmapped mouse button,
    // which is dropped.
    this->key(0, Qt::Key_Meta);
    this->runPosted();
    ASSERT_EQ(3u, this->events.size());
    EXPECT_EQ(T::KeyDown, this->events[0].Type);
    EXPECT_EQ(Key::Enter, this->events[0].KeyCode);
    EXPECT_EQ(T::KeyUp, this->events[1].Type);
    EXPECT_EQ(T::KeyDown, this->events[2].Type);
    EXPECT_EQ(Key::InvalidKey, this->events[2].KeyCode);

    Input* input = this->ctx->GetInput();
    // Down and up are flags for the frame, so a key pressed and released within one frame shows
    // both. KeyPressed is the held state and is already false again.
    EXPECT_TRUE(input->KeyDown(Key::Enter));
    EXPECT_TRUE(input->KeyUp(Key::Enter));
    EXPECT_FALSE(input->KeyPressed(Key::Enter));
    // the reset runs on the post-run loop, after the frame
    this->ctx->GetCore()->PostRunLoop()->Run();
    EXPECT_FALSE(input->KeyDown(Key::Enter));
    EXPECT_FALSE(input->KeyUp(Key::Enter));
    EXPECT_TRUE(input->KeyboardAttached());
    EXPECT_TRUE(input->MouseAttached());
    EXPECT_FALSE(input->TouchpadAttached());
}

//------------------------------------------------------------------------------
TEST_F(QtBackend, DiscardUnhooksAndStrandsQueuedClosures) {
    // This closure is in the queue before Discard and still runs in runPosted, when the input
    // module is gone.
    this->key(0, Qt::Key_A);
    this->ctx->GetInput()->Discard();
    // the bridge no longer forwards, and the closure already queued finds no manager
    this->key(0, Qt::Key_B);
    this->runPosted();
    EXPECT_TRUE(this->events.empty());
    EXPECT_FALSE(this->ctx->GetInput()->IsValid());
}

//------------------------------------------------------------------------------
TEST(QtBackendLifetime, ContextDeletedWithoutDiscard) {
    // the owner forgot Discard: the facade still unhooks the bridge when the
    // context goes, although the core module is already gone then
    qtBridge bridge;
    // The bridge and the vector stand outside the inner block because both are used after the
    // context has been destroyed.
    std::vector<InputEvent> events;
    {
        AppContext ctx;
        Ptr<PlatformData> pd(new PlatformData());
        pd->bridge = &bridge;
        // The bridge has to be in the context before the input module's Setup, which places its
        // hooks there.
        ctx.SetPlatformData(pd);
        ctx.GetCore()->Setup();
        ctx.GetInput()->Setup(&ctx);
        ctx.GetInput()->SubscribeEvents([&events](const InputEvent& e) { events.push_back(e); });
        // while hooked, a key press is translated on the render thread
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        bridge.forwardKeyEvent(0, &press);
        Core* core = ctx.GetCore();
        core->PostClosure([core] { core->QuitLoop(); }, 0);
        core->RunLooper();
        // Only the core is discarded by hand, so the input module is still set up when the block
        // ends and the context's destructor has to clean it up.
        ctx.GetCore()->Discard();
    }
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(T::KeyDown, events[0].Type);
    EXPECT_EQ(Key::A, events[0].KeyCode);
    // A hook still set at this point would lead into the destroyed context.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    bridge.forwardKeyEvent(0, &e); // no manager: nothing is translated any more
    EXPECT_EQ(1u, events.size());
}
