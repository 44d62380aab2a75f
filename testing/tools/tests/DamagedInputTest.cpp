// Both tools over camera files damaged as they are in the field: text over the gyroscope block,
// one lens of a per-lens recording without the other, a cut-off trailer, a file that may not be
// read. No crash, one clear line, and a picture only where there is one to draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include <QImage>

#include "GyroBlockDamage.h"
#include "RunProcess.h"
#include "TempDir.h"
#include "TrailerDamage.h"
#include "footage/FootageGenerator.h"

namespace {

namespace fs = std::filesystem;

const std::string kStitch = VEL_STITCH_FRAME_PATH;
const std::string kExport = VEL_EXPORT_PATH;

std::vector<std::string> Made(const vel_testing::FootageConfig& config, const fs::path& folder) {
    fs::create_directories(folder);
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    EXPECT_TRUE(generator.MakeVideo(folder.string(), &result, &error)) << error;
    return result.files;
}

vel_testing::FootageConfig SmallClip() {
    vel_testing::FootageConfig config;
    config.width = 256;
    config.height = 128;
    config.duration = 0.3;
    config.audio = false;
    return config;
}

vel_testing::ProcessResult RunTool(std::vector<std::string> argv) { return vel_testing::RunProcess(argv); }

// Mean difference of two pictures of one size, per channel value.
double MeanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 3);
}

class DamagedInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new vel_testing::TempDir();
        merged = new std::string(Made(SmallClip(), dir->path() / "merged").front());
        vel_testing::FootageConfig lenses = SmallClip();
        lenses.layout = vel_testing::PictureLayout::kPerLens;
        perLens = new std::vector<std::string>(Made(lenses, dir->path() / "lenses"));
        vel_testing::FootageResult still;
        std::string error;
        EXPECT_TRUE(
            vel_testing::FootageGenerator(SmallClip()).MakePhoto((dir->path() / "photo").string(), &still, &error))
            << error;
        photo = new std::string(still.files.front());
        offset = new std::string(still.offsetText);
    }
    static void TearDownTestSuite() {
        delete offset;
        delete photo;
        delete perLens;
        delete merged;
        delete dir;
    }
    static vel_testing::TempDir* dir;
    static std::string* merged;
    static std::vector<std::string>* perLens;
    static std::string* photo;
    static std::string* offset;  // of the clip and the photo alike
};
vel_testing::TempDir* DamagedInputTest::dir = nullptr;
std::string* DamagedInputTest::merged = nullptr;
std::vector<std::string>* DamagedInputTest::perLens = nullptr;
std::string* DamagedInputTest::photo = nullptr;
std::string* DamagedInputTest::offset = nullptr;

// Text over the gyroscope block at seeded places, samples no camera records. 3000 bytes are a short
// stretch: both tools finish stabilised from the rest and name the stretch in one line. Text over
// half the block breaks it as a whole: both finish (exit 0), say in one line that the motion data
// is damaged and draw the frame as without stabilisation. The export leaves its file and nothing else.
TEST_F(DamagedInputTest, TextOverTheGyroBlockIsLeftOutOrTheBlockRefused) {
    vel_testing::ByteRange block;
    ASSERT_TRUE(vel_testing::GyroBlockOf(*merged, &block));
    ASSERT_GT(block.end - block.begin, 6000);
    const fs::path plainOut = dir->path() / "plain.png";
    const auto plain = RunTool({kStitch, *merged, "--time", "100", "--no-stabilize", "--out", plainOut.string()});
    ASSERT_TRUE(plain.ok()) << plain.describe();
    const QImage unstabilised(QString::fromStdString(plainOut.string()));

    auto ranges = vel_testing::SeededDamageRanges(block, 3000, 12, 112);
    const int64_t half = (block.end - block.begin) / 2;
    ranges.push_back({block.begin + half / 2, block.begin + half / 2 + half});
    for (size_t k = 0; k < ranges.size(); ++k) {
        const auto& range = ranges[k];
        const bool broken = range.end - range.begin > 3000;
        SCOPED_TRACE("bytes " + std::to_string(range.begin) + "-" + std::to_string(range.end));
        const fs::path folder = dir->path() / ("damaged" + std::to_string(k));
        fs::create_directories(folder);
        const fs::path clip = folder / fs::path(*merged).filename();
        ASSERT_TRUE(vel_testing::WriteWithTextOver(*merged, range, clip.string()));
        const std::string said =
            broken ? ": not stabilised" : ": stabilised from the rest, the orientation held across";

        const fs::path png = folder / "frame.png";
        const auto stitched = RunTool({kStitch, clip.string(), "--time", "100", "--out", png.string()});
        EXPECT_TRUE(stitched.ok()) << stitched.describe();
        EXPECT_EQ(stitched.out.find("stabilizer=none") != std::string::npos, broken) << stitched.out;
        EXPECT_NE(stitched.err.find("vel_stitch_frame: motion data of " + clip.string() + " is damaged"),
                  std::string::npos)
            << stitched.err;
        EXPECT_NE(stitched.err.find(said), std::string::npos) << stitched.err;
        EXPECT_EQ(std::count(stitched.err.begin(), stitched.err.end(), '\n'), 1) << stitched.err;
        if (broken) {
            EXPECT_LT(MeanDifference(QImage(QString::fromStdString(png.string())), unstabilised), 1.0);
        }

        const fs::path mp4 = folder / "out.mp4";
        const auto exported = RunTool({kExport, clip.string(), "--out", mp4.string()});
        EXPECT_TRUE(exported.ok()) << exported.describe();
        EXPECT_NE(exported.err.find("vel_export: motion data of " + clip.string() + " is damaged"), std::string::npos)
            << exported.err;
        EXPECT_NE(exported.err.find(said), std::string::npos) << exported.err;
        EXPECT_TRUE(fs::exists(mp4));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{clip.filename().string(), "frame.png", "out.mp4"}));
    }
}

// Only the sample times of a sound 2 s clip rewritten, as a tester crafts them: both tools finish
// unstabilised or stabilised from the rest with the one line on the motion data, or refuse in one
// line; neither aborts nor takes more memory than a limit well above a clip's needs.
TEST_F(DamagedInputTest, CraftedSampleTimesCostNoMoreThanTheClip) {
    vel_testing::FootageConfig config = SmallClip();
    config.camera = "Velmora Arc2";
    config.duration = 2.0;
    const std::string clip2s = Made(config, dir->path() / "arc2").front();
    vel_testing::ByteRange block;
    ASSERT_TRUE(vel_testing::GyroBlockOf(clip2s, &block));
    constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
    constexpr int64_t kBottom = std::numeric_limits<int64_t>::min();
    int64_t first = 0;  // the first sample's time, read as the rewrite starts
    const struct {
        const char* what;
        std::function<int64_t(size_t, size_t, int64_t)> time;
        const char* said;  // in the line of a tool that finishes; empty: any
    } cases[] = {
        {"four just above 2^63, the rest from 2^62",
         [&](size_t i, size_t, int64_t t) {
             if (i == 0) first = t;
             return i < 4 ? kBottom + int64_t(i) : (int64_t(1) << 62) + (t - first);
         },
         ""},
        {"near the top, a 2 s hole before the last dozen",
         [](size_t i, size_t n, int64_t) {
             const int64_t fromHole = int64_t(i) - int64_t(n - 12);
             return kTop - 200 + 2 * fromHole - (fromHole < 0 ? 2000 : 0);
         },
         ""},
        // A zeroed sector at the head of the block: the clip is stabilised from the rest.
        {"three samples at time 0 at the head", [](size_t i, size_t, int64_t t) { return i < 3 ? 0 : t; },
         "from the start to "},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        const fs::path folder = dir->path() / ("crafted" + std::to_string(k));
        fs::create_directories(folder);
        const fs::path clip = folder / fs::path(clip2s).filename();
        ASSERT_TRUE(vel_testing::WriteWithTimes(clip2s, block, cases[k].time, clip.string()));
        for (const std::string& tool : {kStitch, kExport}) {
            const fs::path out = folder / (tool == kStitch ? "frame.png" : "out.mp4");
            std::vector<std::string> argv = {tool, clip.string(), "--out", out.string()};
#ifndef VEL_SANITIZED
            // The sanitizers reserve more address space than the limit.
            argv.insert(argv.begin(), {"prlimit", "--as=" + std::to_string(int64_t(6) << 30), "--"});
#endif
            const auto run = RunTool(argv);
            const std::string name = fs::path(tool).filename().string();
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.describe();
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            if (run.exitCode == 0) {
                EXPECT_NE(run.err.find(name + ": motion data of " + clip.string() + " is damaged"), std::string::npos)
                    << run.err;
                EXPECT_NE(run.err.find(cases[k].said), std::string::npos) << run.err;
                EXPECT_TRUE(fs::exists(out));
                if (*cases[k].said != 0) {
                    EXPECT_EQ(run.out.find("stabilizer=none"), std::string::npos) << run.out;
                }
            }
        }
    }
}

// The clip and the photo with their trailer damaged outside the gyroscope block, field by field: both
// tools refuse them in one line (exit 1) saying the camera data is damaged, and write nothing; no
// lens number is taken.
TEST_F(DamagedInputTest, ATrailerDamagedOutsideTheGyroBlockIsRefusedInOneLine) {
    for (const vel_testing::TrailerDamage& damage : vel_testing::TrailerDamageSeeds(*offset)) {
        for (const std::string* source : {merged, photo}) {
            const bool video = source == merged;
            SCOPED_TRACE(damage.name + (video ? " (clip)" : " (photo)"));
            const fs::path folder = dir->path() / "trailer" / damage.name / (video ? "clip" : "photo");
            const fs::path file = folder / fs::path(*source).filename();
            std::string error;
            ASSERT_TRUE(vel_testing::WriteDamaged(*source, *offset, damage, file.string(), &error)) << error;
            std::vector<std::string> tools = {kStitch};
            if (video) tools.push_back(kExport);
            for (const std::string& tool : tools) {
                const fs::path out = folder / (tool == kStitch ? "out.png" : "out.mp4");
                const auto run = RunTool({tool, file.string(), "--out", out.string()});
                EXPECT_EQ(run.exitCode, 1) << run.describe();
                EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
                EXPECT_TRUE(run.err.find("damaged camera data in " + file.string() + ": ") != std::string::npos ||
                            run.err.find("damaged trailer in " + file.string()) != std::string::npos)
                    << run.err;
                EXPECT_FALSE(fs::exists(out));
            }
        }
    }
}

// A trailer whose tail states a total length it cannot have (past the file's start, or shorter than
// the tail itself) is damaged, not missing: both tools say so in one line rather than drawing the
// file as a plain video.
TEST_F(DamagedInputTest, ATrailerOfAnImpossibleTotalLengthIsDamaged) {
    const std::vector<uint8_t> bytes = vel_testing::ReadFileBytes(*merged);
    ASSERT_GT(bytes.size(), 72u);
    for (const uint32_t total : {uint32_t(bytes.size() + 1), uint32_t(30)}) {
        SCOPED_TRACE(total);
        const fs::path file = dir->path() / ("total" + std::to_string(total)) / fs::path(*merged).filename();
        fs::create_directories(file.parent_path());
        std::vector<uint8_t> damaged = bytes;
        // The tail's total length: 32 bytes into the 72-byte tail, little-endian.
        const size_t at = damaged.size() - 72 + 32;
        for (int i = 0; i < 4; ++i) damaged[at + size_t(i)] = uint8_t(total >> (8 * i));
        vel_testing::WriteFileBytes(file.string(), damaged);
        for (const std::string& tool : {kStitch, kExport}) {
            SCOPED_TRACE(tool);
            const fs::path out = file.parent_path() / (tool == kStitch ? "out.png" : "out.mp4");
            const auto run = RunTool({tool, file.string(), "--out", out.string()});
            EXPECT_EQ(run.exitCode, 1) << run.describe();
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_TRUE(run.err.find("damaged trailer in " + file.string()) != std::string::npos ||
                        run.err.find("damaged camera data in " + file.string() + ": damaged trailer") !=
                            std::string::npos)
                << run.err;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// A clip and a photo of a camera this build does not know, and with a trailer that carries no lens
// offset: nothing to stitch with, so both tools refuse them in one line, but say which, not that
// they are damaged.
TEST_F(DamagedInputTest, AnUnknownCameraAndMissingLensDataAreNamedNotCalledDamaged) {
    using Kind = vel_testing::TrailerDamage::Kind;
    const struct {
        const char* name;
        std::string text;
        const char* said;
    } cases[] = {
        {"unknown camera", vel_testing::OffsetWithNumber(*offset, 14, "32611"),
         "camera this build does not know in "},
        {"no lens data", "", "no lens data in "},
    };
    for (const auto& row : cases) {
        for (const std::string* source : {merged, photo}) {
            const bool video = source == merged;
            SCOPED_TRACE(std::string(row.name) + (video ? " (clip)" : " (photo)"));
            const fs::path folder = dir->path() / "flat" / row.name / (video ? "clip" : "photo");
            const fs::path file = folder / fs::path(*source).filename();
            std::string error;
            ASSERT_TRUE(vel_testing::WriteDamaged(*source, *offset, {row.name, Kind::kOffsetText, row.text, 0},
                                                  file.string(), &error))
                << error;
            std::vector<std::string> tools = {kStitch};
            if (video) tools.push_back(kExport);
            for (const std::string& tool : tools) {
                const fs::path out = folder / (tool == kStitch ? "out.png" : "out.mp4");
                const auto run = RunTool({tool, file.string(), "--out", out.string()});
                EXPECT_EQ(run.exitCode, 1) << run.describe();
                EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
                EXPECT_NE(run.err.find(row.said + file.string() + ": "), std::string::npos) << run.err;
                EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
                EXPECT_FALSE(fs::exists(out));
            }
        }
    }
}

// The first lens's file of a per-lens recording alone: both tools refuse it, naming the other file.
TEST_F(DamagedInputTest, ALoneLensFileIsRefusedNamingTheOtherLenssFile) {
    ASSERT_EQ(perLens->size(), 2u);
    const fs::path folder = dir->path() / "lone";
    fs::create_directories(folder);
    const fs::path lone = folder / fs::path((*perLens)[0]).filename();
    fs::copy_file((*perLens)[0], lone);
    const std::string other = (folder / fs::path((*perLens)[1]).filename()).string();
    ASSERT_NE(lone.string().find("_00_"), std::string::npos);
    for (const std::string& tool : {kStitch, kExport}) {
        SCOPED_TRACE(tool);
        const fs::path out = folder / (tool == kStitch ? "out.png" : "out.mp4");
        const auto run = RunTool({tool, lone.string(), "--out", out.string()});
        EXPECT_EQ(run.exitCode, 1) << run.describe();
        EXPECT_NE(run.err.find("the other lens's file of the recording is missing: " + other), std::string::npos)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // Both files together still stitch.
    const auto both = RunTool({kStitch, (*perLens)[0], (*perLens)[1], "--out", (folder / "both.png").string()});
    EXPECT_TRUE(both.ok()) << both.describe();
}

// A clip whose trailer was cut off: not a camera file, to both tools alike.
TEST_F(DamagedInputTest, ACutOffTrailerIsNotACameraFileToBothTools) {
    vel_testing::ByteRange block;
    ASSERT_TRUE(vel_testing::GyroBlockOf(*merged, &block));
    std::vector<uint8_t> bytes = vel_testing::ReadFileBytes(*merged);
    const fs::path cut = dir->path() / "cut" / fs::path(*merged).filename();
    fs::create_directories(cut.parent_path());
    bytes.resize(size_t(block.begin + (block.end - block.begin) / 2));
    vel_testing::WriteFileBytes(cut.string(), bytes);
    for (const std::string& tool : {kStitch, kExport}) {
        SCOPED_TRACE(tool);
        const fs::path out = cut.parent_path() / (tool == kStitch ? "out.png" : "out.mp4");
        const auto run = RunTool({tool, cut.string(), "--out", out.string()});
        EXPECT_EQ(run.exitCode, 1) << run.describe();
        EXPECT_NE(run.err.find("not a camera file with a lens offset: " + cut.string()), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

// A file the user may not read: both tools say so (as root, without the capabilities that let root
// read it).
TEST_F(DamagedInputTest, AFileWithoutReadPermissionCannotBeRead) {
    const fs::path locked = dir->path() / "locked" / fs::path(*merged).filename();
    fs::create_directories(locked.parent_path());
    fs::copy_file(*merged, locked);
    fs::permissions(locked, fs::perms::none);
    for (const std::string& tool : {kStitch, kExport}) {
        SCOPED_TRACE(tool);
        const fs::path out = locked.parent_path() / (tool == kStitch ? "out.png" : "out.mp4");
        std::vector<std::string> argv;
        if (geteuid() == 0) {
            argv = {"setpriv", "--inh-caps=-dac_override,-dac_read_search",
                    "--bounding-set=-dac_override,-dac_read_search", "--"};
        }
        argv.insert(argv.end(), {tool, locked.string(), "--out", out.string()});
        const auto run = RunTool(argv);
        EXPECT_EQ(run.exitCode, 1) << run.describe();
        EXPECT_NE(run.err.find("cannot read " + locked.string() + ": Permission denied"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
    fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
