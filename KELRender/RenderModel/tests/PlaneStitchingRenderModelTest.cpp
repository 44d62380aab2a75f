#include "RenderModel/PlaneStitchingRenderModel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "CameraModel/FisheyeModel.h"
#include "RenderObject/DoubleFishEyeStitchObject.h"
#include "RenderObject/DynamicVertexDoubleFisheyeStitchObject.h"
#include "RenderObject/PlaneRenderObject.h"
#include "RenderObject/SingleFisheyeStitchObject.h"
#include "StitchTestSupport.h"
#include "footage/FootageGenerator.h"

namespace kelrender {
namespace {

using vel::testing::FootageConfig;
using vel::testing::FootageGenerator;
using vel::testing::Image;
using vel::testing::PictureLayout;

constexpr int kOutWidth = 2048;
constexpr int kOutHeight = 1024;

struct Footage {
    std::unique_ptr<FootageGenerator> generator;
    std::vector<Image> files;
    std::shared_ptr<FisheyeModel> model;
};

// The camera unturned at scene time 0, so that the stitched panorama is the scene itself.
Footage MakeFootage(const std::string& camera, PictureLayout layout) {
    FootageConfig config;
    config.camera = camera;
    config.layout = layout;
    Footage f;
    f.generator = std::make_unique<FootageGenerator>(config);
    f.generator->Renderer().Render(f.generator->GetScene(), Eigen::Matrix3d::Identity(), 0.0, &f.files);
    f.model = FisheyeModel::CreateFromOffset(f.generator->Rig().Offset().ToText());
    return f;
}

ImageLayout TypeLayout(PictureLayout layout) {
    return layout == PictureLayout::kPerLens ? ImageLayout::RESPECTIVE_2_IMAGES : ImageLayout::HORIZONTAL_MERGED;
}

class PlaneStitching : public kelrender_test::StitchTest {};

// Uncompressed pictures of both lens kinds (lens 0 of the ARC is stored mirrored), merged and one
// file per lens, with off-centre circles and a turned lens 1: away from the seam band the stitched
// panorama is the scene.
TEST_F(PlaneStitching, StitchedPanoramaMatchesTheSceneOutsideTheSeamBand) {
    const struct {
        const char* camera;
        PictureLayout layout;
    } cases[] = {{"Velmora 4K", PictureLayout::kSideBySide},
                 {"Velmora 4K", PictureLayout::kPerLens},
                 {"Velmora ARC", PictureLayout::kSideBySide},
                 {"Velmora ARC", PictureLayout::kPerLens}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.camera) + (c.layout == PictureLayout::kPerLens ? " per lens" : " merged"));
        const Footage f = MakeFootage(c.camera, c.layout);
        ASSERT_TRUE(f.model);
        const Image truth = f.generator->GetScene().Render(kOutWidth, kOutHeight, 0.0);
        std::vector<uint8_t> mask;
        vel::testing::ReprojectToEquirect(f.generator->Rig(), c.layout, f.files, Eigen::Matrix3d::Identity(),
                                          kOutWidth, kOutHeight, 2.0, &mask);

        PlaneStitchingRenderModel model(RenderModelType::PlaneStitching(f.model, false, TypeLayout(c.layout), 0));
        model.Init(ctx);
        ASSERT_NE(nullptr, std::dynamic_pointer_cast<DoubleFishEyeStitchObject>(model.GetObject()));
        EXPECT_EQ(int(f.files.size()), model.GetTextureCount());
        model.UpdateFrame(Frames(f.files), 0.0);
        const Image stitched = Draw(model, kOutWidth, kOutHeight);
        const double psnr = vel::testing::Psnr(stitched, truth, mask);
        std::cout << "[ stitch   ] " << c.camera << (c.layout == PictureLayout::kPerLens ? " per lens" : " merged")
                  << ": " << psnr << " dB outside the seam band\n";
        EXPECT_GE(psnr, 40.0);
    }
}

// One lens dewarped from its own picture of a per-lens pair, described by the merged offset: the
// 360 and the 180 degree views show the scene as seen through that lens (lens 1 looks backwards,
// so its view is the scene turned by a half-turn about Y) inside its field of view, and are black
// beyond it.
TEST_F(PlaneStitching, DewarpedLensShowsTheSceneInsideItsFieldOfViewAndBlackBeyond) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kPerLens);
    ASSERT_TRUE(f.model);
    const double halfFov = f.model->lenses[0].fov * 0.5;
    const Eigen::Matrix3d toScene = f.generator->Rig().Orientation().transpose();
    const Eigen::Matrix3d halfTurn = vel::testing::RotY(180.0);
    const double seamMargin = f.model->seamBlendAngle * 0.5 + 2.0;
    for (int lens = 0; lens < 2; ++lens) {
        for (int half = 0; half < 2; ++half) {
            SCOPED_TRACE("lens " + std::to_string(lens) + (half ? " 180" : " 360"));
            const int width = half ? 1024 : 2048, height = 1024;
            PlaneStitchingRenderModel model(
                RenderModelType::PlaneFisheyeDewarp(f.model, lens, false, half, ImageLayout::HORIZONTAL_MERGED, 0));
            model.Init(ctx);
            ASSERT_NE(nullptr, std::dynamic_pointer_cast<SingleFisheyeStitchObject>(model.GetObject()));
            EXPECT_FLOAT_EQ(half ? 1.0f : 2.0f, model.GetAspectRatio());
            model.UpdateFrame(Frames({f.files[size_t(lens)]}), 0.0);
            const Image view = Draw(model, width, height);

            Image truth(width, height);
            std::vector<uint8_t> inside(size_t(width) * size_t(height), 0);
            int litBeyond = 0;
            const double span = half ? M_PI : 2.0 * M_PI;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const double u = (x + 0.5) / width, v = (y + 0.5) / height;
                    const double phi = M_PI * v, theta = span * 0.5 + M_PI / 2 - span * u;
                    const Eigen::Vector3d d(std::sin(phi) * std::cos(theta), std::cos(phi),
                                            -std::sin(phi) * std::sin(theta));
                    const double angle = std::atan2(std::hypot(d.x(), d.y()), -d.z()) * 180.0 / M_PI;
                    const Eigen::Vector3d camera = lens == 1 ? Eigen::Vector3d(halfTurn * d) : d;
                    float colour[3];
                    f.generator->GetScene().Sample(toScene * camera, 0.0, colour);
                    uint8_t* t = truth.Pixel(x, y);
                    for (int k = 0; k < 3; ++k) t[k] = uint8_t(std::lround(std::clamp(colour[k], 0.0f, 255.0f)));
                    // The scene's fine texture near the seam plane is aliased in the fisheye pictures
                    // themselves, so that band is left out as in the stitched comparison, and so is
                    // the outermost rim, where the lens puts the most scene into the fewest pixels.
                    inside[size_t(y) * size_t(width) + size_t(x)] =
                        angle < halfFov - 5.0 && std::abs(vel::testing::LensRig::SeamAngle(camera)) > seamMargin;
                    const uint8_t* p = view.Pixel(x, y);
                    if (angle > halfFov + 1.0 && p[0] + p[1] + p[2] != 0) ++litBeyond;
                }
            }
            const double psnr = vel::testing::Psnr(view, truth, inside);
            std::cout << "[ dewarp   ] lens " << lens << (half ? " 180" : " 360") << ": " << psnr << " dB\n";
            EXPECT_GE(psnr, 35.0);
            EXPECT_EQ(0, litBeyond);
        }
    }
}

}  // namespace
}  // namespace kelrender
