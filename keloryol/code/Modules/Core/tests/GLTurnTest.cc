/*
 * Checks that the GL turn is a lock owned by one thread, which that thread can take again and can
 * hand over for a while. The guards take effect through scope, so the nested blocks set the order
 * of taking and giving back. Questions about other threads are asked on real threads, and promises
 * or deadlines fix the order of events between them.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include "Core/GLTurn.h"

using namespace Oryol;

namespace {

// Held() answers for the calling thread, so the question is put on a new thread; get() waits for
// its answer.
bool
heldElsewhere() {
    return std::async(std::launch::async, [] { return GLTurn::Held(); }).get();
}

TEST(GLTurn, OneThreadHoldsItAtATimeAndTakesItAgainInsideItsOwnTurn) {
    EXPECT_FALSE(GLTurn::Held());
    std::atomic<bool> otherHasIt{false};
    std::promise<void> otherStarted;
    std::thread other;
    {
        const GLTurn outer;
        {
            const GLTurn inner;
            EXPECT_TRUE(GLTurn::Held());
            EXPECT_FALSE(heldElsewhere());
        }
        EXPECT_TRUE(GLTurn::Held()) << "the inner turn gave the outer one away";
        other = std::thread([&] {
            otherStarted.set_value();
            const GLTurn turn;
            otherHasIt = true;
        });
        // Waiting for the start signal keeps slow thread creation from using up the 100 ms in
        // which the other thread has to be seen blocked.
        otherStarted.get_future().wait();
        // The other thread must still be waiting a moment later.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < until && !otherHasIt) std::this_thread::yield();
        EXPECT_FALSE(otherHasIt);
    }
    EXPECT_FALSE(GLTurn::Held());
    // The join has to come after the block: the other thread cannot finish before the outer turn
    // ends, so joining inside would deadlock.
    other.join();
    EXPECT_TRUE(otherHasIt);
}

TEST(GLTurn, ASuspendedTurnLetsAnotherThreadInAndComesBackWholeAfterwards) {
    const GLTurn outer;
    {
        const GLTurn inner;
        // One suspension gives up both levels taken above, not just the inner one.
        const GLTurn::Suspended free;
        EXPECT_FALSE(GLTurn::Held());
        // Without the suspension this would wait forever; the deadline turns that into a failure.
        std::future<bool> other = std::async(std::launch::async, [] {
            const GLTurn turn;
            return GLTurn::Held();
        });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(other.get());
    }
    EXPECT_TRUE(GLTurn::Held()) << "both levels of the turn come back";
    EXPECT_FALSE(heldElsewhere());
}

TEST(GLTurn, ASuspensionOnAThreadWithoutTheTurnLeavesTheHoldersTurnAlone) {
    std::promise<void> holding, checked;
    std::promise<bool> stillHeld;
    std::thread holder([&] {
        const GLTurn turn;
        holding.set_value();
        checked.get_future().wait();
        stillHeld.set_value(GLTurn::Held());
    });
    holding.get_future().wait();
    {
        const GLTurn::Suspended free;
        // The holder looks at its turn only after this signal, so its answer is given while the
        // suspension here is in force.
        checked.set_value();
        EXPECT_TRUE(stillHeld.get_future().get());
    }
    holder.join();
    EXPECT_FALSE(GLTurn::Held());
}

} // namespace
