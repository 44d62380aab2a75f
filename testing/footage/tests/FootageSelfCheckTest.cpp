// The generator checked against itself: its pictures, traced back into the scene with the truth
// it made them from, must show the scene.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "RunProcess.h"
#include "TempDir.h"
#include "footage/FootageGenerator.h"
#include "footage/JpegCodec.h"
#include "footage/SensorAxes.h"

namespace vel_testing {
namespace {

constexpr int kEquiWidth = 1024;
constexpr int kEquiHeight = 512;
constexpr double kSeamMargin = 2.0;  // degrees beyond the blend band left out of the comparison

FootageConfig SmallConfig(const std::string& camera, PictureLayout layout) {
    FootageConfig c;
    c.camera = camera;
    c.width = 1536;
    c.height = 768;
    c.layout = layout;
    c.duration = 1.0;
    c.scene = SceneOptions{1536, 768, true, 40.0};
    return c;
}

double SelfCheckPsnr(const FootageGenerator& g, const std::vector<Image>& pictures, const RowRotationOf& rotationAt,
                     double sceneTime) {
    std::vector<uint8_t> mask;
    const Image back = ReprojectRowsToEquirect(g.Rig(), g.Config().layout, pictures, rotationAt, kEquiWidth,
                                               kEquiHeight, kSeamMargin, &mask);
    const Image truth = g.GetScene().Render(kEquiWidth, kEquiHeight, sceneTime);
    return Psnr(truth, back, mask);
}

double SelfCheckPsnr(const FootageGenerator& g, const std::vector<Image>& pictures, const Eigen::Matrix3d& rotation,
                     double sceneTime) {
    return SelfCheckPsnr(
        g, pictures, [&](double) { return rotation; }, sceneTime);
}

struct SelfCheckCase {
    const char* camera;
    PictureLayout layout;
};

class FootageSelfCheck : public ::testing::TestWithParam<SelfCheckCase> {};

TEST_P(FootageSelfCheck, PicturesTraceBackToTheScene) {
    const FootageGenerator g(SmallConfig(GetParam().camera, GetParam().layout));
    std::vector<Image> pictures;
    for (int k : {0, 17}) {
        g.RenderFrame(k, &pictures);
        ASSERT_EQ(pictures.size(), GetParam().layout == PictureLayout::kSideBySide ? 1u : 2u);
        const auto rows = [&](double v) { return g.RowRotation(k, v); };
        const double psnr = SelfCheckPsnr(g, pictures, rows, g.FrameSceneTime(k));
        EXPECT_GT(psnr, 30.0) << "frame " << k;
        // A truth off by one degree, or from another moment, no longer matches.
        EXPECT_LT(
            SelfCheckPsnr(
                g, pictures, [&](double v) -> Eigen::Matrix3d { return RotY(1.0) * rows(v); }, g.FrameSceneTime(k)),
            psnr - 6.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, FootageSelfCheck,
                         ::testing::Values(SelfCheckCase{"Velmora 4K", PictureLayout::kSideBySide},
                                           SelfCheckCase{"Velmora ARC", PictureLayout::kSideBySide},
                                           SelfCheckCase{"Velmora ARC", PictureLayout::kPerLens},
                                           SelfCheckCase{"Velmora Dot", PictureLayout::kPerLens},
                                           SelfCheckCase{"Velmora Arc2", PictureLayout::kSideBySide}));

// A camera that records with a gyro delay and a rolling shutter: each row shows the pose of the
// gyro time of the frame plus the delay plus its place in the sweep, and the files state the timing
// only where the camera writes it.
TEST(FootageTiming, FramesAndRowsShowTheirGyroTimes) {
    const struct {
        const char* camera;
        int fps;
        CameraTiming timing;
    } table[] = {{"Velmora Arc2", 30, {34, 23.51, true}}, {"Velmora Arc2", 48, {34, 23.51, true}},
                 {"Velmora Arc2", 50, {23, 16.88, true}}, {"Velmora Arc2", 60, {7, 16.33, true}},
                 {"Velmora Arc2", 97, {7, 16.33, true}},  {"Velmora Arc2", 100, {14, 7.27, true}},
                 {"Velmora ARC", 30, {3, 31, false}},     {"Velmora ARC", 40, {3, 31, false}},
                 {"Velmora ARC", 50, {3, 15.5, false}},   {"Velmora 4K", 30, {0, 0, false}},
                 {"Velmora Mica", 60, {0, 0, false}}};
    for (const auto& row : table) {
        const CameraTiming t = CameraTimingOf(row.camera, row.fps);
        EXPECT_EQ(t.gyroDelayMs, row.timing.gyroDelayMs) << row.camera << " " << row.fps;
        EXPECT_EQ(t.sweepMs, row.timing.sweepMs) << row.camera << " " << row.fps;
        EXPECT_EQ(t.stated, row.timing.stated) << row.camera << " " << row.fps;
    }

    FootageConfig config = SmallConfig("Velmora Arc2", PictureLayout::kSideBySide);
    config.width = 768;
    config.height = 384;
    config.timing = CameraTiming{34, 23.51, true};
    // A quick roll and pitch, so that milliseconds show as a fraction of a degree.
    MotionConfig motion = StillMotion(2.0, 500.0);
    motion.shake = {{0, 0.2, 2.0, 0.3}, {1, 0.15, 1.5, 1.0}};
    config.motion = motion;
    const FootageGenerator g(config);
    const int k = 11;
    EXPECT_NEAR(g.FrameMotionTime(k), FootageGenerator::kLeadIn + k / 30.0 - config.exposureSeconds / 2 + 0.034, 1e-12);
    EXPECT_NEAR(g.RowMotionTime(k, 0.0), g.FrameMotionTime(k) - 0.02351 / 2, 1e-12);
    EXPECT_NEAR(g.RowMotionTime(k, 1.0), g.FrameMotionTime(k) + 0.02351 / 2, 1e-12);
    std::vector<Image> pictures;
    g.RenderFrame(k, &pictures);
    const auto rows = [&](double v) { return g.RowRotation(k, v); };
    const double psnr = SelfCheckPsnr(g, pictures, rows, g.FrameSceneTime(k));
    EXPECT_GT(psnr, 30.0);
    // Without the delay, or with one turn for every row, the pictures no longer match.
    const auto atTime = [&](double seconds) { return CameraRotationFromAligned(g.Motion().TrueOrientation(seconds)); };
    const double undelayed = SelfCheckPsnr(
        g, pictures, [&](double v) { return atTime(g.RowMotionTime(k, v) - 0.034); }, g.FrameSceneTime(k));
    EXPECT_LT(undelayed, psnr - 6.0);
    EXPECT_LT(SelfCheckPsnr(g, pictures, g.FrameRotation(k), g.FrameSceneTime(k)), psnr - 3.0);

    // The keys go into the files of a camera that states its timing, and only there.
    for (bool stated : {true, false}) {
        FootageConfig c = SmallConfig("Velmora Arc2", PictureLayout::kSideBySide);
        c.width = 128;
        c.height = 64;
        c.duration = 0.1;
        c.audio = false;
        c.timing = CameraTiming{25, 0, stated};
        vel_testing::TempDir dir;
        FootageResult result;
        std::string error;
        ASSERT_TRUE(FootageGenerator(c).MakeVideo(dir.File("clip"), &result, &error)) << error;
        const extra_info::MetadataMap& m = result.trailers[0].metadata;
        ASSERT_EQ(m.count("gyro_delay_time"), stated ? 1u : 0u);
        ASSERT_EQ(m.count("sweep_time"), stated ? 1u : 0u);
        if (stated) {
            EXPECT_EQ(m.at("gyro_delay_time").As<double>(), 25.0);
            EXPECT_EQ(m.at("sweep_time").As<double>(), 0.0);
        }
    }
}

// The same check on what the files hold after JPEG and H.264 compression.
TEST(FootageSelfCheckFiles, PhotoAndVideoFramesTraceBackToTheScene) {
    vel_testing::TempDir dir;
    FootageConfig config = SmallConfig("Velmora Mica", PictureLayout::kSideBySide);
    config.duration = 0.5;
    const FootageGenerator g(config);
    FootageResult photo, video;
    std::string error;
    ASSERT_TRUE(g.MakePhoto(dir.File("photo"), &photo, &error)) << error;
    ASSERT_TRUE(g.MakeVideo(dir.File("video"), &video, &error)) << error;

    std::vector<Image> pictures(1);
    ASSERT_TRUE(ReadPictureFile(photo.files[0], &pictures[0]));
    EXPECT_GT(SelfCheckPsnr(g, pictures, g.PhotoRotation(), 0.0), 30.0);

    const int frame = 7;
    const std::string png = dir.File("frame.png");
    const ProcessResult ffmpeg = RunProcess({"ffmpeg", "-v", "error", "-y", "-i", video.files[0], "-vf",
                                             "select=eq(n\\," + std::to_string(frame) + ")", "-frames:v", "1", png});
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.describe();
    ASSERT_TRUE(ReadPictureFile(png, &pictures[0]));
    EXPECT_GT(SelfCheckPsnr(g, pictures, g.FrameRotation(frame), g.FrameSceneTime(frame)), 28.0);
}

}  // namespace
}  // namespace vel_testing
