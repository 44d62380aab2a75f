/*
 * Runs the vel_calibrate program on generated recordings and checks its printed line, its exit
 * code and its error text. Make renders pictures with one lens offset but writes a different one
 * into the file's metadata, so the tool has something to correct. The first test feeds it such
 * recordings as a photo and as per-lens video, and expects a new offset with a higher seam
 * similarity. The second feeds it unusable input and tells refused arguments or files (exit code
 * 1) from a calibration that failed (exit code 2).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "CameraModel/FisheyeModel.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "footage/FootageGenerator.h"
#include "extra_info/serializer/metadata_keys.h"
#include "footage/RawDng.h"

namespace {

using vel_testing::RunProgram;

const vel_testing::ProgramUnderTest kTool(VEL_CALIBRATE_PATH);

// One Arc2 recording whose file states an offset a few pixels off the one its pictures were made with.
struct Recording {
    // One path for a side-by-side recording, two for a per-lens video.
    std::vector<std::string> files;
    // The offset text written into the metadata. The tests also pass it as --offset for pictures
    // that carry none.
    std::string stated;
};

// Returns a value, so it can't use ASSERT_TRUE: a failed generation is recorded and the caller
// carries on with whatever files were reported.
Recording Make(const std::string& folder, vel_testing::PictureLayout layout, bool video) {
    vel_testing::FootageConfig config;
    config.camera = "Velmora Arc2";
    config.width = 1920;
    config.height = 960;
    // 0.2 s at 10 fps is two frames, at 0 and 100 ms. So --time 100 reaches the second frame, and
    // --time 200 is already past the end.
    config.duration = 0.2;
    config.fps = 10;
    config.audio = false;
    config.layout = layout;
    const vel_testing::LensOffset truth =
        vel_testing::SampleOffset(vel_testing::CameraByName("Velmora Arc2"), 1920, 960);
    config.offset = truth;
    Recording r;
    r.stated = vel_testing::MisstatedOffset(truth).Rounded().ToText();
    // config.offset still holds the true value that the pictures are drawn with; this entry
    // changes what the file says about them.
    config.extraMetadata[extra_info::metadata_key::kOffset] = extra_info::MetadataValue(r.stated);
    std::filesystem::create_directories(folder);
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    EXPECT_TRUE(video ? generator.MakeVideo(folder, &result, &error) : generator.MakePhoto(folder, &result, &error))
        << error;
    r.files = result.files;
    return r;
}

TEST(VelCalibrateTest, PrintsTheOffsetFoundAndTheSeamSimilarityBeforeAndAfter) {
    vel_testing::TempDir dir;
    const Recording photo = Make(dir.File("photo"), vel_testing::PictureLayout::kSideBySide, false);
    const Recording pair = Make(dir.File("pair"), vel_testing::PictureLayout::kPerLens, true);
    ASSERT_EQ(pair.files.size(), 2u);
    // regex_match must cover the whole output, so an extra line or a missing final newline fails
    // too. A similarity may be negative.
    const std::regex line("offset=(\\S+) similarity_before=(-?[0-9.]+) similarity_after=(-?[0-9.]+)\\n");
    struct Row {
        const char* what;
        std::vector<std::string> args;
    };
    const Row rows[] = {{"photo", {photo.files[0]}},
                        {"per-lens video, both files", {pair.files[0], pair.files[1], "--time", "100"}},
                        {"per-lens video, first file", {pair.files[0]}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int code = -1;
        std::string errors;
        const std::string out = kTool.OutputOf(row.args, &code, &errors);
        ASSERT_EQ(code, 0) << errors;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(out, m, line)) << out;
        EXPECT_NE(m[1].str(), photo.stated);
        // The render core takes what the calibration gives.
        EXPECT_EQ(kelrender::FisheyeModel::OffsetFault(m[1].str()), "") << m[1].str();
        // The offset above need only differ from the stated one; this is the check that it fits
        // the pictures better.
        EXPECT_GT(std::stod(m[3].str()), std::stod(m[2].str()));
    }
    // The same photo gives the same line every time.
    int code = -1;
    EXPECT_EQ(kTool.OutputOf({photo.files[0]}, &code), kTool.OutputOf({photo.files[0]}, &code));
}

TEST(VelCalibrateTest, FailuresExitTwoWithTheReasonAndBadInputOne) {
    vel_testing::TempDir dir;
    const Recording photo = Make(dir.File("photo"), vel_testing::PictureLayout::kSideBySide, false);
    // A black picture of the same size, calibrated against the photo's offset.
    const std::string black = dir.File("black.jpg");
    int code = -1;
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments. The comma operator then yields code after RunProgram has set it.
    ASSERT_EQ((RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                           "color=c=black:size=1920x960", "-frames:v", "1", black},
                          &code),
               code),
              0);
    // A raw photo of a camera whose lens type the raw calibration does not support.
    vel_testing::FootageConfig dngConfig;
    dngConfig.camera = "Velmora 4K";
    dngConfig.width = 640;
    dngConfig.height = 320;
    dngConfig.audio = false;
    const vel_testing::FootageGenerator dngSource(dngConfig);
    vel_testing::RawDngResult dng;
    std::string error;
    std::filesystem::create_directories(dir.File("dng"));
    ASSERT_TRUE(vel_testing::MakeRawDngPhoto(dngSource, dir.File("dng"), {}, &dng, &error)) << error;
    // Random bytes under the names of a video, a photo and a raw photo.
    std::vector<uint8_t> noise(6000);
    // Computed from the index, so the bytes are the same on every run.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 2654435761u) >> 13);
    for (const char* name : {"noise.mp4", "noise.jpg", "noise.dng"}) vel_testing::WriteFileBytes(dir.File(name), noise);
    const Recording video = Make(dir.File("video"), vel_testing::PictureLayout::kSideBySide, true);
    struct Row {
        const char* what;
        std::vector<std::string> args;
        int code;
    };
    // The noise rows pass a valid --offset so that a missing offset can't be what fails them. The
    // black picture appears twice: with an offset it gets as far as calibration and exits 2,
    // without one it exits 1.
    const Row rows[] = {
        {"random bytes as a video", {dir.File("noise.mp4"), "--offset", photo.stated}, 1},
        {"random bytes as a photo", {dir.File("noise.jpg"), "--offset", photo.stated}, 1},
        {"random bytes as a raw photo", {dir.File("noise.dng"), "--offset", photo.stated}, 1},
        {"time past the end", {video.files[0], "--time", "200"}, 1},
        {"black frame", {black, "--offset", photo.stated}, 2},
        {"unsupported raw lens type", {dng.dng}, 2},
        {"no input", {}, 1},
        {"missing file", {dir.File("missing.jpg")}, 1},
        {"unknown option", {photo.files[0], "--fast"}, 1},
        {"bad time", {photo.files[0], "--time", "-3"}, 1},
        {"no offset anywhere", {black}, 1},
        {"three inputs", {photo.files[0], photo.files[0], photo.files[0]}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int exit = -1;
        EXPECT_EQ(kTool.OutputOf(row.args, &exit), "");
        EXPECT_EQ(exit, row.code);
        // A second run of the same arguments, this time for the error text: exactly one line,
        // starting with the program's name.
        const std::string said = kTool.ErrorsOf(row.args, &exit);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind("vel_calibrate: ", 0), 0u) << said;
    }
    // The raw photo's refusal names the camera, not its lens code.
    int exit = -1;
    EXPECT_EQ(kTool.ErrorsOf({dng.dng}, &exit),
              "vel_calibrate: calibration failed: raw photos of the Velmora 4K cannot be calibrated (those of the "
              "Velmora ARC, Velmora Mica S and Velmora Arc2 can)\n");
    EXPECT_EQ(exit, 2);
}

}  // namespace
