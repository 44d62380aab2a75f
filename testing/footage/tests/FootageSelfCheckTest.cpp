// The generator checked against itself: its pictures, traced back into the scene with the truth
// it made them from, must show the scene.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "RunProcess.h"
#include "TempDir.h"
#include "footage/FootageGenerator.h"
#include "footage/JpegCodec.h"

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

double SelfCheckPsnr(const FootageGenerator& g, const std::vector<Image>& pictures, const Eigen::Matrix3d& rotation,
                     double sceneTime) {
    std::vector<uint8_t> mask;
    const Image back = ReprojectToEquirect(g.Rig(), g.Config().layout, pictures, rotation, kEquiWidth, kEquiHeight,
                                           kSeamMargin, &mask);
    const Image truth = g.GetScene().Render(kEquiWidth, kEquiHeight, sceneTime);
    return Psnr(truth, back, mask);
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
        const double psnr = SelfCheckPsnr(g, pictures, g.FrameRotation(k), g.FrameSceneTime(k));
        EXPECT_GT(psnr, 30.0) << "frame " << k;
        // A truth off by one degree, or from another moment, no longer matches.
        EXPECT_LT(SelfCheckPsnr(g, pictures, RotY(1.0) * g.FrameRotation(k), g.FrameSceneTime(k)), psnr - 6.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, FootageSelfCheck,
                         ::testing::Values(SelfCheckCase{"Velmora 4K", PictureLayout::kSideBySide},
                                           SelfCheckCase{"Velmora ARC", PictureLayout::kSideBySide},
                                           SelfCheckCase{"Velmora ARC", PictureLayout::kPerLens},
                                           SelfCheckCase{"Velmora Dot", PictureLayout::kPerLens},
                                           SelfCheckCase{"Velmora Arc2", PictureLayout::kSideBySide}));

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
