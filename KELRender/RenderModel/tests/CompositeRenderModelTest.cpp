/*
 * Exercises the composite at three depths: the rectangle arithmetic alone, the routing of frames
 * to children outside the GL fixture, and complete draws whose pixels are read back. Recording
 * models and a recording composite note what reaches them, so the data handed over can be checked
 * as well as the picture. The draw tests share a fixture that provides solid-colour children and a
 * route through the renderer; differing colours make each child's place visible in the result.
 */
#include "RenderModel/CompositeRenderModel.h"

#include <gtest/gtest.h>

#include "Engine/Render/RenderPassPool.h"
#include "GlTestSupport.h"
#include "RecordingModel.h"
#include "RenderModel/PlaneRenderModel.h"
#include "Renderer/Renderer.h"
#include "editor2/MediaSample.h"

namespace kelrender {
namespace {

using vel_testing::Picture;

using vel_testing::RecordingModel;

// A composite that also records the child textures the renderer hands it.
class RecordingComposite : public CompositeRenderModel {
public:
    using CompositeRenderModel::CompositeRenderModel;
    // Records first, then lets the base class do its work, so the composite still draws normally.
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double t) override {
        received = frames;
        time = t;
        return CompositeRenderModel::UpdateFrame(frames, t);
    }
    std::vector<std::shared_ptr<RgbTextureFrame>> received;
    // A negative start distinguishes a delivered time of 0.0 from no delivery.
    double time = -1.0;
};

// Adds its two inputs: red and green children merge into yellow.
class AddFilter : public FilterObject {
public:
    const std::string& GetClassName() const override { return name_; }
    const std::string& GetShortName() const override { return name_; }
    void SetInputTexture(const Oryol::Id& texture) override { drawState_.FSTexture[0] = texture; }
    void SetInputTextures(const std::vector<Oryol::Id>& textures) override {
        inputs = textures;
        // Two texture slots are bound, in the order of the samplers a (0) and b (1) declared
        // below; inputs keeps the whole list for the test to count.
        for (size_t i = 0; i < textures.size() && i < 2; ++i) drawState_.FSTexture[i] = textures[i];
    }
    Oryol::ShaderSetup GetShaderSetup() override {
        Oryol::ShaderSetup setup{Oryol::Locator("AddFilter")};
        Oryol::VertexLayout layout;
        layout.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float3)
            .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2);
        setup.SetInputLayout(layout);
        setup.SetProgramFromSources(
            Oryol::ShaderLang::GLSL330,
            "#version 330\n in vec4 position;\n in vec2 texcoord0;\n out vec2 uv;\n"
            "void main() { gl_Position = vec4(position.xyz, 1.0); uv = texcoord0; }\n",
            "#version 330\n uniform sampler2D a;\n uniform sampler2D b;\n in vec2 uv;\n out vec4 colour;\n"
            "void main() { colour = vec4(texture(a, uv).rgb + texture(b, uv).rgb, 1.0); }\n");
        setup.AddTexture("a", Oryol::TextureType::Texture2D, Oryol::ShaderStage::FS, 0);
        setup.AddTexture("b", Oryol::TextureType::Texture2D, Oryol::ShaderStage::FS, 1);
        return setup;
    }
    std::vector<Oryol::Id> inputs;

private:
    std::string name_ = "Add";
};

// Child itself lists the name before the inputs. A name left empty is replaced by the composite
// with one built from the child's index, such as composite_object_0.
CompositeRenderModel::Child ChildOf(std::shared_ptr<RenderModel> model, ViewportLayout layout,
                                    std::vector<int> inputs = {}, std::string name = "") {
    return {std::move(model), layout, std::move(name), std::move(inputs)};
}

const ViewportLayout kLeftHalf(0, 0, 0.5f, 1.0f);
const ViewportLayout kRightHalf(0.5f, 0.0f, 0.5f, 1.0f);
// y counts from the top, so the bottom half starts at 0.5.
const ViewportLayout kTopHalf(0, 0, 1.0f, 0.5f);
const ViewportLayout kBottomHalf(0.0f, 0.5f, 1.0f, 0.5f);

// Fractions scale with the parent of 2000 x 1000, while pixel sizes are multiplied by the ratio:
// 300 at ratio 2 becomes 600. Anchor 1 treats the position as the rectangle's centre: x = 0.5 *
// 2000 - 1000 / 2 = 500 and y = 0.5 * 1000 - 500 / 2 = 250.
TEST(ViewportLayout, RectanglesInsideTheParent) {
    const struct {
        const char* name;
        ViewportLayout layout;
        int anchor;
        double ratio;
        glm::dvec4 topDown;
    } cases[] = {
        {"whole parent by default", ViewportLayout(), 0, 1, {0, 0, 2000, 1000}},
        {"right half", kRightHalf, 0, 1, {1000, 0, 1000, 1000}},
        {"bottom half", kBottomHalf, 0, 1, {0, 500, 2000, 500}},
        {"300 px at ratio 2", ViewportLayout(10, 20, 300, 100), 0, 2, {20, 40, 600, 200}},
        {"centred", ViewportLayout(0.5f, 0.5f, 0.5f, 0.5f), 1, 1, {500, 250, 1000, 500}},
        {"other anchors at the corner", ViewportLayout(0.5f, 0.5f, 0.5f, 0.5f), 7, 1, {0, 0, 1000, 500}},
    };
    for (const auto& c : cases) {
        ViewportLayout layout = c.layout;
        layout.anchor = c.anchor;
        EXPECT_EQ(c.topDown, layout.TopDown(2000, 1000, c.ratio)) << c.name;
        // The same rectangle measured from the bottom of the parent: the 300 px case, with top 40
        // and height 200, ends up at 1000 - 40 - 200 = 760.
        const glm::dvec4 bottomUp = layout.BottomUp(2000, 1000, c.ratio);
        EXPECT_EQ(1000 - c.topDown.y - c.topDown.w, bottomUp.y) << c.name;
    }
}

// A child's input list selects frames by their position in the group; an empty list passes the
// whole group on. Each child takes its time from the first frame routed to it.
TEST(CompositeRenderModel, RoutesFrameGroupsByInputs) {
    auto meta = [](int64_t ms) {
        auto m = std::make_shared<vel::MediaSampleMeta>();
        m->sourceTimeMs = ms;
        return m;
    };
    // The texture ids are made up and serve only to recognise a frame at the receiving child.
    auto frame = [&](int64_t ms, int id) {
        return std::make_shared<RenderFrame>(meta(ms),
                                             std::make_shared<OryolRgbTextureFrame>(Oryol::Id(id, 1, 3), 8, 8, true));
    };
    auto twoFrames = std::make_shared<RenderFrameGroup>(
        nullptr, std::vector<std::shared_ptr<RenderFrame>>{frame(100, 1), frame(140, 2)});
    auto oneFrame =
        std::make_shared<RenderFrameGroup>(nullptr, std::vector<std::shared_ptr<RenderFrame>>{frame(200, 3)});

    auto all = std::make_shared<RecordingModel>(1);
    auto second = std::make_shared<RecordingModel>(1);
    auto firstOfTwo = std::make_shared<RecordingModel>(2);
    CompositeRenderModel::Setup setup;
    setup.children = {ChildOf(all, ViewportLayout()), ChildOf(second, ViewportLayout(), {1}),
                      ChildOf(firstOfTwo, ViewportLayout(), {0})};
    CompositeRenderModel composite(setup);

    ASSERT_TRUE(composite.UpdateFrameGroup(twoFrames));
    ASSERT_EQ(2u, all->received.size());
    EXPECT_EQ(100.0, all->time);
    ASSERT_EQ(1u, second->received.size());
    EXPECT_EQ(Oryol::Id(2, 1, 3), second->received[0]->GetTextureId());
    EXPECT_EQ(140.0, second->time);
    ASSERT_EQ(2u, firstOfTwo->received.size());
    EXPECT_EQ(Oryol::Id(1, 1, 3), firstOfTwo->received[0]->GetTextureId());
    // This child is built for two textures but lists one input; the second entry is filled with an
    // invalid id, so the count it receives still fits.
    EXPECT_FALSE(firstOfTwo->received[1]->GetTextureId().IsValid());
    EXPECT_EQ(100.0, firstOfTwo->time);

    ASSERT_TRUE(composite.UpdateFrameGroup(oneFrame));
    // Input 1 does not exist in a group of one frame: the child gets an invalid texture and time 0
    // instead of keeping the frame from the previous group.
    ASSERT_EQ(1u, second->received.size());
    EXPECT_FALSE(second->received[0]->GetTextureId().IsValid());
    EXPECT_EQ(0.0, second->time);
}

class CompositeDraw : public vel_testing::GlTest {
protected:
    // A plane model filling its viewport with one colour.
    std::shared_ptr<PlaneRenderModel> SolidModel(glm::u8vec4 colour) {
        Picture p{8, 8, std::vector<glm::u8vec4>(64, colour)};
        RenderModelType type(RenderModelType::PLANE);
        type.SetViewportMode(RenderModel::kKindSphere);
        auto model = std::make_shared<PlaneRenderModel>(type);
        model->Init(ctx);
        model->UpdateFrame({std::make_shared<OryolRgbTextureFrame>(CreateTexture(p, true), 8, 8, true)}, 0.0);
        return model;
    }
    // Runs the renderer into an off-screen target and returns its pixels. The read has to come
    // before the release, which gives the target back to the pool for reuse.
    Picture RenderThrough(const std::shared_ptr<RenderModel>& model, Renderer& renderer, int width, int height) {
        Oryol::RenderPassPool targets(ctx, 1);
        const Renderer::PassInfo target = targets.Acquire(width, height, true, true);
        renderer.Init(ctx, &target);
        renderer.Render(glm::vec4(0, 0, width, height), model);
        Picture read = ReadPass(target.pass, width, height);
        gfx->CommitFrameWithoutPresent();
        targets.Release(target);
        return read;
    }
};

// Each child gets a pass sized to its own rectangle: in a 64 x 32 target a half side by side is 32
// x 32, a stacked one 64 x 16. Swapping the layouts moves the colours while the order of the
// children stays the same.
TEST_F(CompositeDraw, RendererDrawsChildrenIntoTheirOwnPassesThenTheComposite) {
    const glm::u8vec4 red(255, 0, 0, 255), green(0, 255, 0, 255);
    struct Case {
        const char* name;
        ViewportLayout first, second;
        glm::u8vec4 topLeft, bottomRight;
        glm::ivec2 childSize;
    };
    const Case cases[] = {
        {"left-right", kLeftHalf, kRightHalf, red, green, {32, 32}},
        {"top-bottom", kTopHalf, kBottomHalf, red, green, {64, 16}},
        {"left-right swapped", kRightHalf, kLeftHalf, green, red, {32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto recordingChild = std::make_shared<RecordingModel>();
        CompositeRenderModel::Setup setup;
        setup.textureCount = 1;
        // The third child covers the middle, x 16 to 48 and y 8 to 24, and records the viewport it
        // is drawn with.
        setup.children = {ChildOf(SolidModel(red), c.first), ChildOf(SolidModel(green), c.second),
                          ChildOf(recordingChild, ViewportLayout(0.25f, 0.25f, 0.5f, 0.5f))};
        auto composite = std::make_shared<RecordingComposite>(setup);
        composite->Init(ctx);
        EXPECT_EQ("composite_object_0", composite->GetSetup().children[0].name);
        EXPECT_EQ("composite_object_1", composite->GetSetup().children[1].name);
        ASSERT_NE(nullptr, composite->GetScene().FindChild("composite_object_2"));

        Renderer renderer;
        const Picture read = RenderThrough(composite, renderer, 64, 32);
        ASSERT_EQ(3u, composite->received.size());
        EXPECT_EQ(0.0, composite->time);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(c.childSize.x, composite->received[size_t(i)]->GetWidth());
            EXPECT_EQ(c.childSize.y, composite->received[size_t(i)]->GetHeight());
        }
        ASSERT_EQ(1u, recordingChild->drawnAt.size());
        // The rectangle starts at the origin because the child draws into its own texture, not at
        // its place in the composite; its size is 0.5 * 64 by 0.5 * 32.
        EXPECT_EQ(glm::vec4(0, 0, 32, 16), recordingChild->drawnAt[0]);
        // The children's passes, back in the pool after the composite was drawn.
        EXPECT_EQ(3u, renderer.PooledDrawPasses());
        // Both points lie close to opposite corners, outside the middle child.
        EXPECT_EQ(c.topLeft, read.at(2, 2));
        EXPECT_EQ(c.bottomRight, read.at(61, 29));
    }
}

// Expected positions are the centres of the halves in a space 2 units wide and high, so the left
// half sits at x = -0.5 with scale 0.5. For stacked halves the direction is reversed against the
// layout: y grows upwards in the scene, which puts the top half at +0.5.
TEST_F(CompositeDraw, PlanesAreLaidOutOncePerViewport) {
    const struct {
        const char* name;
        ViewportLayout first, second;
        glm::vec3 firstPosition, secondPosition, scale;
    } cases[] = {
        {"left-right", kLeftHalf, kRightHalf, {-0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 1, 1}},
        {"top-bottom", kTopHalf, kBottomHalf, {0, 0.5f, 0}, {0, -0.5f, 0}, {1, 0.5f, 1}},
    };
    Oryol::RenderPassPool pool(ctx, 1);
    const Renderer::PassInfo pass = pool.Acquire(16, 8, true, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeRenderModel::Setup setup;
        setup.children = {ChildOf(std::make_shared<RecordingModel>(), c.first, {}, "one"),
                          ChildOf(std::make_shared<RecordingModel>(), c.second, {}, "two")};
        CompositeRenderModel composite(setup);
        composite.Init(ctx);
        const auto one = composite.GetScene().FindChild("one");
        const auto two = composite.GetScene().FindChild("two");
        ASSERT_NE(nullptr, one);
        ASSERT_NE(nullptr, two);
        // Drawing needs an open pass; its 16 x 8 size has no part in the expected positions, which
        // follow the viewport passed to Draw.
        gfx->BeginPassById(pass.pass);
        composite.Draw(glm::vec4(0, 0, 2000, 1000));
        EXPECT_EQ(c.firstPosition, one->GetPosition());
        EXPECT_EQ(c.secondPosition, two->GetPosition());
        EXPECT_EQ(c.scale, one->GetScale());
        EXPECT_EQ(c.scale, two->GetScale());
        // The same viewport again: no new layout.
        one->SetPosition(glm::vec3(7, 7, 7));
        composite.Draw(glm::vec4(0, 0, 2000, 1000));
        // The marker position survives, which shows that the layout step was skipped.
        EXPECT_EQ(glm::vec3(7, 7, 7), one->GetPosition());
        // A different size has to trigger the layout again. The proportions are still 2:1, so the
        // expected position is the same as before and replaces the marker.
        composite.Draw(glm::vec4(0, 0, 1000, 500));
        EXPECT_EQ(c.firstPosition, one->GetPosition());
        gfx->EndPass();
    }
    gfx->CommitFrameWithoutPresent();
}

// In merge mode the children's textures go to the filter together and get no planes of their own.
// Red (255, 0, 0) plus green (0, 255, 0) gives yellow (255, 255, 0), which neither child shows
// alone, so yellow proves that both inputs reached the shader.
TEST_F(CompositeDraw, MergeModeDrawsThroughTheFilter) {
    auto filter = std::make_shared<AddFilter>();
    CompositeRenderModel::Setup setup;
    setup.mode = 1;
    setup.mergeFilter = filter;
    setup.children = {ChildOf(SolidModel(glm::u8vec4(255, 0, 0, 255)), ViewportLayout()),
                      ChildOf(SolidModel(glm::u8vec4(0, 255, 0, 255)), ViewportLayout())};
    auto composite = std::make_shared<CompositeRenderModel>(setup);
    composite->Init(ctx);
    // Initialising the composite also has to prepare the filter; nothing else in this test does.
    EXPECT_TRUE(filter->IsReady());
    EXPECT_EQ(nullptr, composite->GetScene().FindChild("composite_object_0"));
    Renderer renderer;
    const Picture read = RenderThrough(composite, renderer, 32, 16);
    EXPECT_EQ(2u, filter->inputs.size());
    EXPECT_EQ(glm::u8vec4(255, 255, 0, 255), read.at(3, 3));
    EXPECT_EQ(glm::u8vec4(255, 255, 0, 255), read.at(30, 14));
}

// GoogleTest runs suites whose names end in DeathTest before the others.
class CompositeDeathTest : public vel_testing::GlTest {};

TEST_F(CompositeDeathTest, MergeModeWithoutFilterEndsTheProcess) {
    // This style starts the test binary afresh for the dying process instead of continuing from a
    // bare fork, which matters when the process already has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CompositeRenderModel::Setup setup;
    setup.mode = 1;
    // Construction accepts a setup without a filter; the check comes in Init.
    CompositeRenderModel composite(setup);
    // The pattern is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(composite.Init(ctx), "Check failed \\(setup_.mergeFilter != nullptr\\)");
}

}  // namespace
}  // namespace kelrender
