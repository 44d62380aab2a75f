// Each test seam's guard puts back what was in force when a failed assertion leaves its scope:
// the test after it sees the seam as it was.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ForcedSimdBody.h"
#include "MallocSetting.h"
#include "TestMachineBudget.h"

namespace {

using knife::MachineBudget;
using knife::SimdBody;
using knife::SimdDispatch;
using vel_testing::ForcedSimdBody;
using vel_testing::MallocSetting;
using vel_testing::TestMachineBudget;

// What each failing scope saw inside it.
SimdBody g_bodyInside = SimdBody::kAvx2;
SimdBody g_bodyInsideInner = SimdBody::kAvx2;
int g_coresInside = 0;
bool g_mappedInside = false;

constexpr int kProgramThreshold = 1 << 20;
constexpr size_t kBlock = 600 * 1024;

// Whether a block of kBlock bytes gets a mapping of its own. The heap's free top is given back
// first: a block it could hold would be cut from it whatever the threshold.
bool BlockIsMapped() {
    malloc_trim(0);
    const size_t before = mallinfo2().hblkhd;
    // Through a volatile pointer, so that the compiler keeps the allocation.
    void* volatile block = std::malloc(kBlock);
    static_cast<char*>(block)[0] = 1;
    const bool mapped = mallinfo2().hblkhd >= before + kBlock;
    std::free(block);
    return mapped;
}

void FailWithAForcedBody() {
    const ForcedSimdBody forced(SimdBody::kPortable);
    g_bodyInside = SimdDispatch::Body();
    ASSERT_TRUE(false) << "inside the forced body";
}

void FailInANestedForcedBody() {
    const ForcedSimdBody outer(SimdBody::kPortable);
    {
        const ForcedSimdBody inner(SimdBody::kSse);
        g_bodyInsideInner = SimdDispatch::Body();
    }
    g_bodyInside = SimdDispatch::Body();
    ASSERT_TRUE(false) << "inside the outer body";
}

void FailOnATestMachine() {
    const TestMachineBudget machine(MachineBudget(3, int64_t(1) << 30));
    g_coresInside = MachineBudget::Current().Cores();
    ASSERT_TRUE(false) << "on the test machine";
}

void FailWithALowMappingThreshold() {
    const MallocSetting low(M_MMAP_THRESHOLD, 64 * 1024);
    g_mappedInside = BlockIsMapped();
    ASSERT_TRUE(false) << "with the low threshold";
}

void FailWithOneArena() {
    const MallocSetting oneArena(M_ARENA_MAX, 1);
    ASSERT_TRUE(false) << "with one arena";
}

void ChangeTheSlidingThreshold() { const MallocSetting low(M_MMAP_THRESHOLD, 64 * 1024); }

TEST(SeamGuardsTest, AForcedSimdBodyIsLiftedWhenAnAssertionFailsInsideIt) {
    const SimdBody before = SimdDispatch::Body();
    EXPECT_FATAL_FAILURE(FailWithAForcedBody(), "inside the forced body");
    EXPECT_EQ(g_bodyInside, SimdBody::kPortable);
    EXPECT_EQ(SimdDispatch::Body(), before);

    // An inner guard gives the outer one's body back.
    EXPECT_FATAL_FAILURE(FailInANestedForcedBody(), "inside the outer body");
    EXPECT_EQ(g_bodyInsideInner, std::min(SimdBody::kSse, SimdDispatch::Best()));
    EXPECT_EQ(g_bodyInside, SimdBody::kPortable);
    EXPECT_EQ(SimdDispatch::Body(), before);
}

TEST(SeamGuardsTest, TheNextTestRunsOnTheBodyTheEnvironmentGives) {
    EXPECT_EQ(SimdDispatch::Body(), SimdDispatch::FromText(std::getenv("VEL_SIMD")));
}

TEST(SeamGuardsTest, ATestMachineIsLetGoWhenAnAssertionFailsOnIt) {
    const int before = MachineBudget::Current().Cores();
    EXPECT_FATAL_FAILURE(FailOnATestMachine(), "on the test machine");
    EXPECT_EQ(g_coresInside, 3);
    EXPECT_EQ(MachineBudget::Current().Cores(), before);
    {
        const TestMachineBudget outer(MachineBudget(5, 0));
        { const TestMachineBudget inner(MachineBudget(7, 0)); }
        EXPECT_EQ(MachineBudget::Current().Cores(), 5);
    }
    EXPECT_EQ(MachineBudget::Current().Cores(), before);
}

TEST(SeamGuardsTest, TheNextTestRunsOnTheRealMachine) {
    EXPECT_EQ(MachineBudget::Current().Cores(), knife::UsableCores());
}

// glibc starts with a sliding threshold that no call brings back: a scope may not stop it.
TEST(SeamGuardsTest, TheSlidingMappingThresholdIsNeverStoppedByAScope) {
    if (MallocSetting::InForce(M_MMAP_THRESHOLD)) GTEST_SKIP() << "this process set its threshold already";
    EXPECT_NONFATAL_FAILURE(ChangeTheSlidingThreshold(), "sliding threshold");
    EXPECT_FALSE(MallocSetting::InForce(M_MMAP_THRESHOLD));
}

TEST(SeamGuardsTest, AMallocSettingPutsBackTheProgramsOwnWhenAnAssertionFailsInsideIt) {
#ifdef VEL_SANITIZED
    GTEST_SKIP() << "a sanitizer's allocator takes no malloc parameters";
#endif
    // The program's own setting, as the studio makes it.
    ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, kProgramThreshold), 1);
    EXPECT_FALSE(BlockIsMapped());
    EXPECT_FATAL_FAILURE(FailWithALowMappingThreshold(), "with the low threshold");
    EXPECT_TRUE(g_mappedInside);
    EXPECT_EQ(MallocSetting::InForce(M_MMAP_THRESHOLD), kProgramThreshold);
    EXPECT_FALSE(BlockIsMapped());

    // glibc's start for the arena limit again, which no value set stands for.
    const std::optional<int> arenas = MallocSetting::InForce(M_ARENA_MAX);
    EXPECT_FATAL_FAILURE(FailWithOneArena(), "with one arena");
    EXPECT_EQ(MallocSetting::InForce(M_ARENA_MAX), arenas);
}

TEST(SeamGuardsTest, TheNextTestRunsWithTheProgramsOwnMallocSettings) {
    const std::optional<int> threshold = MallocSetting::InForce(M_MMAP_THRESHOLD);
    EXPECT_TRUE(!threshold || *threshold == kProgramThreshold);
    EXPECT_FALSE(MallocSetting::InForce(M_ARENA_MAX));
}

}  // namespace
