/*
 * Exercises knife::DispatchQueue with real threads: order, length limits, WaitEmpty, destruction
 * and dispatch from inside a task. The tests that need a known moment dispatch a task that parks
 * on a Gate, look at the queue or start more threads while it is held, and then open the gate. The
 * finished flag is set after the gate, so a thread that reads true came back after that task's
 * work. Tasks hold pointers or references to locals declared after the queue, so the queue has to
 * be drained or destroyed before those locals go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "BlockedThread.h"
#include "Gate.h"
#include "knife/DispatchQueue.h"

using vel_testing::Gate;

namespace {

// A task that reports its start, waits for the gate and marks its end.
knife::DispatchQueue::Task Blocking(Gate* started, Gate* release, std::atomic<bool>* finished) {
    // The copy captures the three pointers, not the objects, so the caller keeps the gates and the
    // flag alive until the task has ended.
    return [=] {
        started->Open();
        release->Wait();
        finished->store(true);
    };
}

TEST(DispatchQueueTest, RunsTasksInOrderOneAtATime) {
    knife::DispatchQueue queue(0);
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> producers;
    std::mutex orderMutex;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < 100; ++i) {
                queue.Dispatch([&, p, i] {
                    // fetch_add returns the count before the increment: anything but 0 means
                    // another task is between here and fetch_sub.
                    if (inside.fetch_add(1) != 0) overlap = true;
                    {
                        std::lock_guard<std::mutex> lock(orderMutex);
                        // Packs producer and index into one number: task 37 of producer 2 becomes
                        // 2037, split again below by / and % 1000.
                        order.push_back(p * 1000 + i);
                    }
                    inside.fetch_sub(1);
                });
            }
        });
    }
    // All 400 dispatches must be made before WaitEmpty, which could otherwise return in a gap
    // between two of them.
    for (auto& producer : producers) producer.join();
    queue.WaitEmpty();
    EXPECT_FALSE(overlap);
    ASSERT_EQ(order.size(), 400u);
    // Starting at -1 lets index 0 pass the strict comparison. The order between different
    // producers is left open.
    std::vector<int> last(4, -1);
    for (int value : order) {  // each producer's tasks keep its order
        EXPECT_GT(value % 1000, last[value / 1000]);
        last[value / 1000] = value % 1000;
    }
}

TEST(DispatchQueueTest, UnboundedQueuesNeverBlock) {
    // Zero and a negative length both mean no limit.
    for (int maxLength : {0, -1}) {
        knife::DispatchQueue queue(maxLength);
        Gate started, release;
        std::atomic<bool> finished{false};
        queue.Dispatch(Blocking(&started, &release, &finished));
        std::atomic<int> ran{0};
        for (int i = 0; i < 100; ++i) queue.Dispatch([&ran] { ++ran; });  // returns while the first blocks
        EXPECT_FALSE(finished);
        release.Open();
        // Also keeps the loop body from ending while a task still uses its locals.
        queue.WaitEmpty();
        EXPECT_EQ(ran, 100);
    }
}

TEST(DispatchQueueTest, BoundedDispatchWaitsUntilARunningTaskHasFinished) {
    for (int maxLength : {1, 2}) {
        knife::DispatchQueue queue(maxLength);
        Gate started, release;
        std::atomic<bool> finished{false};
        queue.Dispatch(Blocking(&started, &release, &finished));
        // Fills the queue to its limit: none more for 1, one more for 2.
        for (int i = 1; i < maxLength; ++i) queue.Dispatch([] {});
        started.Wait();
        EXPECT_FALSE(queue.Empty());  // the running task still counts

        bool finishedWhenReturned = false;
        std::thread producer([&] {
            queue.Dispatch([] {});
            // A place must come free by the end of the running task, not by the worker picking it
            // up. The check holds whether the gate opens before or after this Dispatch begins to
            // wait.
            finishedWhenReturned = finished.load();
        });
        release.Open();
        producer.join();
        EXPECT_TRUE(finishedWhenReturned) << "maxLength " << maxLength;
        queue.WaitEmpty();
        EXPECT_TRUE(queue.Empty());
    }
}

TEST(DispatchQueueTest, WaitEmptyReturnsAfterTheRunningTaskIsRemoved) {
    knife::DispatchQueue queue(0);
    queue.WaitEmpty();  // fresh queue: at once
    EXPECT_TRUE(queue.Empty());

    Gate started, release;
    std::atomic<bool> finished{false};
    queue.Dispatch(Blocking(&started, &release, &finished));
    started.Wait();
    bool finishedWhenReturned = false;
    std::thread waiter([&] {
        queue.WaitEmpty();
        finishedWhenReturned = finished.load();
    });
    release.Open();
    waiter.join();
    EXPECT_TRUE(finishedWhenReturned);
}

// The end of one task is what both threads may be waiting for, each for its own condition. If the
// wakeup reached just one of them, a join below would hang.
TEST(DispatchQueueTest, BlockedProducerAndEmptyWaiterBothWake) {
    knife::DispatchQueue queue(1);
    Gate started, release;
    std::atomic<bool> finished{false};
    queue.Dispatch(Blocking(&started, &release, &finished));
    started.Wait();
    std::atomic<bool> secondRan{false};
    std::thread producer([&] { queue.Dispatch([&] { secondRan = true; }); });
    std::thread waiter([&] { queue.WaitEmpty(); });
    release.Open();
    producer.join();
    waiter.join();
    // The waiter may have returned before the second task was queued, so the queue is drained
    // again before secondRan is read.
    queue.WaitEmpty();
    EXPECT_TRUE(secondRan);
}

TEST(DispatchQueueTest, DestructionDropsTasksThatHaveNotStarted) {
    auto queue = std::make_unique<knife::DispatchQueue>(0);
    Gate started, release;
    std::atomic<bool> finished{false};
    queue->Dispatch(Blocking(&started, &release, &finished));
    std::atomic<int> ran{0};
    // Each queued task holds a copy of the pointer, so the use count tells whether the task
    // objects still exist.
    auto tracker = std::make_shared<int>(0);
    for (int i = 0; i < 9; ++i) queue->Dispatch([&ran, tracker] { ++ran; });
    // The first task must be running by now, or it would be dropped with the others and finished
    // would stay false.
    started.Wait();
    std::atomic<pid_t> destroyerId{0};
    std::thread destroyer([&] {
        // Published before reset so that the main thread knows which thread to watch; 0 means not
        // yet known.
        destroyerId = vel_testing::CurrentThreadId();
        queue.reset();
    });
    // The destructor's only wait is its join of the worker, after it has raised its quit flag:
    // the running task ends only then.
    while (destroyerId == 0) std::this_thread::yield();
    ASSERT_TRUE(vel_testing::WaitUntilBlockedInFutex(destroyerId));
    release.Open();
    destroyer.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(tracker.use_count(), 1);  // the dropped tasks were destroyed
}

TEST(DispatchQueueTest, TaskMayDispatchToItsOwnUnboundedQueue) {
    knife::DispatchQueue queue(0);
    std::atomic<int> depth{0};
    std::function<void()> step = [&] {
        // Runs 1 to 4 dispatch again and the fifth does not.
        if (++depth < 5) queue.Dispatch(step);
    };
    queue.Dispatch(step);
    while (depth < 5) std::this_thread::yield();
    // depth reaches 5 inside a task that is still running, and step must not be destroyed under
    // it.
    queue.WaitEmpty();
    EXPECT_EQ(depth, 5);
}

}  // namespace
