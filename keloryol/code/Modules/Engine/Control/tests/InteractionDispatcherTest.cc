//------------------------------------------------------------------------------
//  InteractionDispatcherTest.cc
//------------------------------------------------------------------------------
#include "Engine/Control/InteractionDispatcher.h"
#include "Core/AppContext.h"
#include "Core/Core.h"
#include "Core/tests/TestUtil.h"
#include "Input/Input.h"
#include "Input/private/inputMgr.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

using namespace Oryol;

namespace {

using Log_ = std::vector<std::string>;
using T = InputEvent::TypeCode;

// An area that writes "name:type" into a log shared with the other recorders, so one comparison
// checks both who was called and in which order. The log is not owned and has to outlive the
// recorder.
class Recorder : public InteractionArea {
public:
    Recorder(const char* name, Log_* log) : name(name), log(log) {}
    void OnInputEvent(const InputEvent& event) override {
        // The entry is written before the hook runs, so a hook that changes the dispatcher cannot
        // alter the order recorded for its own event.
        this->log->push_back(this->name + ":" + std::to_string(int(event.Type)));
        if (this->onEvent) {
            this->onEvent(event);
        }
    }
    void Activate() override { this->active = true; }
    void DeActivate() override { this->active = false; }
    bool IsActive() override { return this->active; }
    // Logs under "frame", which lets a test see that the per-frame callback reached the area.
    void ResetAreas() override { this->log->push_back(this->name + ":frame"); }

    std::string name;
    Log_* log;
    bool active = true;
    // Optional hook with which a test changes the dispatcher in the middle of a delivery.
    std::function<void(const InputEvent&)> onEvent;
};

// Gives each test its own context with core and input set up, and four recorders writing to one
// log. Dispatchers are locals of the test body, so they are destroyed before TearDown discards the
// modules.
class Dispatcher : public testing::Test {
protected:
    void SetUp() override {
        // Core comes up before input, and TearDown discards them in the reverse order.
        this->ctx.GetCore()->Setup();
        ASSERT_NE(nullptr, this->ctx.GetInput());
        this->ctx.GetInput()->Setup(&this->ctx);
    }
    void TearDown() override {
        // Some tests discard the modules themselves, so each one is discarded here only if it is
        // still valid.
        if (this->ctx.GetInput()->IsValid()) {
            this->ctx.GetInput()->Discard();
        }
        if (this->ctx.GetCore()->IsValid()) {
            this->ctx.GetCore()->Discard();
        }
    }
    // Reaches into the input module's private manager, so events can be injected without a window
    // or real devices.
    _priv::inputMgr& mgr() { return *this->ctx.GetInput()->Manager(); }
    // The event carries nothing but its type, which suits types that are delivered without a hit
    // test.
    void send(T type) { this->mgr().notifyEvent(InputEvent(type, 0)); }
    // Uses the right button so that a click logs just the button-down event; left-button drags
    // also produce panning events, as the drag test shows.
    void clickAt(float x, float y) { this->mgr().mouse.onButtonDown(MouseButton::Right, glm::vec2(x, y)); }
    // Runs the pre-run-loop callbacks by hand, standing in for one frame of the application.
    void frame() { this->ctx.GetCore()->PreRunLoop()->Run(); }
    // Hands out the log and leaves it empty, so each expectation covers only what happened since
    // the last call.
    Log_ take() {
        Log_ out;
        out.swap(this->log);
        return out;
    }

    AppContext ctx;
    Log_ log;
    Recorder a{"A", &log}, b{"B", &log}, d1{"D1", &log}, d2{"D2", &log};
};

const std::string Down = std::to_string(int(T::MouseButtonDown));

} // anonymous namespace

//------------------------------------------------------------------------------
TEST_F(Dispatcher, RoutesByRectangleOrderAndBroadcastsKeys) {
    InteractionDispatcher disp(true, &this->ctx);
    ASSERT_TRUE(disp.IsActive());
    disp.AddDefaultInteractionArea(&this->d1);
    disp.AddDefaultInteractionArea(&this->d2);
    // The rectangle is x, y, width, height, so B covers 50 to 150 on both axes and overlaps A
    // between 50 and 100.
    disp.AddInteractionArea(&this->b, glm::vec4(50, 50, 100, 100), 1);
    disp.AddInteractionArea(&this->a, glm::vec4(0, 0, 100, 100), 0);

    // The point lies in both rectangles; B has the higher order and takes the event alone.
    this->clickAt(60, 60);
    EXPECT_EQ(Log_({"B:" + Down}), this->take());
    this->clickAt(10, 10);
    EXPECT_EQ(Log_({"A:" + Down}), this->take());
    // No rectangle contains this point, so the default areas get it: all of them, the latest
    // registered first.
    this->clickAt(300, 300);
    EXPECT_EQ(Log_({"D2:" + Down, "D1:" + Down}), this->take());
    // half-open: the right edge of A (x = 100) lies outside A, and outside B below y 50
    this->clickAt(100, 10);
    EXPECT_EQ(Log_({"D2:" + Down, "D1:" + Down}), this->take());

    // These types have no point to test and go to every area: rectangles from high to low order,
    // then defaults from newest to oldest.
    for (T type : {T::KeyDown, T::KeyUp, T::KeyRepeat, T::WChar, T::PanningCancelled, T::PinchingCancelled}) {
        this->send(type);
        const std::string t = std::to_string(int(type));
        EXPECT_EQ(Log_({"B:" + t, "A:" + t, "D2:" + t, "D1:" + t}), this->take());
    }

    this->frame();
    EXPECT_EQ(Log_({"B:frame", "A:frame", "D2:frame", "D1:frame"}), this->take());
}

//------------------------------------------------------------------------------
TEST_F(Dispatcher, HitPointPerEventType) {
    // Each case puts the tested point into the field that should decide the routing and, for most
    // types, a misleading point into another. A takes points inside its 10 x 10 rectangle and D1
    // the rest.
    InteractionDispatcher disp(true, &this->ctx);
    disp.AddDefaultInteractionArea(&this->d1);
    disp.AddInteractionArea(&this->a, glm::vec4(0, 0, 10, 10), 0);
    const glm::vec2 in(5, 5), out(50, 50);
    struct Case {
        T type;
        std::function<void(InputEvent&, glm::vec2)> place;
    };
    const Case cases[] =
        {
            {T::MouseMove,
             [](InputEvent& e, glm::vec2 p) {
        // A move is routed by where it came from, Position - Movement: (105, 5) - (100, 0) = (5,
        // 5) hits A although the position itself lies outside.
        e.Position = p + glm::vec2(100, 0);
        e.Movement = glm::vec2(100, 0);
             }},
            {T::TouchBegan,
             [](InputEvent& e, glm::vec2 p) {
        // A touch that has just begun is judged by its current position, not by the start
        // position.
        e.TouchPosition[0] = p;
        e.TouchStartPosition[0] = glm::vec2(99);
             }},
               {T::Tapped,
                [](InputEvent& e, glm::vec2 p) {
        // Taps, pans and pinches go by the start position, so a gesture stays with its area when
        // the finger leaves it.
        e.TouchStartPosition[0] = p;
        e.TouchPosition[0] = glm::vec2(99);
                }},
        {T::Panning,
         [](InputEvent& e, glm::vec2 p) {
        e.TouchStartPosition[0] = p;
        e.TouchPosition[0] = glm::vec2(99);
         }},
        {T::PinchingEnded, [](InputEvent& e, glm::vec2 p) { e.TouchStartPosition[0] = p; }},
        {T::Fling,
         [](InputEvent& e, glm::vec2 p) {
        // A fling has a start field of its own, and the touch start must not be used in its place.
        e.FlingStartPosition[0] = p;
        e.TouchStartPosition[0] = glm::vec2(99);
         }},
        };
    for (const Case& c : cases) {
        const std::string t = std::to_string(int(c.type));
        InputEvent e(c.type, 0);
        c.place(e, in);
        this->mgr().notifyEvent(e);
        EXPECT_EQ(Log_({"A:" + t}), this->take()) << t;
        // A second event is built from scratch so that no field of the first one carries over.
        InputEvent f(c.type, 0);
        c.place(f, out);
        this->mgr().notifyEvent(f);
        EXPECT_EQ(Log_({"D1:" + t}), this->take()) << t;
    }
    // scroll and double click use the mouse position of the input module
    this->mgr().mouse.position = in;
    this->mgr().mouse.onScroll(glm::vec2(0, 1));
    this->mgr().mouse.onDoubleClick(MouseButton::Left);
    EXPECT_EQ(Log_({"A:" + std::to_string(int(T::MouseScroll)), "A:" + std::to_string(int(T::MouseDoubleClick))}), this->take());
}

//------------------------------------------------------------------------------
TEST_F(Dispatcher, EqualOrdersTestTheLaterAreaFirst) {
    InteractionDispatcher disp(true, &this->ctx);
    disp.AddInteractionArea(&this->a, glm::vec4(0, 0, 100, 100), 3);
    disp.AddInteractionArea(&this->b, glm::vec4(0, 0, 100, 100), 3);
    // D1 is registered last but has the lower order, which shows that age decides only between
    // equal orders.
    disp.AddInteractionArea(&this->d1, glm::vec4(0, 0, 100, 100), 2);
    this->clickAt(1, 1);
    EXPECT_EQ(Log_({"B:" + Down}), this->take());
}

//------------------------------------------------------------------------------
TEST_F(Dispatcher, DragStaysWithTheAreaWhereItBegan) {
    InteractionDispatcher disp(true, &this->ctx);
    disp.AddInteractionArea(&this->a, glm::vec4(0, 0, 100, 100), 0);
    disp.AddInteractionArea(&this->b, glm::vec4(100, 0, 100, 100), 1);
    Mouse& mouse = this->mgr().mouse;
    mouse.onButtonDown(MouseButton::Left, glm::vec2(50, 50));
    // 120 - 70 = 50 lies in A, so A gets the move, and also the start of the pan that this
    // movement triggers.
    mouse.onPosMov(glm::vec2(120, 50)); // into B: the move was still from A
    // This move begins at 120 and goes to B, while the pan that began at (50, 50) still goes to A.
    mouse.onPosMov(glm::vec2(150, 50)); // within B
    // The same split on release: the button event is tested at (150, 50) and reaches B, the end of
    // the pan reaches A.
    mouse.onButtonUp(MouseButton::Left, glm::vec2(150, 50));
    const std::string move = std::to_string(int(T::MouseMove));
    const std::string up = std::to_string(int(T::MouseButtonUp));
    // Only the first seven entries are compared, so events that follow the end of the pan do not
    // matter here.
    EXPECT_EQ(Log_({"A:" + Down, "A:" + move, "A:" + std::to_string(int(T::PanningStarted)), "B:" + move,
                    "A:" + std::to_string(int(T::Panning)), "B:" + up, "A:" + std::to_string(int(T::PanningEnded))}),
              Log_(this->log.begin(), this->log.begin() + 7));
}

//------------------------------------------------------------------------------
TEST_F(Dispatcher, AdjustAndRemove) {
    InteractionDispatcher disp(true, &this->ctx);
    disp.AddDefaultInteractionArea(&this->d1);
    disp.AddDefaultInteractionArea(&this->a);
    disp.AddInteractionArea(&this->b, glm::vec4(0, 0, 10, 10), 5);

    // a default area becomes a rectangle area: it no longer gets events elsewhere
    disp.AdjustInteractionArea(&this->a, glm::vec4(0, 0, 10, 10), 7);
    this->clickAt(50, 50);
    EXPECT_EQ(Log_({"D1:" + Down}), this->take());
    // The point lies in both rectangles, and A with order 7 is asked before B with order 5.
    this->clickAt(5, 5);
    EXPECT_EQ(Log_({"A:" + Down}), this->take());
    // a new order does not move the entry: B (order 9) stays before A in the list
    disp.AdjustInteractionArea(&this->b, glm::vec4(0, 0, 10, 10), 9);
    this->clickAt(5, 5);
    EXPECT_EQ(Log_({"A:" + Down}), this->take());

    testing::internal::CaptureStdout();
    // Adjusting an area that was never registered only logs a message; the check below makes sure
    // it is not added on the way.
    disp.AdjustInteractionArea(&this->d2, glm::vec4(1, 2, 3, 4), 5);
    const std::string out = testing::internal::GetCapturedStdout();
    char expected[256];
    // The message contains the address of the area, so the expected text has to be built at run
    // time.
    std::snprintf(
        expected, sizeof(expected),
        "InteractionDispatcher no area: %p in dispatcher, adjust does nothing(vec4(1.000000, 2.000000, 3.000000, 4.000000), 5)\n",
        (void*) &this->d2);
    EXPECT_EQ(expected, out);
    EXPECT_FALSE(disp.IsRepeatedArea(&this->d2));

    disp.RemoveInteractionArea(&this->a);
    disp.RemoveInteractionArea(&this->d2); // not registered: nothing happens
    EXPECT_FALSE(disp.IsRepeatedArea(&this->a));
    this->clickAt(5, 5);
    EXPECT_EQ(Log_({"B:" + Down}), this->take());
    disp.RemoveInteractionArea(&this->d1);
    // With the last default area gone, an event that misses the rectangles reaches nobody.
    this->clickAt(50, 50);
    EXPECT_EQ(Log_(), this->take());
}

//------------------------------------------------------------------------------
TEST_F(Dispatcher, InactiveAndUnknownTypes) {
    InteractionDispatcher disp(true, &this->ctx);
    disp.AddDefaultInteractionArea(&this->d1);
    testing::internal::CaptureStdout();
    // Two events produce a single message, so one of these types is dropped silently; neither
    // reaches D1.
    this->send(T::InvalidType);
    this->send(T::NumTypes);
    EXPECT_EQ("InteractionDispatcher: unknown event type: 21\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(Log_(), this->take());

    // Deactivating cuts off both the input events and the per-frame callback.
    disp.DeActivate();
    EXPECT_FALSE(disp.IsActive());
    this->send(T::KeyDown);
    this->frame();
    EXPECT_EQ(Log_(), this->take());
    // fed by hand, an inactive dispatcher still drops the event
    disp.OnInputEvent(InputEvent(T::KeyDown, 0));
    EXPECT_EQ(Log_(), this->take());
    // D1 was not registered again: the list of areas survives a deactivation.
    disp.Activate();
    this->send(T::KeyDown);
    EXPECT_EQ(Log_({"D1:0"}), this->take());
}

//------------------------------------------------------------------------------
TEST_F(Dispatcher, ChangesWhileHandlingAnEvent) {
    InteractionDispatcher disp(true, &this->ctx);
    disp.AddDefaultInteractionArea(&this->d1);
    disp.AddDefaultInteractionArea(&this->d2);
    disp.AddInteractionArea(&this->a, glm::vec4(0, 0, 10, 10), 0);
    // A removes D2 and registers B while it handles a broadcast
    this->a.onEvent = [&](const InputEvent&) {
        // Removing D2 again on the second event is harmless, but adding an area twice is fatal,
        // hence the check before B is added.
        disp.RemoveInteractionArea(&this->d2);
        if (!disp.IsRepeatedArea(&this->b)) {
            disp.AddDefaultInteractionArea(&this->b);
        }
    };
    this->send(T::KeyDown);
    // D2 is removed before its turn and is skipped. B joined during the delivery and has to wait
    // for the next event, where it comes before D1 as the newer default.
    EXPECT_EQ(Log_({"A:0", "D1:0"}), this->take());
    this->send(T::KeyDown);
    EXPECT_EQ(Log_({"A:0", "B:0", "D1:0"}), this->take());
}

//------------------------------------------------------------------------------
TEST_F(Dispatcher, SetupOrderAndTeardownWarnings) {
    // Undoes part of the fixture's setup, so that the dispatcher is constructed before input
    // exists. It must warn and stay inactive until Activate is called later.
    this->ctx.GetInput()->Discard();
    testing::internal::CaptureStdout();
    InteractionDispatcher disp(true, &this->ctx);
    EXPECT_EQ("InteractionDispatcher: input not setup yet, needs activate it after input setup\n",
              testing::internal::GetCapturedStdout());
    EXPECT_FALSE(disp.IsActive());

    this->ctx.GetInput()->Setup(&this->ctx);
    disp.Activate();
    disp.AddDefaultInteractionArea(&this->d1);
    this->send(T::KeyDown);
    EXPECT_EQ(Log_({"D1:0"}), this->take());

    this->ctx.GetInput()->Discard();
    this->ctx.GetCore()->Discard();
    testing::internal::CaptureStdout();
    // The dispatcher is still active although both modules are gone; it has to report this instead
    // of unsubscribing from them.
    disp.DeActivate();
    EXPECT_EQ(
        "InteractionDispatcher: DeActivate after input discarded\n"
        "InteractionDispatcher: DeActivate after core discarded\n",
        testing::internal::GetCapturedStdout());
}

//------------------------------------------------------------------------------
TEST_F(Dispatcher, MoveRebindsTheCallbacks) {
    InteractionDispatcher source(true, &this->ctx);
    source.AddDefaultInteractionArea(&this->d1);
    // The registered callbacks must now lead to target. The source is read after the move on
    // purpose: it has to be inactive and without areas.
    InteractionDispatcher target(std::move(source));
    EXPECT_TRUE(target.IsActive());
    EXPECT_FALSE(source.IsActive());
    EXPECT_TRUE(target.IsRepeatedArea(&this->d1));
    EXPECT_FALSE(source.IsRepeatedArea(&this->d1));
    this->send(T::KeyDown);
    this->frame();
    EXPECT_EQ(Log_({"D1:0", "D1:frame"}), this->take());
    // A second subscriber here would mean that the source's subscription was left behind.
    EXPECT_EQ(1, this->mgr().dispatcher.numSubscribers());

    // move assignment: the target lets its own registrations go first
    InteractionDispatcher assigned(true, &this->ctx);
    assigned.AddDefaultInteractionArea(&this->d2);
    assigned = std::move(target);
    EXPECT_EQ(1, this->mgr().dispatcher.numSubscribers());
    this->send(T::KeyUp);
    // D2 belonged to the old state of the assigned dispatcher, so only D1 may answer.
    EXPECT_EQ(Log_({"D1:1"}), this->take());

    // A dispatcher that has been moved from cannot be activated again; it stops at an assertion.
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            source.Activate();
        },
        OryolTest::AssertRegex("valid_"));
}

//------------------------------------------------------------------------------
TEST_F(Dispatcher, FatalMisuse) {
    InteractionDispatcher disp(true, &this->ctx);
    disp.AddDefaultInteractionArea(&this->a);
    disp.AddInteractionArea(&this->b, glm::vec4(0), 0);
    // One area is a default and the other has a rectangle. Both add methods must refuse both,
    // since an area may be registered only once in either form.
    for (InteractionArea* area : {(InteractionArea*) &this->a, (InteractionArea*) &this->b}) {
        EXPECT_DEATH(
            {
                OryolTest::reportToStderr();
                disp.AddDefaultInteractionArea(area);
            },
            OryolTest::AssertRegex("!IsRepeatedArea(area)"));
        EXPECT_DEATH(
            {
                OryolTest::reportToStderr();
                disp.AddInteractionArea(area, glm::vec4(0), 1);
            },
            OryolTest::AssertRegex("!IsRepeatedArea(area)"));
    }
    // A missing context is caught in the constructor, before the dispatcher could be used.
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            InteractionDispatcher none(true, nullptr);
        },
        OryolTest::AssertRegex("this->appContext"));
}
