// The offscreen render's pictures against the same models drawn into a cleared, 4x multisampled
// pass with depth and read back plainly: whatever the offscreen render leaves out or reorders must
// not change a picture (at least 50 dB, over frames that follow another picture in the target).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Media/TextureReader/OryolTextureReader.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "StitchTestSupport.h"
#include "editor2/MediaSample.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace kelrender {
namespace {

using vel_testing::Footage;
using vel_testing::Image;
using vel_testing::MakeFootage;
using vel_testing::PictureLayout;

// Adds nothing to StitchTest; the engine context and the drawing helpers used below come from
// outside this class.
class OffscreenPicture : public vel_testing::StitchTest {};

// Keeps the three colour channels and drops alpha, so the comparisons below judge colour only. The
// frame must be packed with four bytes a pixel.
Image FromRgba(const AVFrame& frame) {
    Image image(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y) {
        // Rows are stepped by linesize, because an AVFrame may pad its rows beyond 4 * width
        // bytes.
        const uint8_t* row = frame.data[0] + size_t(y) * size_t(frame.linesize[0]);
        for (int x = 0; x < frame.width; ++x) {
            for (int k = 0; k < 3; ++k) image.Pixel(x, y)[k] = row[4 * x + k];
        }
    }
    return image;
}

// The footage with its pictures mirrored left to right: a different picture of the same size.
std::vector<Image> Mirrored(const std::vector<Image>& files) {
    std::vector<Image> out;
    for (const Image& file : files) {
        Image m(file.width, file.height);
        for (int y = 0; y < file.height; ++y) {
            for (int x = 0; x < file.width; ++x) {
                // In a picture 4 wide, x = 0 takes column 3 and x = 3 takes column 0. In a
                // side-by-side picture this also swaps the two lens halves.
                for (int k = 0; k < 3; ++k) m.Pixel(x, y)[k] = file.Pixel(file.width - 1 - x, y)[k];
            }
        }
        out.push_back(m);
    }
    return out;
}

TEST_F(OffscreenPicture, FlatModelsEqualTheirMultisampledDraw) {
    const Footage merged = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    const Footage perLens = MakeFootage("Velmora ARC", PictureLayout::kPerLens);
    ASSERT_TRUE(merged.model && perLens.model);
    // Both stabilised cases share this turn. The vector holds Euler angles in radians, about 2.9,
    // 11.5 and -5.7 degrees, so those cases draw through a real rotation and not the identity.
    const auto stabilizer =
        std::make_shared<vel_testing::TurningStabilizer>(0.0f, 0.0, glm::quat(glm::vec3(0.05f, 0.2f, -0.1f)));
    const struct {
        const char* name;
        // Points at one of the two locals above, which outlive the loop.
        const Footage* footage;
        RenderModelType type;
        bool stabilised;
        // The size decides the last field: 512 x 256 fits a stitch of aspect 2 and 256 x 256 the
        // 180 degree view of aspect 1, while 512 x 320 leaves bars above and below.
        int width, height;
        bool fills;
    } cases[] = {
        {"merged stitch", &merged,
         RenderModelType::PlaneStitching(merged.model, false, ImageLayout::HORIZONTAL_MERGED, 0), false, 512, 256,
         true},
        {"per-lens stitch", &perLens,
         RenderModelType::PlaneStitching(perLens.model, false, ImageLayout::RESPECTIVE_2_IMAGES, 0), false, 512, 256,
         true},
        {"stabilised stitch", &merged,
         RenderModelType::PlaneStitching(merged.model, false, ImageLayout::HORIZONTAL_MERGED, 0), true, 512, 256, true},
        {"per-vertex stabilised stitch", &merged,
         RenderModelType::PlaneStitching(merged.model, true, ImageLayout::HORIZONTAL_MERGED, 0), true, 512, 256, true},
        {"dewarped lens 1, 180", &merged,
         RenderModelType::PlaneFisheyeDewarp(merged.model, 1, false, 1, ImageLayout::HORIZONTAL_MERGED, 0), false, 256,
         256, true},
        {"equirectangular", &merged, RenderModelType::PlaneEquirectangular(0, ImageLayout::HORIZONTAL_MERGED, 0), false,
         512, 256, true},
        {"letterboxed stitch", &merged,
         RenderModelType::PlaneStitching(merged.model, false, ImageLayout::HORIZONTAL_MERGED, 0), false, 512, 320,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_shared<PlaneStitchingRenderModel>(c.type);
        if (c.stabilised) {
            model->SetStabilizer(stabilizer);
            model->SetStabilizationEnabled(true);
        }
        model->Init(ctx);
        // Checked apart from the pictures, since a wrong answer here need not show as a low PSNR.
        // It is not fatal, so the pictures are still compared.
        EXPECT_EQ(c.fills, model->FillsViewportOnce(glm::vec4(0, 0, c.width, c.height)));

        OffscreenRender offscreen(c.width, c.height, true);
        offscreen.Init(ctx, nullptr);
        offscreen.SetRootRenderModel(model);
        // One sample takes both renders, the second over the first. FromRgba relies on its RGBA
        // format.
        auto sample = std::make_shared<vel::MediaSample>(AllocVideoFrame(AV_PIX_FMT_RGBA, c.width, c.height, 0));
        // Another picture first, so that nothing of it may show through the next.
        model->UpdateFrame(Frames(Mirrored(c.footage->files)), 10.0);
        ASSERT_TRUE(offscreen.RenderToSample(sample));
        model->UpdateFrame(Frames(c.footage->files), 20.0);
        ASSERT_TRUE(offscreen.RenderToSample(sample));
        // No UpdateFrame comes in between, so the reference shows the same frame and time, 20.0,
        // as the second offscreen render.
        const Image former = Draw(*model, c.width, c.height);
        if (!c.fills) {
            // The bars are the clear colour of each target; the picture between them is the same.
            std::vector<uint8_t> inside(size_t(c.width) * size_t(c.height), 0);
            // The stitch is twice as wide as high, so 512 x 320 holds a picture of 256 rows and
            // each bar is (320 - 256) / 2 = 32 rows.
            const int bar = (c.height - c.width / 2) / 2;
            // Rows 33 to 286 count. The picture's outermost rows, 32 and 287, are left out, as
            // they border on the bars.
            for (int y = bar + 1; y < c.height - bar - 1; ++y) {
                for (int x = 0; x < c.width; ++x) inside[size_t(y) * size_t(c.width) + size_t(x)] = 1;
            }
            EXPECT_GE(vel_testing::Psnr(FromRgba(*sample->GetFrame()), former, inside), 50.0);
            continue;
        }
        const double psnr = vel_testing::Psnr(FromRgba(*sample->GetFrame()), former, {});
        std::cout << "[ offscreen ] " << c.name << ": " << psnr << " dB against the multisampled draw\n";
        EXPECT_GE(psnr, 50.0);
    }
}

// Only the model's answer is tested here, nothing is drawn. The viewport has the stitch's own
// aspect ratio, so a logo or a sticker is the only reason for a false.
TEST_F(OffscreenPicture, LogoOrStickersOverThePictureKeepTheMultisampledTarget) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    PlaneStitchingRenderModel model(RenderModelType::PlaneStitching(f.model, false, ImageLayout::HORIZONTAL_MERGED, 0));
    model.Init(ctx);
    const glm::vec4 viewport(0, 0, 512, 256);
    EXPECT_TRUE(model.FillsViewportOnce(viewport));
    // No logo picture has been set: enabling the logo is enough to change the answer.
    model.SetLogoEnabled(true);
    EXPECT_FALSE(model.FillsViewportOnce(viewport));
    model.SetLogoEnabled(false);
    // The answer has to follow the present state and come back once the overlay is gone, here and
    // after the sticker's removal.
    EXPECT_TRUE(model.FillsViewportOnce(viewport));
    Sticker sticker;
    sticker.size = 0.2f;
    // The sticker has a size but no image, and being listed already counts. The returned id is
    // needed to remove it.
    const int id = model.AddSticker(sticker);
    EXPECT_FALSE(model.FillsViewportOnce(viewport));
    model.RemoveSticker(id);
    EXPECT_TRUE(model.FillsViewportOnce(viewport));
}

}  // namespace
}  // namespace kelrender
