/*
 * Tests the queue whose producer callback runs on a thread of its own and marks the final item
 * through its bool argument. Covered are order, how far the producer works ahead, destruction
 * during a call or with a full queue, and the misuses that end the process. Values shared between
 * the two threads are atomic or passed through gates, and no test relies on sleeping.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <string>

#include "BlockedThread.h"
#include "Gate.h"
#include "knife/AutoQueue.h"

namespace {

TEST(AutoQueueTest, DeliversItemsInOrderUpToTheLastOne) {
    // Atomic because the callback counts on the producer's thread while the test reads it here.
    std::atomic<int> calls{0};
    knife::AutoQueue<std::string> queue(4, [&calls](bool* last) {
        EXPECT_FALSE(*last);
        const int n = calls++;
        *last = n == 9;
        return "item" + std::to_string(n);
    });
    EXPECT_EQ(calls, 0);  // no thread before the first Next
    for (int i = 0; i < 10; ++i) EXPECT_EQ(queue.Next(), "item" + std::to_string(i));
    // Setting the flag on call number 9, counted from 0, stops the producer: no eleventh call is
    // made.
    EXPECT_EQ(calls, 10);
}

TEST(AutoQueueTest, CapacityOneWorksAtMostOneItemAhead) {
    std::atomic<int> requested{0};
    std::atomic<bool> tooFarAhead{false};
    int produced = 0;
    knife::AutoQueue<int> queue(1, [&](bool* last) {
        // Item n may only be made once item n-1 has been taken, i.e. inside the n-th Next.
        if (produced > requested.load()) tooFarAhead = true;
        *last = produced == 49;
        return produced++;
    });
    for (int i = 0; i < 50; ++i) {
        // Counted before Next, because the producer may start on the following item as soon as
        // Next takes one. During the first Next requested is 1, so making item 1 is allowed and
        // item 2 would be too early.
        ++requested;
        EXPECT_EQ(queue.Next(), i);
    }
    EXPECT_FALSE(tooFarAhead);
}

TEST(AutoQueueTest, DestructionWaitsForTheProducerCallInProgress) {
    vel_testing::Gate inCall, release;
    std::atomic<bool> callReturned{false};
    // Declared outside the block so that it outlives the queue, whose destructor needs this thread
    // to open the gate.
    std::thread opener;
    {
        knife::AutoQueue<int> queue(8, [&, calls = 0](bool*) mutable {
            // The first call returns at once for the Next below; the second, working ahead, is the
            // one held open.
            if (++calls == 2) {
                inCall.Open();
                release.Wait();
                callReturned = true;
            }
            return calls;
        });
        EXPECT_EQ(queue.Next(), 1);
        // Without this wait the queue could be destroyed before the second call begins, and the
        // callback would then never report its return.
        inCall.Wait();
        // The gate opens only once this thread is blocked in the destructor's join.
        opener = std::thread([&, owner = vel_testing::CurrentThreadId()] {
            EXPECT_TRUE(vel_testing::WaitUntilBlockedInFutex(owner));
            release.Open();
        });
    }  // joins the producer, whose call ends only when the gate opens
    // True here proves that the destructor did not return before the callback had finished.
    EXPECT_TRUE(callReturned);
    opener.join();
}

TEST(AutoQueueTest, DestructionWithAFullQueueDropsItems) {
    auto item = std::make_shared<int>(1);
    {
        knife::AutoQueue<std::shared_ptr<int>> queue(3, [item](bool*) { return item; });
        queue.Next();
        queue.StartExecutor();  // already started: no second thread
    }
    // The callback's captured pointer and the items still queued are all released, leaving the
    // test's own pointer.
    EXPECT_EQ(item.use_count(), 1);
}

TEST(AutoQueueDeathTest, NextAfterTheLastItemEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The queue is built inside the statement, so its thread starts in the child process that is
    // expected to die.
    EXPECT_DEATH(
        {
            knife::AutoQueue<int> queue(2, [](bool* last) {
                *last = true;
                return 1;
            });
            queue.Next();
            queue.Next();
        },
        "\\[Check failed \\(!lastOneConsumed_\\) AutoQueue\\.h:[0-9]+\\]");
}

// The statement includes a Next, so the test passes whether the capacity is checked on
// construction or on first use.
TEST(AutoQueueDeathTest, ZeroCapacityEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            knife::AutoQueue<int> queue(0, [](bool*) { return 1; });
            queue.Next();
        },
        "\\[Check failed \\(queueSize_ > 0\\) AutoQueue\\.h:[0-9]+\\]");
}

}  // namespace
