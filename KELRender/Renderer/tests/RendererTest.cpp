/*
 * Runs Renderer and OffscreenRender on a live GL context and checks what they hand to models and
 * filters, how many pooled passes they use and which pixels come out. ClearFilter and
 * RecordingModel keep what they were given, so a test renders first and inspects them afterwards.
 * The tests follow filter chains, frame conversion, the choice of read format and reader, and the
 * life of an offscreen target. The last one checks that missing setup ends the process.
 */
#include "Renderer/Renderer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "Core/AppContext.h"
#include "Engine/Base/OrthographicCamera.h"
#include "GlTestSupport.h"
#include "Gfx/Gfx.h"
#include "LoaderTestSupport.h"
#include "Media/TextureLoader/RgbTextureLoader.h"
#include "Media/TextureLoader/Yuv420pTextureLoader.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "RecordingModel.h"
#include "RenderModel/RenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "editor2/MediaSample.h"

namespace kelrender {
namespace {

using vel_testing::RecordingModel;

// A filter of one or more passes that fills each output with its colour and records its inputs
// and outputs.
class ClearFilter : public FilterObject {
public:
    ClearFilter(int passes, glm::vec4 color) : passes_(passes), color_(color) {}
    const std::string& GetClassName() const override { return name_; }
    const std::string& GetShortName() const override { return name_; }
    // Keeps the pass list for the test, then begins and ends every pass in turn. The clear happens
    // as a pass begins, so no draw call is needed to give it its colour.
    void Render(const glm::vec4&, const std::vector<Oryol::Id>& outputPasses) override {
        outputs = outputPasses;
        Oryol::Gfx* gfx = GetAppContext()->GetGfx();
        for (const Oryol::Id& pass : outputPasses) {
            // An invalid id stands for the window, which has no pass of its own to begin by id.
            if (pass.IsValid()) {
                gfx->BeginPassById(pass, Oryol::PassAction::Clear(color_));
            } else {
                gfx->BeginPass(Oryol::PassAction::Clear(color_));
            }
            gfx->EndPass();
        }
    }
    void Draw(const glm::vec4&) override {}
    int GetPassCount() const override { return passes_; }
    // Wraps the single texture in a list, so the tests can expect one entry whichever setter was
    // called. Both setters replace the earlier inputs rather than add to them.
    void SetInputTexture(const Oryol::Id& texture) override { inputs = {texture}; }
    void SetInputTextures(const std::vector<Oryol::Id>& textures) override { inputs = textures; }
    void Setup() override {}
    void ApplyUniforms() override {}
    Oryol::ShaderSetup GetShaderSetup() override { return Oryol::ShaderSetup(); }

    std::vector<Oryol::Id> inputs;
    std::vector<Oryol::Id> outputs;

private:
    // A member because both name getters return a reference, which must stay valid after the call.
    std::string name_ = "ClearFilter";
    int passes_;
    glm::vec4 color_;
};

class RendererTest : public vel_testing::GlTest {};

TEST_F(RendererTest, PassesUsedForFilterChains) {
    const glm::vec4 red(1, 0, 0, 1), green(0, 1, 0, 1);
    struct Case {
        std::string name;
        bool target;
        std::vector<int> filterPasses;
        size_t pooledAfter;  // draw-pool passes used and given back
    };
    // The pool count follows from the chain: one pass for the model plus one for each filter pass
    // except the last, which goes to the target. For {1, 1} that is 1 + 2 - 1 = 2, for {2} also 1
    // + 2 - 1 = 2, and without filters the model draws straight to its destination and takes none.
    const Case cases[] = {
        {"no filter, window: one direct draw", false, {}, 0},
        {"no filter, target pass: one direct draw", true, {}, 0},
        {"one filter: model pass, filter into the target", true, {1}, 1},
        {"two-pass filter: model pass, one intermediate pass, then the target", true, {2}, 2},
        {"two filters: the first into a pass of its own", true, {1, 1}, 2},
    };
    Oryol::RenderPassPool targets(ctx, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Acquired for the window case too, but there Init gets a null pointer and the pass stays
        // unused.
        const Renderer::PassInfo target = targets.Acquire(64, 32, true, true);
        Renderer renderer;
        renderer.Init(ctx, c.target ? &target : nullptr);
        // Blue is neither of the colours expected below, so a target that received only this clear
        // would fail the pixel checks.
        renderer.Clear(glm::vec4(0, 0, 1, 1));
        auto model = std::make_shared<RecordingModel>();
        std::vector<std::shared_ptr<ClearFilter>> filters;
        // The same filters under their base type, because a vector of ClearFilter pointers does
        // not convert to the one SetFilters takes. The typed list stays behind for reading inputs
        // and outputs.
        std::vector<std::shared_ptr<FilterObject>> chain;
        for (size_t i = 0; i < c.filterPasses.size(); ++i) {
            // Only the last filter is green, so green in the target shows that the chain ended
            // there. With {1, 1} the first filter is red. With {2} both passes are green, and the
            // check on the output ids has to tell them apart.
            filters.push_back(
                std::make_shared<ClearFilter>(c.filterPasses[i], i + 1 == c.filterPasses.size() ? green : red));
            chain.push_back(filters.back());
        }
        model->SetFilters(chain);
        renderer.Render(glm::vec4(0, 0, 64, 32), model);

        EXPECT_EQ(model->draws(), 1);
        EXPECT_EQ(renderer.PooledDrawPasses(), c.pooledAfter);
        for (size_t i = 0; i < filters.size(); ++i) {
            const ClearFilter& f = *filters[i];
            ASSERT_EQ(f.inputs.size(), 1u);
            EXPECT_TRUE(f.inputs[0].IsValid());
            // A filter must not sample the texture of the pass it draws into; GL leaves the result
            // of such a feedback loop undefined.
            EXPECT_NE(f.inputs[0], PassTexture(target));
            ASSERT_EQ(f.outputs.size(), size_t(c.filterPasses[i]));
            // Writing k + 1 < size, rather than subtracting from the unsigned size, keeps the
            // bound from wrapping at zero.
            for (size_t k = 0; k + 1 < f.outputs.size(); ++k) EXPECT_NE(f.outputs[k], target.pass);
            // The target must be the final output of the last filter and of no earlier one: with
            // {1, 1}, filter 0 has to end elsewhere and filter 1 in the target.
            const bool last = i + 1 == filters.size();
            EXPECT_EQ(f.outputs.back() == target.pass, last);
        }
        if (c.target) {
            // The last filter drew into the target.
            const vel_testing::Picture read = ReadPass(target.pass, 64, 32);
            // Without filters the model (which draws nothing) had the target pass to itself, begun
            // with the engine's default action, a clear to black.
            const glm::u8vec4 want = filters.empty() ? glm::u8vec4(0, 0, 0, 255) : glm::u8vec4(0, 255, 0, 255);
            // One inner point and the far corner of the 64 by 32 picture, so a fill that covers
            // only part of the target is noticed.
            EXPECT_EQ(read.at(10, 10), want);
            EXPECT_EQ(read.at(63, 31), want);
        }
        gfx->CommitFrameWithoutPresent();
        // Given back only after the pixels were read, since the pool may hand the same pass to the
        // next case.
        targets.Release(target);
    }
}

TEST_F(RendererTest, GroupIsConvertedOnceAndPaddedForTheModel) {
    // In YUV 4:2:0 the chroma planes have half the height, hence 16 rows of luma and 8 of each
    // chroma plane. Filling by linesize covers any row padding as well.
    auto yuv = vel_testing::AllocFrame(AV_PIX_FMT_YUV420P, 32, 16);
    std::memset(yuv->data[0], 180, size_t(yuv->linesize[0]) * 16);
    std::memset(yuv->data[1], 128, size_t(yuv->linesize[1]) * 8);
    std::memset(yuv->data[2], 128, size_t(yuv->linesize[2]) * 8);
    auto yuvSample = vel_testing::SampleOf(yuv);
    Yuv420pTextureLoader yuvLoader(ctx);
    auto yuvFrame = yuvLoader.CreateTextureFrame(yuvSample);
    ASSERT_TRUE(yuvLoader.LoadFrame(yuvSample, yuvFrame));
    auto rgb = vel_testing::AllocFrame(AV_PIX_FMT_RGBA, 8, 4);
    std::memset(rgb->data[0], 200, size_t(rgb->linesize[0]) * 4);
    auto rgbSample = vel_testing::SampleOf(rgb);
    RgbTextureLoader rgbLoader(ctx);
    auto rgbFrame = rgbLoader.CreateTextureFrame(rgbSample);
    ASSERT_TRUE(rgbLoader.LoadFrame(rgbSample, rgbFrame));
    // Makes the engine forget its cached GL state, so that bindings changed during the uploads are
    // not taken for current ones.
    gfx->ResetStateCache();

    auto group = std::make_shared<RenderFrameGroup>(
        nullptr, std::vector<std::shared_ptr<RenderFrame>>{std::make_shared<RenderFrame>(nullptr, yuvFrame),
                                                           std::make_shared<RenderFrame>(nullptr, nullptr),
                                                           std::make_shared<RenderFrame>(nullptr, rgbFrame)});
    Renderer renderer;
    renderer.Init(ctx, nullptr);
    // The model takes four frames while the group holds three, which forces one padding entry.
    auto model = std::make_shared<RecordingModel>(4);
    renderer.UpdateFrameGroup(model, group);
    ASSERT_TRUE(group->IsConverted());
    // A copy of the frame pointers, so the second update can be compared with the first.
    const std::vector<std::shared_ptr<RenderFrame>> converted = group->GetFrames();
    ASSERT_EQ(model->received.size(), 4u);
    EXPECT_TRUE(model->received[0]->GetTextureId().IsValid());
    EXPECT_EQ(model->received[0]->GetWidth(), 32);
    EXPECT_EQ(model->received[0]->GetFlipVertical(), yuvFrame->GetFlipVertical());
    EXPECT_FALSE(model->received[1]->GetTextureId().IsValid());  // missing frame
    EXPECT_TRUE(model->received[2]->GetTextureId().IsValid());   // RGB frame given an engine texture
    EXPECT_EQ(model->received[2]->GetWidth(), 8);
    EXPECT_FALSE(model->received[3]->GetTextureId().IsValid());  // padding
    EXPECT_EQ(model->received[3]->GetWidth(), 0);
    // Only the YUV picture needed a conversion pass; the RGB, absent and padding entries took
    // none.
    EXPECT_EQ(renderer.PooledConversionPasses(), 1u);

    // The converted picture: Y 180 at neutral chroma, BT.601 video range.
    const Oryol::Id pass = gfx->CreatePass(Oryol::PassSetup::From(model->received[0]->GetTextureId()));
    const vel_testing::Picture read = ReadPass(pass, 32, 16);
    // The integer arithmetic gives 164 * 255 / 219 = 190, and the tolerance of 2 allows for
    // rounding in the shader.
    EXPECT_NEAR(read.at(5, 5).r, (180 - 16) * 255 / 219, 2);

    const Oryol::Id first = model->received[0]->GetTextureId();
    // A converted group must be reused: the model is updated again, but with the same frames and
    // texture and no further pass.
    renderer.UpdateFrameGroup(model, group);
    EXPECT_EQ(model->updates, 2);
    EXPECT_EQ(group->GetFrames(), converted);
    EXPECT_EQ(model->received[0]->GetTextureId(), first);
    EXPECT_EQ(renderer.PooledConversionPasses(), 1u);
    // A null group must not reach the model, so its update count stays at 2.
    renderer.UpdateFrameGroup(model, nullptr);
    EXPECT_EQ(model->updates, 2);
}

TEST_F(RendererTest, ReadFormatFollowsTheCallersOrderAndTheEngineReaderServesWithoutCuda) {
    OffscreenRender offscreen(64, 32, true);
    offscreen.Init(ctx, nullptr);
    EXPECT_EQ(offscreen.ResolvePixelFormat({AV_PIX_FMT_RGBA, AV_PIX_FMT_NV12}), AV_PIX_FMT_RGBA);
    EXPECT_EQ(offscreen.ResolvePixelFormat({AV_PIX_FMT_NV12, AV_PIX_FMT_RGBA}), AV_PIX_FMT_NV12);
    // With no usable entry, or an empty list, the answer is -1 and not a fallback format.
    EXPECT_EQ(offscreen.ResolvePixelFormat({AV_PIX_FMT_BGRA}), -1);
    EXPECT_EQ(offscreen.ResolvePixelFormat({}), -1);

    // No CUDA here: with a hardware context the engine reader is still the one chosen.
    OffscreenRender withHardware(64, 32, true);
    withHardware.Init(ctx, reinterpret_cast<CUcontext>(0x1234));
    // CUDA comes first in the list but is passed over, so the second entry is the one resolved.
    EXPECT_EQ(withHardware.ResolvePixelFormat({AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV420P}), AV_PIX_FMT_YUV420P);
    Renderer renderer;
    renderer.Init(ctx, nullptr);
    TextureReaderConfig config;
    config.width = 64;
    config.height = 32;
    config.hwContext = reinterpret_cast<CUcontext>(0x1234);
    auto reader = renderer.CreateTextureReader(config);
    EXPECT_NE(dynamic_cast<OryolTextureReader*>(reader.get()), nullptr);
}

TEST_F(RendererTest, OffscreenRenderInitialisesItsModelReadsNothingBeforeItsFirstDrawAndGivesAFramelessSampleAFrame) {
    auto before = std::make_shared<RecordingModel>();
    OffscreenRender offscreen(48, 24, true);
    offscreen.SetRootRenderModel(before);
    // Without a context the model is only stored; Init initialises it later. A model set after
    // Init is initialised at once, so either order must give exactly one initialisation.
    EXPECT_EQ(before->inits, 0);
    offscreen.Init(ctx, nullptr);
    EXPECT_EQ(before->inits, 1);
    EXPECT_EQ(offscreen.GetAppContext(), ctx);
    EXPECT_EQ(offscreen.GetWidth(), 48);
    EXPECT_EQ(offscreen.GetHeight(), 24);

    auto after = std::make_shared<RecordingModel>();
    offscreen.SetRootRenderModel(after);
    EXPECT_EQ(after->inits, 1);
    EXPECT_EQ(offscreen.GetRootRenderModel(), after);

    // A sample whose frame pointer is null, so RenderToSample has to supply the frame itself.
    auto sample = std::make_shared<vel::MediaSample>(std::shared_ptr<AVFrame>());
    // The target is made by the first draw, of the kind the model needs.
    EXPECT_FALSE(offscreen.ReadBack(sample));
    EXPECT_FALSE(sample->GetFrame());
    ASSERT_TRUE(offscreen.RenderToSample(sample));
    EXPECT_EQ(after->draws(), 1);
    ASSERT_TRUE(sample->GetFrame());
    EXPECT_EQ(sample->GetFrame()->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(sample->GetFrame()->width, 48);
    EXPECT_EQ(sample->GetFrame()->height, 24);
}

// EXPECT_DEATH runs its block in a child process and matches the pattern against standard error.
// The dup2 call therefore sends the child's standard output there, and the parent's streams stay
// as they are.
TEST_F(RendererTest, MissingRootModelStopsTheProcess) {
    // The engine's assertion report goes to standard output.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            OffscreenRender offscreen(16, 16, true);
            offscreen.UpdateFrameGroup(nullptr);
        },
        "rootRenderModel_ != nullptr");
    // Resolving a format before Init must end the process, with a report that names inited_.
    EXPECT_DEATH(
        {
            OffscreenRender offscreen(16, 16, true);
            offscreen.ResolvePixelFormat({AV_PIX_FMT_RGBA});
        },
        "inited_");
}

}  // namespace
}  // namespace kelrender
