/*
 * Checks when a VideoQueue hands sample groups to its render callback, using a clock that moves
 * only when the test moves it. The queue delivers from its own thread, so a test queues a group,
 * waits until that thread sleeps towards the expected deadline, advances the clock and waits for
 * the delivery count. A waiting group goes out 5 ms of media time before its due time, which is
 * why the expected waits are 5 short.
 */
#include "editor2/preview2/VideoQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeClockMaster.h"
#include "LogCapture.h"
#include "ManualClock.h"

namespace {

using vel_testing::CaptureLog;
using vel_testing::ManualClock;

// The group has one sample without a picture, and fixed details that the first test finds again in
// the presented record. Leaving intervalMs at AV_NOPTS_VALUE means no frame duration is given.
std::shared_ptr<vel::VideoSampleGroup> Group(int64_t mediaTimeMs, int64_t intervalMs = AV_NOPTS_VALUE) {
    auto sample = std::make_shared<vel::MediaSample>(std::shared_ptr<AVFrame>());
    auto meta = sample->GetMeta();
    meta->mediaTimeMs = mediaTimeMs;
    meta->trackName = "vtrack_0";
    meta->clipIndex = 2;
    meta->sourceTimeMs = mediaTimeMs + 700;
    meta->mediaTimeDeltaMs = 33;
    meta->scaledFrameDurationMs = intervalMs;
    return std::make_shared<vel::VideoSampleGroup>(std::vector<std::shared_ptr<vel::MediaSample>>{sample});
}

// Records every delivery with the manual clock's time; a delivery can be held at a gate.
class Deliveries {
public:
    explicit Deliveries(std::shared_ptr<ManualClock> time) : time_(std::move(time)) {}

    // Runs on the queue's thread. entered_ is set before the gate so a test can tell that a
    // delivery has begun, and the wait gives up the mutex so Release can get in. Time and event
    // are recorded after the gate, so a held delivery counts only once it is let through.
    void operator()(const std::shared_ptr<vel::VideoSampleGroup>& group) {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holding_; });
        times_.push_back(group->samples.front()->GetMeta()->mediaTimeMs);
        deliveredAtNs_.push_back(time_->NowNs());
        events_.push_back("delivered");
        changed_.notify_all();
    }

    // The limit is in real time, so a delivery that never comes fails the test instead of hanging
    // it.
    bool AwaitCount(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return times_.size() >= n; });
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_.size();
    }
    int64_t LastTime() {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_.back();
    }
    int64_t LastDeliveredAtNs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return deliveredAtNs_.back();
    }

    // Holds the next deliveries inside the render callback until Release.
    void Hold() {
        // Clears entered_ because earlier deliveries have set it, and AwaitEntered would otherwise
        // return at once.
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = true;
        entered_ = false;
    }
    bool AwaitEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return entered_; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    // Goes into the same list as the deliveries, so Events shows which came first.
    void Note(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    std::shared_ptr<ManualClock> time_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool entered_ = false;
    std::vector<int64_t> times_;
    std::vector<int64_t> deliveredAtNs_;
    std::vector<std::string> events_;
};

struct VideoQueueTest : testing::Test {
    void Make(double rate = 1.0, int32_t mode = vel::kPaceByClock) {
        queue =
            std::make_unique<vel::VideoQueue>([this](const auto& group) { deliveries(group); }, 0, rate, mode, time);
    }
    // Queues a group that is delivered at once, being the first one.
    void DeliverFirst() {
        queue->QueueSampleGroup(Group(0), false);
        ASSERT_TRUE(deliveries.AwaitCount(1));
    }

    std::shared_ptr<ManualClock> time = std::make_shared<ManualClock>();
    Deliveries deliveries{time};
    // Outlives the queue that it may lead.
    vel_testing::FakeClockMaster master;
    // Declared last so it is destroyed first: its thread may call into deliveries until it ends.
    std::unique_ptr<vel::VideoQueue> queue;
};

TEST_F(VideoQueueTest, FirstGroupIsDeliveredAtOnceAlsoWhilePausedAndAfterReset) {
    Make();
    queue->Pause();
    // The manual clock does not move in this test, so an equal delivery time shows that nothing
    // was waited for. After the reset the next group counts as the first again.
    const int64_t start = time->NowNs();
    queue->QueueSampleGroup(Group(5000), false);
    ASSERT_TRUE(deliveries.AwaitCount(1));
    EXPECT_EQ(deliveries.LastDeliveredAtNs(), start);
    queue->WaitEmpty();  // the record is written after the callback
    const vel::PresentedRecord shown = queue->GetLastPresented();
    EXPECT_EQ(shown.time, 5000);
    EXPECT_EQ(shown.trackName, "vtrack_0");
    EXPECT_EQ(shown.clipIndex, 2);
    EXPECT_EQ(shown.sourceTimeMs, 5700);
    EXPECT_EQ(shown.mediaTimeDeltaMs, 33);

    queue->ResetQueue();
    EXPECT_EQ(queue->GetLastPresented().time, AV_NOPTS_VALUE);
    EXPECT_FALSE(queue->IsRunning());
    EXPECT_EQ(queue->GetMediaTime(), 0);
    queue->QueueSampleGroup(Group(7000), false);
    ASSERT_TRUE(deliveries.AwaitCount(2));
    EXPECT_EQ(deliveries.LastTime(), 7000);
    EXPECT_EQ(deliveries.LastDeliveredAtNs(), start);
}

TEST_F(VideoQueueTest, PausedQueueHoldsTheNextGroupUntilStartOrFlush) {
    Make();
    queue->Pause();
    DeliverFirst();

    // Held while paused, polling every 10 ms; a flush drops it.
    queue->QueueSampleGroup(Group(0), false);
    ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(10)));
    time->AdvanceMs(10);
    // A second wait at the same distance shows that the thread polled, found the clock still
    // paused and kept the group.
    ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(10)));
    EXPECT_EQ(deliveries.Count(), 1u);
    queue->BeginFlush();
    EXPECT_TRUE(queue->IsFlushing());
    queue->EndFlush();
    EXPECT_FALSE(queue->IsFlushing());
    EXPECT_EQ(deliveries.Count(), 1u);

    // An immediate group also waits for the clock, but survives the flush.
    queue->QueueSampleGroup(Group(1), true);
    ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(10)));
    queue->BeginFlush();
    queue->EndFlush();
    // EndFlush returns only after the group has been presented, so the count can be read without
    // waiting.
    ASSERT_EQ(deliveries.Count(), 2u);
    EXPECT_EQ(deliveries.LastTime(), 1);

    // Resuming releases a held group at the next poll.
    queue->QueueSampleGroup(Group(2), false);
    ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(10)));
    queue->Start(0);
    // Start does not wake the waiting thread; it sees the running clock at its next poll.
    EXPECT_EQ(deliveries.Count(), 2u);
    time->AdvanceMs(10);
    ASSERT_TRUE(deliveries.AwaitCount(3));
    EXPECT_EQ(deliveries.LastTime(), 2);
}

TEST_F(VideoQueueTest, EarlyWaitsAreDividedByTheRate) {
    Make(2.0);
    DeliverFirst();
    const int64_t start = time->NowNs();
    queue->QueueSampleGroup(Group(105), false);
    // (105 - 5) / 2
    ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(50))) << "waiting on " << testing::PrintToString(time->Deadlines());
    time->AdvanceMs(50);
    ASSERT_TRUE(deliveries.AwaitCount(2));
    EXPECT_EQ(deliveries.LastDeliveredAtNs(), start + 50 * ManualClock::kMs);
    EXPECT_EQ(queue->GetMediaTime(), 100);
}

// Lateness decides only about the log line and the clock, not about delivery. The first round
// moves the clock to 400 for a group due at 100, which sets it back to 100; the second goes from
// there to 1250 and back to 1100; at 8 ms late the clock keeps its 2108.
TEST_F(VideoQueueTest, LateGroupsAreDeliveredAndPullTheClockBack) {
    Make();
    DeliverFirst();
    struct Case {
        int64_t lateMs;
        bool logs;
        bool pulledBack;
    };
    int64_t groupTime = 100;
    size_t delivered = 1;
    for (const Case& c : std::vector<Case>{{300, true, true}, {150, false, true}, {8, false, false}}) {
        SCOPED_TRACE(c.lateMs);
        const int64_t media = queue->GetMediaTime();
        time->AdvanceMs(groupTime + c.lateMs - media);
        const auto logged = CaptureLog([&] {
            queue->QueueSampleGroup(Group(groupTime), false);
            ASSERT_TRUE(deliveries.AwaitCount(++delivered));
        });
        const std::string line = "VideoQueue queue sample, sample too late: " + std::to_string(c.lateMs) +
                                 "ms, sample time: " + std::to_string(groupTime) +
                                 "ms, media time: " + std::to_string(groupTime + c.lateMs) + "ms";
        EXPECT_EQ(logged.out.find(line) != std::string::npos, c.logs) << logged.out;
        EXPECT_EQ(queue->GetMediaTime(), c.pulledBack ? groupTime : groupTime + c.lateMs);
        groupTime += 1000;
    }
}

// With a master leading, 400 makes the first group 300 late, yet the media time stays 400. The
// group for 500 waits 500 - 400 - 5 = 95, and another 95 after the first advance, since the master
// has not moved.
TEST_F(VideoQueueTest, ALedClockPacesTheGroupsAndALateOneLeavesItAlone) {
    Make();
    master.leads = true;
    queue->SetMaster(&master);
    DeliverFirst();
    master.ms = 400;
    queue->QueueSampleGroup(Group(100), false);
    ASSERT_TRUE(deliveries.AwaitCount(2));
    EXPECT_EQ(queue->GetMediaTime(), 400);

    // Held until the master reaches it, however far the monotonic clock goes.
    queue->QueueSampleGroup(Group(500), false);
    ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(95)));
    time->AdvanceMs(95);
    ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(95)));
    EXPECT_EQ(deliveries.Count(), 2u);
    // Set before the advance, because the thread reads the master when it wakes; 495 is within 5
    // of the group's 500.
    master.ms = 495;
    time->AdvanceMs(95);
    ASSERT_TRUE(deliveries.AwaitCount(3));
}

// The warning reports the wait with the 5 ms already taken off. Flushing and stopping both end the
// wait and drop the group, without the clock having to move.
TEST_F(VideoQueueTest, FarEarlyGroupWarnsAndWaitsUntilFlushOrStop) {
    Make();
    DeliverFirst();
    const auto logged = CaptureLog([&] {
        queue->QueueSampleGroup(Group(20000), false);
        ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(19995)));
    });
    EXPECT_NE(logged.err.find("VideoQueue queue sample, sample too early: 19995ms, sample time: 20000ms, media time: "
                              "0ms"),
              std::string::npos)
        << logged.err;
    queue->BeginFlush();
    queue->EndFlush();
    EXPECT_EQ(deliveries.Count(), 1u);

    CaptureLog([&] {
        queue->QueueSampleGroup(Group(20000), false);
        ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(19995)));
    });
    queue->Stop();
    queue->WaitEmpty();
    EXPECT_EQ(deliveries.Count(), 1u);
}

TEST_F(VideoQueueTest, StoppedQueueTakesNoGroup) {
    Make();
    queue->Stop();
    queue->QueueSampleGroup(Group(0), true);  // would be delivered at once as the first group
    queue->WaitEmpty();
    EXPECT_EQ(deliveries.Count(), 0u);
    EXPECT_EQ(queue->GetLastPresented().time, AV_NOPTS_VALUE);
}

TEST_F(VideoQueueTest, EndFlushReturnsAfterTheGroupBeingPresented) {
    Make();
    queue->Pause();
    DeliverFirst();
    deliveries.Hold();
    queue->QueueSampleGroup(Group(40), true);
    ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(10)));
    queue->BeginFlush();
    ASSERT_TRUE(deliveries.AwaitEntered());  // the immediate group is being delivered
    // EndFlush blocks until the held delivery is finished, and this thread has to open the gate,
    // so the flush ends on another one. Whichever runs first, its note has to come after the
    // second delivery.
    std::thread flusher([&] {
        queue->EndFlush();
        deliveries.Note("flush ended");
    });
    deliveries.Release();
    flusher.join();
    EXPECT_EQ(deliveries.Events(), (std::vector<std::string>{"delivered", "delivered", "flush ended"}));

    // Nothing presenting: EndFlush returns at once.
    queue->EndFlush();
    EXPECT_FALSE(queue->IsFlushing());
}

// The frame duration wins over the next group's media time: the wait is 40 - 5 = 35 and not 500 -
// 5 = 495.
TEST_F(VideoQueueTest, ScaledFrameDurationSetsTheNextDueTime) {
    Make();
    DeliverFirst();
    queue->QueueSampleGroup(Group(0, 40), false);  // due now; the next one is due 40 ms later
    ASSERT_TRUE(deliveries.AwaitCount(2));
    queue->QueueSampleGroup(Group(500), false);
    ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(35))) << testing::PrintToString(time->Deadlines());
    time->AdvanceMs(35);
    ASSERT_TRUE(deliveries.AwaitCount(3));
    EXPECT_EQ(deliveries.LastTime(), 500);
}

// The manual clock is not advanced here, so the group for 3000 arrives only if the queue does not
// wait for it, and the media time jumps to it.
TEST_F(VideoQueueTest, PacingByVideoMovesTheClockToEachGroup) {
    Make(1.0, vel::kPaceByVideo);
    EXPECT_EQ(queue->GetState(), vel::kPaceByVideo);
    DeliverFirst();
    queue->QueueSampleGroup(Group(3000), false);
    ASSERT_TRUE(deliveries.AwaitCount(2));
    EXPECT_EQ(queue->GetMediaTime(), 3000);
}

TEST_F(VideoQueueTest, DestroyingTheQueueEndsAWait) {
    Make();
    DeliverFirst();
    CaptureLog([&] {
        queue->QueueSampleGroup(Group(60000), false);
        ASSERT_TRUE(time->AwaitWaiterAt(time->InMs(59995)));
    });
    // Destruction has to end the wait by itself, as the clock stays put, and to drop the group.
    queue.reset();
    EXPECT_EQ(deliveries.Count(), 1u);
}

}  // namespace
