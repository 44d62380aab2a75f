#include "RenderModel/PlaneStitchingRenderModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "CameraModel/FisheyeModel.h"
#include "RenderObject/DoubleFishEyeStitchObject.h"
#include "RenderObject/DynamicVertexDoubleFisheyeStitchObject.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PlaneRenderObject.h"
#include "RenderObject/SingleFisheyeStitchObject.h"
#include "RenderObject/StickerRenderObject.h"
#include "StitchTestSupport.h"
#include "Source/ImageAsset.h"
#include "Stabilization/SequenceStabilizer.h"
#include "TempDir.h"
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

// A sequence stabiliser whose camera turns about Y at a steady rate from a given start, with its
// own clock: rotation = R_y(rate x (time - start)) x base.
class TurningStabilizer : public SequenceStabilizer {
public:
    TurningStabilizer(float sweepMs, double radiansPerMs, const glm::quat& base)
        : SequenceStabilizer(nullptr, nullptr, nullptr, 0, 8), rate_(radiansPerMs), base_(base) {
        SetSweepTime(sweepMs);
    }
    glm::quat GetRotation(double timeMs) override {
        return glm::angleAxis(float(rate_ * timeMs), glm::vec3(0.0f, 1.0f, 0.0f)) * base_;
    }
    glm::mat4 GetRotationMatrix(double timeMs) override { return glm::mat4_cast(GetRotation(timeMs)); }
    double MapTime(double frameTimeMs) override { return frameTimeMs + 5.0; }

private:
    double rate_;
    glm::quat base_;
};

// With no sweep the dynamic-vertex form turns its vertices by the stabiliser of the frame's time
// and shows the static form's picture away from the seam band, where only the blend taper differs.
TEST_F(PlaneStitching, DynamicVertexFormWithoutSweepShowsTheStaticPicture) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    const auto stabilizer = std::make_shared<TurningStabilizer>(
        0.0f, 0.002, glm::angleAxis(0.3f, glm::normalize(glm::vec3(1.0f, 0.5f, 0.2f))));
    const double time = 40.0;
    // The seam band of the turned view: the rotation of the moment moves the seam.
    const glm::mat4 turn = stabilizer->GetRotationMatrix(stabilizer->MapTime(time));
    Eigen::Matrix3d rotation;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rotation(r, c) = turn[c][r];
    }
    std::vector<uint8_t> mask;
    vel::testing::ReprojectToEquirect(f.generator->Rig(), PictureLayout::kSideBySide, f.files,
                                      rotation.transpose(), 1024, 512, 2.0, &mask);
    Image pictures[2];
    for (int dynamic = 0; dynamic < 2; ++dynamic) {
        PlaneStitchingRenderModel model(
            RenderModelType::PlaneStitching(f.model, dynamic == 1, ImageLayout::HORIZONTAL_MERGED, 0));
        model.SetStabilizer(stabilizer);
        model.SetStabilizationEnabled(true);
        model.Init(ctx);
        if (dynamic == 1) {
            ASSERT_NE(nullptr, std::dynamic_pointer_cast<DynamicVertexDoubleFisheyeStitchObject>(model.GetObject()));
        } else {
            ASSERT_NE(nullptr, std::dynamic_pointer_cast<DoubleFishEyeStitchObject>(model.GetObject()));
        }
        model.UpdateFrame(Frames(f.files), time);
        pictures[dynamic] = Draw(model, 1024, 512);
    }
    const double psnr = vel::testing::Psnr(pictures[0], pictures[1], mask);
    std::cout << "[ dynamic  ] static against dynamic-vertex: " << psnr << " dB outside the seam band\n";
    EXPECT_GE(psnr, 40.0);
}

// With a sweep, each lens is sampled at the rotation of the time its sensor read that picture row,
// while the seam follows the rotation of the frame's middle.
TEST_F(PlaneStitching, DynamicVerticesFollowTheRowReadOutTime) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    const float sweep = 30.0f;
    auto stabilizer = std::make_shared<TurningStabilizer>(sweep, 0.004, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto model = std::make_shared<PlaneStitchingRenderModel>(
        RenderModelType::PlaneStitching(f.model, true, ImageLayout::HORIZONTAL_MERGED, 0));
    model->Init(ctx);
    auto built = std::make_shared<DynamicVertexDoubleFisheyeStitchObject>(100, 50, f.model, "dynamic");
    model->GetScene().AddChild(built);
    const auto before = built->GetVertices();
    ASSERT_EQ(size_t(101 * 51), before.size());
    built->SetStabilizer(stabilizer);
    built->SetStabilizationEnabled(1);
    built->UpdateFrame(Frames(f.files), 100.0);
    Draw(*model, 64, 32);

    glm::mat4 lens0, lens1;
    DoubleLensMatrices(*f.model, lens0, lens1);
    const double c = 105.0;
    const glm::mat4 middle = glm::inverse(stabilizer->GetRotationMatrix(c));
    for (size_t n : {size_t(0), size_t(777), size_t(2550), size_t(4000), size_t(5150)}) {
        SCOPED_TRACE(n);
        const glm::vec4 b = before[n].direction;
        const auto& v = built->GetVertices()[n];
        const glm::vec4 p = middle * b;
        EXPECT_NEAR(0.0f, glm::length(v.direction - p), 1e-5f);
        EXPECT_FLOAT_EQ(SeamAlpha(glm::vec3(p), float(f.model->seamBlendAngle)), v.alpha);
        float u = 0, y = 0, eu = 0, ev = 0;
        f.model->ProjectLens0(glm::vec3(lens0 * p), u, y);
        const glm::mat4 r0 = glm::inverse(stabilizer->GetRotationMatrix(c - sweep * 0.5 + y * sweep));
        f.model->ProjectLens0(glm::vec3(lens0 * r0 * b), eu, ev);
        EXPECT_NEAR(eu, v.texcoord0.x, 1e-5f);
        EXPECT_NEAR(ev, v.texcoord0.y, 1e-5f);
        f.model->ProjectLens1(glm::vec3(lens1 * p), u, y);
        const glm::mat4 r1 = glm::inverse(stabilizer->GetRotationMatrix(c - sweep * 0.5 + y * sweep));
        f.model->ProjectLens1(glm::vec3(lens1 * r1 * b), eu, ev);
        EXPECT_NEAR(eu, v.texcoord1.x, 1e-5f);
        EXPECT_NEAR(ev, v.texcoord1.y, 1e-5f);
        // The row time really moves the lookup: the middle rotation alone gives another place.
        float mu = 0, mv = 0;
        f.model->ProjectLens0(glm::vec3(lens0 * p), mu, mv);
        if (std::abs(ev - 0.5f) > 0.1f && std::abs(eu - mu) + std::abs(ev - mv) < 1e-4f) {
            ADD_FAILURE() << "row time made no difference";
        }
    }
    // No new frame since the last draw: the vertices stay as they are.
    stabilizer = std::make_shared<TurningStabilizer>(sweep, 0.1, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    built->SetStabilizer(stabilizer);
    const auto kept = built->GetVertices();
    Draw(*model, 64, 32);
    EXPECT_EQ(0, std::memcmp(kept.data(), built->GetVertices().data(), kept.size() * sizeof(kept[0])));
    model->GetScene().RemoveChild(built);
}

}  // namespace
}  // namespace kelrender
