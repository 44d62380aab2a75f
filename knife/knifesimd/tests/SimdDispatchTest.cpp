/*
 * Checks the dispatcher on whatever processor runs the tests, so expectations are derived from
 * Best() instead of being fixed. The override is process-wide state, which is why the tests share
 * a fixture that clears it. The tests cover the list of bodies, the reading of names, and forcing
 * and clearing; one more looks at the libraries loaded into the process.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "LoadedLibraries.h"
#include "knife/SimdDispatch.h"

namespace knife {
namespace {

class SimdDispatchTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a forced body cannot leak into the next test.
    void TearDown() override { SimdDispatch::ClearForTesting(); }
};

// The switch links nothing of FFmpeg's, so neither does a fast path that takes only it.
TEST_F(SimdDispatchTest, LinksNoFFmpegLibrary) {
    // Shows that the listing works at all; an empty list would let the next check pass for
    // nothing.
    EXPECT_GE(vel_testing::LoadedLibraries().size(), 1u);
    EXPECT_EQ(vel_testing::LoadedFFmpegLibraries(), std::vector<std::string>{});
}

TEST_F(SimdDispatchTest, BodiesRunFromPortableUpToTheBestOfTheProcessor) {
    const std::vector<SimdBody> bodies = SimdDispatch::Available();
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies.front(), SimdBody::kPortable);
    EXPECT_EQ(bodies.back(), SimdDispatch::Best());
    // Each value equals its position, which rules out gaps and duplicates.
    for (size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(int(bodies[i]), int(i));
#if VEL_SIMD_X86
    EXPECT_GE(SimdDispatch::Best(), SimdBody::kSse);
    EXPECT_EQ(SimdDispatch::Best() == SimdBody::kAvx2, bool(__builtin_cpu_supports("avx2")));
#else
    EXPECT_EQ(SimdDispatch::Best(), SimdBody::kPortable);
#endif
}

// An environment's choice is taken only up to what the processor runs; anything else is the best.
TEST_F(SimdDispatchTest, TheEnvironmentLowersTheChoiceButNeverRaisesIt) {
    const SimdBody best = SimdDispatch::Best();
    // States the limit independently of the dispatcher's own helper: with a best of kSse, kAvx2
    // becomes kSse and kPortable stays.
    const auto atMost = [best](SimdBody b) { return int(b) < int(best) ? b : best; };
    const struct {
        const char* text;
        SimdBody body;
    } cases[] = {
        {"portable", SimdBody::kPortable}, {"sse", atMost(SimdBody::kSse)}, {"avx2", atMost(SimdBody::kAvx2)},
        {"", best},  {"AVX2", best},  {"avx512", best},  {nullptr, best},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        EXPECT_EQ(SimdDispatch::FromText(c.text), c.body);
    }
    for (const SimdBody b : {SimdBody::kPortable, SimdBody::kSse, SimdBody::kAvx2})
        EXPECT_STREQ(SimdDispatch::Name(SimdDispatch::FromText(SimdDispatch::Name(b))), SimdDispatch::Name(atMost(b)));
}

TEST_F(SimdDispatchTest, AForcedBodyHoldsUntilClearedAndStaysWithinTheProcessor) {
    const SimdBody unforced = SimdDispatch::Body();
    // Holds for whatever VEL_SIMD the test run was started with.
    EXPECT_EQ(unforced, SimdDispatch::FromText(std::getenv("VEL_SIMD")));
    for (const SimdBody b : SimdDispatch::Available()) {
        EXPECT_EQ(SimdDispatch::ForceForTesting(b), b);
        EXPECT_EQ(SimdDispatch::Body(), b);
    }
    // kAvx2 is the highest enumerator, so the result must be the best body on any processor.
    EXPECT_EQ(SimdDispatch::ForceForTesting(SimdBody::kAvx2), SimdDispatch::Best());
    EXPECT_EQ(SimdDispatch::Body(), SimdDispatch::Best());
    SimdDispatch::ClearForTesting();
    EXPECT_EQ(SimdDispatch::Body(), unforced);
}

}  // namespace
}  // namespace knife
