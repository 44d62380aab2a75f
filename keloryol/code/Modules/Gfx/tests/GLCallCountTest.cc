//------------------------------------------------------------------------------
//  The renderer's state cache, watched through a counting wrapper around the
//  GL entry points: re-applied state costs no GL call, changed state only
//  the calls it needs.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gl/glLoader.h"
#include "glCallCounter.h"
#include "gfxTestEnv.h"
#include "gfxTestScene.h"

using namespace Oryol;
using namespace gfxTest;

namespace {
// The mesh and texture are the same for every pipeline passed in, so two draw states built here
// from one scene differ in the pipeline alone, and the GL calls counted between them come from
// that difference.
DrawState
sceneDrawState(const TestScene& scene, const Id& pipeline) {
    DrawState ds;
    ds.Pipeline = pipeline;
    ds.Mesh[0] = scene.quad;
    ds.FSTexture[0] = scene.texture;
    return ds;
}
} // namespace

//------------------------------------------------------------------------------
TEST(GLCallCounting, ApplyingTheSameDrawStateTwiceIssuesNoGLCall) {
    OffscreenEnv env;
    Gfx* gfx = env.gfx();
    TestScene scene;
    ASSERT_TRUE(scene.Create(gfx));
    // This pipeline turns on blending, a depth compare function, face culling and a blend colour,
    // so the cache is also tested with much more state than the scene's own pipeline may set.
    PipelineSetup blended = PipelineSetup::FromLayoutAndShader(MeshSetup::FullScreenQuad().Layout, scene.shader);
    blended.BlendState.BlendEnabled = true;
    blended.BlendState.SrcFactorRGB = BlendFactor::SrcAlpha;
    blended.BlendState.DstFactorRGB = BlendFactor::OneMinusSrcAlpha;
    blended.DepthStencilState.DepthCmpFunc = CompareFunc::LessEqual;
    blended.RasterizerState.CullFaceEnabled = true;
    blended.BlendColor = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
    const Id blendedPip = gfx->CreatePipeline(blended);
    const TextureSetup rtSetup = TextureSetup::RenderTarget2D(16, 16);
    const Id pass = gfx->CreatePass(PassSetup::From(gfx->CreateTexture(rtSetup)));

    gfx->BeginPassById(pass);
    gfx->ApplyViewPort(0, 0, 16, 16);
    for (const Id& pip : {scene.pipeline, blendedPip}) {
        const DrawState ds = sceneDrawState(scene, pip);
        // A new counter for each pipeline keeps the calls of the previous round out of the totals.
        GLCallCounter counter;
        gfx->ApplyDrawState(ds);
        EXPECT_GT(counter.Total(), 0); // the first application changes state
        counter.Reset();
        gfx->ApplyDrawState(ds);
        // The same viewport was applied before the loop, so repeating it must be answered from the
        // cache too.
        gfx->ApplyViewPort(0, 0, 16, 16);
        EXPECT_EQ(counter.Total(), 0) << counter.Describe();
        // The draw itself must be the one call made: a total above 1 would mean that state is sent
        // again at draw time.
        gfx->Draw(0);
        EXPECT_EQ(counter.Count("glDrawElements"), 1);
        EXPECT_EQ(counter.Total(), 1) << counter.Describe();
    }
    gfx->EndPass();
    gfx->CommitFrame();
}

//------------------------------------------------------------------------------
TEST(GLCallCounting, AChangeOfOnlyTheStencilReferenceOrMasksReachesGL) {
    OffscreenEnv env;
    Gfx* gfx = env.gfx();
    TestScene scene;
    ASSERT_TRUE(scene.Create(gfx));
    PipelineSetup base = PipelineSetup::FromLayoutAndShader(MeshSetup::FullScreenQuad().Layout, scene.shader);
    base.DepthStencilState.StencilEnabled = true;
    base.DepthStencilState.StencilFront.CmpFunc = CompareFunc::Equal;
    base.DepthStencilState.StencilBack.CmpFunc = CompareFunc::Equal;
    // Each setup is copied from the one before, so base to ref changes the reference alone and ref
    // to masks changes the two masks alone.
    PipelineSetup ref = base;
    ref.DepthStencilState.StencilRef = 5;
    PipelineSetup masks = ref;
    masks.DepthStencilState.StencilReadMask = 0x3C;
    masks.DepthStencilState.StencilWriteMask = 0x0F;
    const Id basePip = gfx->CreatePipeline(base);
    const Id refPip = gfx->CreatePipeline(ref);
    const Id masksPip = gfx->CreatePipeline(masks);
    // GL answers the reference clamped to the stencil bits of the bound framebuffer
    const Id rt = gfx->CreateTexture(TextureSetup::RenderTarget2D(8, 8, PixelFormat::RGBA8, PixelFormat::DEPTHSTENCIL));
    const Id pass = gfx->CreatePass(PassSetup::From(rt, rt));

    gfx->BeginPassById(pass);
    // The first pipeline is applied before the counter exists, so its calls are not counted.
    gfx->ApplyDrawState(sceneDrawState(scene, basePip));
    GLCallCounter counter;
    gfx->ApplyDrawState(sceneDrawState(scene, refPip));
    // The two calls are one for the front faces and one for the back faces.
    EXPECT_EQ(counter.Count("glStencilFuncSeparate"), 2);
    EXPECT_EQ(counter.Total(), 2) << counter.Describe();
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_REF, &value);
    EXPECT_EQ(value, 5);
    glGetIntegerv(GL_STENCIL_BACK_REF, &value);
    EXPECT_EQ(value, 5);

    // The reset also drops whatever the state queries above may have added to the count.
    counter.Reset();
    gfx->ApplyDrawState(sceneDrawState(scene, masksPip));
    // GL takes the read mask together with the reference in glStencilFuncSeparate, and the write
    // mask in glStencilMaskSeparate. Two faces for each function make 2 + 2 = 4 calls.
    EXPECT_EQ(counter.Count("glStencilFuncSeparate"), 2);
    EXPECT_EQ(counter.Count("glStencilMaskSeparate"), 2);
    EXPECT_EQ(counter.Total(), 4) << counter.Describe();
    // One query reads a front value and the other a back value, so both masks and both faces are
    // touched.
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    EXPECT_EQ(value, 0x3C);
    glGetIntegerv(GL_STENCIL_BACK_WRITEMASK, &value);
    EXPECT_EQ(value, 0x0F);
    gfx->EndPass();
}
