// One shaken clip of each camera that records with a gyro delay and a rolling shutter gives one
// stabilised picture everywhere: the media library's stabiliser and the studio's on the render
// core's stitch, vel_stitch_frame, and the importer plug-in in the editing host.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "GyroBlockDamage.h"
#include "QtTestEnvironment.h"
#include "ReferenceRender.h"
#include "Source/ImageAsset.h"
#include "Source/VideoAsset.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/serializer/metadata_value.h"
#include "Stabilization/SequenceStabilizer.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "footage/FootageGenerator.h"
#include "project/StabilizerFactory.h"
#include "stabilizer_factory.h"
#include "velmedia_util.h"

namespace {

::testing::Environment* const qtEnvironment = vel_testing::AddQtTestEnvironment("stabilised_agreement_tests");

namespace fs = std::filesystem;
using vel_testing::RunProgram;

// Clips, reference renders and tool output all share this size. Psnr loops over these constants
// and not over the pictures' own dimensions, so a picture of another size must not reach it.
constexpr int kWidth = 256;
constexpr int kHeight = 128;
constexpr double kPi = 3.14159265358979323846;

// PSNR of the colour channels of two RGBA pictures of kWidth x kHeight, top row first.
double Psnr(const uint8_t* a, int strideA, const uint8_t* b, int strideB) {
    // Strides are in bytes and given per picture, because rows may be padded differently. For 256
    // x 128 the sum covers 98304 samples: three colour bytes of each pixel, with every fourth
    // byte, alpha, skipped.
    double sum = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth * 4; ++x) {
            if (x % 4 == 3) continue;
            const double d = double(a[size_t(y) * strideA + x]) - b[size_t(y) * strideB + x];
            sum += d * d;
        }
    }
    // Equal pictures would divide by zero, so they count as 99 dB. Otherwise 45 dB is a mean
    // squared error of about 2.1, some 1.4 levels a sample, and 30 dB is one of 65, some 8 levels.
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / (double(kWidth) * kHeight * 3)));
}

QImage Png(const std::string& path) {
    QImage picture(QString::fromStdString(path));
    // RGBA8888 has the byte order of AV_PIX_FMT_RGBA, so Psnr can compare these bytes with a
    // rendered frame directly. A picture that failed to load stays null and has width 0, which the
    // callers' width checks catch.
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGBA8888);
}

// The frame at timeMs as vel_stitch_frame draws it into folder; its line in `line`. A null picture
// on failure, which is reported.
QImage StitchedByTool(const std::string& path, int64_t timeMs, const fs::path& folder, std::string* line,
                      bool stabilize = true) {
    int code = -1;
    // The two modes write different names, so a test can draw both into one folder and neither
    // replaces the other.
    const std::string png = (folder / (stabilize ? "stitched.png" : "unstabilised.png")).string();
    std::vector<std::string> argv = {VEL_STITCH_FRAME_PATH, path, "--time", std::to_string(timeMs), "--size",
                                     std::to_string(kWidth) + "x" + std::to_string(kHeight), "--out", png};
    if (!stabilize) argv.push_back("--no-stabilize");
    *line = RunProgram(argv, &code);
    // The code starts at -1, so a run that never sets it counts as failed.
    if (code != 0) {
        ADD_FAILURE() << *line;
        return {};
    }
    return Png(png);
}

// The frame at timeMs of the file in folder/in as the importer plug-in hands it to the host.
QImage HostedByPlugIn(const fs::path& folder, const std::string& fileName, int64_t timeMs) {
    int code = -1;
    std::string errors;
    const std::string text =
        RunProgram({VEL_IMPORT_HOST_PATH, VELMORA_IMPORTER_PATH, (folder / "in").string(), "--frames",
                    std::to_string(timeMs), "--format", "bgra", "--out", (folder / "out").string()},
                   &code, &errors);
    if (code != 0) {
        ADD_FAILURE() << text << errors;
        return {};
    }
    // One time is requested, so the frame wanted is number 0. The host's picture is named after
    // the whole input file name, extension included.
    return Png((folder / "out" / (fileName + ".frame0.png")).string());
}

TEST(StabilisedAgreement, LibraryStudioToolAndPlugInShowOnePicture) {
    vel_testing::TempDir dir;
    for (const char* camera : {"Velmora Arc2", "Velmora ARC"}) {
        SCOPED_TRACE(camera);
        vel_testing::FootageConfig config;
        config.camera = camera;
        // The plug-in hands out frames of the file's size.
        config.width = kWidth;
        config.height = kHeight;
        config.duration = 1.0;
        config.audio = false;
        if (config.camera == "Velmora Arc2") config.timing = vel_testing::CameraTiming{34, 23.51, false};
        // The motion starts as a still camera and the pan and shake are added to it. It lasts 2 s,
        // longer than the 1 s clip.
        vel_testing::MotionConfig motion = vel_testing::StillMotion(2.0, 500.0);
        motion.panRate = 20 * kPi / 180;
        // Sines of 13 and 11 degrees about two axes, with phases that are not zero, so the camera
        // is already off level when the motion starts.
        motion.shake = {{0, 13 * kPi / 180, 0.9, 0.3}, {1, 11 * kPi / 180, 1.2, 1.1}};
        config.motion = motion;
        const fs::path folder = dir.path() / (config.camera == "Velmora ARC" ? "arc" : "arc2");
        fs::create_directories(folder);
        vel_testing::FootageResult clip;
        std::string error;
        ASSERT_TRUE(vel_testing::FootageGenerator(config).MakeVideo(folder.string(), &clip, &error)) << error;
        const std::string path = clip.files[0];
        // The middle of the clip. At 20 degrees a second the pan alone has turned the camera 10
        // degrees since the first frame.
        const int64_t timeMs = 500;

        auto asset = std::make_shared<kelrender::VideoAsset>(path);
        ASSERT_TRUE(asset->Load(0x1021D));
        const std::string offset = velmedia::ResolveRenderOffset(asset->GetOffset(), asset);
        const auto library = velmedia::GetStabilizer(asset);
        // A second asset of the same file, so the studio's factory resolves from metadata loaded
        // separately from the library's.
        auto studioAsset = std::make_shared<kelrender::VideoAsset>(path);
        ASSERT_TRUE(studioAsset->Load(0x1021D));
        const auto studio = studio::StabilizerFactory::instance()->Resolve(studioAsset);
        // Both AsSequence results are dereferenced from here on, so a missing one has to end the
        // test.
        ASSERT_TRUE(library && library->AsSequence() && studio && studio->AsSequence());
        // Both know the camera's timing.
        EXPECT_GT(library->AsSequence()->GetSweepTime(), 0.0f);
        EXPECT_EQ(studio->AsSequence()->GetGyroDelay(), library->AsSequence()->GetGyroDelay());
        EXPECT_EQ(studio->AsSequence()->GetSweepTime(), library->AsSequence()->GetSweepTime());

        // One renderer draws all three frames from the same model type, so between them only the
        // stabiliser or its switch differs. SetModel has to come before each Render that is to use
        // it.
        vel_testing::ReferenceRender render(kWidth, kHeight);
        ASSERT_TRUE(render.IsValid());
        const auto type = vel_testing::StitchingModelType(*asset, offset, false);
        render.SetModel(type, library, true);
        const std::shared_ptr<AVFrame> reference =
            render.Render(vel_testing::DecodeGroup({path}, timeMs), asset, AV_PIX_FMT_RGBA);
        ASSERT_TRUE(reference);
        render.SetModel(type, studio, true);
        const std::shared_ptr<AVFrame> studioFrame =
            render.Render(vel_testing::DecodeGroup({path}, timeMs), asset, AV_PIX_FMT_RGBA);
        ASSERT_TRUE(studioFrame);
        // Stabilisation moves the picture: without it the frame is another one.
        render.SetModel(type, library, false);
        const std::shared_ptr<AVFrame> unstabilised =
            render.Render(vel_testing::DecodeGroup({path}, timeMs), asset, AV_PIX_FMT_RGBA);
        ASSERT_TRUE(unstabilised);

        std::string line;
        const QImage stitched = StitchedByTool(path, timeMs, folder, &line);
        // A failed run hands back a null picture of width 0; stopping here keeps Psnr from reading
        // its bits.
        ASSERT_EQ(stitched.width(), kWidth);

        const fs::path host = folder / "host";
        fs::create_directories(host / "in");
        // The host is given a folder, not a file, so the clip is copied to one that holds nothing
        // else, away from the tool's stitched.png.
        fs::copy_file(path, host / "in" / fs::path(path).filename());
        const QImage hosted = HostedByPlugIn(host, fs::path(path).filename().string(), timeMs);
        ASSERT_EQ(hosted.width(), kWidth);

        // The library's stabilised frame is the common reference; the other pictures are measured
        // against it and not against each other.
        const uint8_t* ref = reference->data[0];
        const int stride = reference->linesize[0];
        const double studioPsnr = Psnr(studioFrame->data[0], studioFrame->linesize[0], ref, stride);
        const double toolPsnr = Psnr(stitched.constBits(), int(stitched.bytesPerLine()), ref, stride);
        const double hostPsnr = Psnr(hosted.constBits(), int(hosted.bytesPerLine()), ref, stride);
        const double still = Psnr(unstabilised->data[0], unstabilised->linesize[0], ref, stride);
        std::cout << "[ figures ] " << camera << ": studio " << studioPsnr << " dB, vel_stitch_frame " << toolPsnr
                  << " dB, plug-in " << hostPsnr << " dB, unstabilised " << still << " dB" << std::endl;
        EXPECT_GE(studioPsnr, 45.0);
        EXPECT_GE(toolPsnr, 45.0);
        EXPECT_GE(hostPsnr, 45.0);
        // Agreement alone would also hold if no path stabilised at all. The unstabilised frame has
        // to differ clearly for the figures above to mean anything.
        EXPECT_LT(still, 30.0);
    }
}

// A clip held tilted, its motion data damaged: the studio (through vel_stitch_frame) and the
// importer plug-in show one picture of it. A short damaged stretch is left out by both; a block
// broken as a whole leaves both unstabilised, neither levelled from one reading.
TEST(StabilisedAgreement, ADamagedClipGivesOnePictureInTheStudioAndThePlugIn) {
    vel_testing::TempDir dir;
    vel_testing::FootageConfig config;
    config.camera = "Velmora Arc2";
    config.width = kWidth;
    config.height = kHeight;
    config.duration = 1.0;
    config.audio = false;
    vel_testing::MotionConfig motion = vel_testing::StillMotion(2.0, 500.0);
    // A constant tilt of 6 and -5 degrees with only a small shake on top, so levelling by itself
    // moves the picture visibly.
    motion.roll0 = 6 * kPi / 180;
    motion.pitch0 = -5 * kPi / 180;
    motion.shake = {{0, 3 * kPi / 180, 0.9, 0.3}};
    config.motion = motion;
    vel_testing::FootageResult clip;
    std::string error;
    // The intact clip stays in its own folder; each case below writes its damaged copy from it, so
    // damage does not add up.
    ASSERT_TRUE(vel_testing::FootageGenerator(config).MakeVideo((dir.path() / "made").string(), &clip, &error))
        << error;
    vel_testing::ByteRange block;
    ASSERT_TRUE(vel_testing::GyroBlockOf(clip.files[0], &block));
    // Damage is placed relative to the block. With a size of 80000, the short case covers bytes
    // 40000 to 43000 of it and the broken one 20000 to 60000, its middle half. The short range
    // stays inside the block only if the block has at least 6000 bytes.
    const int64_t size = block.end - block.begin;
    const struct {
        const char* name;
        vel_testing::ByteRange damage;
        bool stabilised;
    } cases[] = {
        {"short", {block.begin + size / 2, block.begin + size / 2 + 3000}, true},
        {"broken", {block.begin + size / 4, block.begin + 3 * size / 4}, false},
    };
    const int64_t timeMs = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.path() / c.name;
        fs::create_directories(folder / "in");
        // The file name is kept, since HostedByPlugIn looks for its output under that name.
        const std::string path = (folder / "in" / fs::path(clip.files[0]).filename()).string();
        ASSERT_TRUE(vel_testing::WriteWithTextOver(clip.files[0], c.damage, path));

        auto asset = std::make_shared<kelrender::VideoAsset>(path);
        ASSERT_TRUE(asset->Load(0x1021D));
        const std::string offset = velmedia::ResolveRenderOffset(asset->GetOffset(), asset);
        vel_testing::ReferenceRender render(kWidth, kHeight);
        ASSERT_TRUE(render.IsValid());
        // With no stabiliser given, this is the picture that a path which gives up on the motion
        // data should show.
        render.SetModel(vel_testing::StitchingModelType(*asset, offset, false), nullptr, true);
        const std::shared_ptr<AVFrame> unstabilised =
            render.Render(vel_testing::DecodeGroup({path}, timeMs), asset, AV_PIX_FMT_RGBA);
        ASSERT_TRUE(unstabilised);

        std::string line;
        const QImage stitched = StitchedByTool(path, timeMs, folder, &line);
        ASSERT_EQ(stitched.width(), kWidth);
        // The two sides must match: the short case must not print stabilizer=none and the broken
        // case must print it.
        EXPECT_EQ(line.find("stabilizer=none") == std::string::npos, c.stabilised) << line;
        // The case folder already has the in subfolder that the host reads, so no copy is needed
        // here.
        const QImage hosted = HostedByPlugIn(folder, fs::path(path).filename().string(), timeMs);
        ASSERT_EQ(hosted.width(), kWidth);

        // The plug-in is compared with the tool directly; the library's renderer only supplies the
        // unstabilised picture.
        const double agreement =
            Psnr(hosted.constBits(), int(hosted.bytesPerLine()), stitched.constBits(), int(stitched.bytesPerLine()));
        const double still =
            Psnr(hosted.constBits(), int(hosted.bytesPerLine()), unstabilised->data[0], unstabilised->linesize[0]);
        std::cout << "[ figures ] " << c.name << ": plug-in against vel_stitch_frame " << agreement
                  << " dB, against unstabilised " << still << " dB" << std::endl;
        EXPECT_GE(agreement, 45.0);
        // Agreement does not tell whether both levelled the clip or both left it. The distance
        // from the unstabilised frame does: far from it for the short damage, practically equal to
        // it for the broken block.
        if (c.stabilised) {
            EXPECT_LT(still, 30.0);
        } else {
            EXPECT_GE(still, 45.0);
        }
    }
}

// A tilted photo whose reading sits only in its metadata (no gyroscope frame), and a shaken clip of
// a camera this build has no record of: the studio (through vel_stitch_frame) and the plug-in
// decide alike whether to level them, and show one picture of each, a stabilised one.
TEST(StabilisedAgreement, APhotoWithItsReadingInTheMetadataAndAClipOfAnUnknownCameraGiveOnePicture) {
    vel_testing::TempDir dir;
    vel_testing::FootageConfig config;
    config.camera = "Velmora Arc2";
    config.width = kWidth;
    config.height = kHeight;
    config.duration = 1.0;
    config.audio = false;
    // Filmed with neither delay nor sweep, so the clip can be levelled without any timing from a
    // camera record.
    config.timing = vel_testing::CameraTiming{0, 0, false};
    vel_testing::MotionConfig motion = vel_testing::StillMotion(2.0, 500.0);
    motion.roll0 = 9 * kPi / 180;
    motion.pitch0 = -7 * kPi / 180;
    motion.shake = {{0, 5 * kPi / 180, 0.9, 0.3}};
    config.motion = motion;
    const struct {
        const char* name;
        bool photo;
    } cases[] = {{"photo", true}, {"unknown camera", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, so the changed camera name does not leak into the shared config.
        vel_testing::FootageConfig made = config;
        // The footage is still made as an Arc2's; only the camera type written in the metadata is
        // replaced.
        if (!c.photo) made.extraMetadata["camera_type"] = extra_info::MetadataValue(std::string("Velmora Zenith"));
        const fs::path folder = dir.path() / (c.photo ? "photo" : "unknown");
        vel_testing::FootageResult result;
        std::string error;
        vel_testing::FootageGenerator generator(made);
        ASSERT_TRUE(c.photo ? generator.MakePhoto((folder / "in").string(), &result, &error)
                            : generator.MakeVideo((folder / "in").string(), &result, &error))
            << error;
        const std::string path = result.files[0];
        if (c.photo) {
            // The reader has to be set up before a frame can be erased. Both objects go out of
            // scope at the end of this block, before the asset below opens the same path.
            extra_info::FileSource file(path);
            extra_info::IOTool trailer(&file);
            ASSERT_EQ(trailer.SetupReader(), 0);
            ASSERT_EQ(trailer.EraseFrame(3), 0);
        }
        std::shared_ptr<kelrender::Asset> asset;
        if (c.photo) {
            asset = std::make_shared<kelrender::ImageAsset>(path);
            ASSERT_TRUE(asset->Load(0x11D));
            // Confirms that the erasure left the reading in the metadata; without it the photo
            // would have nothing to be levelled by.
            ASSERT_TRUE(asset->HasMetadata("gyro", kelrender::Asset::kMetadata));
        } else {
            asset = std::make_shared<kelrender::VideoAsset>(path);
            ASSERT_TRUE(asset->Load(0x1021D));
            // A null camera shows that the name is really unknown to this build. If a record were
            // added for it, the case would no longer test what it is for, and this stops it.
            ASSERT_EQ(asset->GetCamera(), nullptr);
        }
        // A photo has a single picture, so it is asked for at time 0; the clip is taken at its
        // middle.
        const int64_t timeMs = c.photo ? 0 : 500;
        std::string line;
        // This run comes first because both write to line: the check for stabilizer=none below
        // must see the text of the stabilised run, and with stabilisation off that text is of no
        // use to it.
        const QImage unstabilised = StitchedByTool(path, timeMs, folder, &line, false);
        ASSERT_EQ(unstabilised.width(), kWidth);
        const QImage stitched = StitchedByTool(path, timeMs, folder, &line);
        ASSERT_EQ(stitched.width(), kWidth);
        EXPECT_EQ(line.find("stabilizer=none"), std::string::npos) << line;
        const QImage hosted = HostedByPlugIn(folder, fs::path(path).filename().string(), timeMs);
        ASSERT_EQ(hosted.width(), kWidth);

        const double agreement =
            Psnr(hosted.constBits(), int(hosted.bytesPerLine()), stitched.constBits(), int(stitched.bytesPerLine()));
        const double still = Psnr(hosted.constBits(), int(hosted.bytesPerLine()), unstabilised.constBits(),
                                  int(unstabilised.bytesPerLine()));
        std::cout << "[ figures ] " << c.name << ": plug-in against vel_stitch_frame " << agreement
                  << " dB, against unstabilised " << still << " dB" << std::endl;
        EXPECT_GE(agreement, 45.0);
        // Together with the agreement above, this excludes the case where both paths leave the
        // picture tilted and match for that reason.
        EXPECT_LT(still, 30.0);
    }
}

}  // namespace
