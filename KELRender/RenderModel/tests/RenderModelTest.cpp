/*
 * Tests what render models share: the letterbox arithmetic of DrawRect, the state of a new model,
 * and when Init creates the render objects. CountingModel counts the CreateObjects calls that Init
 * triggers. A model has no context until Init, and asking for gfx() before that ends the process.
 */
#include "RenderModel/RenderModel.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "Engine/Base/OrthographicCamera.h"
#include "GlTestSupport.h"
#include "Gfx/OffscreenEnv.h"

namespace kelrender {
namespace {

// A model that only records how often it was asked to create its render objects.
class CountingModel : public RenderModel {
public:
    CountingModel() : RenderModel(RenderModelType(RenderModelType::PLANE)) {}
    void UpdateModel(const RenderModelType&) override {}
    bool SupportModel(const RenderModelType&) override { return true; }
    int GetTextureCount() override { return 1; }
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>&, double) override { return true; }
    Oryol::Camera* GetCamera() override { return &camera; }
    int createdObjects = 0;
    Oryol::OrthographicCamera camera;

protected:
    void CreateObjects() override { ++createdObjects; }
};

// The picture is fitted into the viewport at its aspect and centred. In 1000x400 at aspect 2 it is
// 400 * 2 = 800 wide, leaving 100 on either side; in 1000x600 it is 500 high, leaving 50 above and
// below. Aspect 0 or kind 2 fills the viewport.
TEST(RenderModel, DrawRectangleLetterboxesFlatModelsOnly) {
    struct Case {
        glm::vec4 viewport;
        int kind;
        float aspect;
        glm::vec4 rect;
    };
    const Case cases[] = {
        {{0, 0, 1000, 400}, 1, 2.0f, {100, 0, 800, 400}},
        {{0, 0, 1000, 600}, 1, 2.0f, {0, 50, 1000, 500}},
        {{10, 20, 1000, 600}, 1, 2.0f, {10, 70, 1000, 500}},
        {{0, 0, 1000, 400}, 1, 0.0f, {0, 0, 1000, 400}},
        {{0, 0, 1000, 400}, 2, 2.0f, {0, 0, 1000, 400}},
        {{0, 0, 326.3f, 200}, 1, 3009.0f / 2000.0f, {12.7f, 0, 300.9f, 200}},
    };
    for (const Case& c : cases) {
        const glm::vec4 rect = RenderModel::DrawRect(c.viewport, c.kind, c.aspect);
        // The tolerance is for values such as 326.3, which float cannot hold exactly; the result
        // is not rounded to whole pixels.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(c.rect[k], rect[k], 1e-3f) << "kind " << c.kind << " value " << k;
    }
}

TEST(RenderModel, NewModelIsEmptyAndUninitialised) {
    CountingModel model;
    EXPECT_FALSE(model.IsInited());
    EXPECT_TRUE(model.GetFilters().empty());
    EXPECT_TRUE(model.GetFeatureTags().empty());
    EXPECT_EQ(nullptr, model.GetComposite());
    EXPECT_EQ(1, model.GetKind());
    // Aspect 0 means no letterboxing, so DrawRect gives such a model the whole viewport.
    EXPECT_EQ(0.0f, model.GetAspectRatio());
    EXPECT_EQ("Scene", model.GetScene().Name());
    EXPECT_EQ(RenderModelType::PLANE, model.GetRenderModelType().GetType());
}

class RenderModelInit : public vel_testing::GlTest {};

TEST_F(RenderModelInit, CreateObjectsRunsOncePerContext) {
    // A second context, which must outlive the model that ends up in it.
    Oryol::OffscreenEnv other(ctx);
    ASSERT_TRUE(other.IsValid());
    CountingModel model;
    model.Init(ctx);
    // Repeating Init with the same context must not create the objects again.
    model.Init(ctx);
    EXPECT_TRUE(model.IsInited());
    EXPECT_EQ(1, model.createdObjects);
    EXPECT_TRUE(model.GetScene().IsInited());
    EXPECT_EQ(ctx, model.GetScene().GetAppContext());

    // A different context does create them again, and the scene moves to it along with the model.
    model.Init(other.appContext);
    EXPECT_EQ(2, model.createdObjects);
    EXPECT_EQ(other.appContext, model.GetScene().GetAppContext());
    EXPECT_EQ(other.gfx(), model.gfx());
}

TEST(RenderModelDeathTest, GfxWithoutContextEndsTheProcess) {
    // This style runs the test binary afresh for the dying process; a bare fork would copy only
    // the calling thread, while others may hold locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against standard error only.
    EXPECT_DEATH(
        {
            // The engine prints its assertion report on standard output.
            dup2(STDERR_FILENO, STDOUT_FILENO);
            CountingModel model;
            model.gfx();
        },
        "ORYOL ASSERT: this->appContext_");
}

}  // namespace
}  // namespace kelrender
