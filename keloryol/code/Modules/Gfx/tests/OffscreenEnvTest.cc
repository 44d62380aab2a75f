//------------------------------------------------------------------------------
//  The offscreen environment on a real GL context (Mesa under Xvfb, Qt xcb):
//  the scene drawn into a multisampled pass and read back, sharing with a
//  parent context, and running out of offscreen surfaces.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Core/App.h"
#include "Core/AppContext.h"
#include "Core/Core.h"
#include "Core/tests/TestUtil.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gfxState.h"
#include <QOpenGLContext>
#include <QSurface>
#include "Core/private/qt/qtBridge.h"
#include "Gfx/private/gl/glLoader.h"
#include "gfxTestEnv.h"
#include "gfxTestScene.h"

using namespace Oryol;
using namespace gfxTest;

namespace {

// Complete log text including the newline, as counted by the tests below: it must be absent when
// no sharing was asked for and present once when sharing failed.
const char* const notSharedMessage = "qtDisplayMgr: offscreen context does not share with its parent context!\n";

// a context that is not an environment's: core and graphics set up by hand
struct ParentContext {
    // Owned by this struct through a raw pointer and created before the constructor body runs; the
    // destructor deletes it after graphics and core are discarded.
    AppContext* ctx = new AppContext();
    explicit ParentContext(int sampleCount) {
        ctx->SetPlatformData(Ptr<PlatformData>(new PlatformData()));
        // Core comes up before graphics, and the destructor takes them down in the opposite order.
        ctx->GetCore()->Setup();
        GfxSetup setup = GfxSetup::Offscreen(nullptr, 0);
        setup.SampleCount = sampleCount;
        ctx->GetGfx()->Setup(setup);
        // Graphics setup leaves its context current, so it can be picked up here together with its
        // surface. Both are kept so a test can switch back to this context later.
        glContext = QOpenGLContext::currentContext();
        surface = glContext->surface();
    }
    ~ParentContext() {
        // A test may have left another context current, or none. Discarding graphics releases GL
        // objects, which has to happen in the context that owns them.
        glContext->makeCurrent(surface);
        ctx->GetGfx()->Discard();
        ctx->GetCore()->Discard();
        delete ctx;
    }
    QOpenGLContext* glContext = nullptr;
    QSurface* surface = nullptr;
};

} // namespace

//------------------------------------------------------------------------------
TEST(OffscreenEnv, DrawsTheSceneIntoA4xMultisampledPassAndReadsItBackAfterTheResolve) {
    OffscreenEnv env;
    ASSERT_TRUE(env.IsValid());
    Gfx* gfx = env.gfx();
    EXPECT_EQ(gfx->DisplayAttrs().FramebufferWidth, 2);
    EXPECT_TRUE(env.setup.IsOffscreen);

    TestScene scene;
    ASSERT_TRUE(scene.Create(gfx, 4));
    const int w = 64, h = 32;
    // The render target carries colour and depth-stencil together, which is why the pass below
    // takes the same id for both.
    TextureSetup rtSetup = TextureSetup::RenderTarget2D(w, h, PixelFormat::RGBA8, PixelFormat::DEPTHSTENCIL);
    rtSetup.SampleCount = 4;
    const Id rt = gfx->CreateTexture(rtSetup);
    const Id pass = gfx->CreatePass(PassSetup::From(rt, rt));
    ASSERT_EQ(gfx->QueryResourceInfo(pass).State, ResourceState::Valid);

    const ResourceNativeInfo native = gfx->QueryResourceNativeInfo(pass);
    // Confirms that the pass really is multisampled; otherwise the read-back would succeed without
    // going through a resolve.
    EXPECT_TRUE(native.IsMSAA);
    EXPECT_EQ(native.NumAttachments, 1u);
    EXPECT_NE(native.Attachments[0][1], 0u);

    gfx->BeginPassById(pass, PassAction::Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(gfx->PassAttrs().FramebufferWidth, w);
    EXPECT_EQ(gfx->PassAttrs().SampleCount, 4);
    scene.Draw(gfx);
    gfx->EndPass();
    // Prefilled with 7 so that a read which writes nothing is not mistaken for the black clear
    // colour. The size is 64 * 32 * 4 = 8192 bytes.
    std::vector<uint8_t> pixels(w * h * 4, 7);
    // Reads after EndPass, when the multisampled content has been resolved into something that can
    // be read.
    gfx->ReadPixels(0, 0, w, h, PixelFormat::RGBA8, pixels.data(), pass, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    // The sample points are the quadrant centres (16, 8), (48, 8), (16, 24) and (48, 24), well
    // away from edges where multisampling blends neighbouring colours. Their order must match the
    // index given to Expected.
    const int xs[4] = {w / 4, 3 * w / 4, w / 4, 3 * w / 4};
    const int ys[4] = {h / 4, h / 4, 3 * h / 4, 3 * h / 4};
    for (int q = 0; q < 4; q++) {
        const Rgba px = PixelAt(pixels.data(), w, xs[q], ys[q]);
        EXPECT_TRUE(Near(px, TestScene::Expected(q))) << "quadrant " << q << ": " << px.r << " " << px.g << " " << px.b;
    }
    // The draw counter belongs to the current frame: it shows the one draw until CommitFrame sets
    // it back to 0.
    EXPECT_EQ(gfx->FrameInfo().NumDraw, 1);
    gfx->CommitFrame();
    EXPECT_EQ(gfx->FrameInfo().NumDraw, 0);
}

//------------------------------------------------------------------------------
TEST(OffscreenEnv, WithoutParentSharesNothingAndUsesTheDefaultSampleCount) {
    // Declared before the environment so that messages from its construction are captured too.
    OryolTest::LogCapture log;
    OffscreenEnv env;
    EXPECT_TRUE(env.IsValid());
    EXPECT_FALSE(env.IsShared());
    EXPECT_EQ(env.setup.ShareContext, nullptr);
    EXPECT_EQ(env.setup.SampleCount, 1);
    EXPECT_EQ(env.setup.Width, 2);
    EXPECT_EQ(env.gfx()->GetState()->gfxSetup.SampleCount, 1);
    EXPECT_EQ(log.Count(notSharedMessage), 0);
}

//------------------------------------------------------------------------------
TEST(OffscreenEnv, TakesTheParentsSampleCountAndSharesObjectsWithItsShareContext) {
    ParentContext parent(4);
    // Sharing goes by the context named in the platform data, not by the parent's mere existence.
    // It has to be set before the environment is constructed.
    parent.ctx->GetPlatformData()->shareContext = parent.glContext;
    QOpenGLContext* childContext = nullptr;
    QSurface* childSurface = nullptr;
    {
        OffscreenEnv env(parent.ctx);
        ASSERT_TRUE(env.IsValid());
        EXPECT_EQ(env.setup.SampleCount, 4);
        EXPECT_EQ(env.setup.ShareContext, parent.glContext);
        EXPECT_TRUE(env.IsShared());
        // The environment has made its own context current. It is remembered with its surface
        // because the test switches away from it and back.
        childContext = QOpenGLContext::currentContext();
        childSurface = childContext->surface();
        EXPECT_NE(childContext, parent.glContext);

        const uint8_t texel[4] = {1, 2, 3, 4};
        TextureSetup texSetup = TextureSetup::FromPixelData2D(1, 1, 1, PixelFormat::RGBA8);
        texSetup.ImageData.NumMipMaps = 1;
        // One level of 1 x 1 RGBA8 is 4 bytes, the same size that is passed with the texel data.
        texSetup.ImageData.Sizes[0][0] = 4;
        const Id tex = env.gfx()->CreateTexture(texSetup, texel, 4);
        const GLuint name = env.gfx()->QueryResourceNativeInfo(tex).Texture;
        // Makes sure the texture's creation is complete before another context looks at it.
        glFinish();
        // the parent's context sees the texture made in the environment
        ASSERT_TRUE(parent.glContext->makeCurrent(parent.surface));
        // Texture names are valid across contexts of one share group, so a true result here proves
        // real sharing and not just a flag.
        EXPECT_EQ(GLboolean(GL_TRUE), glIsTexture(name));
        // The environment is destroyed at the end of this scope and needs its own context current
        // for that.
        ASSERT_TRUE(childContext->makeCurrent(childSurface));
    }
}

//------------------------------------------------------------------------------
TEST(OffscreenEnv, AParentWithoutShareContextGivesAContextThatSharesNothing) {
    OryolTest::LogCapture log;
    ParentContext parent(1);
    OffscreenEnv env(parent.ctx);
    EXPECT_TRUE(env.IsValid());
    // The parent has a live context, but its platform data names no share context. That is a
    // request for no sharing, so it gives no message.
    EXPECT_FALSE(env.IsShared());
    EXPECT_EQ(env.setup.ShareContext, nullptr);
    EXPECT_EQ(log.Count(notSharedMessage), 0);
}

//------------------------------------------------------------------------------
TEST(OffscreenEnv, AShareGroupThatCannotBeJoinedIsReportedNotRenderedBlackSilently) {
    OryolTest::LogCapture log;
    ParentContext parent(1);
    // Without a call to create() this object has no native context behind it, so there is no share
    // group that could be joined.
    QOpenGLContext neverCreated;
    parent.ctx->GetPlatformData()->shareContext = &neverCreated;
    OffscreenEnv env(parent.ctx);
    // Failed sharing does not make the environment unusable: it stays valid, reports that it is
    // not shared and logs the message once.
    EXPECT_TRUE(env.IsValid());
    EXPECT_FALSE(env.IsShared());
    EXPECT_EQ(log.Count(notSharedMessage), 1);
}

//------------------------------------------------------------------------------
TEST(OffscreenEnv, TheSixteenthEnvironmentFailsSoftlyAndTheSurfacesComeBack) {
    OryolTest::LogCapture log;
    std::vector<std::unique_ptr<OffscreenEnv>> envs;
    // Fifteen environments can be alive at once. They are held by pointer so that they stay in
    // place while the vector grows.
    for (int i = 0; i < 15; i++) {
        envs.emplace_back(new OffscreenEnv());
        ASSERT_TRUE(envs.back()->IsValid()) << i;
    }
    {
        OffscreenEnv sixteenth;
        EXPECT_FALSE(sixteenth.IsValid());
        // The graphics object can still be asked after the failure; it reports itself as invalid
        // instead of aborting.
        EXPECT_FALSE(sixteenth.gfx()->IsValid());
        // A count of 1 also shows that the first fifteen did not log this message.
        EXPECT_EQ(log.Count("Offscreen surface resource insufficient!\n"), 1);
    }
    while (!envs.empty()) {
        // Ends the environments one by one, newest first, each giving up its surface.
        envs.pop_back();
    }
    OffscreenEnv again;
    // Works only if surfaces were returned, since the limit had been reached before the loop.
    EXPECT_TRUE(again.IsValid());
}

//------------------------------------------------------------------------------
TEST(OffscreenEnv, PresentingOffscreenNeverTouchesTheAppsBridge) {
    struct Listener : public _priv::qtBridge::UpdateListener {
        int calls = 0;
        void onContentUpdate() override { calls++; }
    } listener;
    App app; // its platform data carries a bridge
    ASSERT_NE(app.GetAppContext()->GetPlatformData()->bridge, nullptr);
    // Registered before graphics is set up, so updates during setup, the pass and the commit would
    // be counted as well.
    app.GetBridge()->addUpdateListener(&listener);
    app.core()->Setup();
    Gfx* gfx = app.gfx();
    gfx->Setup(GfxSetup::Offscreen(nullptr, 0));
    ASSERT_TRUE(gfx->IsValid());
    gfx->BeginPass();
    gfx->EndPass();
    // Committing is where a frame would be presented, and so the step that could notify the
    // bridge. With an offscreen setup the count has to stay at 0.
    gfx->CommitFrame();
    EXPECT_EQ(listener.calls, 0);
    // Graphics goes before core, the reverse of the setup order.
    gfx->Discard();
    app.core()->Discard();
    app.GetBridge()->removeUpdateListener(&listener);
}
