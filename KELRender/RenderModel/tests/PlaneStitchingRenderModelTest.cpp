#include "RenderModel/PlaneStitchingRenderModel.h"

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

}  // namespace
}  // namespace kelrender
