/*
 * Checks a plane model at two levels: the aspect ratio and type rules without any graphics
 * objects, then the drawn pixels. Both levels wrap textures with the same Frame helper, which lets
 * a frame claim a size other than its texture's. The draw test renders a pattern picture into a
 * multisampled pass, reads it back and compares it exactly with a prediction made from the case's
 * rectangle and Expected. Within a case the order matters: Init, UpdateFrame, the pass with Draw
 * inside it, the read-back, and only then the release of the pass and the texture.
 */
#include "RenderModel/PlaneRenderModel.h"

#include <gtest/gtest.h>

#include "Engine/Render/RenderPassPool.h"
#include "GlTestSupport.h"

namespace kelrender {
namespace {

using vel_testing::Picture;

// The size is only what the frame reports and need not match the texture. The aspect ratio test
// even passes an empty Id, because nothing is drawn there.
std::shared_ptr<OryolRgbTextureFrame> Frame(Oryol::Id texture, int width, int height, double rotation, bool flip) {
    auto frame = std::make_shared<OryolRgbTextureFrame>(texture, width, height, true);
    frame->SetRotation(rotation);
    frame->SetFlipVertical(flip);
    return frame;
}

TEST(PlaneRenderModel, AspectRatioFollowsTheFirstFrameAndItsQuarterTurns) {
    struct Case {
        int width, height;
        double rotation;
        float aspect;
    };
    // A quarter turn swaps the sides: 1080 / 1920 = 0.5625 instead of 1.7777778. An angle 0.00005
    // off 90 still counts as one, 0.001 off does not, and neither does -90. A zero width or height
    // gives 0 and no division result.
    const Case cases[] = {
        {1920, 1080, 0, 1.7777778f},
        {1920, 1080, 90, 0.5625f},
        {1920, 1080, 270, 0.5625f},
        {1920, 1080, 180, 1.7777778f},
        {1920, 1080, 90.00005, 0.5625f},
        {1920, 1080, 90.001, 1.7777778f},
        {1920, 1080, -90, 1.7777778f},
        {0, 1080, 0, 0.0f},
        {1920, 0, 90, 0.0f},
    };
    // One model takes all the cases in turn, so each frame has to replace the ratio of the one
    // before.
    PlaneRenderModel model(RenderModelType(RenderModelType::PLANE));
    EXPECT_EQ(0.0f, model.GetAspectRatio());
    for (const Case& c : cases) {
        // Before its objects exist the model keeps the frames and reports that nothing was drawn.
        EXPECT_FALSE(model.UpdateFrame({Frame(Oryol::Id(), c.width, c.height, c.rotation, true)}, 0));
        EXPECT_FLOAT_EQ(c.aspect, model.GetAspectRatio()) << c.width << "x" << c.height << " at " << c.rotation;
    }
    // An empty list is accepted too: nothing is reported as drawn and the ratio is 0.
    EXPECT_FALSE(model.UpdateFrame({}, 0));
    EXPECT_EQ(0.0f, model.GetAspectRatio());
}

TEST(PlaneRenderModel, ShowsPlaneTypesOnly) {
    PlaneRenderModel model(RenderModelType(RenderModelType::PLANE));
    EXPECT_TRUE(model.SupportModel(RenderModelType(RenderModelType::PLANE)));
    EXPECT_FALSE(model.SupportModel(RenderModelType(RenderModelType::PLANE_STITCHING)));
    // An update to the supported type must simply return; the death test below covers a type that
    // is refused.
    model.UpdateModel(RenderModelType(RenderModelType::PLANE));
    EXPECT_EQ(1, model.GetKind());
    EXPECT_EQ(nullptr, model.GetComposite());
}

TEST(PlaneRenderModelDeathTest, UpdateModelToAnotherTypeEndsTheProcess) {
    // The threadsafe style runs the test binary anew for the dying child instead of going on from
    // a bare fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PlaneRenderModel model(RenderModelType(RenderModelType::PLANE));
    // The message is matched as a regular expression against the child's stderr, hence the escaped
    // parentheses.
    EXPECT_DEATH(model.UpdateModel(RenderModelType(RenderModelType::SPHERE_STITCHING)),
                 "Check failed \\(SupportModel\\(model\\)\\)");
}

// How the picture must appear inside its rectangle, read top row first.
enum class Turn { kNone, kClockwise, kCounterClockwise, kHalf, kLeftHalf };

// Gives the picture's texel that belongs at column c, row r of the rectangle, both counted from
// its top left corner.
glm::u8vec4 Expected(const Picture& p, Turn turn, int c, int r) {
    switch (turn) {
        case Turn::kNone:
        // The left half needs no formula of its own: its rectangle is 48 wide, so c stays below 48
        // and the right half of the 96 wide picture is never looked up.
        case Turn::kLeftHalf: return p.at(c, r);
        // For a 96 x 48 picture the rectangle is 48 x 96. Its top left pixel reads texel (0, 47),
        // the picture's bottom left corner.
        case Turn::kClockwise: return p.at(r, p.height - 1 - c);
        // Here the top left pixel reads texel (95, 0), the picture's top right corner.
        case Turn::kCounterClockwise: return p.at(p.width - 1 - r, c);
        case Turn::kHalf: return p.at(p.width - 1 - c, p.height - 1 - r);
    }
    // Reached only by a value outside the enumerators, as each of the five returns above.
    return {};
}

class PlaneRenderModelDraw : public vel_testing::GlTest {};

// A picture in an engine texture, wrapped as a frame, drawn through the model into a 4x
// multisampled pass: letterboxed by the frame's aspect ratio, turned and flipped as the frame says,
// texel for pixel.
TEST_F(PlaneRenderModelDraw, ReadsBackThePictureLetterboxedTurnedAndFlipped) {
    struct Case {
        const char* name;
        // The texture's real size. It equals the rectangle's size before any turn, except for the
        // left half, so each pixel shows one texel.
        int pictureWidth, pictureHeight;
        int frameWidth, frameHeight;  // what the frame says
        double rotation;
        ImageLayout layout;
        // In the cases below 0 letterboxes the picture and 2 stretches it over the viewport.
        int32_t viewportMode;
        glm::vec4 viewport;
        glm::ivec4 rect;  // x, y from the bottom, width, height
        Turn turn;
    };
    // Rectangles follow from the reported size. At 90 degrees 96 x 48 has aspect 0.5, so in 120 x
    // 96 it is 48 wide and starts at (120 - 48) / 2 = 36. In the truncated case the width is 200 *
    // 3009 / 2000 = 300.9 and the start (326.3 - 300.9) / 2 = 12.7, cut to 300 and 12.
    const Case cases[] = {
        {"rotation 90 with flip",
         96,
         48,
         96,
         48,
         90,
         ImageLayout::HORIZONTAL_MERGED,
         0,
         {0, 0, 120, 96},
         {36, 0, 48, 96},
         Turn::kClockwise},
        {"rotation 270",
         96,
         48,
         96,
         48,
         270,
         ImageLayout::HORIZONTAL_MERGED,
         0,
         {0, 0, 120, 96},
         {36, 0, 48, 96},
         Turn::kCounterClockwise},
        {"rotation -90: no turn",
         96,
         48,
         96,
         48,
         -90,
         ImageLayout::HORIZONTAL_MERGED,
         0,
         {0, 0, 96, 80},
         {0, 16, 96, 48},
         Turn::kNone},
        {"rotation 180",
         64,
         48,
         64,
         48,
         180,
         ImageLayout::HORIZONTAL_MERGED,
         0,
         {0, 0, 64, 60},
         {0, 6, 64, 48},
         Turn::kHalf},
        {"LEFT_HALF", 96, 48, 48, 48, 0, ImageLayout::LEFT_HALF, 0, {0, 0, 60, 48}, {6, 0, 48, 48}, Turn::kLeftHalf},
        {"aspect 2 in 1000 x 400",
         800,
         400,
         800,
         400,
         0,
         ImageLayout::HORIZONTAL_MERGED,
         0,
         {0, 0, 1000, 400},
         {100, 0, 800, 400},
         Turn::kNone},
        {"aspect 2 in 1000 x 600",
         1000,
         500,
         1000,
         500,
         0,
         ImageLayout::HORIZONTAL_MERGED,
         0,
         {0, 0, 1000, 600},
         {0, 50, 1000, 500},
         Turn::kNone},
        {"rectangle (12.7, 0, 300.9, 200) truncated",
         300,
         200,
         3009,
         2000,
         0,
         ImageLayout::HORIZONTAL_MERGED,
         0,
         {0, 0, 326.3f, 200},
         {12, 0, 300, 200},
         Turn::kNone},
        {"1920 x 1080",
         192,
         108,
         1920,
         1080,
         0,
         ImageLayout::HORIZONTAL_MERGED,
         0,
         {0, 0, 192, 160},
         {0, 26, 192, 108},
         Turn::kNone},
        {"1920 x 1080 turned 90.00005",
         192,
         108,
         1920,
         1080,
         90.00005,
         ImageLayout::HORIZONTAL_MERGED,
         0,
         {0, 0, 160, 192},
         {26, 0, 108, 192},
         Turn::kClockwise},
        {"width 0 fills the viewport",
         80,
         60,
         0,
         1080,
         0,
         ImageLayout::HORIZONTAL_MERGED,
         0,
         {0, 0, 80, 60},
         {0, 0, 80, 60},
         Turn::kNone},
        {"sphere kind fills the viewport",
         80,
         60,
         1920,
         1080,
         0,
         ImageLayout::HORIZONTAL_MERGED,
         2,
         {0, 0, 80, 60},
         {0, 0, 80, 60},
         Turn::kNone},
    };
    const glm::u8vec4 background(20, 30, 40, 255);
    Oryol::RenderPassPool pool(ctx, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderModelType type(RenderModelType::PLANE);
        // Set before the model is built from the type.
        type.SetViewportMode(c.viewportMode);
        auto model = std::make_shared<PlaneRenderModel>(type);
        model->Init(ctx);
        const Picture picture = vel_testing::PatternPicture(c.pictureWidth, c.pictureHeight);
        // The texture is created under a label of its own, so that the end of the case can destroy
        // it without touching the model's resources.
        const Oryol::ResourceLabel label = gfx->PushResourceLabel();
        const Oryol::Id texture = CreateTexture(picture, false);
        gfx->PopResourceLabel();
        const auto frame = Frame(texture, c.frameWidth, c.frameHeight, c.rotation, true);
        ASSERT_TRUE(model->UpdateFrame({frame}, 0.0));
        // A region layout shows in a plane object of its own, drawn over the model's plane.
        std::shared_ptr<PlaneRenderObject> region;
        if (c.layout != ImageLayout::HORIZONTAL_MERGED) {
            region = std::make_shared<PlaneRenderObject>(1.0f, 1.0f, uint8_t(c.layout), "region");
            model->GetScene().AddChild(region);
            ASSERT_TRUE(region->UpdateFrame({frame}, 0.0));
        }

        // Rounded up so that the pass holds a fractional viewport whole: 326.3 needs 327 columns.
        // Draw still gets the unrounded value.
        const int width = int(std::ceil(c.viewport.z)), height = int(std::ceil(c.viewport.w));
        const Oryol::RenderPassPool::PassInfo pass = pool.Acquire(width, height, true, true);
        // With another sample count the comparison would no longer cover a multisampled pass.
        ASSERT_EQ(4, pass.textureSetup.SampleCount);
        gfx->BeginPassById(pass.pass, Oryol::PassAction::Clear(glm::vec4(glm::vec3(background) / 255.0f, 1.0f)));
        gfx->ApplyViewPort(0, 0, width, height);
        model->Draw(c.viewport);
        gfx->EndPass();
        // Read before the pass goes back to the pool, which may hand it out again.
        const Picture read = ReadPass(pass.pass, width, height);
        gfx->CommitFrameWithoutPresent();
        pool.Release(pass);

        int mismatches = 0;
        // The rectangle counts y from the bottom, the read picture from the top: for 80 rows with
        // y = 16 and height 48 the top row is 80 - 16 - 48 = 16.
        const int top = height - c.rect.y - c.rect.w;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= c.rect.x && x < c.rect.x + c.rect.z && y >= top && y < top + c.rect.w;
                const glm::u8vec4 want = inside ? Expected(picture, c.turn, x - c.rect.x, y - top) : background;
                const glm::u8vec4 got = read.at(x, y);
                // The counter advances for every differing pixel, but only the first five are
                // printed.
                if (got != want && mismatches++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": got " << int(got.r) << "," << int(got.g) << ","
                                  << int(got.b) << "," << int(got.a) << " want " << int(want.r) << "," << int(want.g)
                                  << "," << int(want.b) << "," << int(want.a);
                }
            }
        }
        EXPECT_EQ(0, mismatches);
        // The region leaves the scene before the texture it shows is destroyed.
        if (region) model->GetScene().RemoveChild(region);
        gfx->DestroyResources(label);
    }
    // Ends one more frame after the last DestroyResources, which comes after the commit inside the
    // loop.
    gfx->CommitFrameWithoutPresent();
}

}  // namespace
}  // namespace kelrender
