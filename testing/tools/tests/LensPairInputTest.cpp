// One file of a per-lens recording given to the tools stands for the recording, as in the studio:
// either file draws and exports what both files do, for every camera's videos and photos. A lone
// lens file without its twin stays refused (DamagedInputTest).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "RunProcess.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "footage/CameraTable.h"
#include "footage/FootageGenerator.h"
#include "footage/PictureCompare.h"

namespace {

namespace fs = std::filesystem;
using vel_testing::PictureLayout;

const std::string kStitch = VEL_STITCH_FRAME_PATH;
const std::string kExport = VEL_EXPORT_PATH;

// A picture identical but for the codec's rounding.
constexpr double kSamePictureDb = 40.0;

// A per-lens layout gives two files and side by side gives one. A failed generation is only
// recorded by EXPECT_TRUE and the list is returned as it stands, so callers assert its size before
// they index it.
std::vector<std::string> Made(const std::string& camera, PictureLayout layout, bool photo, const fs::path& folder) {
    vel_testing::FootageConfig config;
    config.camera = camera;
    config.width = 256;
    config.height = 128;
    // The clip has to outlast 100 ms, the time that Stitched asks for.
    config.duration = 0.3;
    config.audio = false;
    config.layout = layout;
    fs::create_directories(folder);
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    const bool made = photo ? generator.MakePhoto(folder.string(), &result, &error)
                            : generator.MakeVideo(folder.string(), &result, &error);
    EXPECT_TRUE(made) << error;
    return result.files;
}

// Runs the stitch tool on the inputs, one or two paths, placed between the program and its
// options. Stabilisation is off, so what is compared is the choice and layout of the lens files.
// If the tool writes no readable picture the result is an empty Mat, which callers catch by
// checking emptiness or size.
cv::Mat Stitched(std::vector<std::string> inputs, const fs::path& out) {
    std::vector<std::string> argv{kStitch};
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    argv.insert(argv.end(), {"--time", "100", "--no-stabilize", "--out", out.string()});
    const vel_testing::ProcessResult run = vel_testing::RunProcess(argv);
    EXPECT_TRUE(run.ok()) << run.describe();
    // Anything on the error stream fails the test, even when the tool exits with success.
    EXPECT_TRUE(run.err.empty()) << run.err;
    return cv::imread(out.string(), cv::IMREAD_COLOR);
}

cv::Mat ExportedFirstFrame(std::vector<std::string> inputs, const fs::path& out) {
    std::vector<std::string> argv{kExport};
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    argv.insert(argv.end(), {"--no-stabilize", "--out", out.string()});
    const vel_testing::ProcessResult run = vel_testing::RunProcess(argv);
    EXPECT_TRUE(run.ok()) << run.describe();
    // Without an export there is nothing to decode, so the empty Mat goes back before ffmpeg is
    // started.
    if (!run.ok()) return cv::Mat();
    // The suffix is appended, not swapped: both.mp4 gives both.mp4.png, which leaves the both.png
    // that Stitched wrote in the same folder untouched.
    const std::string png = out.string() + ".png";
    vel_testing::RunFFmpeg({"-i", out.string(), "-frames:v", "1", "OUT"}, png);
    return cv::imread(png, cv::IMREAD_COLOR);
}

class LensPairInputTest : public ::testing::TestWithParam<std::string> {
protected:
    vel_testing::TempDir dir;
};

TEST_P(LensPairInputTest, EitherFileOfAPairDrawsAndExportsTheRecording) {
    const std::string camera = GetParam();
    for (const bool photo : {false, true}) {
        SCOPED_TRACE(photo ? "photo" : "video");
        const fs::path folder = dir.path() / (photo ? "photo" : "video");
        const std::vector<std::string> pair = Made(camera, PictureLayout::kPerLens, photo, folder / "lenses");
        // ASSERT, because pair[0] and pair[1] are read below.
        ASSERT_EQ(pair.size(), 2u);
        ASSERT_NE(pair[0].find("_00_"), std::string::npos);
        const cv::Mat both = Stitched(pair, folder / "both.png");
        ASSERT_FALSE(both.empty());
        // The merged twin stitches to the same panorama size.
        const std::vector<std::string> merged = Made(camera, PictureLayout::kSideBySide, photo, folder / "merged");
        ASSERT_EQ(merged.size(), 1u);
        EXPECT_EQ(Stitched(merged, folder / "merged.png").size(), both.size());
        // Each file is passed alone while its twin still lies beside it in the lenses folder. The
        // merged recording has a folder of its own, so it is not a neighbour of the pair.
        for (size_t lens = 0; lens < 2; ++lens) {
            SCOPED_TRACE(pair[lens]);
            const cv::Mat one = Stitched({pair[lens]}, folder / ("lens" + std::to_string(lens) + ".png"));
            ASSERT_EQ(one.size(), both.size());
            // At 8 bits a channel, 40 dB is a mean squared error of 65025 / 10000, about 6.5, or
            // some 2.5 levels a sample. A picture missing one lens would fall far below that.
            EXPECT_GT(vel_testing::PictureCompare::Psnr(one, both), kSamePictureDb);
        }
        // Only videos go through the exporter; a photo is done once its stitched pictures agree.
        if (photo) continue;
        const cv::Mat exported = ExportedFirstFrame(pair, folder / "both.mp4");
        ASSERT_FALSE(exported.empty());
        for (size_t lens = 0; lens < 2; ++lens) {
            SCOPED_TRACE(pair[lens]);
            const cv::Mat one = ExportedFirstFrame({pair[lens]}, folder / ("lens" + std::to_string(lens) + ".mp4"));
            ASSERT_EQ(one.size(), exported.size());
            EXPECT_GT(vel_testing::PictureCompare::Psnr(one, exported), kSamePictureDb);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, LensPairInputTest, ::testing::ValuesIn(vel_testing::CameraNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return vel_testing::CameraCaseName(info.param);
                         });

}  // namespace
