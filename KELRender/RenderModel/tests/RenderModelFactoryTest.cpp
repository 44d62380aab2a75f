/*
 * Checks the 3D VR render model that RenderModelFactory builds from a two-lens fisheye
 * description: its structure, its pixels and the layouts it refuses. The main test builds the
 * model for each case, inspects its two children, hands it frames through one Renderer, then draws
 * it offscreen through another and reads the result back. Each eye is cut out of that picture and
 * compared with a computed dewarp of its lens. The remaining tests cover a description with one
 * lens fewer and the layouts that end the process.
 */
#include "RenderModel/RenderModelFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "Engine/Render/RenderPassPool.h"
#include "RenderModel/CompositeRenderModel.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "RenderObject/PlaneRenderObject.h"
#include "Renderer/Renderer.h"
#include "StitchTestSupport.h"
#include "footage/FootageGenerator.h"
#include "footage/Image.h"

namespace kelrender {
namespace {

using vel_testing::Footage;
using vel_testing::Image;
using vel_testing::PictureLayout;

Footage MakeFootage(PictureLayout layout) { return vel_testing::MakeFootage("Velmora 4K", layout); }

// Copies row by row at 3 bytes per pixel. The rectangle must lie wholly inside the image, as the
// coordinates are not clamped.
Image Crop(const Image& image, int x0, int y0, int width, int height) {
    Image out(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) std::memcpy(out.Pixel(x, y), image.Pixel(x0 + x, y0 + y), 3);
    }
    return out;
}

class Fisheye3DVR : public vel_testing::StitchTest {
protected:
    // Draws one frame into a pooled offscreen target and returns its pixels. The model must
    // already be initialised and hold its frames, since neither is done here. The target goes back
    // to the pool only after it has been read and the frame committed.
    Image RenderThrough(const std::shared_ptr<RenderModel>& model, int width, int height) {
        Oryol::RenderPassPool targets(ctx, 1);
        const Renderer::PassInfo target = targets.Acquire(width, height, true, true);
        Renderer renderer;
        renderer.Init(ctx, &target);
        renderer.Render(glm::vec4(0, 0, width, height), model);
        const vel_testing::Picture read = ReadPass(target.pass, width, height);
        gfx->CommitFrameWithoutPresent();
        targets.Release(target);
        return vel_testing::ToImage(read);
    }
};

TEST_F(Fisheye3DVR, EyesAreDewarpedLensesInTheirHalves) {
    const Footage merged = MakeFootage(PictureLayout::kSideBySide);
    const Footage perLens = MakeFootage(PictureLayout::kPerLens);
    ASSERT_TRUE(merged.model);
    struct Case {
        const char* name;
        const Footage* footage;
        ImageLayout input;
        ImageLayout output;
        bool swap;
        int textureCount;
        // Texture indices the right eye reads: {0} when both eyes share one merged picture, {1}
        // when the right lens has a picture of its own.
        std::vector<int> rightInputs;
        ImageLayout leftHalf, rightHalf;
        glm::ivec2 leftAt, rightAt;  // top-left corners of the eyes, top row first
    };
    // Swapping the eyes changes only where they are drawn: in the last case the left eye moves to
    // x = 256 and the right to x = 0, while child order, lens indices and input halves stay as in
    // the first.
    const Case cases[] = {
        {"merged, left-right",
         &merged,
         ImageLayout::HORIZONTAL_MERGED,
         ImageLayout::LEFT_RIGHT,
         false,
         1,
         {0},
         ImageLayout::LEFT_HALF,
         ImageLayout::RIGHT_HALF,
         {0, 0},
         {256, 0}},
        {"two pictures, top-bottom",
         &perLens,
         ImageLayout::RESPECTIVE_2_IMAGES,
         ImageLayout::TOP_BOTTOM,
         false,
         2,
         {1},
         ImageLayout::HORIZONTAL_MERGED,
         ImageLayout::HORIZONTAL_MERGED,
         {0, 0},
         {0, 256}},
        {"merged, left-right, eyes swapped",
         &merged,
         ImageLayout::HORIZONTAL_MERGED,
         ImageLayout::LEFT_RIGHT,
         true,
         1,
         {0},
         ImageLayout::LEFT_HALF,
         ImageLayout::RIGHT_HALF,
         {256, 0},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<RenderModel> model =
            RenderModelFactory::CreateFisheye3DVRPanorama(c.footage->model, c.input, false, 1, c.output, c.swap);
        CompositeRenderModel* composite = model->GetComposite();
        ASSERT_NE(nullptr, composite);
        EXPECT_EQ(c.textureCount, model->GetTextureCount());
        const auto& children = composite->GetSetup().children;
        // Fatal on mismatch, because the lines below index both children.
        ASSERT_EQ(2u, children.size());
        EXPECT_EQ("plane_l", children[0].name);
        EXPECT_EQ("plane_r", children[1].name);
        EXPECT_EQ(std::vector<int>{0}, children[0].inputs);
        EXPECT_EQ(c.rightInputs, children[1].inputs);
        const RenderModelType& left = children[0].model->GetRenderModelType();
        const RenderModelType& right = children[1].model->GetRenderModelType();
        EXPECT_EQ(RenderModelType::PLANE_FISHEYE_DEWARP, left.GetType());
        EXPECT_EQ(0, left.GetLensIndex());
        EXPECT_EQ(1, right.GetLensIndex());
        EXPECT_EQ(c.leftHalf, left.GetImageLayout());
        EXPECT_EQ(c.rightHalf, right.GetImageLayout());

        model->Init(ctx);
        // Each eye is 256x256, so left-right output needs 512x256 and top-bottom 256x512.
        const int width = c.output == ImageLayout::LEFT_RIGHT ? 512 : 256;
        const int height = c.output == ImageLayout::LEFT_RIGHT ? 256 : 512;
        const auto frames = Frames(c.footage->files);
        auto group = std::make_shared<RenderFrameGroup>(nullptr, std::vector<std::shared_ptr<RenderFrame>>{});
        std::vector<std::shared_ptr<RenderFrame>> renderFrames;
        for (const auto& frame : frames) renderFrames.push_back(std::make_shared<RenderFrame>(nullptr, frame));
        group->SetFrames(renderFrames);
        // This renderer has no target and only passes the frames to the model; RenderThrough draws
        // with its own. The model carries the frames from one to the other, so this must come
        // first.
        Renderer router;
        router.Init(ctx, nullptr);
        router.UpdateFrameGroup(model, group);
        const Image stereo = RenderThrough(model, width, height);

        // Each half is its lens dewarped to 180 degrees: the scene as seen through that lens.
        for (int lens = 0; lens < 2; ++lens) {
            const vel_testing::DewarpTruth truth = vel_testing::DewarpedLensTruth(*c.footage, lens, M_PI, 256, 256);
            // More than half of the eye, over 32768 of 65536 pixels, must be covered by the lens,
            // so that the PSNR below cannot pass on a small patch.
            EXPECT_GT(std::count(truth.inside.begin(), truth.inside.end(), 1), 256 * 256 / 2) << "lens " << lens;
            const glm::ivec2 at = lens == 0 ? c.leftAt : c.rightAt;
            const double psnr = vel_testing::Psnr(Crop(stereo, at.x, at.y, 256, 256), truth.picture, truth.inside);
            std::cout << "[ 3d-vr    ] " << c.name << ", lens " << lens << ": " << psnr << " dB\n";
            // For 8-bit samples, 35 dB is an RMS error of about 4.5 levels out of 255.
            EXPECT_GE(psnr, 35.0) << "lens " << lens;
        }
    }
}

// The right child is the one examined, since it is the eye that asks for lens index 1, which the
// shortened lens list no longer provides.
TEST_F(Fisheye3DVR, OneLensModelFallsBackToThePlainPicture) {
    const Footage f = MakeFootage(PictureLayout::kSideBySide);
    auto oneLens = std::make_shared<FisheyeModel>(*f.model);
    oneLens->lenses.pop_back();
    const std::shared_ptr<RenderModel> model = RenderModelFactory::CreateFisheye3DVRPanorama(
        oneLens, ImageLayout::HORIZONTAL_MERGED, true, 1, ImageLayout::LEFT_RIGHT, false);
    // Initialised before the child's render object is examined below.
    model->Init(ctx);
    auto right =
        std::dynamic_pointer_cast<PlaneStitchingRenderModel>(model->GetComposite()->GetSetup().children[1].model);
    ASSERT_NE(nullptr, right);
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<PlaneRenderObject>(right->GetObject()));
}

// Each call gets one unsupported layout and one accepted one, so the expected message shows which
// check fired. The null fisheye model is never reached, as the layout check must fail first. The
// threadsafe style runs each death test in a freshly started process.
TEST(Fisheye3DVRDeathTest, OtherLayoutsEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RenderModelFactory::CreateFisheye3DVRPanorama(nullptr, ImageLayout::LEFT_HALF, false, 1,
                                                               ImageLayout::LEFT_RIGHT, false),
                 "Check failed \\(fisheyeLayout == ImageLayout::HORIZONTAL_MERGED");
    EXPECT_DEATH(RenderModelFactory::CreateFisheye3DVRPanorama(nullptr, ImageLayout::HORIZONTAL_MERGED, false, 1,
                                                               ImageLayout::HORIZONTAL_MERGED, false),
                 "Check failed \\(outputLayout == ImageLayout::LEFT_RIGHT");
}

}  // namespace
}  // namespace kelrender
