/*
 * Checks that an object held by Ptr is deleted when its last Ptr lets go, on one thread and with
 * eight threads copying at once. A destructor that bumps a counter shared by both tests makes the
 * deletion visible, so each test zeroes the counter first.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Core/PlatformData.h"
#include "Core/Ptr.h"

using namespace Oryol;

namespace {
int destroyed = 0;
class Counted : public PlatformData {
public:
    ~Counted() override { destroyed++; }
};
} // namespace

TEST(RefCounted, PlatformDataLivesUntilTheLastPtrLetsGo) {
    destroyed = 0;
    Counted* raw = new Counted();
    // A new object starts at 0; the first Ptr brings the count to 1.
    EXPECT_EQ(raw->GetRefCount(), 0);
    EXPECT_EQ(raw->shareContext, nullptr);
    EXPECT_EQ(raw->bridge, nullptr);
    Ptr<PlatformData> first(raw);
    EXPECT_EQ(raw->GetRefCount(), 1);
    {
        Ptr<PlatformData> second = first;
        EXPECT_EQ(raw->GetRefCount(), 2);
        first.reset();
        EXPECT_FALSE(first);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(second->GetRefCount(), 1);
        // A move hands the reference over, so the count stays at 1.
        Ptr<PlatformData> moved = std::move(second);
        EXPECT_EQ(moved->GetRefCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCounted, CountsStayExactAcrossThreads) {
    destroyed = 0;
    Ptr<Counted> shared(new Counted());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        // Capturing by value gives every thread its own reference, released by the time the thread
        // is joined.
        threads.emplace_back([shared] {
            for (int i = 0; i < 10000; i++) {
                Ptr<Counted> copy = shared;
                Ptr<Counted> other;
                other = copy;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared.reset();
    EXPECT_EQ(destroyed, 1);
}
