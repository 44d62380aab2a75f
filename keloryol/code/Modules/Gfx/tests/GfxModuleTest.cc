//------------------------------------------------------------------------------
//  The graphics module, the GL renderer and the GL resource factory on a real
//  GL context (an offscreen environment; Mesa under Xvfb, Qt xcb).
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Core/Core.h"
#include "Core/tests/TestUtil.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gfxState.h"
#include "Gfx/private/gl/glLoader.h"
#include "glCallCounter.h"
#include "gfxTestEnv.h"
#include "gfxTestScene.h"

using namespace Oryol;
using namespace Oryol::_priv;
using namespace gfxTest;

namespace {

// Each test gets its own offscreen environment and so a new graphics module. The tests go through
// the public Gfx calls and then look at the pooled resources or at GL itself to see what happened.
class GfxModule : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a valid
        // environment.
        ASSERT_TRUE(this->env.IsValid());
        this->gfx = this->env.gfx();
        // GL can hold several error flags and hands out one per call, so the loop empties them
        // all. Several tests end by expecting GL_NO_ERROR and must not inherit an error from the
        // setup.
        while (GL_NO_ERROR != glGetError()) {}
    }
    gfxState* state() const { return this->gfx->GetState(); }
    // The general template has no body. Each resource type used with it needs a specialisation
    // below that names its pool, and another type would fail to link.
    template<class T> T* lookup(const Id& id) const;

    /// a render target and a pass over it
    Id makePass(int w, int h, int samples = 1, int numAttachments = 1, PixelFormat::Code depth = PixelFormat::None) {
        // Makes one RGBA8 texture per colour attachment and then the pass over them. With a depth
        // format, each texture is created with depth, but the pass takes its depth-stencil buffer
        // from the first one.
        std::vector<Id> colors;
        for (int i = 0; i < numAttachments; i++) {
            TextureSetup setup = TextureSetup::RenderTarget2D(w, h, PixelFormat::RGBA8, depth);
            setup.SampleCount = samples;
            colors.push_back(this->gfx->CreateTexture(setup));
        }
        PassSetup setup;
        for (int i = 0; i < numAttachments; i++) {
            setup.ColorAttachments[i].Texture = colors[i];
        }
        if (PixelFormat::None != depth) {
            setup.DepthStencilTexture = colors[0];
        }
        return this->gfx->CreatePass(setup);
    }
    // Reads one colour attachment back as RGBA8, four bytes per pixel, so a 16x16 pass gives 1024
    // bytes. The buffer starts at zero, so a read that does nothing shows up as transparent black,
    // which none of the opaque test colours matches.
    std::vector<uint8_t> read(const Id& pass, int w, int h, int attachment = 0) {
        std::vector<uint8_t> px(size_t(w) * h * 4, 0);
        this->gfx->ReadPixels(0, 0, w, h, PixelFormat::RGBA8, px.data(), pass, attachment);
        return px;
    }
    // Converts a float colour to 8-bit values by adding 0.5 and truncating: 1.0 becomes 255, and
    // 0.5 becomes 127.5 + 0.5 = 128.
    static Rgba rgba(const glm::vec4& c) {
        return Rgba{int(c.x * 255.0f + 0.5f), int(c.y * 255.0f + 0.5f), int(c.z * 255.0f + 0.5f), int(c.w * 255.0f + 0.5f)};
    }

    OffscreenEnv env;
    // Borrowed from env, which keeps the module.
    Gfx* gfx = nullptr;
};

// The explicit specialisations have to be declared before the first test that uses them, otherwise
// the compiler would already have instantiated the general template.
template<> mesh*
GfxModule::lookup<mesh>(const Id& id) const {
    return state()->resourceContainer.meshPool.Lookup(id);
}
template<> texture*
GfxModule::lookup<texture>(const Id& id) const {
    return state()->resourceContainer.texturePool.Lookup(id);
}
template<> shader*
GfxModule::lookup<shader>(const Id& id) const {
    return state()->resourceContainer.shaderPool.Lookup(id);
}
template<> pipeline*
GfxModule::lookup<pipeline>(const Id& id) const {
    return state()->resourceContainer.pipelinePool.Lookup(id);
}
template<> renderPass*
GfxModule::lookup<renderPass>(const Id& id) const {
    return state()->resourceContainer.renderPassPool.Lookup(id);
}

const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
const glm::vec4 blue(0.0f, 0.0f, 1.0f, 1.0f);
const glm::vec4 black(0.0f, 0.0f, 0.0f, 1.0f);

} // namespace

//==============================================================================
//  module life cycle and per-frame rules
//==============================================================================
TEST(GfxModuleLifeCycle, DiscardLeavesTheModuleInvalidAndRemovesThePreRunLoopCallback) {
    // This test discards the module, so it uses an environment of its own and not the fixture's.
    OffscreenEnv env;
    Gfx* gfx = env.gfx();
    ASSERT_TRUE(gfx->IsValid());
    RunLoop* preRunLoop = env.core()->PreRunLoop();
    // The id is copied while the module is set up, because the state is not to be asked once
    // Discard has run.
    const RunLoop::Id id = gfx->GetState()->runLoopId;
    EXPECT_TRUE(preRunLoop->HasCallback(id));
    int events = 0;
    gfx->Subscribe([&events](const GfxEvent&) { events++; });
    // Running the loop calls the module's callback. An event counted here would mean that a size
    // change was announced although nothing was resized.
    preRunLoop->Run();
    EXPECT_EQ(events, 0);    // the size did not change
    gfx->Unsubscribe(12345); // never issued: nothing happens
    EXPECT_FALSE(gfx->QuitRequested());

    gfx->Discard();
    EXPECT_FALSE(gfx->IsValid());
    // The loop runs once between Discard and the check, so a removal that takes effect at the next
    // run is accepted as well. A callback still called here would meet a discarded module.
    preRunLoop->Run();
    EXPECT_FALSE(preRunLoop->HasCallback(id));
    // set up again in the same environment
    gfx->Setup(env.setup);
    EXPECT_TRUE(gfx->IsValid());
}

// Destroying works in two steps: the locator is forgotten at once, while the GL object and the
// pool slot are given up at CommitFrame.
TEST_F(GfxModule, DestroyedResourcesLeaveTheRegistryAtOnceAndGLAtTheCommit) {
    // Resources created between the push and the pop carry this label, which is what
    // DestroyResources selects by.
    const ResourceLabel label = gfx->PushResourceLabel();
    TextureSetup setup = TextureSetup::Empty2D(4, 4, 1, PixelFormat::RGBA8, Usage::Immutable);
    setup.Locator = Locator("shared.texture");
    const Id tex = gfx->CreateTexture(setup);
    gfx->PopResourceLabel();
    EXPECT_EQ(gfx->CreateTexture(setup), tex); // shared locator: the same resource
    // The GL name has to be fetched while the id is alive, since it is needed for glIsTexture
    // after the resource has gone.
    const GLuint name = gfx->QueryResourceNativeInfo(tex).Texture;
    // The texture still occupies its slot in this count, which is why one more slot is expected
    // after the commit.
    const int freeBefore = gfx->QueryFreeSlots(GfxResourceType::Texture);

    gfx->DestroyResources(label);
    EXPECT_FALSE(gfx->LookupResource(Locator("shared.texture")).IsValid());
    EXPECT_EQ(GLboolean(GL_TRUE), glIsTexture(name));
    // A second call for the same label must not queue the texture again; freeing it twice would
    // spoil the slot count checked below.
    gfx->DestroyResources(label); // nothing more is queued
    gfx->CommitFrame();
    EXPECT_EQ(GLboolean(GL_FALSE), glIsTexture(name));
    EXPECT_EQ(gfx->QueryFreeSlots(GfxResourceType::Texture), freeBefore + 1);
    // The old id no longer matches its slot, so the query answers InvalidState and not the state
    // of a free or reused slot.
    EXPECT_EQ(gfx->QueryResourceInfo(tex).State, ResourceState::InvalidState);
}

TEST_F(GfxModule, CommitFrameResetsEveryCounter) {
    TestScene scene;
    ASSERT_TRUE(scene.Create(gfx));
    const Id pass = makePass(8, 8);
    gfx->BeginPassById(pass);
    gfx->ApplyViewPort(0, 0, 8, 8);
    gfx->ApplyScissorRect(0, 0, 8, 8);
    // The scene's draw applies one draw state and one uniform block and draws once. With the
    // explicit draw on the next line, NumDraw reaches 2 while the other two counters stay at 1.
    scene.Draw(gfx);
    gfx->Draw(PrimitiveGroup(0, 6));
    gfx->EndPass();
    const GfxFrameInfo& info = gfx->FrameInfo();
    EXPECT_EQ(info.NumPasses, 1);
    EXPECT_EQ(info.NumApplyViewPort, 1);
    EXPECT_EQ(info.NumApplyScissorRect, 1);
    EXPECT_EQ(info.NumApplyDrawState, 1);
    EXPECT_EQ(info.NumApplyUniformBlock, 1);
    EXPECT_EQ(info.NumDraw, 2);
    gfx->CommitFrame();
    // The record is read as a plain array of 32-bit counters, so a counter added later is checked
    // without touching this test. It holds as long as every member of GfxFrameInfo is an int32_t.
    const int32_t* counters = reinterpret_cast<const int32_t*>(&gfx->FrameInfo());
    for (size_t i = 0; i < sizeof(GfxFrameInfo) / sizeof(int32_t); i++) {
        EXPECT_EQ(counters[i], 0) << i;
    }
}

TEST_F(GfxModule, MeshIdsAfterTheFirstInvalidOneAreIgnored) {
    TestScene scene;
    ASSERT_TRUE(scene.Create(gfx));
    // The label singles out this mesh, so it can be destroyed while the scene's resources live on.
    // After the commit its id is well formed but dead.
    const ResourceLabel label = gfx->PushResourceLabel();
    const Id dead = gfx->CreateMesh(MeshSetup::FullScreenQuad());
    gfx->PopResourceLabel();
    gfx->DestroyResources(label);
    gfx->CommitFrame();

    DrawState ds;
    ds.Pipeline = scene.pipeline;
    ds.Mesh[0] = scene.quad;
    ds.Mesh[2] = dead; // behind an invalid id: never looked at
    ds.FSTexture[0] = scene.texture;
    // The list of meshes ends at the first invalid id, here Mesh[1], so the dead id in Mesh[2]
    // does no harm and the draw state takes effect.
    gfx->ApplyDrawState(ds);
    EXPECT_EQ(state()->renderer.currentPipeline(), lookup<pipeline>(scene.pipeline));
    EXPECT_EQ(state()->renderer.currentPrimaryMesh(), lookup<mesh>(scene.quad));
    ds.Mesh[1] = dead; // a dead mesh in the list cancels the draw state
    gfx->ApplyDrawState(ds);
    // A null current pipeline is how the renderer marks a cancelled draw state; the pipeline of
    // the earlier successful call must not survive.
    EXPECT_EQ(state()->renderer.currentPipeline(), nullptr);
}

TEST_F(GfxModule, ADeadTextureCancelsTheDrawsUntilTheNextCompleteDrawState) {
    TestScene scene;
    ASSERT_TRUE(scene.Create(gfx));
    const ResourceLabel label = gfx->PushResourceLabel();
    // Only this texture carries the label; it is dead after the commit below, while the texture
    // for slot 0 stays alive.
    const Id second = gfx->CreateTexture(TextureSetup::Empty2D(2, 2, 1, PixelFormat::RGBA8, Usage::Immutable));
    gfx->PopResourceLabel();
    gfx->DestroyResources(label);
    gfx->CommitFrame();
    const int w = 16, h = 16;
    const Id pass = makePass(w, h);

    gfx->BeginPassById(pass, PassAction::Clear(blue));
    DrawState ds;
    ds.Pipeline = scene.pipeline;
    ds.Mesh[0] = scene.quad;
    ds.FSTexture[0] = scene.texture;
    // One dead texture is enough to cancel the whole draw state, even though the pipeline, the
    // mesh and the first texture are valid.
    ds.FSTexture[1] = second;
    gfx->ApplyDrawState(ds);
    gfx->Draw(0);
    gfx->Draw(0);
    // The frame counter counts the calls to Draw, including those that draw nothing.
    EXPECT_EQ(gfx->FrameInfo().NumDraw, 2);
    gfx->EndPass();
    std::vector<uint8_t> px = read(pass, w, h);
    // The pixel still has the clear colour, so neither draw reached the framebuffer.
    EXPECT_TRUE(Near(PixelAt(px.data(), w, 4, 4), rgba(blue)));

    gfx->BeginPassById(pass, PassAction::Clear(blue));
    // The scene applies a complete draw state of its own, and that alone ends the cancelled
    // condition.
    scene.Draw(gfx);
    gfx->EndPass();
    px = read(pass, w, h);
    EXPECT_TRUE(Near(PixelAt(px.data(), w, 4, 4), TestScene::Expected(0)));
}

TEST_F(GfxModule, ADeadPipelineCancelsTheDrawStateAndNoMeshDoesAsWell) {
    TestScene scene;
    ASSERT_TRUE(scene.Create(gfx));
    const Id pass = makePass(8, 8);
    gfx->BeginPassById(pass, PassAction::Clear(blue));
    scene.Draw(gfx);
    // A pipeline has to be current first, otherwise the null expected below would prove nothing.
    ASSERT_NE(state()->renderer.currentPipeline(), nullptr);
    DrawState ds;
    // No pipeline was created under this id, so its lookup fails in the same way as for a
    // destroyed one.
    ds.Pipeline = Id(12345, 3, GfxResourceType::Pipeline); // stale
    ds.Mesh[0] = scene.quad;
    gfx->ApplyDrawState(ds);
    EXPECT_EQ(state()->renderer.currentPipeline(), nullptr);
    gfx->Draw(0);
    // Drawing the scene again makes a valid pipeline current, so the second null below is caused
    // by the missing mesh and not left over from the dead pipeline.
    scene.Draw(gfx);
    DrawState noMesh;
    noMesh.Pipeline = scene.pipeline;
    gfx->ApplyDrawState(noMesh);
    EXPECT_EQ(state()->renderer.currentPipeline(), nullptr);
    // With the draw state cancelled there is no current shader, so the block has to be dropped
    // without a GL call that raises an error.
    gfx->ApplyUniformBlock(ShaderStage::FS, 0, 0, &scene.params, sizeof(scene.params)); // nothing to upload to
    gfx->EndPass();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GfxModule, ADrawWithAGroupIndexBeyondTheMeshsGroupsDoesNothing) {
    TestScene scene;
    ASSERT_TRUE(scene.Create(gfx));
    // The quad's layout takes five floats per vertex, three for the position and two for the
    // texture coordinate, hence 4 * 5 values.
    const float vertices[4 * 5] = {};
    MeshSetup setup = MeshSetup::FromData();
    setup.Layout = MeshSetup::FullScreenQuad().Layout;
    setup.NumVertices = 4;
    // Three groups make 0 to 2 the valid indices. Draw(3) is therefore the first index past the
    // end, and Draw(2) the last one that draws.
    for (int i = 0; i < 3; i++) {
        setup.AddPrimitiveGroup(PrimitiveGroup(0, 4));
    }
    const Id msh = gfx->CreateMesh(setup, vertices, sizeof(vertices));
    ASSERT_EQ(lookup<mesh>(msh)->numPrimGroups, 3);
    DrawState ds;
    ds.Pipeline = scene.pipeline;
    ds.Mesh[0] = msh;
    const Id pass = makePass(8, 8);
    gfx->BeginPassById(pass);
    gfx->ApplyDrawState(ds);
    // The counter starts after the draw state, so the zero expected next covers Draw(3) alone.
    GLCallCounter counter;
    gfx->Draw(3);
    EXPECT_EQ(counter.Total(), 0) << counter.Describe();
    gfx->Draw(2);
    // The mesh has no indices, so the valid group goes through glDrawArrays and not
    // glDrawElements.
    EXPECT_EQ(counter.Count("glDrawArrays"), 1);
    gfx->EndPass();
}

TEST_F(GfxModule, AUniformBlockOf40BytesUploadsTwoVec4Values) {
    ShaderSetup setup = TestScene::ShaderSetup();
    // The fragment shader adds up all three elements, so the linker has to keep the whole array
    // active and p[2] can be queried later.
    setup.SetProgramFromSources(ShaderLang::GLSL330, "#version 330\nin vec4 position;\nvoid main() { gl_Position = position; }\n",
                                "#version 330\nuniform vec4 p[3];\nout vec4 c;\nvoid main() { c = p[0] + p[1] + p[2]; }\n");
    // A second setup takes over the shader sources and the input layout but not the scene's own
    // uniform block, leaving "p" as the single declared block.
    ShaderSetup blocks("blocks");
    blocks.SetProgramFromSources(ShaderLang::GLSL330, setup.VertexShaderSource(ShaderLang::GLSL330),
                                 setup.FragmentShaderSource(ShaderLang::GLSL330));
    blocks.SetInputLayout(setup.InputLayout());
    // The block is declared with 48 bytes, that is three vec4 values, and bound to slot 2, so slot
    // 0 of the same stage stays unmapped at -1.
    blocks.AddUniformBlock("p", "p", 0, 48, ShaderStage::FS, 2);
    const Id shd = gfx->CreateShader(blocks);
    ASSERT_EQ(gfx->QueryResourceInfo(shd).State, ResourceState::Valid);
    EXPECT_NE(lookup<shader>(shd)->uniformBlockMappings[ShaderStage::FS][2], -1);
    EXPECT_EQ(lookup<shader>(shd)->uniformBlockMappings[ShaderStage::FS][0], -1);
    const MeshSetup quadSetup = MeshSetup::FullScreenQuad();
    const Id quad = gfx->CreateMesh(quadSetup);
    const Id pip = gfx->CreatePipeline(PipelineSetup::FromLayoutAndShader(quadSetup.Layout, shd));
    DrawState ds;
    ds.Pipeline = pip;
    ds.Mesh[0] = quad;
    // Uniform data goes to the program of the current draw state, so this call has to come before
    // ApplyUniformBlock.
    gfx->ApplyDrawState(ds);
    const float data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Whole vec4 values are uploaded: 40 / 16 = 2, so 32 bytes reach p[0] and p[1] and the last 8
    // bytes are left out.
    gfx->ApplyUniformBlock(ShaderStage::FS, 2, 0, data, 40);
    gfx->ApplyUniformBlock(ShaderStage::FS, 0, 0, data, 40); // not declared: nothing happens
    const GLuint prog = lookup<shader>(shd)->glProgram;
    // The values start at -1, which no expectation below accepts, so a query that writes nothing
    // cannot pass.
    float values[4] = {-1, -1, -1, -1};
    glGetUniformfv(prog, glGetUniformLocation(prog, "p[1]"), values);
    // p[1] holds the fifth to the eighth float of the data, 5 to 8.
    EXPECT_EQ(values[0], 5.0f);
    EXPECT_EQ(values[3], 8.0f);
    glGetUniformfv(prog, glGetUniformLocation(prog, "p[2]"), values);
    // GL sets uniforms to zero when a program is linked, so an untouched p[2] reads as 0; had the
    // remaining 8 bytes been uploaded, it would begin with 9.
    EXPECT_EQ(values[0], 0.0f); // the 8 bytes beyond the second vec4 are not uploaded
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GfxModule, BeginPassByIdWithADeadPassUsesTheDefaultFramebuffer) {
    const ResourceLabel label = gfx->PushResourceLabel();
    // The pass is 8 pixels wide and the environment's default framebuffer 2, so the width reported
    // later tells which one was used.
    const Id pass = makePass(8, 8);
    gfx->PopResourceLabel();
    gfx->DestroyResources(label);
    gfx->CommitFrame();

    uint8_t px[4] = {};
    gfx->BeginPassById(pass, PassAction::Clear(red));
    EXPECT_EQ(gfx->PassAttrs().FramebufferWidth, 2);
    gfx->EndPass();
    // ReadPixels falls back to the default framebuffer for the dead pass too, and so reads the
    // pixel that was just cleared.
    gfx->ReadPixels(0, 0, 1, 1, PixelFormat::RGBA8, px, pass);
    EXPECT_TRUE(Near(Rgba{px[0], px[1], px[2], px[3]}, rgba(red)));
    // without an action: the module's default action (clear to black)
    gfx->BeginPassById(pass);
    gfx->EndPass();
    gfx->ReadPixels(0, 0, 1, 1, PixelFormat::RGBA8, px, pass);
    // The red of the first pass has to be gone, which shows that the default action really
    // cleared.
    EXPECT_TRUE(Near(Rgba{px[0], px[1], px[2], px[3]}, rgba(black)));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GfxModule, UpdatesOfDeadIdsAreSkippedWithAWarning) {
    OryolTest::LogCapture log;
    const uint8_t bytes[64] = {};
    ImageDataAttrs attrs;
    attrs.NumMipMaps = 1;
    // The three calls cover an invalid id and ids that were not issued in this test. Each update
    // must return before it uses the data.
    gfx->UpdateVertices(Id(), bytes, 16);
    gfx->UpdateIndices(Id(7, 1, GfxResourceType::Mesh), bytes, 16);
    gfx->UpdateTexture(Id(7, 1, GfxResourceType::Texture), bytes, attrs);
    EXPECT_EQ(log.Count("Gfx::UpdateVertices(): mesh is not valid, update skipped\n"), 1);
    EXPECT_EQ(log.Count("Gfx::UpdateIndices(): mesh is not valid, update skipped\n"), 1);
    EXPECT_EQ(log.Count("Gfx::UpdateTexture(): texture is not valid, update skipped\n"), 1);
    // The counter goes up even though the update was skipped, since it counts the calls.
    EXPECT_EQ(gfx->FrameInfo().NumUpdateVertices, 1);
}

TEST_F(GfxModule, QueryResourceNativeInfoOfATwoAttachmentMultisampledPass) {
    // Four samples and two colour attachments, without depth.
    const Id pass = makePass(16, 16, 4, 2);
    const ResourceNativeInfo info = gfx->QueryResourceNativeInfo(pass);
    EXPECT_EQ(info.Type, GfxResourceType::RenderPass);
    EXPECT_EQ(info.NumAttachments, 2u);
    EXPECT_TRUE(info.IsMSAA);
    EXPECT_NE(info.Framebuffer, 0u);
    for (int i = 0; i < 2; i++) {
        // Each attachment in use reports two GL names, both non-zero.
        EXPECT_NE(info.Attachments[i][0], 0u);
        EXPECT_NE(info.Attachments[i][1], 0u);
    }
    // The second names must differ between the attachments, since each attachment is made from a
    // texture of its own.
    EXPECT_NE(info.Attachments[0][1], info.Attachments[1][1]);
    // Entries beyond NumAttachments stay zero.
    EXPECT_EQ(info.Attachments[2][0], 0u);
}

TEST_F(GfxModule, QueryResourceNativeInfoOfAMeshAborts) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const Id msh = gfx->CreateMesh(MeshSetup::FullScreenQuad());
    // In the threadsafe style gtest starts the test program again for the statement and runs this
    // test from its beginning, so the child makes its own GL context and mesh and does not inherit
    // them through a fork.
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            gfx->QueryResourceNativeInfo(msh);
        },
        OryolTest::AssertRegex("id.Type == GfxResourceType::Texture || id.Type == GfxResourceType::RenderPass"));
}

//==============================================================================
//  resource factory
//==============================================================================
TEST_F(GfxModule, ShaderMapsOnlyTheSamplersAndBlocksTheProgramUses) {
    ShaderSetup setup("samplers");
    // The sampler "unused" is declared in GLSL but never sampled, so the linker drops it, and
    // "missing" appears in no source at all. Both are still declared in the setup below.
    setup.SetProgramFromSources(
        ShaderLang::GLSL330, "#version 330\nin vec4 position;\nvoid main() { gl_Position = position; }\n",
        "#version 330\nuniform sampler2D unused;\nuniform sampler2D used;\nuniform vec4 params[1];\nout vec4 c;\n"
        "void main() { c = texture(used, vec2(0.5)) * params[0]; }\n");
    setup.SetInputLayout(VertexLayout({{VertexAttr::Position, VertexFormat::Float3}}));
    setup.AddTexture("unused", TextureType::Texture2D, ShaderStage::FS, 0);
    setup.AddTexture("used", TextureType::Texture2D, ShaderStage::FS, 1);
    setup.AddUniformBlock("params", "params", 0, 16, ShaderStage::FS, 2);
    setup.AddUniformBlock("missing", "missing", 0, 16, ShaderStage::VS, 0);
    OryolTest::LogCapture log;
    const Id shd = gfx->CreateShader(setup);
    // Names the program does not use cost a warning each, not the shader: it is still valid.
    ASSERT_EQ(gfx->QueryResourceInfo(shd).State, ResourceState::Valid);
    const shader* s = lookup<shader>(shd);
    // Fragment textures follow the four vertex entries in this table, so slot 0 is at index 4 and
    // slot 1 at index 5.
    EXPECT_EQ(s->textureMappings[4 + 0], -1);
    // Texture units are handed out to the samplers that were found, so "used" gets unit 0 although
    // it is bound to slot 1.
    EXPECT_EQ(s->textureMappings[4 + 1], 0);
    // The first index is the stage, 1 for the fragment and 0 for the vertex shader.
    EXPECT_NE(s->uniformBlockMappings[1][2], -1);
    EXPECT_EQ(s->uniformBlockMappings[0][0], -1);
    EXPECT_EQ(log.Count("Sampler uniform 'unused' not found on shader, will be ignored!\n"), 1);
    EXPECT_EQ(log.Count("Uniform 'missing' not found on shader, will be ignored!\n"), 1);
}

TEST_F(GfxModule, AShaderThatDoesNotCompileFailsWithTheLinkWarning) {
    ShaderSetup setup("broken");
    setup.SetProgramFromSources(ShaderLang::GLSL330, "#version 330\nin vec4 position;\nvoid main() { gl_Position = position; }\n",
                                "#version 330\nout vec4 c;\nvoid main() { c = nonsense; }\n");
    OryolTest::LogCapture log;
    const Id shd = gfx->CreateShader(setup);
    EXPECT_EQ(gfx->QueryResourceInfo(shd).State, ResourceState::Failed);
    EXPECT_EQ(log.Count("Failed to link program 'broken'\n"), 1);
}

TEST_F(GfxModule, PipelineAttributesFollowTheLayoutsAndTheShadersInputs) {
    ShaderSetup setup("instanced");
    setup.SetProgramFromSources(
        ShaderLang::GLSL330,
        "#version 330\nin vec4 position;\nin vec2 texcoord1;\nvoid main() { gl_Position = position + vec4(texcoord1, 0, 0); }\n",
        "#version 330\nout vec4 c;\nvoid main() { c = vec4(1); }\n");
    setup.SetInputLayout(
        VertexLayout({{VertexAttr::Position, VertexFormat::Float3}, {VertexAttr::TexCoord1, VertexFormat::Float2}}));
    const Id shd = gfx->CreateShader(setup);
    PipelineSetup pipSetup = PipelineSetup::FromShader(shd);
    // The first buffer holds 12 bytes of position and 4 bytes of normal per vertex, which gives
    // the stride of 16 expected below.
    pipSetup.Layouts[0] =
        VertexLayout({{VertexAttr::Position, VertexFormat::Float3}, {VertexAttr::Normal, VertexFormat::Byte4N}});
    pipSetup.Layouts[1] =
        VertexLayout({{VertexAttr::Color0, VertexFormat::UByte4N}, {VertexAttr::TexCoord1, VertexFormat::Float2}});
    // Instancing is set on the second layout before the pipeline is created, because the factory
    // turns it into the divisor of that layout's attributes.
    pipSetup.Layouts[1].EnableInstancing();
    const Id pip = gfx->CreatePipeline(pipSetup);
    ASSERT_EQ(gfx->QueryResourceInfo(pip).State, ResourceState::Valid);
    const pipeline* p = lookup<pipeline>(pip);
    const glVertexAttr& pos = p->glAttrs[VertexAttr::Position];
    EXPECT_EQ(pos.enabled, 1);
    // vbIndex is the number of the layout the attribute came from, and a divisor of 0 means that
    // it advances per vertex.
    EXPECT_EQ(pos.vbIndex, 0);
    EXPECT_EQ(pos.divisor, 0);
    EXPECT_EQ(pos.stride, 16);
    EXPECT_EQ(pos.size, 3);
    EXPECT_EQ(pos.type, GLenum(GL_FLOAT));
    const glVertexAttr& tc1 = p->glAttrs[VertexAttr::TexCoord1];
    EXPECT_EQ(tc1.enabled, 1);
    // The attribute is found in the second layout, behind a 4-byte colour: offset 4, stride 4 + 8
    // = 12, and divisor 1 for one step per instance.
    EXPECT_EQ(tc1.vbIndex, 1);
    EXPECT_EQ(tc1.divisor, 1);
    EXPECT_EQ(tc1.offset, 4);
    EXPECT_EQ(tc1.stride, 12);
    // attributes the shader does not declare stay disabled
    EXPECT_EQ(p->glAttrs[VertexAttr::Normal].enabled, 0);
    EXPECT_EQ(p->glAttrs[VertexAttr::Color0].enabled, 0);
    // A disabled entry still carries its own attribute index.
    EXPECT_EQ(p->glAttrs[VertexAttr::Color0].index, VertexAttr::Color0);
}

TEST_F(GfxModule, APipelineWithoutAValidShaderOrAPassWithoutColourAttachment0Fails) {
    OryolTest::LogCapture log;
    ShaderSetup broken("broken");
    broken.SetProgramFromSources(ShaderLang::GLSL330, "#version 330\nvoid main() { x; }\n", "");
    const Id failedShader = gfx->CreateShader(broken);
    // Three ways of having no usable shader: one that failed to compile, the invalid id, and an id
    // that was not issued here. All of them must end in the same Failed state and the same
    // message, hence the count of 3.
    for (const Id& shd : {failedShader, Id(), Id(99, 5, GfxResourceType::Shader)}) {
        const Id pip = gfx->CreatePipeline(PipelineSetup::FromShader(shd));
        EXPECT_EQ(gfx->QueryResourceInfo(pip).State, ResourceState::Failed);
    }
    EXPECT_EQ(log.Count("glPipelineFactory: shader of pipeline '' is not valid\n"), 3);

    const Id rt = gfx->CreateTexture(TextureSetup::RenderTarget2D(4, 4));
    // The texture itself is valid but sits in attachment 1, which leaves attachment 0 empty.
    PassSetup noColor0;
    noColor0.ColorAttachments[1].Texture = rt;
    // Here attachment 0 is named, but its texture id is dead.
    PassSetup deadColor = PassSetup::From(Id(3, 3, GfxResourceType::Texture));
    for (const PassSetup& setup : {noColor0, deadColor}) {
        EXPECT_EQ(gfx->QueryResourceInfo(gfx->CreatePass(setup)).State, ResourceState::Failed);
    }
    EXPECT_EQ(
        log.Count("glRenderPassFactory: pass '' needs a valid texture in colour attachment 0 and in every attachment it names\n"),
        2);
    // failed resources are freed without touching GL
    gfx->DestroyResources(ResourceLabel::Default);
    // No label was pushed in this test, so its resources, failed ones included, carry the default
    // label. They have no GL objects to delete, and freeing them must not raise a GL error.
    gfx->CommitFrame();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GfxModule, AMultisampledPassMakesTwoFramebuffersAndADepthOnlyTextureNoStencil) {
    const Id msaa = makePass(8, 8, 4);
    const renderPass* rp = lookup<renderPass>(msaa);
    // A multisampled pass renders into one framebuffer and is resolved through another, one per
    // colour attachment; with a single attachment the second resolve entry stays 0.
    EXPECT_NE(rp->glFramebuffer, 0u);
    EXPECT_NE(rp->glMSAAResolveFramebuffers[0], 0u);
    EXPECT_EQ(rp->glMSAAResolveFramebuffers[1], 0u);
    // GL counts a generated name as a framebuffer only once it has been bound, so this shows that
    // the factory went further than reserving the name.
    EXPECT_EQ(GLboolean(GL_TRUE), glIsFramebuffer(rp->glMSAAResolveFramebuffers[0]));

    const Id depthOnly = makePass(8, 8, 1, 1, PixelFormat::DEPTH);
    const Id depthStencil = makePass(8, 8, 1, 1, PixelFormat::DEPTHSTENCIL);
    GLint prev = 0;
    // The test binds framebuffers behind the renderer's back, so the binding found here is put
    // back at the end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
    // GL_NONE is 0, so the variable starts at -1 and a query that fails cannot look like a missing
    // attachment.
    GLint type = -1;
    glBindFramebuffer(GL_FRAMEBUFFER, lookup<renderPass>(depthOnly)->glFramebuffer);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_NONE);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_RENDERBUFFER);
    // A pass with one sample has nothing to resolve and gets no second framebuffer.
    EXPECT_EQ(lookup<renderPass>(depthOnly)->glMSAAResolveFramebuffers[0], 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, lookup<renderPass>(depthStencil)->glFramebuffer);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_RENDERBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prev));
}

TEST_F(GfxModule, MeshFactoryQuadEmptyAndStreamBuffers) {
    // Reads the first bytes of a GL buffer back. It changes buffer bindings the renderer does not
    // know of, so the test calls ResetStateCache before the renderer is used for updates again.
    auto bufferBytes = [](GLenum target, GLuint buffer, int size) {
        std::vector<uint8_t> bytes(size);
        glBindBuffer(target, buffer);
        glGetBufferSubData(target, 0, size, bytes.data());
        return bytes;
    };
    // a flipped quad has v = 0 at the top vertices and v = 1 at the bottom ones
    const Id quad = gfx->CreateMesh(MeshSetup::FullScreenQuad(true));
    const mesh* q = lookup<mesh>(quad);
    // Four vertices of five floats at 4 bytes each make 80 bytes. Float 1 of a vertex is its y and
    // float 4 its v.
    std::vector<uint8_t> raw = bufferBytes(GL_ARRAY_BUFFER, q->buffers[mesh::vb].glBuffers[0], 80);
    const float* v = reinterpret_cast<const float*>(raw.data());
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_EQ(v[4], 0.0f);
    // Vertex 2 starts at float 10; it lies at the bottom, y = -1, and has v = 1.
    EXPECT_EQ(v[2 * 5 + 1], -1.0f);
    EXPECT_EQ(v[2 * 5 + 4], 1.0f);
    // Six 16-bit indices make 12 bytes: two triangles that share the edge between vertices 0 and
    // 2.
    raw = bufferBytes(GL_ELEMENT_ARRAY_BUFFER, q->buffers[mesh::ib].glBuffers[0], 12);
    const uint16_t* idx = reinterpret_cast<const uint16_t*>(raw.data());
    EXPECT_EQ(std::vector<uint16_t>(idx, idx + 6), (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(q->numPrimGroups, 1);

    // nothing to make, still valid
    const Id none = gfx->CreateMesh(MeshSetup::FromData());
    EXPECT_EQ(gfx->QueryResourceInfo(none).State, ResourceState::Valid);
    // A mesh without vertices and indices gets no GL buffers, so both names stay 0.
    EXPECT_EQ(lookup<mesh>(none)->buffers[mesh::vb].glBuffers[0], 0u);
    EXPECT_EQ(lookup<mesh>(none)->buffers[mesh::ib].glBuffers[0], 0u);

    // streamed vertices: two buffers with the same first bytes
    MeshSetup stream = MeshSetup::FromData(Usage::Stream);
    stream.Layout = VertexLayout({{VertexAttr::Position, VertexFormat::Float4}});
    stream.NumVertices = 2;
    const float data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const Id streamed = gfx->CreateMesh(stream, data, sizeof(data));
    mesh* s = lookup<mesh>(streamed);
    // This is an ASSERT because the loop below reads both slots.
    ASSERT_EQ(s->buffers[mesh::vb].numSlots, 2);
    EXPECT_NE(s->buffers[mesh::vb].glBuffers[0], s->buffers[mesh::vb].glBuffers[1]);
    for (int slot = 0; slot < 2; slot++) {
        // Both buffers must be filled at creation, two Float4 vertices or 32 bytes each, so the
        // data does not depend on which slot is active.
        raw = bufferBytes(GL_ARRAY_BUFFER, s->buffers[mesh::vb].glBuffers[slot], 32);
        EXPECT_EQ(0, std::memcmp(raw.data(), data, 32)) << slot;
    }
    gfx->ResetStateCache();

    // one update per frame alternates the slots
    const float next[8] = {};
    // The slot goes from 0 to 1 with the first update and back to 0 with the second, so an update
    // writes to the buffer that was not the active one.
    EXPECT_EQ(s->buffers[mesh::vb].activeSlot, 0);
    gfx->UpdateVertices(streamed, next, sizeof(next));
    EXPECT_EQ(s->buffers[mesh::vb].activeSlot, 1);
    // The commit starts a new frame. Without it the second update would hit the limit of one
    // update per buffer and frame.
    gfx->CommitFrame();
    gfx->UpdateVertices(streamed, next, sizeof(next));
    EXPECT_EQ(s->buffers[mesh::vb].activeSlot, 0);
    raw = bufferBytes(GL_ARRAY_BUFFER, s->buffers[mesh::vb].glBuffers[0], 32);
    // Slot 0 held the values 1 to 8 until now; reading zeros proves that the second update was
    // written there.
    EXPECT_EQ(0, std::memcmp(raw.data(), next, 32));
    gfx->ResetStateCache();

    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The buffer was already updated in this frame, after the last commit, so one more update has
    // to stop with the assertion.
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            gfx->UpdateVertices(streamed, next, sizeof(next));
        },
        OryolTest::Quote("Only one data update allowed per buffer and frame!"));
}

TEST_F(GfxModule, ABufferThatGLCannotMakeIsFailedNotValid) {
    OryolTest::LogCapture log;
    MeshSetup setup = MeshSetup::FromData();
    setup.Layout = VertexLayout({{VertexAttr::Position, VertexFormat::Float4}});
    setup.NumVertices = 1;
    setup.IndexType = IndexType::Index16;
    // A count of -1 with 2-byte indices asks GL for a buffer of -2 bytes, which it refuses with
    // GL_INVALID_VALUE, 0x501. The vertex data is in order, so the failure comes after the vertex
    // buffer has been made.
    setup.NumIndices = -1;
    setup.Locator = Locator("negative.indices");
    const float vertex[4] = {};
    const Id msh = gfx->CreateMesh(setup, vertex, sizeof(vertex));
    EXPECT_EQ(gfx->QueryResourceInfo(msh).State, ResourceState::Failed);
    EXPECT_EQ(log.Count("glMeshFactory: GL error 0x501 while creating a buffer of -2 bytes for resource 'negative.indices'\n"),
              1);
    // The slot of a failed mesh is fetched with the pool's Get, where the other tests use Lookup
    // for their valid resources.
    const mesh* slot = state()->resourceContainer.meshPool.Get(msh);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->buffers[mesh::vb].glBuffers[0], 0u); // the vertex buffer made first is released
    EXPECT_EQ(slot->buffers[mesh::ib].glBuffers[0], 0u);
    // The factory has to fetch the error it caused, or the next GL check would blame some other
    // call.
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GfxModule, TextureFactoryFiltersNativeHandlesAndUnsupportedFormats) {
    TextureSetup setup = TextureSetup::Empty2D(4, 4, 1, PixelFormat::RGBA8, Usage::Immutable);
    // A mipmap filter is asked for on a texture with a single level, and the factory has to fall
    // back to the plain linear filter.
    setup.Sampler.MinFilter = TextureFilterMode::LinearMipmapLinear;
    const Id tex = gfx->CreateTexture(setup);
    const texture* t = lookup<texture>(tex);
    glBindTexture(GL_TEXTURE_2D, t->glTextures[0]);
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &value);
    // GL's own default maximum level is 1000; limiting it to 0 tells GL that the one level is the
    // whole chain.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(t->textureAttrs.Width, 4);
    EXPECT_EQ(t->glTarget, GLenum(GL_TEXTURE_2D));

    // a wrapped native texture is never deleted
    GLuint native = 0;
    glGenTextures(1, &native);
    glBindTexture(GL_TEXTURE_2D, native);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The native texture was bound with direct GL calls, so the renderer's idea of the current
    // texture has to be dropped before it goes on.
    gfx->ResetStateCache();
    const ResourceLabel label = gfx->PushResourceLabel();
    const Id wrapped = gfx->CreateTexture(
        TextureSetup::FromNativeTexture(2, 2, 1, TextureType::Texture2D, PixelFormat::RGBA8, Usage::Immutable, native));
    gfx->PopResourceLabel();
    // The resource reports the very name it was given, not a copy.
    EXPECT_EQ(gfx->QueryResourceNativeInfo(wrapped).Texture, native);
    gfx->DestroyResources(label);
    gfx->CommitFrame();
    // Even after the destroy and the commit the native name is still a texture. It belongs to the
    // code that made it, which deletes it on the next line.
    EXPECT_EQ(GLboolean(GL_TRUE), glIsTexture(native));
    glDeleteTextures(1, &native);

    OryolTest::LogCapture log;
    // The format is refused by the factory with a message that names the resource, and creation
    // ends in Failed.
    TextureSetup pvrtc = TextureSetup::Empty2D(4, 4, 1, PixelFormat::PVRTC4_RGB, Usage::Immutable);
    pvrtc.Locator = Locator("pvr.texture");
    EXPECT_EQ(gfx->QueryResourceInfo(gfx->CreateTexture(pvrtc)).State, ResourceState::Failed);
    EXPECT_EQ(log.Count("glTextureFactory: unsupported texture format for resource 'pvr.texture'\n"), 1);
}

TEST_F(GfxModule, TexturesThatGLCannotMakeAreFailedNotValid) {
    OryolTest::LogCapture log;
    // The width of 100000 is meant to lie beyond the driver's largest texture size. It is caught
    // by the factory's own range check, as the message gives the allowed range and no GL error
    // code.
    TextureSetup huge = TextureSetup::Empty2D(100000, 4, 1, PixelFormat::RGBA8, Usage::Immutable);
    huge.Locator = Locator("huge");
    EXPECT_EQ(gfx->QueryResourceInfo(gfx->CreateTexture(huge)).State, ResourceState::Failed);
    // The limit depends on the driver, so it is asked for at run time to build the expected
    // message.
    const int maxSize = [] {
        GLint v = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
        return v;
    }();
    EXPECT_EQ(
        log.Count("glTextureFactory: texture size 100000x4 outside 1.." + std::to_string(maxSize) + " for resource 'huge'\n"), 1);

    // more samples than the format allows: a GL error, the objects made so far are released
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    TextureSetup msaa = TextureSetup::RenderTarget2D(8, 8, PixelFormat::RGBA8, PixelFormat::DEPTHSTENCIL);
    // Twice the largest supported count is refused by GL when the storage is allocated, with
    // GL_INVALID_OPERATION, 0x502.
    msaa.SampleCount = maxSamples * 2;
    msaa.Locator = Locator("too.many.samples");
    const Id tex = gfx->CreateTexture(msaa);
    EXPECT_EQ(gfx->QueryResourceInfo(tex).State, ResourceState::Failed);
    const texture* slot = state()->resourceContainer.texturePool.Get(tex);
    ASSERT_NE(slot, nullptr);
    // All three names have to be back at 0, so that nothing made before the error is leaked or
    // deleted a second time.
    EXPECT_EQ(slot->glTextures[0], 0u);
    EXPECT_EQ(slot->glMSAARenderbuffer, 0u);
    EXPECT_EQ(slot->glDepthRenderbuffer, 0u);
    EXPECT_EQ(log.Count("glTextureFactory: GL error 0x502 while creating resource 'too.many.samples'\n"), 1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

//==============================================================================
//  renderer
//==============================================================================
TEST_F(GfxModule, ViewportWithOriginTopLeftIsFlippedOnThePassHeight) {
    // The height of 400 is the one that counts: GL measures y from the bottom, so a rectangle
    // given from the top is moved to height - (y + h).
    const Id pass = makePass(64, 400);
    gfx->BeginPassById(pass);
    gfx->ApplyViewPort(0, 0, 100, 50, true);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    // 400 - (0 + 50) = 350, and the height itself is unchanged.
    EXPECT_EQ(vp[1], 350);
    EXPECT_EQ(vp[3], 50);
    gfx->ApplyScissorRect(10, 20, 30, 40, true);
    glGetIntegerv(GL_SCISSOR_BOX, vp);
    // 400 - (20 + 40) = 340.
    EXPECT_EQ(vp[1], 340);
    gfx->EndPass();
}

TEST_F(GfxModule, APassActionThatClearsOnlyAttachment1ClearsOnlyDrawBuffer1) {
    const Id pass = makePass(4, 4, 1, 2);
    // Both attachments start blue, so that the second pass can show which of them it touched.
    gfx->BeginPassById(pass, PassAction::Clear(blue));
    gfx->EndPass();
    // Load keeps the contents of every attachment, and ClearColor then changes this for attachment
    // 1 alone.
    PassAction onlyOne = PassAction::Load();
    onlyOne.ClearColor(1, red);
    gfx->BeginPassById(pass, onlyOne);
    gfx->EndPass();
    EXPECT_TRUE(Near(PixelAt(read(pass, 4, 4, 0).data(), 4, 1, 1), rgba(blue)));
    EXPECT_TRUE(Near(PixelAt(read(pass, 4, 4, 1).data(), 4, 1, 1), rgba(red)));
}

TEST_F(GfxModule, ClearsReachEveryPixelAndChannelAfterAScissoredMaskedPipeline) {
    TestScene scene;
    ASSERT_TRUE(scene.Create(gfx));
    PipelineSetup pipSetup = PipelineSetup::FromLayoutAndShader(MeshSetup::FullScreenQuad().Layout, scene.shader);
    // GL applies the scissor test and the colour write mask to clears as well. This pipeline
    // leaves both set, so a clear that did not undo them would reach one pixel and the red channel
    // only.
    pipSetup.RasterizerState.ScissorTestEnabled = true;
    pipSetup.BlendState.ColorWriteMask = PixelChannel::Red;
    const Id pip = gfx->CreatePipeline(pipSetup);
    const Id pass = makePass(8, 8);
    gfx->BeginPassById(pass, PassAction::Clear(black));
    gfx->ApplyScissorRect(0, 0, 1, 1);
    DrawState ds;
    ds.Pipeline = pip;
    ds.Mesh[0] = scene.quad;
    ds.FSTexture[0] = scene.texture;
    gfx->ApplyDrawState(ds);
    // This makes sure that the scissor test is really on before the next pass has to turn it off.
    EXPECT_EQ(GLboolean(GL_TRUE), glIsEnabled(GL_SCISSOR_TEST));
    gfx->EndPass();
    // BeginPass must switch off the scissor test and open the write mask before it clears.
    gfx->BeginPass(PassAction::Clear(blue));
    EXPECT_EQ(GLboolean(GL_FALSE), glIsEnabled(GL_SCISSOR_TEST));
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (GLboolean m : mask) {
        EXPECT_EQ(m, GLboolean(GL_TRUE));
    }
    gfx->EndPass();
    uint8_t px[4] = {};
    gfx->ReadPixels(0, 0, 1, 1, PixelFormat::RGBA8, px);
    // Blue needs the blue channel, which the pipeline had masked out, so the colour also proves
    // that the mask was reset.
    EXPECT_TRUE(Near(Rgba{px[0], px[1], px[2], px[3]}, rgba(blue)))
        << int(px[0]) << " " << int(px[1]) << " " << int(px[2]) << " " << int(px[3]);
}

namespace {
// a pass cleared to blue with the scene drawn through a scissored pipeline into its 2x2 corner
class ScissoredScene : public GfxModule {
protected:
    static constexpr int w = 16;
    static constexpr int h = 16;
    // Returns the finished pass with the scissor test still switched on by its pipeline. What a
    // test does next therefore meets that leftover state.
    Id drawScissored(int samples) {
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns an Id.
        EXPECT_TRUE(this->scene.Create(gfx, samples));
        PipelineSetup pipSetup = PipelineSetup::FromLayoutAndShader(MeshSetup::FullScreenQuad().Layout, scene.shader);
        pipSetup.RasterizerState.ScissorTestEnabled = true;
        // The pipeline gets the same sample count as the pass it draws into.
        pipSetup.RasterizerState.SampleCount = samples;
        const Id pip = gfx->CreatePipeline(pipSetup);
        const Id pass = makePass(w, h, samples);
        gfx->BeginPassById(pass, PassAction::Clear(blue));
        gfx->ApplyScissorRect(0, 0, 2, 2);
        DrawState ds;
        ds.Pipeline = pip;
        ds.Mesh[0] = scene.quad;
        ds.FSTexture[0] = scene.texture;
        gfx->ApplyDrawState(ds);
        // The draw state is built by hand with another pipeline, so the scene's parameters have to
        // be uploaded here as well, after the draw state that selects the shader.
        gfx->ApplyUniformBlock(ShaderStage::FS, 0, 0, &scene.params, sizeof(scene.params));
        gfx->Draw(0);
        gfx->EndPass();
        return pass;
    }
    // Pixel (1, 1) lies inside the 2x2 scissor rectangle and must show the scene, while (12, 12)
    // lies far outside and must show the clear colour. A copy cut down to the scissor rectangle
    // would miss the second pixel.
    void expectCornerOnBlue(const Id& pass) {
        const std::vector<uint8_t> px = read(pass, w, h);
        EXPECT_TRUE(Near(PixelAt(px.data(), w, 1, 1), TestScene::Expected(0)));
        EXPECT_TRUE(Near(PixelAt(px.data(), w, 12, 12), rgba(blue)));
    }
    TestScene scene;
};
} // namespace

TEST_F(ScissoredScene, TheMultisampleResolveCoversThePassAfterAScissoredPipeline) {
    // With four samples, what is read back has been resolved by a framebuffer blit. GL limits
    // blits to the scissor rectangle too, so the test has to be off for the resolve.
    expectCornerOnBlue(drawScissored(4));
}

TEST_F(ScissoredScene, ABlitAfterAScissoredPipelineCopiesTheWholeRectangle) {
    const Id dst = makePass(w, h);
    // The target is cleared to black first, so a pixel the blit leaves out cannot be mistaken for
    // blue.
    gfx->BeginPassById(dst, PassAction::Clear(black));
    gfx->EndPass();
    // The source is drawn after the target was cleared, so that the scissored pipeline is the last
    // state set before the blit.
    const Id src = drawScissored(1);
    gfx->Blit(0, 0, w, h, 0, 0, w, h, src, dst);
    expectCornerOnBlue(dst);
}

TEST_F(GfxModule, DrawsWithACopyCountUseTheInstancedCalls) {
    TestScene scene;
    ASSERT_TRUE(scene.Create(gfx));
    const Id pass = makePass(4, 4);
    gfx->BeginPassById(pass);
    // The scene's draw applies the state before the counter exists, so only the two draws below
    // are counted.
    scene.Draw(gfx);
    GLCallCounter counter;
    // A copy count of 1 takes the plain call and a count of 3 the instanced one, which gives one
    // call of each kind and nothing else.
    gfx->Draw(0, 1);
    gfx->Draw(0, 3);
    EXPECT_EQ(counter.Count("glDrawElements"), 1);
    EXPECT_EQ(counter.Count("glDrawElementsInstanced"), 1);
    EXPECT_EQ(counter.Total(), 2) << counter.Describe();
    gfx->EndPass();
}
