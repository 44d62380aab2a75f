#include "eventloop/EventDispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

namespace vel {
namespace {

using std::chrono::milliseconds;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kMarker = 1000;  // data "done": std::promise<void>*
constexpr int kBlock = 1001;   // data "started": std::promise<void>*, "release": std::shared_future<void>*

struct Handled {
    int type;
    int64_t atNs;
    std::thread::id thread;
};

// Records every event; markers and blockers let the test wait for the loop without sleeping.
class RecordingHandler : public EventHandler {
public:
    std::function<void(const std::shared_ptr<Event>&)> onEvent;

    void HandleEvent(const std::shared_ptr<Event>& event) override {
        if (event->GetType() == kMarker) {
            std::promise<void>* done = nullptr;
            event->GetDataCopy("done", done);
            done->set_value();
            return;
        }
        if (event->GetType() == kBlock) {
            std::promise<void>* started = nullptr;
            std::shared_future<void>* release = nullptr;
            event->GetDataCopy("started", started);
            event->GetDataCopy("release", release);
            started->set_value();
            release->wait();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handled_.push_back({event->GetType(), EventClockNowNs(), std::this_thread::get_id()});
        }
        if (onEvent) onEvent(event);
    }

    std::vector<Handled> handled() {
        std::lock_guard<std::mutex> lock(mutex_);
        return handled_;
    }
    std::vector<int> types() {
        std::vector<int> out;
        for (const auto& h : handled()) out.push_back(h.type);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<Handled> handled_;
};

class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher_ = std::make_shared<EventDispatcher>();
        dispatcher_->SetName("test");
        dispatcher_->Run();
        handler_ = std::make_shared<RecordingHandler>();
    }
    void TearDown() override {
        if (blockRelease_) Unblock();
        dispatcher_->Stop();
        dispatcher_->Release();
    }

    std::shared_ptr<Event> Make(int type) { return NewEvent(type, handler_, dispatcher_); }

    // Waits until everything posted before has been handled (or armed, for delayed events).
    void Sync() {
        std::promise<void> done;
        Make(kMarker)->SetData("done", &done)->Post();
        done.get_future().wait();
    }

    // Keeps the loop thread busy in a handler until Unblock.
    void Block() {
        std::promise<void> started;
        blockRelease_ = std::make_unique<std::promise<void>>();
        blockFuture_ = blockRelease_->get_future().share();
        Make(kBlock)->SetData("started", &started)->SetData("release", &blockFuture_)->Post();
        started.get_future().wait();
    }
    void Unblock() {
        blockRelease_->set_value();
        blockRelease_.reset();
    }

    std::shared_ptr<EventDispatcher> dispatcher_;
    std::shared_ptr<RecordingHandler> handler_;
    std::unique_ptr<std::promise<void>> blockRelease_;
    std::shared_future<void> blockFuture_;
};

TEST_F(EventDispatcherTest, UndelayedEventsRunInPostingOrderOnTheLoopThread) {
    std::vector<int> posted;
    for (int i = 0; i < 200; ++i) {
        Make(i)->Post();
        posted.push_back(i);
    }
    Sync();
    EXPECT_EQ(handler_->types(), posted);
    for (const auto& h : handler_->handled()) EXPECT_NE(h.thread, std::this_thread::get_id());
}

TEST_F(EventDispatcherTest, EventsPostedFromManyThreadsKeepEachThreadsOrder) {
    constexpr int kThreads = 4, kPerThread = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) Make(t * kPerThread + i)->Post();
        });
    }
    for (auto& thread : threads) thread.join();
    Sync();
    auto types = handler_->types();
    ASSERT_EQ(types.size(), static_cast<size_t>(kThreads * kPerThread));
    std::vector<int> last(kThreads, -1);
    for (int type : types) {
        EXPECT_GT(type % kPerThread, last[type / kPerThread]);
        last[type / kPerThread] = type % kPerThread;
    }
}

TEST_F(EventDispatcherTest, EventPostedByAHandlerRunsInTheSamePass) {
    handler_->onEvent = [this](const std::shared_ptr<Event>& event) {
        if (event->GetType() == 1) CopyEvent(event, 2)->Post();
    };
    // Both are queued before the loop takes the first, so the copy lands behind 3.
    Block();
    Make(1)->Post();
    Make(3)->Post();
    Unblock();
    Sync();
    Sync();  // the copy was queued behind the first marker
    EXPECT_EQ(handler_->types(), (std::vector<int>{1, 3, 2}));
}

TEST_F(EventDispatcherTest, DelayIsMeasuredFromThePostNotFromThePickUp) {
    Block();
    // "passed" goes first: events already due when the loop picks them up run in the order they
    // were posted, and a busy machine may hold the loop past B's due time too.
    auto passed = Make(3);
    passed->PostWithDelay(5);
    const int64_t postedB = EventClockNowNs();
    auto b = Make(1);
    b->PostWithDelay(60);
    EXPECT_EQ(b->GetDelay(), 60);
    EXPECT_GE(b->GetDueTimeNs(), postedB + 60 * 1000000LL);
    // Let time pass while the loop is busy: B's and "passed"'s clocks run from their posts.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + milliseconds(40));
    const int64_t postedC = EventClockNowNs();
    Make(2)->PostWithDelay(40);
    std::promise<void> secondDone;
    handler_->onEvent = [&](const std::shared_ptr<Event>& event) {
        if (event->GetType() == 2) secondDone.set_value();
    };
    Unblock();
    secondDone.get_future().wait();

    auto handled = handler_->handled();
    ASSERT_EQ(handled.size(), 3u);
    // "passed" was already due when the loop picked it up; B is due before C only when its delay
    // counts from its own post.
    EXPECT_EQ(handled[0].type, 3);
    EXPECT_EQ(handled[1].type, 1);
    EXPECT_EQ(handled[2].type, 2);
    EXPECT_GE(handled[1].atNs - postedB, 60 * 1000000LL);
    EXPECT_GE(handled[2].atNs - postedC, 40 * 1000000LL);
}

TEST_F(EventDispatcherTest, CancelRemovesAQueuedEvent) {
    Block();
    auto b = Make(1);
    b->Post();
    Make(2)->Post();
    ::testing::internal::CaptureStdout();
    b->Cancel();
    std::string log = ::testing::internal::GetCapturedStdout();
    Unblock();
    Sync();
    EXPECT_THAT(log, HasSubstr("cancel event success."));
    EXPECT_EQ(handler_->types(), std::vector<int>{2});
}

TEST_F(EventDispatcherTest, CancelOfADispatchedEventOnlyLogs) {
    auto a = Make(7);
    a->Post();
    Sync();
    ::testing::internal::CaptureStdout();
    a->Cancel();
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                HasSubstr("cancel no delay event failed. type:7not found in queue"));
    EXPECT_EQ(handler_->types(), std::vector<int>{7});
}

TEST_F(EventDispatcherTest, CancelledTimersNeverFire) {
    auto fromTest = Make(1);
    fromTest->PostWithDelay(20);
    auto fromHandler = Make(2);
    fromHandler->PostWithDelay(20);
    Sync();  // both timers are armed now
    // The loop stays busy while the cancels are made, so that no timer can fire first however
    // long a busy machine takes; 3 runs in the same pass as the block, before any timer.
    Block();

    ::testing::internal::CaptureStdout();
    fromTest->Cancel();
    handler_->onEvent = [&](const std::shared_ptr<Event>& event) {
        if (event->GetType() == 3) fromHandler->Cancel();
    };
    Make(3)->Post();
    Unblock();
    Sync();
    fromTest->Cancel();  // a second cancel finds nothing
    std::string log = ::testing::internal::GetCapturedStdout();

    std::promise<void> later;
    handler_->onEvent = [&](const std::shared_ptr<Event>& event) {
        if (event->GetType() == 4) later.set_value();
    };
    Make(4)->PostWithDelay(60);
    later.get_future().wait();

    EXPECT_EQ(handler_->types(), (std::vector<int>{3, 4}));
    EXPECT_THAT(log, HasSubstr("cancel timer event success."));
    EXPECT_THAT(log, HasSubstr("cancel timer event failed. extra data not set"));
}

TEST_F(EventDispatcherTest, TimerFiresAgainAfterARepost) {
    std::promise<void> fired;
    int count = 0;
    handler_->onEvent = [&](const std::shared_ptr<Event>& event) {
        if (++count == 2)
            fired.set_value();
        else
            event->PostWithDelay(1);
    };
    Make(1)->PostWithDelay(1);
    fired.get_future().wait();
    EXPECT_EQ(handler_->types(), (std::vector<int>{1, 1}));
}

TEST_F(EventDispatcherTest, StopFromAHandlerEndsTheLoopAfterThatHandler) {
    handler_->onEvent = [this](const std::shared_ptr<Event>& event) {
        if (event->GetType() == 1) dispatcher_->Stop();
    };
    Block();
    Make(1)->Post();
    Make(2)->Post();
    ::testing::internal::CaptureStdout();
    Unblock();
    dispatcher_->Release();
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(handler_->types(), std::vector<int>{1});
    EXPECT_THAT(log, HasSubstr("[test] event break event:0"));
    EXPECT_THAT(log, HasSubstr("[test] thread exit ..."));
    EXPECT_THAT(log, HasSubstr("[test] dispatcher release"));
    EXPECT_FALSE(dispatcher_->IsRunning());
}

TEST_F(EventDispatcherTest, StopFromAnotherThreadEndsTheLoopOnItsNextPass) {
    Block();
    std::weak_ptr<Event> queued = [&] {
        auto event = Make(1);
        event->Post();
        return std::weak_ptr<Event>(event);
    }();
    std::weak_ptr<Event> timer = [&] {
        auto event = Make(2);
        event->PostWithDelay(60000);
        return std::weak_ptr<Event>(event);
    }();
    ::testing::internal::CaptureStdout();
    dispatcher_->Stop();
    dispatcher_->Stop();  // a second Stop does nothing
    Unblock();
    dispatcher_->Release();
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(handler_->types().empty());
    EXPECT_THAT(log, HasSubstr("[test]event_base_loopbreak: 0"));
    // Release dropped what was left.
    EXPECT_TRUE(queued.expired());
    EXPECT_TRUE(timer.expired());
}

TEST_F(EventDispatcherTest, ReleaseDropsArmedTimers) {
    std::weak_ptr<Event> timer = [&] {
        auto event = Make(2);
        event->PostWithDelay(60000);
        return std::weak_ptr<Event>(event);
    }();
    Sync();
    EXPECT_FALSE(timer.expired());
    dispatcher_->Stop();
    dispatcher_->Release();
    EXPECT_TRUE(timer.expired());
    EXPECT_TRUE(handler_->types().empty());
}

TEST_F(EventDispatcherTest, PostingAfterStopIsRefused) {
    dispatcher_->Stop();
    ::testing::internal::CaptureStderr();
    Make(5)->Post();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("try to regsiter when not runnig:test what:5"));
    dispatcher_->Release();
    ::testing::internal::CaptureStderr();
    Make(6)->PostWithDelay(10);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("try to regsiter when not runnig:test what:6"));
    EXPECT_TRUE(handler_->types().empty());
}

TEST_F(EventDispatcherTest, RunAgainAfterRelease) {
    dispatcher_->Stop();
    dispatcher_->Release();
    dispatcher_->Run();
    Make(1)->Post();
    Sync();
    EXPECT_EQ(handler_->types(), std::vector<int>{1});
}

TEST_F(EventDispatcherTest, EventOfADestroyedHandlerIsDropped) {
    auto gone = std::make_shared<RecordingHandler>();
    auto now = NewEvent(1, gone, dispatcher_);
    auto later = NewEvent(2, gone, dispatcher_);
    Block();
    now->Post();
    later->PostWithDelay(1);
    gone.reset();
    std::promise<void> done;
    handler_->onEvent = [&](const std::shared_ptr<Event>&) { done.set_value(); };
    ::testing::internal::CaptureStdout();
    Unblock();
    Make(3)->PostWithDelay(30);
    done.get_future().wait();
    std::string log = ::testing::internal::GetCapturedStdout();
    size_t first = log.find("invalid handler session ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("invalid handler session ", first + 1), std::string::npos);
}

TEST_F(EventDispatcherTest, EventOfADestroyedDispatcherIsDropped) {
    auto other = std::make_shared<EventDispatcher>();
    auto event = NewEvent(1, handler_, other);
    other.reset();
    ::testing::internal::CaptureStdout();
    event->Post();
    event->Cancel();
    std::string log = ::testing::internal::GetCapturedStdout();
    size_t first = log.find("weak dispatcher is invalid now");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("weak dispatcher is invalid now", first + 1), std::string::npos);
}

TEST(EventTest, DataChainsCopiesAndChecksTypes) {
    auto handler = std::make_shared<RecordingHandler>();
    auto dispatcher = std::make_shared<EventDispatcher>();
    auto event = NewEvent(1, handler, dispatcher)->SetData("mediaTimeMs", 40LL)->SetData("serialId", 3);
    event->SetData("serialId", 4);

    long long mediaTime = 0;
    int serial = 0;
    EXPECT_TRUE(event->GetDataCopy("mediaTimeMs", mediaTime));
    EXPECT_TRUE(event->GetDataCopy("serialId", serial));
    EXPECT_EQ(mediaTime, 40);
    EXPECT_EQ(serial, 4);

    ::testing::internal::CaptureStdout();
    int missing = 9;
    EXPECT_FALSE(event->GetDataCopy("nope", missing));
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("unable to find key: nope"));
    EXPECT_EQ(missing, 9);

    ::testing::internal::CaptureStderr();
    bool wrong = false;
    EXPECT_THROW(event->GetDataCopy("serialId", wrong), std::bad_cast);
    ::testing::internal::GetCapturedStderr();

    auto copy = CopyEvent(event, 8);
    EXPECT_EQ(copy->GetType(), 8);
    EXPECT_EQ(copy->GetDelay(), 0);
    EXPECT_EQ(copy->GetHandler(), handler);
    EXPECT_TRUE(copy->GetDataCopy("serialId", serial));
    EXPECT_EQ(serial, 4);
    copy->SetData("serialId", 5);
    EXPECT_TRUE(event->GetDataCopy("serialId", serial));
    EXPECT_EQ(serial, 4);
}

TEST(EventDispatcherDeath, MisuseEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            EventDispatcher dispatcher;
            dispatcher.Run();
            dispatcher.Run();
        },
        "Run while a loop thread is attached");
    EXPECT_DEATH(
        {
            auto dispatcher = std::make_shared<EventDispatcher>();
            dispatcher->Run();
            dispatcher->Stop();
            dispatcher.reset();
        },
        "without Release");
    EXPECT_DEATH(
        {
            struct Releaser : EventHandler {
                std::shared_ptr<EventDispatcher> dispatcher;
                void HandleEvent(const std::shared_ptr<Event>&) override { dispatcher->Release(); }
            };
            auto dispatcher = std::make_shared<EventDispatcher>();
            auto releaser = std::make_shared<Releaser>();
            releaser->dispatcher = dispatcher;
            dispatcher->Run();
            NewEvent(1, releaser, dispatcher)->Post();
            std::promise<void> never;
            never.get_future().wait();
        },
        "Release on the loop thread");
}

}  // namespace
}  // namespace vel
