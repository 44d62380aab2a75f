/*
 * Tests the message loop: order of delivery, delays, quitting, use from several threads, and what
 * becomes of messages whose looper or handler is gone. A handler makes a message, sending it puts
 * it into the looper's queue, and loop() delivers it on the thread that called it until a handler
 * quits. The recording handler used throughout notes the codes it gets and holds its looper
 * strongly, so tests have to drop that reference for the two to be freed. Messages also carry
 * named values of varying type, which are tested without running a loop.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include "Core/Looper/Handler.h"
#include "Core/Looper/Looper.h"
#include "Core/Looper/Message.h"
#include "Core/Time/Clock.h"
#include "TestUtil.h"

using namespace Oryol;

namespace {

// Lies outside the codes 0 to 49 that the thread test sends, so no ordinary message stops the
// loop.
enum : int32_t { Quit = 99 };

// records the codes it receives; Quit stops the looper
class RecordingHandler : public Handler {
public:
    // The extra owner reference is what keeps the looper alive; once it is reset, the base class
    // does not prevent the looper from being destroyed.
    RecordingHandler(const std::shared_ptr<Looper>& looper_) : Handler(looper_), owner(looper_) {}
    void HandleMessage(const std::shared_ptr<Message>& msg) override {
        this->seen.push_back(msg->what);
        // The callback runs after the code is noted and before the quit check, so messages it
        // sends are queued while the loop is still running.
        if (this->onMessage) {
            this->onMessage(msg);
        }
        if (Quit == msg->what) {
            this->owner->quit();
        }
    }
    std::shared_ptr<Looper> owner;
    std::vector<int32_t> seen;
    std::function<void(const std::shared_ptr<Message>&)> onMessage;
};

struct LooperFixture : public ::testing::Test {
    std::shared_ptr<Looper> looper = std::make_shared<Looper>();
    // Members are initialised in the order of declaration, so the looper has to stand above the
    // handler that receives it.
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>(looper);
    void send(int32_t what, int delayMs = 0) { this->handler->obtainMessage(what)->sendToTarget(delayMs); }
    void TearDown() override {
        // the handler holds the looper strongly; break the cycle
        this->handler->owner.reset();
    }
};

} // namespace

TEST_F(LooperFixture, UndelayedMessagesArriveInSendingOrderAndNestedSendsQueueBehind) {
    handler->onMessage = [this](const std::shared_ptr<Message>& m) {
        if (1 == m->what) {
            // sending from inside a handler while the queue drains must not deadlock
            send(10);
            send(Quit);
        }
    };
    send(1);
    send(2);
    send(3);
    looper->loop();
    // When 1 is delivered, 2 and 3 are already waiting, so the nested 10 and 99 go behind them.
    EXPECT_EQ(handler->seen, (std::vector<int32_t>{1, 2, 3, 10, Quit}));
    EXPECT_FALSE(looper->isRunning());
}

TEST_F(LooperFixture, DelayedSendGoesThroughOneShotTimerAndUndelayedNever) {
    std::vector<int> timersSeen;
    const auto sent = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration delayedAfter{};
    handler->onMessage = [&](const std::shared_ptr<Message>& m) {
        timersSeen.push_back(looper->numPendingTimers());
        if (1 == m->what) {
            delayedAfter = std::chrono::steady_clock::now() - sent;
            send(Quit);
        }
    };
    send(1, 20);
    send(2, 0);
    looper->loop();
    EXPECT_EQ(handler->seen, (std::vector<int32_t>{2, 1, Quit}));
    // while 2 is delivered only the delayed send holds a timer; after firing the timer is gone
    EXPECT_EQ(timersSeen, (std::vector<int>{1, 1, 0}));
    // Sent with 20 ms and checked against 19, which leaves one millisecond for rounding in the
    // timer.
    EXPECT_GE(delayedAfter, std::chrono::milliseconds(19));
}

TEST_F(LooperFixture, QuitDropsTheRestOfTheQueueAndPendingTimers) {
    // At 30 ms this timer is still pending when the loop quits, and the 40 ms sleep below outlasts
    // it.
    send(5, 30);
    send(Quit);
    send(6);
    looper->loop();
    EXPECT_EQ(handler->seen, (std::vector<int32_t>{Quit}));
    // give the dropped timer its time: it must never fire
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(handler->seen, (std::vector<int32_t>{Quit}));
    // a looper runs once; sends after quit are queued and never delivered
    send(7);
    EXPECT_EQ(handler->seen, (std::vector<int32_t>{Quit}));
}

TEST_F(LooperFixture, LoopRunsOnItsOwnThreadAndAcceptsSendsFromOthers) {
    std::thread::id deliveredOn;
    handler->onMessage = [&](const std::shared_ptr<Message>&) { deliveredOn = std::this_thread::get_id(); };
    // The sender may get ahead of this thread, so messages queued before loop() starts have to be
    // delivered too.
    std::thread loopThread([this] { looper->loop(); });
    const std::thread::id loopId = loopThread.get_id();
    std::thread sender([this] {
        for (int i = 0; i < 50; i++) {
            send(i);
        }
        send(Quit);
    });
    sender.join();
    // Joining the loop thread makes its writes to the handler and to deliveredOn visible here;
    // reading them earlier would be a data race.
    loopThread.join();
    // 50 numbered messages and the final Quit. One sender thread means their order is fixed.
    ASSERT_EQ(handler->seen.size(), 51u);
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(handler->seen[i], i);
    }
    EXPECT_EQ(deliveredOn, loopId);
}

TEST(Looper, DestroyingTheLooperFreesQueuedMessagesUndelivered) {
    OryolTest::LogCapture log;
    auto looper = std::make_shared<Looper>();
    auto handler = std::make_shared<RecordingHandler>(looper);
    // Leaves the local pointer as the last strong reference, so that the reset below really
    // destroys the looper.
    handler->owner.reset();
    std::shared_ptr<Message> kept = handler->obtainMessage(7);
    std::shared_ptr<Message> sent = handler->obtainMessage(8);
    // Watches the message without owning it. Once the local pointer is dropped, the queue alone
    // keeps the message alive, so expiry proves that the queue released it.
    std::weak_ptr<Message> queued = sent;
    sent->sendToTarget(0);
    sent.reset();
    kept->sendToTarget(5);
    looper.reset();
    EXPECT_TRUE(queued.expired());
    EXPECT_TRUE(handler->seen.empty());
    // A message may outlive its looper; sending it then does nothing but write the log line
    // checked below.
    kept->sendToTarget(0);
    EXPECT_EQ(log.Count("post message 7, looper not exits now\n"), 1);
}

TEST(Looper, MessagesForAGoneHandlerAreDroppedWithALogLine) {
    OryolTest::LogCapture log;
    auto looper = std::make_shared<Looper>();
    auto stopper = std::make_shared<RecordingHandler>(looper);
    auto gone = std::make_shared<RecordingHandler>(looper);
    gone->owner.reset();
    // Taken while the handler still exists but sent after it has gone, so it is refused when
    // posted. Message 5 was queued in time and is dropped later, at dispatch; hence the two
    // different log lines.
    std::shared_ptr<Message> late = gone->obtainMessage(4);
    gone->obtainMessage(5)->sendToTarget(0);
    gone.reset();
    late->sendToTarget(0);
    stopper->obtainMessage(Quit)->sendToTarget(0);
    looper->loop();
    stopper->owner.reset();
    EXPECT_EQ(log.Count("post message 4, handler not exits now\n"), 1);
    EXPECT_EQ(log.Count("dispatching message 5, found handler doesn't exit now\n"), 1);
    EXPECT_EQ(stopper->seen, (std::vector<int32_t>{Quit}));
}

TEST(Looper, MessageValuesPutFindAndReplace) {
    auto looper = std::make_shared<Looper>();
    auto handler = std::make_shared<RecordingHandler>(looper);
    handler->owner.reset();
    std::shared_ptr<Message> m = handler->obtainMessage(3);
    EXPECT_EQ(m->what, 3);
    EXPECT_EQ(m->Target(), handler);
    // Put returns the message itself, which allows chaining, and a second value under the same
    // name replaces the first.
    EXPECT_EQ(m->Put("interval", 16.67)->Put("interval", 33.33), m);
    double d = 0.0;
    ASSERT_TRUE(m->Find("interval", &d));
    EXPECT_DOUBLE_EQ(d, 33.33);
    double untouched = -1.0;
    EXPECT_FALSE(m->Find("missing", &untouched));
    EXPECT_EQ(untouched, -1.0);
    int calls = 0;
    // The type is spelled out so that the value is stored as a Closure, the type Find asks for
    // below, and not as the lambda's own type.
    m->Put<Closure>("closure", [&calls] { calls++; });
    Closure c;
    ASSERT_TRUE(m->Find("closure", &c));
    c();
    EXPECT_EQ(calls, 1);

    Any a(2.5);
    Any b;
    EXPECT_TRUE(b.Empty());
    EXPECT_TRUE(b.Is<void>());
    // The copy is independent: giving a new value of another type to a afterwards must leave the
    // double in b.
    b = a;
    a = Any(Clock::TimePoint(std::chrono::seconds(3)));
    EXPECT_TRUE(b.Is<double>());
    EXPECT_DOUBLE_EQ(b.AnyCast<double>(), 2.5);
    EXPECT_TRUE(a.Is<Clock::TimePoint>());
    // Self-assignment must not destroy the value before copying it.
    b = b;
    EXPECT_DOUBLE_EQ(b.AnyCast<double>(), 2.5);
}

TEST(LooperDeathTest, MisuseIsAnEngineAssertion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            auto looper = std::make_shared<Looper>();
            auto handler = std::make_shared<RecordingHandler>(looper);
            handler->obtainMessage(1)->sendToTarget(-1);
        },
        OryolTest::AssertRegex("ms >= 0"));
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            Any a(1.0);
            a.AnyCast<Closure>();
        },
        OryolTest::AssertRegex("Is<U>()"));
    // quit() belongs to the thread that runs the loop. The helper thread is joined inside the
    // handler, so its call happens while the loop is running.
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            auto looper = std::make_shared<Looper>();
            auto handler = std::make_shared<RecordingHandler>(looper);
            // quit from a thread that does not run the loop
            handler->onMessage = [&](const std::shared_ptr<Message>&) { std::thread([&] { looper->quit(); }).join(); };
            handler->obtainMessage(1)->sendToTarget(0);
            looper->loop();
        },
        OryolTest::AssertRegex("mThreadID == this_thread::get_id()"));
}
