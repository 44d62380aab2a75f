// A generated clip with hand shake and a pan, decoded by the project's decoder and stitched with
// the sequence stabiliser read from its own trailer: the scene stays put, level and where the
// camera's heading at the first motion sample puts it, in the panorama and in the sphere view.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <Eigen/Geometry>

#include "CameraModel/SphereViewGeometry.h"
#include "LoaderTestSupport.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "RenderModel/SphereRenderModel.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "StitchTestSupport.h"
#include "TempDir.h"
#include "footage/FootageGenerator.h"

namespace kelrender {
namespace {

using vel_testing::Image;

constexpr double kPi = 3.14159265358979323846;
constexpr int kOutWidth = 2048;
constexpr int kOutHeight = 1024;

struct Mark {
    Eigen::Vector3d axis;
    int colour[3];
};
// The red disc on +X and the blue one on +Z, both on the horizon.
const Mark kMarks[] = {{{1, 0, 0}, {230, 40, 40}}, {{0, 0, 1}, {40, 60, 230}}};

// Centre of the pixels of the mark's colour within a window around a place; NaN when none.
Eigen::Vector2d MarkInWindow(const Image& image, const Mark& mark, const Eigen::Vector2d& near) {
    double sx = 0, sy = 0, n = 0;
    for (int y = int(near.y()) - 80; y <= int(near.y()) + 80; ++y) {
        if (y < 0 || y >= image.height) continue;
        for (int dx = -80; dx <= 80; ++dx) {
            const int x = ((int(near.x()) + dx) % image.width + image.width) % image.width;
            const uint8_t* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
            const int d =
                std::abs(p[0] - mark.colour[0]) + std::abs(p[1] - mark.colour[1]) + std::abs(p[2] - mark.colour[2]);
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

// The mark's centre near a place: the window follows the centre it finds until the whole disc lies
// inside it, so that where the search starts does not move the result.
Eigen::Vector2d FindMark(const Image& image, const Mark& mark, const Eigen::Vector2d& near) {
    Eigen::Vector2d centre = MarkInWindow(image, mark, near);
    for (int i = 0; i < 8 && !std::isnan(centre.x()); ++i) {
        const Eigen::Vector2d next = MarkInWindow(image, mark, centre);
        if (std::isnan(next.x()) || (next - centre).norm() < 0.05) break;
        centre = next;
    }
    return centre;
}

// Where the scene's direction shows in the panorama of a camera turned by `sceneToCamera`.
Eigen::Vector2d PlaceOf(const Eigen::Vector3d& axis, const Eigen::Matrix3d& sceneToCamera) {
    const Eigen::Vector2d uv = vel_testing::Scene::PositionOf(sceneToCamera * axis);
    return Eigen::Vector2d(uv.x() * kOutWidth, uv.y() * kOutHeight);
}

Image ToRgb(const AVFrame& frame) {
    const vel_testing::Pixels rgba =
        vel_testing::SwscaleRgba(frame, frame.colorspace == AVCOL_SPC_BT709, frame.color_range == AVCOL_RANGE_JPEG);
    Image image(frame.width, frame.height);
    for (size_t i = 0; i < rgba.size(); ++i) {
        image.rgb[i * 3] = rgba[i].r;
        image.rgb[i * 3 + 1] = rgba[i].g;
        image.rgb[i * 3 + 2] = rgba[i].b;
    }
    return image;
}

// A clip of one second with hand shake and a pan, its first 30 frames decoded, and the sequence
// stabiliser read from its own trailer; made once for the tests here.
// The scene turned by `turn` seen from the sphere's centre by a camera turned by `yaw` about Y with
// a vertical field of view `fov` (radians), pixel by pixel.
Image RayCastView(const vel_testing::Scene& scene, double yaw, double fov, const Eigen::Matrix3d& turn,
                  double sceneTime, int width, int height) {
    const Eigen::Matrix3d look = Eigen::AngleAxisd(yaw, Eigen::Vector3d::UnitY()).toRotationMatrix();
    const double t = std::tan(fov * 0.5);
    const double aspect = double(width) / height;
    const Eigen::Matrix3d back = turn.transpose();
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double nx = (2.0 * (x + 0.5) / width - 1.0) * t * aspect;
            const double ny = (1.0 - 2.0 * (y + 0.5) / height) * t;
            const Eigen::Vector3d d = (look * Eigen::Vector3d(nx, ny, -1.0)).normalized();
            float c[3];
            scene.Sample(back * d, sceneTime, c);
            for (int k = 0; k < 3; ++k) image.Pixel(x, y)[k] = uint8_t(std::lround(std::clamp(c[k], 0.0f, 255.0f)));
        }
    }
    return image;
}

class StabilizedPanorama : public vel_testing::StitchTest {
protected:
    struct Clip {
        vel_testing::TempDir dir;
        vel_testing::FootageConfig config;
        std::unique_ptr<vel_testing::FootageGenerator> generator;
        std::vector<std::shared_ptr<AVFrame>> decoded;
        RenderModelType resolved{RenderModelType::PLANE_AUTO};
        std::shared_ptr<Stabilizer> stabilizer;
    };
    static void SetUpTestSuite() {
        clip = new Clip();
        clip->config.width = 1536;
        clip->config.height = 768;
        clip->config.duration = 1.0;
        clip->config.audio = false;
        vel_testing::MotionConfig motion;
        motion.duration = clip->config.duration + 2 * vel_testing::FootageGenerator::kLeadIn;
        motion.panRate = 0.35;
        motion.shake = {{0, 0.02, 3.0, 0.0}, {1, 0.025, 4.5, 1.0}, {2, 0.02, 2.5, 2.0}};
        clip->config.motion = motion;
        clip->generator = std::make_unique<vel_testing::FootageGenerator>(clip->config);
        vel_testing::FootageResult result;
        std::string error;
        std::filesystem::create_directories(clip->dir.File("clip"));
        ASSERT_TRUE(clip->generator->MakeVideo(clip->dir.File("clip"), &result, &error)) << error;
        ASSERT_EQ(result.files.size(), 1u);
        clip->decoded = vel_testing::DecodeFrames(result.files[0], kPicked.back() + 1);
        ASSERT_EQ(int(clip->decoded.size()), kPicked.back() + 1);
        VideoAsset asset(result.files[0]);
        asset.Load(Asset::kMetadata | Asset::kGyroSample);
        clip->resolved = Source::ResolveRenderModelType(asset, RenderModelType(RenderModelType::PLANE_AUTO));
        clip->stabilizer = Source::CreateSequenceStabilizer(asset, true);
    }
    static void TearDownTestSuite() {
        delete clip;
        clip = nullptr;
    }
    void SetUp() override {
        vel_testing::StitchTest::SetUp();
        ASSERT_TRUE(clip && clip->stabilizer);
        ASSERT_EQ(clip->resolved.GetType(), RenderModelType::PLANE_STITCHING);
    }

    // The turn of the scene as the unstabilised pictures of frame k show it: the generator turns the
    // camera in the lens frame, which the camera's orientation turn takes the scene into.
    static Eigen::Matrix3d SceneTurn(int k) {
        const Eigen::Matrix3d orientation = clip->generator->Rig().Orientation();
        return orientation.transpose() * clip->generator->FrameRotation(k) * orientation;
    }

    // The turn of the scene in every stabilised picture: the camera held level with the heading it
    // had at the first motion sample, where the stabiliser's world starts.
    static Eigen::Matrix3d LevelledTurn() {
        const Eigen::Matrix3d orientation = clip->generator->Rig().Orientation();
        return orientation.transpose() * clip->generator->LevelledRotation(clip->generator->FirstSampleTime()) *
               orientation;
    }

    static inline const std::vector<int> kPicked = {0, 1, 10, 20, 29};
    static Clip* clip;
};
StabilizedPanorama::Clip* StabilizedPanorama::clip = nullptr;

TEST_F(StabilizedPanorama, AxisMarksStayPutWhenStabilisedAndFollowThePanWhenNotInBothForms) {
    const vel_testing::FootageConfig& config = clip->config;
    const vel_testing::FootageGenerator& generator = *clip->generator;
    const std::vector<int>& picked = kPicked;
    const auto& decoded = clip->decoded;
    const RenderModelType& resolved = clip->resolved;
    const auto& stabilizer = clip->stabilizer;
    const Image scenePicture = generator.GetScene().Render(kOutWidth, kOutHeight, 0.0);

    for (bool dynamicVertex : {false, true}) {
        for (bool stabilised : {true, false}) {
            SCOPED_TRACE(std::string(dynamicVertex ? "dynamic vertex" : "static") + (stabilised ? ", stabilised" : ""));
            PlaneStitchingRenderModel model(RenderModelType::PlaneStitching(resolved.GetFisheyeModel(), dynamicVertex,
                                                                            ImageLayout::HORIZONTAL_MERGED, 0));
            if (stabilised) {
                model.SetStabilizer(stabilizer);
                model.SetStabilizationEnabled(true);
            }
            model.Init(ctx);
            // The marks' dots pull the found centres off the discs' centres: by as much as in the
            // scene's own picture.
            std::vector<Eigen::Vector2d> bias;
            for (const Mark& mark : kMarks) {
                const Eigen::Vector2d centre = PlaceOf(mark.axis, Eigen::Matrix3d::Identity());
                bias.push_back(FindMark(scenePicture, mark, centre) - centre);
            }
            // Stabilised, the marks stay where the level camera of the first motion sample shows
            // them, from frame 0 on; unstabilised they follow the camera's turn across the panorama.
            for (int k : picked) {
                SCOPED_TRACE("frame " + std::to_string(k));
                model.UpdateFrame(Frames({ToRgb(*decoded[size_t(k)])}), k * 1000.0 / config.fps);
                const Image panorama = Draw(model, kOutWidth, kOutHeight);
                for (size_t m = 0; m < std::size(kMarks); ++m) {
                    const Eigen::Vector2d truth =
                        PlaceOf(kMarks[m].axis, stabilised ? LevelledTurn() : SceneTurn(k)) + bias[m];
                    const Eigen::Vector2d found = FindMark(panorama, kMarks[m], truth);
                    ASSERT_FALSE(std::isnan(found.x())) << "mark " << m;
                    EXPECT_LE(
                        std::hypot(std::remainder(found.x() - truth.x(), double(kOutWidth)), found.y() - truth.y()),
                        3.0)
                        << "mark " << m << " at " << found.transpose() << ", expected " << truth.transpose();
                }
            }
        }
    }
}

// Through the sphere view from its centre, looking at each mark in turn: stabilised the mark keeps
// the place the first frame shows, unstabilised it shows where the turned camera saw it.
TEST_F(StabilizedPanorama, SphereViewKeepsTheMarksStillWhenStabilisedInBothForms) {
    constexpr int kViewWidth = 640;
    constexpr int kViewHeight = 360;
    const float kYaws[] = {-1.5707964f, 3.1415927f};  // towards +X and +Z
    for (bool dynamicVertex : {false, true}) {
        for (bool stabilised : {true, false}) {
            for (size_t m = 0; m < std::size(kMarks); ++m) {
                SCOPED_TRACE(std::string(dynamicVertex ? "dynamic vertex" : "static") +
                             (stabilised ? ", stabilised" : "") + ", mark " + std::to_string(m));
                auto controller = std::make_shared<CameraController>(SphereViewMode::Center(false));
                controller->SetYaw(kYaws[m]);
                SphereRenderModel model(RenderModelType::SphereStitching(clip->resolved.GetFisheyeModel(),
                                                                         dynamicVertex, ImageLayout::HORIZONTAL_MERGED,
                                                                         0),
                                        controller);
                if (stabilised) {
                    model.SetStabilizer(clip->stabilizer);
                    model.SetStabilizationEnabled(true);
                }
                model.Init(ctx);
                for (int k : kPicked) {
                    SCOPED_TRACE("frame " + std::to_string(k));
                    model.UpdateFrame(Frames({ToRgb(*clip->decoded[size_t(k)])}), k * 1000.0 / clip->config.fps);
                    const Image view = Draw(model, kViewWidth, kViewHeight);
                    // Where the mark shows in a ray-cast of the scene, turned as the truth says, from
                    // the centre mode's camera (90 degrees high) turned towards the mark.
                    const Eigen::Matrix3d turn = stabilised ? LevelledTurn() : SceneTurn(k);
                    const Image cast = RayCastView(clip->generator->GetScene(), kYaws[m], kPi / 2, turn,
                                                   clip->generator->FrameSceneTime(k), kViewWidth, kViewHeight);
                    const Eigen::Vector3d seen =
                        Eigen::AngleAxisd(-kYaws[m], Eigen::Vector3d::UnitY()) * (turn * kMarks[m].axis);
                    const double t = std::tan(kPi / 4), aspect = double(kViewWidth) / kViewHeight;
                    const Eigen::Vector2d onScreen((seen.x() / -seen.z() / (t * aspect) + 1.0) * 0.5 * kViewWidth,
                                                   (1.0 - seen.y() / -seen.z() / t) * 0.5 * kViewHeight);
                    const Eigen::Vector2d truth = FindMark(cast, kMarks[m], onScreen);
                    ASSERT_FALSE(std::isnan(truth.x()));
                    const Eigen::Vector2d found = FindMark(view, kMarks[m], truth);
                    ASSERT_FALSE(std::isnan(found.x()));
                    EXPECT_LE((found - truth).norm(), 3.0)
                        << "at " << found.transpose() << ", expected " << truth.transpose();
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelrender
