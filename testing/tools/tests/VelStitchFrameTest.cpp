/*
 * Runs the stitching tool as a separate process on generated footage and checks its exit code, the
 * line it prints and the picture it writes. The fixture makes the clips once for the suite and the
 * tests pick them by index, so the order in which they are made matters. Good runs go mostly
 * through RunOnce, which clears the old output and checks the line; the test then loads the PNG
 * and looks at its pixels. Bad runs must end with one line of error and leave no picture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "TempDir.h"
#include "TestMedia.h"
#include "footage/FootageGenerator.h"
#include "footage/PictureCompare.h"
#include "footage/RawDng.h"

namespace {

using vel_testing::RunProgram;

const vel_testing::ProgramUnderTest kTool(VEL_STITCH_FRAME_PATH);
using vel_testing::PictureLayout;

// Counts matches that do not overlap; `what` must not be empty, as the search moves on by its
// length. Counting "\n" is how the tests check for a single line, so a last line without its
// newline would not be counted.
size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// Holds the footage shared by the tests. It is made once because generating and encoding it for
// each test would be repeated work; the tests therefore treat the clips as read-only and write
// altered copies under other names.
class VelStitchFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new vel_testing::TempDir();
        clips = new std::vector<std::vector<std::string>>();
        // The kind becomes the index in `clips`: 0 is a side-by-side video, 1 a video with a file
        // per lens, 2 a photo. Tests rely on these numbers, so a new kind belongs after the plain
        // clip at index 3.
        for (int kind = 0; kind < 3; ++kind) {
            vel_testing::FootageConfig config;
            config.width = 256;
            config.height = 128;
            config.duration = 0.3;
            config.audio = false;
            config.layout = kind == 1 ? PictureLayout::kPerLens : PictureLayout::kSideBySide;
            const std::string folder = dir->File("clip" + std::to_string(kind));
            std::filesystem::create_directories(folder);
            vel_testing::FootageResult result;
            std::string error;
            vel_testing::FootageGenerator generator(config);
            ASSERT_TRUE(kind == 2 ? generator.MakePhoto(folder, &result, &error)
                                  : generator.MakeVideo(folder, &result, &error))
                << error;
            // Keeps the whole list of files, since a per-lens clip has more than one and the tool
            // is given them all.
            clips->push_back(result.files);
        }
        // A plain clip without a trailer, of one colour.
        const std::string plain = dir->File("plain.mp4");
        int code = -1;
        const std::string said =
            RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        "color=c=0x3060c0:size=200x100:rate=10:duration=0.3", "-pix_fmt", "yuv420p", plain},
                       &code);
        ASSERT_EQ(code, 0) << said;
        clips->push_back({plain});
    }
    static void TearDownTestSuite() {
        delete clips;
        delete dir;
    }

    // Runs the tool writing `out` afresh: exit code 0 and one line naming the size; returns the line.
    static std::string RunOnce(std::vector<std::string> args, const std::string& out, int width, int height) {
        // Without this a picture left by an earlier run under the same name could pass for the new
        // one; the cases of a test reuse one output name.
        std::filesystem::remove(out);
        // `args` is the function's own copy, so the caller's list stays without the output option.
        args.insert(args.end(), {"--out", out});
        int code = -1;
        std::string errors;
        const std::string line = kTool.OutputOf(args, &code, &errors);
        EXPECT_EQ(code, 0) << line << errors;
        EXPECT_EQ(CountOf(line, "\n"), 1u) << line;
        // The leading space ties the match to the start of a field, and the size is compared as
        // text, e.g. " size=256x128".
        EXPECT_NE(line.find(" size=" + std::to_string(width) + "x" + std::to_string(height)), std::string::npos)
            << line;
        return line;
    }

    static vel_testing::TempDir* dir;
    // merged video, per-lens video, merged photo, plain video
    static std::vector<std::vector<std::string>>* clips;
};
// Plain pointers, so that the footage is created and deleted by the suite's set-up and tear-down
// and not during the program's static initialisation and exit.
vel_testing::TempDir* VelStitchFrameTest::dir = nullptr;
std::vector<std::vector<std::string>>* VelStitchFrameTest::clips = nullptr;

// Videos merged and per lens, and a photo: one line naming the camera, offset, size, stitching
// model and the stabiliser the kind of file gets, and a panorama of the asked or default size.
TEST_F(VelStitchFrameTest, StitchesEachKindOfCameraFileAndDescribesItInOneLine) {
    const struct {
        int clip;
        std::vector<std::string> extra;
        int width, height;
        const char* stabilizer;
        const char* camera;
        const char* model;
    } cases[] = {
        {0, {"--time", "100"}, 256, 128, "stabilizer=sequence", "camera=Velmora", " model=PLANE_STITCHING"},
        {0,
         {"--no-stabilize", "--size", "320x160"},
         320,
         160,
         "stabilizer=none",
         "camera=Velmora",
         " model=PLANE_STITCHING"},
        // The clip's last moment: its last frame.
        {1, {"--time", "299"}, 256, 128, "stabilizer=sequence", "camera=Velmora", " model=PLANE_STITCHING"},
        {2, {}, 256, 128, "stabilizer=single-gyro", "camera=Velmora", " model=PLANE_STITCHING"},
    };
    for (const auto& c : cases) {
        const std::string out = dir->File("out.png");
        std::vector<std::string> args = (*clips)[size_t(c.clip)];
        // The clip's files come first, followed by the options of the case; RunOnce adds the
        // output last.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SCOPED_TRACE(kTool.Quoted(args));
        const std::string line = RunOnce(args, out, c.width, c.height);
        // rfind with position 0 can match only at the start, so the line must begin with the
        // camera.
        EXPECT_EQ(line.rfind(c.camera, 0), 0u) << line;
        EXPECT_NE(line.find(c.model), std::string::npos) << line;
        EXPECT_NE(line.find(c.stabilizer), std::string::npos) << line;
        EXPECT_NE(line.find(" offset=2_"), std::string::npos) << line;
        const QImage image(QString::fromStdString(out));
        // Fatal, because the size and pixel checks below mean nothing without a loaded picture.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        // The panorama is filled: the scene's colours reach every corner region.
        int dark = 0;
        // Looks at one pixel in 8 each way. For 256x128 that is 32 * 16 = 512 samples, of which
        // fewer than 51 may be nearly black (grey below 8 of 255), so a few dark spots in the
        // scene are tolerated but an unfilled area is not.
        for (int y = 0; y < image.height(); y += 8)
            for (int x = 0; x < image.width(); x += 8) dark += qGray(image.pixel(x, y)) < 8 ? 1 : 0;
        EXPECT_LT(dark, (image.width() / 8) * (image.height() / 8) / 10);
    }
}

// Loads a picture as 8-bit RGB, or gives an empty matrix when it cannot be read. The channels are
// in Qt's order, not OpenCV's usual BGR, which does no harm while both pictures of a comparison
// come from here.
cv::Mat Rgb(const std::string& path) {
    QImage image(QString::fromStdString(path));
    if (image.isNull()) return cv::Mat();
    image = image.convertToFormat(QImage::Format_RGB888);
    // The row stride is passed because QImage may pad its rows, and the clone is needed because
    // the matrix would otherwise point into `image`, which dies on return.
    return cv::Mat(image.height(), image.width(), CV_8UC3, image.bits(), image.bytesPerLine()).clone();
}

// A camera's raw photo is drawn as the studio shows it: developed, lenses side by side, with the
// metadata of the camera's photo of the shot beside it, or alone with its own offset laid out to
// match; either way the scene of the photo, as bright and as coloured.
TEST_F(VelStitchFrameTest, ARawPhotoIsStitchedAsTheStudioShowsIt) {
    // Makes its own, larger footage instead of using the shared clips, since none of those is a
    // raw photo.
    vel_testing::FootageConfig config;
    config.width = 1024;
    config.height = 512;
    config.audio = false;
    const vel_testing::FootageGenerator generator(config);
    vel_testing::RawDngResult dng;
    std::string error;
    std::filesystem::create_directories(dir->File("raw"));
    ASSERT_TRUE(vel_testing::MakeRawDngPhoto(generator, dir->File("raw"), {}, &dng, &error)) << error;
    // The copy goes outside the "raw" folder, so the camera's photo of the shot is no longer next
    // to it and the tool has to manage with the raw file alone.
    const std::string alone = dir->File("alone.dng");
    std::filesystem::copy_file(dng.dng, alone, std::filesystem::copy_options::overwrite_existing);

    const std::string photoLine = RunOnce({dng.photo}, dir->File("photo.png"), 1024, 512);
    const std::string rawLine = RunOnce({dng.dng}, dir->File("raw.png"), 1024, 512);
    // The whole lines are compared: camera, offset, size, model and stabiliser must all come out
    // as they do for the photo itself.
    EXPECT_EQ(rawLine, photoLine);
    const cv::Mat photo = Rgb(dir->File("photo.png"));
    ASSERT_FALSE(photo.empty());
    // The stitched photo is the reference for both raw runs. PSNR grows as pictures get closer, so
    // 30 dB is a floor, which leaves room for the differences of developing a raw picture.
    const double withPhoto = vel_testing::PictureCompare::Psnr(Rgb(dir->File("raw.png")), photo);
    EXPECT_GE(withPhoto, 30.0);

    const std::string aloneLine = RunOnce({alone}, dir->File("alone.png"), 1024, 512);
    // Alone, the raw file must report the offset of the rig that made the footage. The closing
    // space makes sure that the offset ends there and is not just the beginning of a longer one.
    EXPECT_EQ(aloneLine.rfind("camera=Velmora 4K offset=" + generator.Rig().Offset().ToText() + " ", 0), 0u)
        << aloneLine;
    // The developed picture is only a step on the way and must not be left beside the outputs.
    EXPECT_FALSE(std::filesystem::exists(dir->File("alone.developed.png")));
    EXPECT_FALSE(std::filesystem::exists(dir->File("raw.developed.png")));
    const double alonePsnr = vel_testing::PictureCompare::Psnr(Rgb(dir->File("alone.png")), photo);
    EXPECT_GE(alonePsnr, 30.0);
    std::cout << "[ raw photo ] " << withPhoto << " dB, alone " << alonePsnr << " dB against the photo\n";
}

// Each case is a complete argument list with one thing wrong, so that the refusal can be put down
// to that one thing. All name the same output, which lets a single check at the end prove that no
// run wrote it.
TEST_F(VelStitchFrameTest, BadInputGivesOneLineOnStandardErrorAndExitCode1) {
    const std::string video = (*clips)[0][0];
    const std::string notMedia = dir->File("not-media.velv");
    vel_testing::WriteFileBytes(notMedia, std::vector<uint8_t>(4000, 'x'));
    // The trailer's total length too short for its last frame's header.
    const std::string damaged = dir->File("damaged.velv");
    std::vector<uint8_t> bytes = vel_testing::ReadFileBytes(video);
    // The tail is the last 72 bytes of the file; the check keeps the pointer arithmetic below
    // inside the buffer.
    ASSERT_GT(bytes.size(), 72u);
    // The trailer's total length is a little-endian 32-bit number at byte 32 of the tail. Set to
    // 74 it leaves 74 - 72 = 2 bytes in front of the tail, while a frame header takes 6.
    uint8_t* total = bytes.data() + bytes.size() - 72 + 32;
    total[0] = 74;
    total[1] = total[2] = total[3] = 0;
    vel_testing::WriteFileBytes(damaged, bytes);
    const std::string out = dir->File("bad.png");
    // The view options belong to the sphere model: `--yaw`, `--mode` and `--distance` are refused
    // without it even when their values are good. The time limits follow from the clip length: 299
    // ms is still inside 0.3 s, 300 ms is not.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {video},
        {video, "--out", out, "--bogus"},
        {video, "--out", out, "--model", "globe"},
        {video, "--out", out, "--yaw", "10"},
        {video, "--out", out, "--mode", "center"},
        {video, "--out", out, "--model", "sphere", "--mode", "sideways"},
        {video, "--out", out, "--model", "sphere", "--yaw", "ten"},
        {video, "--out", out, "--model", "sphere", "--pitch", "95"},
        {video, "--out", out, "--model", "sphere", "--fov", "0"},
        {video, "--out", out, "--model", "sphere", "--distance", "-1"},
        {video, "--out", out, "--distance", "0.3"},
        {(*clips)[3][0], "--out", out, "--model", "sphere"},
        {video, "--out", out, "--size", "0x10"},
        {video, "--out", out, "--time", "-5"},
        // Past the end of a 0.3 s clip, merged, per lens and without a trailer.
        {video, "--out", out, "--time", "300"},
        {(*clips)[1][0], (*clips)[1][1], "--out", out, "--time", "5000"},
        {(*clips)[3][0], "--out", out, "--time", "400"},
        {video, "--out", out, "--offset", "not an offset"},
        {video, "--out", out, "--offset"},
        {dir->File("missing.velv"), "--out", out},
        {notMedia, "--out", out},
        {damaged, "--out", out},
        // Nothing to stitch: a plain video has no lens data.
        {(*clips)[3][0], "--out", out},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(kTool.Quoted(args));
        int code = -1;
        const std::string err = kTool.ErrorsOf(args, &code);
        EXPECT_EQ(code, 1);
        // Exactly one newline: a usage text or a second message after the error would fail here.
        EXPECT_EQ(CountOf(err, "\n"), 1u) << err;
        EXPECT_EQ(err.rfind("vel_stitch_frame: ", 0), 0u) << err;
    }
    // The arguments of this run are good, so the missing display is all that can stop it. Both
    // variables are named because Qt can also be given a platform that needs no X display.
    vel_testing::ProcessOptions noDisplay;
    noDisplay.environment = {"DISPLAY", "QT_QPA_PLATFORM"};
    const vel_testing::ProcessResult headless =
        vel_testing::RunProcess({VEL_STITCH_FRAME_PATH, video, "--out", out}, noDisplay);
    EXPECT_EQ(headless.exitCode, 1) << headless.describe();
    EXPECT_EQ(headless.err, "vel_stitch_frame: no X display to draw with (run under one, e.g. xvfb-run -a)\n");
    // Covers the loop above as well as the run without a display, since they share `out`.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A given offset replaces the file's own: the line names it and the lenses land elsewhere.
TEST_F(VelStitchFrameTest, AGivenOffsetStitchesInPlaceOfTheFilesOwn) {
    const std::vector<std::string> clip = (*clips)[0];
    const std::string own = dir->File("own.png");
    // Both runs switch the stabiliser off, so the offset is the only thing that differs between
    // the two pictures.
    const std::string line = RunOnce({clip[0], "--no-stabilize"}, own, 256, 128);
    const size_t at = line.find(" offset=");
    ASSERT_NE(at, std::string::npos) << line;
    // 8 is the length of " offset=", and the value runs up to the next space.
    const std::string offset = line.substr(at + 8, line.find(' ', at + 8) - at - 8);
    // Lens 0's circle centre moved by a quarter of its width: a plainly different stitch.
    std::string moved = offset;
    // The fields are separated by underscores and the wanted one follows the second. In a text
    // such as "2_60_64_64" the underscores found are at 1 and 4, `end` is 7 and x is 64; the
    // result is "2_60_94.000000_64", as to_string writes six decimals.
    const size_t second = moved.find('_', moved.find('_') + 1);
    ASSERT_NE(second, std::string::npos);
    const size_t end = moved.find('_', second + 1);
    const double x = std::stod(moved.substr(second + 1, end - second - 1));
    moved = moved.substr(0, second + 1) + std::to_string(x + 30) + moved.substr(end);

    const std::string other = dir->File("other.png");
    const std::string given = RunOnce({clip[0], "--no-stabilize", "--offset", moved}, other, 256, 128);
    // The tool must repeat the offset exactly as given, decimals included.
    EXPECT_NE(given.find(" offset=" + moved + " "), std::string::npos) << given;
    const QImage a(QString::fromStdString(own));
    const QImage b(QString::fromStdString(other));
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) total += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    // The mean grey difference per pixel, on a scale of 0 to 255. Merely unequal pictures would
    // not do, since a tiny change also makes them so.
    EXPECT_GT(total / (a.width() * a.height()), 3.0);
}

// The sphere view: 1280x720 by default, each mode named with its pose in the line; inside the
// sphere the view is filled, from outside the corners show nothing, and the pose turns the view.
TEST_F(VelStitchFrameTest, SphereViewDrawsEachModeFromTheAskedPose) {
    // `view` is the full pose text, so it also pins down the defaults of each mode: with no
    // options the view is from inside with a field of view of 75 and a distance of 0.60, while the
    // centre mode has 90 and 0.00.
    const struct {
        std::vector<std::string> extra;
        int width, height;
        const char* view;
        bool cornersDark;
    } cases[] = {
        {{}, 1280, 720, " mode=inside yaw=0.0 pitch=0.0 fov=75.0 distance=0.60", false},
        {{"--mode", "center", "--yaw", "90", "--pitch", "-20", "--size", "320x180"},
         320,
         180,
         " mode=center yaw=90.0 pitch=-20.0 fov=90.0 distance=0.00",
         false},
        {{"--distance", "0.3", "--size", "320x180"},
         320,
         180,
         " mode=inside yaw=0.0 pitch=0.0 fov=75.0 distance=0.30",
         false},
        {{"--mode", "topdown", "--size", "320x180", "--no-stabilize"},
         320,
         180,
         " mode=topdown yaw=0.0 pitch=-90.0 fov=137.0 distance=1.00",
         false},
        {{"--mode", "outside", "--fov", "60", "--size", "320x180"},
         320,
         180,
         " mode=outside yaw=0.0 pitch=0.0 fov=60.0 distance=1.80",
         true},
    };
    for (const auto& c : cases) {
        const std::string out = dir->File("sphere.png");
        std::vector<std::string> args = (*clips)[0];
        args.insert(args.end(), {"--model", "sphere"});
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SCOPED_TRACE(kTool.Quoted(args));
        const std::string line = RunOnce(args, out, c.width, c.height);
        EXPECT_NE(line.find(" model=SPHERE_STITCHING"), std::string::npos) << line;
        EXPECT_NE(line.find(c.view), std::string::npos) << line;
        const QImage image(QString::fromStdString(out));
        ASSERT_FALSE(image.isNull());
        // The sizes are asserted because the corner positions below are worked out from the asked
        // size and must lie inside the picture.
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 8; };
        // The middle must show the scene in every mode, also from outside, where the sphere does
        // not reach the corners.
        EXPECT_FALSE(dark(c.width / 2, c.height / 2));
        // Two pixels in from each edge, to stay clear of blending at the border: at a width of
        // 1280 the columns are 2 and 1277.
        for (const auto& [x, y] : {std::pair{2, 2}, {c.width - 3, 2}, {2, c.height - 3}, {c.width - 3, c.height - 3}}) {
            EXPECT_EQ(dark(x, y), c.cornersDark) << x << "," << y;
        }
    }
    // Half a turn of yaw shows another part of the scene.
    const std::string a = dir->File("front.png"), b = dir->File("back.png");
    // Only the yaw differs between the runs, and each has its own file because both pictures are
    // needed for the comparison.
    for (const auto& [file, yaw] : {std::pair{a, "0"}, {b, "180"}}) {
        std::vector<std::string> args = (*clips)[0];
        args.insert(args.end(),
                    {"--out", file, "--model", "sphere", "--mode", "center", "--yaw", yaw, "--size", "160x90"});
        int code = -1;
        std::string errors;
        kTool.OutputOf(args, &code, &errors);
        // An unreadable picture must not count as a different one, so a failed run ends the test
        // here.
        ASSERT_EQ(code, 0) << errors;
    }
    EXPECT_NE(QImage(QString::fromStdString(a)), QImage(QString::fromStdString(b)));
}

}  // namespace
