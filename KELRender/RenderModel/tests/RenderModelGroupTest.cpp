/*
 * Tests a group of render models, first with recording children for its lists, planes and layout
 * numbers, then by drawing real children and comparing pixels. A group keeps children by name,
 * while its scene gains a plane per add, and LayoutChildren places those planes from the
 * children's viewports. The drawing tests share the GroupDraw fixture: PictureModel makes a child,
 * RenderThrough draws a model into an offscreen pass and reads it back, and Alone gives the
 * picture a child makes without a group. Init comes before drawing and reaches only the children
 * added by then.
 */
#include "RenderModel/RenderModelGroup.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Render/RenderPassPool.h"
#include "GlTestSupport.h"
#include "RecordingModel.h"
#include "RenderModel/PlaneRenderModel.h"
#include "Renderer/Renderer.h"

namespace kelrender {
namespace {

using vel_testing::Picture;
using vel_testing::RecordingModel;

// Reads the scene's planes rather than the child list, so repeated names and planes left behind by
// a removed child show up.
std::vector<std::string> SceneNames(RenderModelGroup& group) {
    std::vector<std::string> names;
    for (const auto& object : group.GetScene().Children()) names.push_back(object->Name());
    return names;
}

TEST(RenderModelGroup, ListsChildrenInNameOrderAndPlanesInAddedOrder) {
    RenderModelGroup group;
    // b goes in first although a sorts first, so name order and added order give different lists;
    // the counts 2 and 3 show which child answers.
    auto b = std::make_shared<RecordingModel>(2);
    auto a = std::make_shared<RecordingModel>(3);
    group.AddRenderModel(b, "b");
    group.AddRenderModel(a, "a");
    EXPECT_EQ((std::vector<std::shared_ptr<RenderModel>>{a, b}), group.GetRenderModels());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), group.GetRenderModelNames());
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), SceneNames(group));
    // The first child in name order sets the count.
    EXPECT_EQ(3, group.GetTextureCount());

    const std::vector<std::shared_ptr<RgbTextureFrame>> frames = {CreateEmptyTextureFrame()};
    EXPECT_TRUE(group.UpdateFrame(frames, 42.0));
    for (const auto& child : {a, b}) {
        // Shared pointers compare by address, so the child must have received the very same frame
        // object, not an equal copy.
        EXPECT_EQ(frames, child->received);
        EXPECT_EQ(42.0, child->time);
    }

    // Replacing a child keeps one child under the name but appends a further plane.
    auto a2 = std::make_shared<RecordingModel>(1);
    group.AddRenderModel(a2, "a");
    EXPECT_EQ((std::vector<std::shared_ptr<RenderModel>>{a2, b}), group.GetRenderModels());
    EXPECT_EQ((std::vector<std::string>{"b", "a", "a"}), SceneNames(group));

    group.RemoveRenderModel("missing");
    EXPECT_EQ(2u, group.GetRenderModels().size());
    EXPECT_EQ(3u, group.GetScene().Children().size());

    // Removal takes the child but just one plane of that name: {b, a, a} becomes {b, a}, which
    // leaves a plane without a child.
    group.RemoveRenderModel("a");
    EXPECT_EQ((std::vector<std::shared_ptr<RenderModel>>{b}), group.GetRenderModels());
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), SceneNames(group));
    // The group's share is gone; the caller's remains.
    EXPECT_EQ(1, a2.use_count());
}

TEST(RenderModelGroup, EmptyGroupAndTypes) {
    RenderModelGroup group;
    EXPECT_EQ(0, group.GetTextureCount());
    EXPECT_TRUE(group.UpdateFrame({}, 0.0));
    EXPECT_TRUE(group.GetRenderModels().empty());
    EXPECT_EQ(RenderModelType::PLANE, group.GetRenderModelType().GetType());
    EXPECT_EQ(&group, group.AsGroup());
    EXPECT_EQ(nullptr, group.GetComposite());
    RecordingModel leaf;
    EXPECT_EQ(nullptr, leaf.AsGroup());
    for (int32_t type : {0, 1, 2, 3, 4, 10, 11, 12, 13, 20}) {
        EXPECT_FALSE(group.SupportModel(RenderModelType(type))) << type;
    }
    // Every model starts filling the picture it is drawn into; an unknown child fills the group.
    EXPECT_TRUE(leaf.IsFullViewport());
    // The starting rectangle is all zeros, so until one is set the flag, not the rectangle,
    // decides what is filled.
    EXPECT_EQ(glm::vec4(0.0f), leaf.GetViewport());
    EXPECT_EQ(glm::vec4(0, 0, 64, 32), group.ChildRect("none", glm::vec4(0, 0, 64, 32)));
}

// A plane's position is the child's centre on a scale from -1 to 1 across the group, and its scale
// is the child's share of the group's size. For the right square, centre x 1440 lies 480 past the
// group's centre 960, and 480 / 960 gives 0.5; width 960 / 1920 gives scale 0.5. y grows upwards,
// so 720 of 960 is near the top.
TEST(RenderModelGroup, LaysPlanesOutAfterTheChildRectangles) {
    const struct {
        const char* name;
        // Both rectangles are x, y, width, height in the same outer coordinates: a child at the
        // group's corner repeats that corner, as (100, 50) does in the last case.
        glm::vec4 group;
        glm::vec4 child;  // width 0: full viewport
        glm::vec3 position, scale;
    } cases[] = {
        {"right square of a 2:1 group", {0, 0, 1920, 960}, {960, 0, 960, 960}, {0.5f, 0, 0}, {0.5f, 1, 1}},
        {"full viewport", {0, 0, 1920, 960}, {0, 0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"small view at the top right", {0, 0, 1920, 960}, {1440, 720, 480, 240}, {0.75f, 0.75f, 0}, {0.25f, 0.25f, 1}},
        {"group away from the origin", {100, 50, 200, 100}, {100, 50, 100, 100}, {-0.5f, 0, 0}, {0.5f, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderModelGroup group;
        const auto child = std::make_shared<RecordingModel>();
        group.AddRenderModel(child, "child");
        if (c.child.z > 0.0f) {
            // Setting a rectangle also clears the full-viewport flag.
            child->SetViewport(c.child);
            EXPECT_FALSE(child->IsFullViewport());
            EXPECT_EQ(c.child, child->GetViewport());
        }
        group.LayoutChildren(c.group);
        const auto plane = group.GetScene().FindChild("child");
        // Exact comparison works because the expected halves and quarters have exact float values.
        EXPECT_EQ(c.position, plane->GetPosition());
        EXPECT_EQ(c.scale, plane->GetScale());
    }
}

TEST(RenderModelGroup, FullViewportFlagOverridesTheRectangle) {
    RenderModelGroup group;
    const auto child = std::make_shared<RecordingModel>();
    group.AddRenderModel(child, "child");
    EXPECT_TRUE(child->IsFullViewport());
    child->SetViewport(glm::vec4(960, 0, 960, 960));
    // This has to follow SetViewport, which would clear the flag again.
    child->SetFullViewport(true);
    group.LayoutChildren(glm::vec4(0, 0, 1920, 960));
    const auto plane = group.GetScene().FindChild("child");
    EXPECT_EQ(glm::vec3(0, 0, 0), plane->GetPosition());
    EXPECT_EQ(glm::vec3(1, 1, 1), plane->GetScale());
    // The rectangle is kept for when the flag is cleared again.
    EXPECT_EQ(glm::vec4(960, 0, 960, 960), child->GetViewport());
}

TEST(RenderModelGroup, LayoutSkipsPlanesWithoutChildAndEmptyViewports) {
    RenderModelGroup group;
    // Two adds under one name make one child and two planes, so a single removal leaves a plane
    // whose child is gone.
    group.AddRenderModel(std::make_shared<RecordingModel>(), "twice");
    group.AddRenderModel(std::make_shared<RecordingModel>(), "twice");
    group.RemoveRenderModel("twice");
    ASSERT_EQ(1u, group.GetScene().Children().size());
    const auto orphan = group.GetScene().Children().front();
    // A marker that no layout produces, since laid-out planes have z 0; it survives only if the
    // plane is not touched.
    orphan->SetPosition(glm::vec3(7, 7, 7));
    group.LayoutChildren(glm::vec4(0, 0, 100, 100));
    EXPECT_EQ(glm::vec3(7, 7, 7), orphan->GetPosition());

    RenderModelGroup one;
    one.AddRenderModel(std::make_shared<RecordingModel>(), "child");
    const auto plane = one.GetScene().FindChild("child");
    plane->SetPosition(glm::vec3(7, 7, 7));
    // The group's size is a divisor in the layout. NaN is listed because it fails ordered
    // comparisons, so a guard written as width <= 0 would let it through.
    for (const glm::vec4& g : {glm::vec4(0, 0, 0, 100), glm::vec4(0, 0, 100, 0), glm::vec4(0, 0, NAN, 100)}) {
        one.LayoutChildren(g);
        EXPECT_EQ(glm::vec3(7, 7, 7), plane->GetPosition());
    }
}

class GroupDraw : public vel_testing::GlTest {
protected:
    // A model that fills its viewport with a picture.
    std::shared_ptr<PlaneRenderModel> PictureModel(const Picture& p) {
        // The sphere kind as viewport mode spares the plane the letterboxing of flat models, so an
        // 8x8 picture covers a 64x32 target to its edges.
        RenderModelType type(RenderModelType::PLANE);
        type.SetViewportMode(RenderModel::kKindSphere);
        auto model = std::make_shared<PlaneRenderModel>(type);
        model->Init(ctx);
        model->UpdateFrame({std::make_shared<OryolRgbTextureFrame>(CreateTexture(p, true), p.width, p.height, true)},
                           0.0);
        return model;
    }
    // The caller supplies the renderer so that it can ask for the number of pooled passes after
    // the draw.
    Picture RenderThrough(const std::shared_ptr<RenderModel>& model, Renderer& renderer, int width, int height) {
        Oryol::RenderPassPool targets(ctx, 1);
        const Renderer::PassInfo target = targets.Acquire(width, height, true, true);
        renderer.Init(ctx, &target);
        renderer.Render(glm::vec4(0, 0, width, height), model);
        // The pixels are read before the pass goes back to the pool, where it could be handed out
        // again.
        Picture read = ReadPass(target.pass, width, height);
        gfx->CommitFrameWithoutPresent();
        targets.Release(target);
        return read;
    }
    // Uses a renderer of its own, so these draws do not add to the pass count of the renderer
    // under test.
    Picture Alone(const std::shared_ptr<RenderModel>& model, int width, int height) {
        Renderer renderer;
        return RenderThrough(model, renderer, width, height);
    }
};

// The expected picture is pasted together from the children's solo draws in the order added, so a
// later child covers an earlier one where they overlap.
TEST_F(GroupDraw, EachChildShowsInItsRectangleAsItDrawsAlone) {
    const Picture first = vel_testing::PatternPicture(8, 8);
    Picture second = vel_testing::PatternPicture(6, 4);
    // Inverting red and blue and halving green turns (255, 200, 0) into (0, 100, 255), so swapped
    // children would be noticed.
    for (auto& pixel : second.pixels) pixel = glm::u8vec4(255 - pixel.r, pixel.g / 2, 255 - pixel.b, 255);
    struct Placed {
        const char* name;
        const Picture* picture;
        glm::vec4 rect;  // bottom-up; width 0: none set
        bool fullAfterRect;
    };
    const struct {
        const char* name;
        int width, height;
        std::vector<Placed> children;  // in the order added
    } cases[] = {
        {"one filling, one on the right half",
         64,
         32,
         {{"fill", &first, {}, false}, {"half", &second, {32, 0, 32, 32}, false}}},
        {"added b then a, side by side",
         64,
         32,
         {{"b", &second, {32, 0, 32, 32}, false}, {"a", &first, {0, 0, 32, 32}, false}}},
        {"small view inside a large one",
         64,
         64,
         {{"large", &first, {}, false}, {"small", &second, {36, 8, 16, 16}, false}}},
        {"full-viewport flag wins over the rectangle", 48, 32, {{"x", &second, {0, 0, 8, 8}, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = std::make_shared<RenderModelGroup>();
        Picture expected{c.width, c.height, std::vector<glm::u8vec4>(size_t(c.width * c.height), glm::u8vec4(0))};
        for (const Placed& child : c.children) {
            auto model = PictureModel(*child.picture);
            group->AddRenderModel(model, child.name);
            glm::ivec4 r(0, 0, c.width, c.height);
            if (child.rect.z > 0.0f) {
                model->SetViewport(child.rect);
                r = glm::ivec4(child.rect);
            }
            if (child.fullAfterRect) {
                model->SetFullViewport(true);
                r = glm::ivec4(0, 0, c.width, c.height);
            }
            const Picture alone = Alone(model, r.z, r.w);
            // Rectangles count y from the bottom, picture rows from the top. The small view at y 8
            // with height 16 in a 64-high picture starts at row 64 - 8 - 16 = 40.
            const int top = c.height - r.y - r.w;
            for (int y = 0; y < r.w; ++y) {
                for (int x = 0; x < r.z; ++x) expected.at(r.x + x, top + y) = alone.at(x, y);
            }
        }
        // PictureModel has already initialised the children; a second Init in the same context
        // does not create their objects again.
        group->Init(ctx);
        Renderer renderer;
        const Picture read = RenderThrough(group, renderer, c.width, c.height);
        int differing = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Widened to signed first, because in bytes 3 - 5 would wrap to 254.
                const glm::ivec4 d = glm::abs(glm::ivec4(read.at(x, y)) - glm::ivec4(expected.at(x, y)));
                // Differences of up to 2 per colour channel pass; alpha is not compared.
                if (d.r > 2 || d.g > 2 || d.b > 2) {
                    // Names just the first three differing pixels to keep the log short; the total
                    // is checked below.
                    if (++differing <= 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(0, differing);
        // Every child's pass is back in the pool once the group was drawn.
        EXPECT_EQ(c.children.size(), renderer.PooledDrawPasses());
    }
}

TEST_F(GroupDraw, SolidChildrenFillTheirRectangles) {
    const glm::u8vec4 red(255, 0, 0, 255), green(0, 255, 0, 255);
    auto group = std::make_shared<RenderModelGroup>();
    group->AddRenderModel(PictureModel(Picture{2, 2, std::vector<glm::u8vec4>(4, red)}), "whole");
    const auto right = PictureModel(Picture{2, 2, std::vector<glm::u8vec4>(4, green)});
    group->AddRenderModel(right, "right");
    // The rectangle still counts when set after the add, as the group does not fix it at that
    // point.
    right->SetViewport(glm::vec4(24, 0, 24, 16));
    group->Init(ctx);
    Renderer renderer;
    const Picture read = RenderThrough(group, renderer, 48, 16);
    for (int y = 0; y < 16; ++y) {
        // Flat colours must match exactly: column 23 is still red and column 24 already green,
        // with no blended column between.
        for (int x = 0; x < 48; ++x) ASSERT_EQ(x < 24 ? red : green, read.at(x, y)) << x << ", " << y;
    }
}

TEST_F(GroupDraw, EmptyGroupDrawsNothing) {
    auto group = std::make_shared<RenderModelGroup>();
    group->Init(ctx);
    Renderer renderer;
    RenderThrough(group, renderer, 16, 8);
    EXPECT_EQ(0u, renderer.PooledDrawPasses());

    // Drawn over a blue picture, the picture stays blue.
    Oryol::RenderPassPool targets(ctx, 1);
    const Renderer::PassInfo target = targets.Acquire(16, 8, true, true);
    gfx->BeginPassById(target.pass, Oryol::PassAction::Clear(glm::vec4(0, 0, 1, 1)));
    gfx->EndPass();
    // Load keeps the blue from the pass before, so a changed pixel can only come from the group's
    // own Draw.
    gfx->BeginPassById(target.pass, Oryol::PassAction::Load());
    group->Draw(glm::vec4(0, 0, 16, 8));
    gfx->EndPass();
    const Picture read = ReadPass(target.pass, 16, 8);
    gfx->CommitFrameWithoutPresent();
    targets.Release(target);
    for (const auto& pixel : read.pixels) ASSERT_EQ(glm::u8vec4(0, 0, 255, 255), pixel);
}

TEST_F(GroupDraw, InitBindsTheChildrenPresentThen) {
    auto group = std::make_shared<RenderModelGroup>();
    auto early = std::make_shared<RecordingModel>();
    auto late = std::make_shared<RecordingModel>();
    group->AddRenderModel(early, "early");
    group->Init(ctx);
    // Joining a bound group does not initialise the child itself; only its plane is set up.
    group->AddRenderModel(late, "late");
    EXPECT_EQ(1, early->inits);
    EXPECT_EQ(0, late->inits);
    // The plane added to the bound group sets itself up in the group's context.
    const auto plane = std::dynamic_pointer_cast<Oryol::RenderObject>(group->GetScene().FindChild("late"));
    ASSERT_NE(nullptr, plane);
    EXPECT_TRUE(plane->IsInited());
}

}  // namespace
}  // namespace kelrender
