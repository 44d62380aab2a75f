//------------------------------------------------------------------------------
//  Render-pass pool on a real graphics module: reuse by kind, eviction of the
//  oldest released pass, destruction by label.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "Engine/Render/RenderPassPool.h"
#include "Resource/tests/LogCapture.h"
#include "RenderTestEnv.h"

using namespace Oryol;

namespace {
// Follows passes through the pool on a real graphics module, from Acquire through Release to
// reuse, eviction or destruction. Identity is checked by comparing pass ids and labels, and
// lifetime by resource state and the number of free pass slots. Destroyed resources give back
// their slots at a frame commit, so the tests commit before they count.
class RenderPassPoolTest : public RenderTest::GfxFixture {};

// Any state other than Valid counts as gone.
bool
alive(Gfx* gfx, const Id& id) {
    return ResourceState::Valid == gfx->QueryResourceInfo(id).State;
}
int
freePassSlots(Gfx* gfx) {
    return gfx->QueryFreeSlots(GfxResourceType::RenderPass);
}
} // namespace

//------------------------------------------------------------------------------
TEST_F(RenderPassPoolTest, HeldPassesAreNeverShared) {
    // The capacity is far above the number of passes used, so eviction plays no part here.
    RenderPassPool pool(this->ctx, 10);
    const RenderPassPool::PassInfo a = pool.Acquire(1920, 960, true, true);
    // Nothing was released in between, so an identical request has to create a second pass.
    const RenderPassPool::PassInfo b = pool.Acquire(1920, 960, true, true);
    EXPECT_NE(a.pass, b.pass);
    EXPECT_NE(a.resourceLabel, b.resourceLabel);
    EXPECT_TRUE(alive(this->gfx, a.pass));
    EXPECT_TRUE(alive(this->gfx, b.pass));
    // Without this feature the pool would fall back to one sample, and the checks for 4 below
    // would fail for the wrong reason.
    ASSERT_TRUE(Gfx::QueryFeature(GfxFeature::MSAARenderTargets));
    for (const auto* info : {&a, &b}) {
        EXPECT_EQ(1920, info->textureSetup.Width);
        EXPECT_EQ(960, info->textureSetup.Height);
        EXPECT_EQ(PixelFormat::RGBA8, info->textureSetup.ColorFormat);
        EXPECT_EQ(PixelFormat::DEPTH, info->textureSetup.DepthFormat);
        EXPECT_EQ(4, info->textureSetup.SampleCount);
        EXPECT_EQ(TextureFilterMode::Linear, info->textureSetup.Sampler.MinFilter);
        EXPECT_EQ(TextureFilterMode::Linear, info->textureSetup.Sampler.MagFilter);
        EXPECT_EQ(TextureWrapMode::ClampToEdge, info->textureSetup.Sampler.WrapU);
        EXPECT_TRUE(info->passSetup.ColorAttachments[0].Texture.IsValid());
        // the depth buffer is attached: the colour texture carries it
        EXPECT_EQ(info->passSetup.ColorAttachments[0].Texture, info->passSetup.DepthStencilTexture);
        EXPECT_TRUE(this->gfx->QueryResourceNativeInfo(info->pass).IsMSAA);
    }
    // Only released passes are destroyed with the pool, so both go back before it ends.
    pool.Release(a);
    pool.Release(b);
}

//------------------------------------------------------------------------------
TEST_F(RenderPassPoolTest, ReleasedPassesAreReusedByKind) {
    RenderPassPool pool(this->ctx, 10);
    const int before = freePassSlots(this->gfx);
    const RenderPassPool::PassInfo first = pool.Acquire(64, 32, false, false);
    pool.Release(first);
    EXPECT_EQ(1u, pool.NumPooled());

    // other kinds do not take it
    const RenderPassPool::PassInfo withDepth = pool.Acquire(64, 32, true, false);
    const RenderPassPool::PassInfo msaa = pool.Acquire(64, 32, false, true);
    const RenderPassPool::PassInfo wider = pool.Acquire(65, 32, false, false);
    for (const auto* other : {&withDepth, &msaa, &wider}) {
        EXPECT_NE(first.pass, other->pass);
    }
    EXPECT_EQ(1u, pool.NumPooled());

    // the same kind gets the released pass back and the pool is empty again
    const RenderPassPool::PassInfo again = pool.Acquire(64, 32, false, false);
    EXPECT_EQ(first.pass, again.pass);
    EXPECT_EQ(first.resourceLabel, again.resourceLabel);
    EXPECT_EQ(0u, pool.NumPooled());
    // Five requests so far created four passes, because the last one reused the first.
    EXPECT_EQ(before - 4, freePassSlots(this->gfx));

    // oldest first among equal passes
    const RenderPassPool::PassInfo twin = pool.Acquire(64, 32, false, false);
    // The release order decides: twin goes in first, so it is the older of two equal passes.
    pool.Release(twin);
    pool.Release(again);
    // The returned pass is not released, so it stays out of the pool and out of DestroyAll below.
    EXPECT_EQ(twin.pass, pool.Acquire(64, 32, false, false).pass);

    for (const auto* info : {&withDepth, &msaa, &wider, &again}) {
        pool.Release(*info);
    }
    pool.DestroyAll();
    EXPECT_EQ(0u, pool.NumPooled());
    this->gfx->CommitFrameWithoutPresent();
    // the twin is still held by the test and survives
    EXPECT_EQ(before - 1, freePassSlots(this->gfx));
    EXPECT_TRUE(alive(this->gfx, twin.pass));
}

//------------------------------------------------------------------------------
TEST_F(RenderPassPoolTest, FullPoolEvictsTheOldestReleasedPass) {
    RenderPassPool pool(this->ctx, 1);
    const RenderPassPool::PassInfo older = pool.Acquire(32, 32, false, false);
    const RenderPassPool::PassInfo newer = pool.Acquire(48, 48, false, false);
    // Both releases are accepted although the capacity is 1, since the limit is applied by a later
    // Acquire that finds no match.
    pool.Release(older);
    pool.Release(newer);
    // No pooled pass is 16 by 16, so the oldest is evicted. The new pass is held, not pooled,
    // which leaves only newer in the pool.
    const RenderPassPool::PassInfo third = pool.Acquire(16, 16, false, false);
    EXPECT_EQ(1u, pool.NumPooled());
    this->gfx->CommitFrameWithoutPresent();
    EXPECT_FALSE(alive(this->gfx, older.pass));
    // The texture goes together with its pass because both carry the same label.
    EXPECT_FALSE(alive(this->gfx, older.passSetup.ColorAttachments[0].Texture));
    EXPECT_TRUE(alive(this->gfx, newer.pass));
    EXPECT_EQ(newer.pass, pool.Acquire(48, 48, false, false).pass);
    EXPECT_TRUE(alive(this->gfx, third.pass));
}

//------------------------------------------------------------------------------
TEST_F(RenderPassPoolTest, DestroyingThePoolLeavesUnlabelledAndHeldPasses) {
    const int before = freePassSlots(this->gfx);
    // Declared outside the block, so the ids can still be queried once the pool is gone.
    RenderPassPool::PassInfo held;
    RenderPassPool::PassInfo unlabelled;
    {
        RenderPassPool pool(this->ctx, 4);
        const RenderPassPool::PassInfo pooled = pool.Acquire(8, 8, false, false);
        held = pool.Acquire(8, 8, true, false);
        unlabelled = pool.Acquire(16, 8, false, false);
        const ResourceLabel label = unlabelled.resourceLabel;
        // The blank label makes the pool skip this pass when it destroys its contents.
        unlabelled.resourceLabel = ResourceLabel();
        pool.Release(pooled);
        pool.Release(unlabelled);
        // The pool stored its own copy at Release, so putting the label back here does not change
        // what the pool sees.
        unlabelled.resourceLabel = label;
    }
    this->gfx->CommitFrameWithoutPresent();
    // Three passes were created and only the labelled, released one is destroyed.
    EXPECT_EQ(before - 2, freePassSlots(this->gfx));
    EXPECT_TRUE(alive(this->gfx, held.pass));
    EXPECT_TRUE(alive(this->gfx, unlabelled.pass));
}

//------------------------------------------------------------------------------
TEST(RenderPassPoolDeathTest, NoContextAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The constructor accepts a null context; the assertion fires when Acquire asks for the
    // graphics module.
    EXPECT_DEATH(
        {
            ResourceTest::reportToStderr();
            RenderPassPool pool(nullptr, 1);
            pool.Acquire(8, 8, false, false);
        },
        "this->appContext_");
}
