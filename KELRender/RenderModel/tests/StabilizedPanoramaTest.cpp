// A generated clip with hand shake and a pan, decoded by the project's decoder and stitched with
// the sequence stabiliser read from its own trailer: the scene stays put in the panorama.
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "StitchTestSupport.h"
#include "TempDir.h"
#include "footage/FootageGenerator.h"

namespace kelrender {
namespace {

using vel::testing::Image;

constexpr int kOutWidth = 2048;
constexpr int kOutHeight = 1024;

struct Mark {
    Eigen::Vector3d axis;
    int colour[3];
};
// The red disc on +X and the blue one on +Z, both on the horizon.
const Mark kMarks[] = {{{1, 0, 0}, {230, 40, 40}}, {{0, 0, 1}, {40, 60, 230}}};

// Centre of the pixels of the mark's colour within a window around a place; NaN when none.
Eigen::Vector2d FindMark(const Image& image, const Mark& mark, const Eigen::Vector2d& near) {
    double sx = 0, sy = 0, n = 0;
    for (int y = int(near.y()) - 80; y <= int(near.y()) + 80; ++y) {
        if (y < 0 || y >= image.height) continue;
        for (int dx = -80; dx <= 80; ++dx) {
            const int x = ((int(near.x()) + dx) % image.width + image.width) % image.width;
            const uint8_t* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
            const int d = std::abs(p[0] - mark.colour[0]) + std::abs(p[1] - mark.colour[1]) + std::abs(p[2] - mark.colour[2]);
            if (d < 60) {
                sx += near.x() + dx + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    }
    if (n < 20) return Eigen::Vector2d(NAN, NAN);
    return Eigen::Vector2d(sx / n, sy / n);
}

// Where the scene's direction shows in the panorama of a camera turned by `sceneToCamera`.
Eigen::Vector2d PlaceOf(const Eigen::Vector3d& axis, const Eigen::Matrix3d& sceneToCamera) {
    const Eigen::Vector2d uv = vel::testing::Scene::PositionOf(sceneToCamera * axis);
    return Eigen::Vector2d(uv.x() * kOutWidth, uv.y() * kOutHeight);
}

Image ToRgb(const AVFrame& frame) {
    const loader_test::Pixels rgba = loader_test::SwscaleRgba(frame, frame.colorspace == AVCOL_SPC_BT709,
                                                             frame.color_range == AVCOL_RANGE_JPEG);
    Image image(frame.width, frame.height);
    for (size_t i = 0; i < rgba.size(); ++i) {
        image.rgb[i * 3] = rgba[i].r;
        image.rgb[i * 3 + 1] = rgba[i].g;
        image.rgb[i * 3 + 2] = rgba[i].b;
    }
    return image;
}

class StabilizedPanorama : public kelrender_test::StitchTest {};

TEST_F(StabilizedPanorama, AxisMarksStayPutWhenStabilisedAndFollowThePanWhenNotInBothForms) {
    const vel_testing::TempDir dir;
    vel::testing::FootageConfig config;
    config.width = 1536;
    config.height = 768;
    config.duration = 1.0;
    config.audio = false;
    vel::testing::MotionConfig motion;
    motion.duration = config.duration + 2 * vel::testing::FootageGenerator::kLeadIn;
    motion.panRate = 0.35;
    motion.shake = {{0, 0.02, 3.0, 0.0}, {1, 0.025, 4.5, 1.0}, {2, 0.02, 2.5, 2.0}};
    config.motion = motion;
    const vel::testing::FootageGenerator generator(config);
    vel::testing::FootageResult result;
    std::string error;
    std::filesystem::create_directories(dir.File("clip"));
    ASSERT_TRUE(generator.MakeVideo(dir.File("clip"), &result, &error)) << error;
    ASSERT_EQ(result.files.size(), 1u);

    const std::vector<int> picked = {0, 1, 10, 20, 29};
    const auto decoded = loader_test::DecodeFrames(result.files[0], picked.back() + 1);
    ASSERT_EQ(int(decoded.size()), picked.back() + 1);

    VideoAsset asset(result.files[0]);
    asset.Load(Asset::kMetadata | Asset::kGyroSample);
    const RenderModelType resolved = Source::ResolveRenderModelType(asset, RenderModelType(RenderModelType::PLANE_AUTO));
    ASSERT_EQ(resolved.GetType(), RenderModelType::PLANE_STITCHING);
    const auto stabilizer = Source::CreateSequenceStabilizer(asset, true);
    ASSERT_TRUE(stabilizer);

    for (bool dynamicVertex : {false, true}) {
        for (bool stabilised : {true, false}) {
            SCOPED_TRACE(std::string(dynamicVertex ? "dynamic vertex" : "static") + (stabilised ? ", stabilised" : ""));
            PlaneStitchingRenderModel model(RenderModelType::PlaneStitching(
                resolved.GetFisheyeModel(), dynamicVertex, ImageLayout::HORIZONTAL_MERGED, 0));
            if (stabilised) {
                model.SetStabilizer(stabilizer);
                model.SetStabilizationEnabled(true);
            }
            model.Init(ctx);
            // Stabilised, the marks keep the place the first stabilised frame after the start shows;
            // unstabilised they follow the camera's turn across the panorama.
            std::vector<Eigen::Vector2d> start, reference;
            for (int k : picked) {
                SCOPED_TRACE("frame " + std::to_string(k));
                model.UpdateFrame(Frames({ToRgb(*decoded[size_t(k)])}), k * 1000.0 / config.fps);
                const Image panorama = Draw(model, kOutWidth, kOutHeight);
                for (size_t m = 0; m < std::size(kMarks); ++m) {
                    const Eigen::Vector2d truth = PlaceOf(kMarks[m].axis, generator.FrameRotation(k));
                    const Eigen::Vector2d found =
                        FindMark(panorama, kMarks[m], stabilised && start.size() > m ? start[m] : truth);
                    ASSERT_FALSE(std::isnan(found.x())) << "mark " << m;
                    if (stabilised) {
                        if (k == picked.front()) {
                            start.push_back(found);
                            continue;
                        }
                        if (reference.size() <= m) reference.push_back(found);
                        const Eigen::Vector2d shift = found - reference[m];
                        EXPECT_LE(std::hypot(std::remainder(shift.x(), double(kOutWidth)), shift.y()), 3.0)
                            << "mark " << m << " at " << found.transpose();
                    } else {
                        EXPECT_LE(std::abs(std::remainder(found.x() - truth.x(), double(kOutWidth))), 3.0)
                            << "mark " << m << " at " << found.transpose() << ", expected " << truth.transpose();
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelrender
