// The import tool over generated camera files: the plug-in's descriptions of an NTSC-rate clip, a
// PAL-rate clip, a photo and a damaged file, one line per result; its frames against the render
// core's own picture of the same moment; bad arguments.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "QtTestEnvironment.h"
#include "ReferenceRender.h"
#include "CameraModel/VelmoCamera.h"
#include "Source/VideoAsset.h"
#include "GyroBlockDamage.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "TrailerDamage.h"
#include "footage/FootageGenerator.h"
#include "stabilizer_factory.h"
#include "velmedia_util.h"

namespace {

::testing::Environment* const qtEnvironment = vel_testing::AddQtTestEnvironment("vel_import_host_tests");

namespace fs = std::filesystem;
using vel_testing::RunProgram;

// The tool runs as a separate process in every test, so a test sees only its exit code, its two
// output streams and the files it writes.
const vel_testing::ProgramUnderTest kTool(VEL_IMPORT_HOST_PATH);

// The tool's own lines (the library logs on the same stream).
std::vector<std::string> ResultLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 matches only at the start of a line, so a result line that merely
        // contains one of these words is kept. A new log prefix from a library has to be added
        // here, or its lines pass as results.
        if (line.rfind("[", 0) == 0 || line.rfind("GL_", 0) == 0 || line.rfind("RenderObject", 0) == 0) continue;
        lines.push_back(line);
    }
    return lines;
}

// Matches a piece of a line and ignores line order, so an expected text may stop before the values
// a test does not care about, and a line of any file in the run can satisfy it.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

std::string Make(const vel_testing::FootageConfig& config, bool photo, const fs::path& folder) {
    fs::create_directories(folder);
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    const bool ok = photo ? generator.MakePhoto(folder.string(), &result, &error)
                          : generator.MakeVideo(folder.string(), &result, &error);
    // A fatal ASSERT needs a function that returns void, so a failure is recorded here and an
    // empty path goes back to the caller, whose next file operation then fails as well.
    EXPECT_TRUE(ok) << error;
    return ok ? result.files.front() : std::string();
}

// The clip retimed to 30000/1001 frames per second (every frame 1001 ticks of 1/30000 s), its
// camera trailer carried over.
bool MakeNtsc(const std::string& source, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    size_t end = 0;
    // Walks the top-level MP4 boxes, each a 4-byte big-endian length followed by a 4-letter type,
    // and leaves end at the first byte that no longer looks like a box. That is where the movie
    // stops and the trailer starts. Length bytes 00 00 00 20, for example, move end on by 32.
    while (end + 8 <= data.size()) {
        const uint32_t size = (uint32_t(uint8_t(data[end])) << 24) | (uint32_t(uint8_t(data[end + 1])) << 16) |
                              (uint32_t(uint8_t(data[end + 2])) << 8) | uint32_t(uint8_t(data[end + 3]));
        bool boxType = true;
        for (size_t i = 4; i < 8; ++i) boxType = boxType && std::isalpha(uint8_t(data[end + i]));
        // A length below 8 could not cover its own header, and 0 would loop forever. The special
        // MP4 lengths 0 and 1 therefore end the walk too, so the source must use plain 32-bit box
        // lengths.
        if (size < 8 || end + size > data.size() || !boxType) break;
        end += size;
    }
    const std::string movie = target + ".in.mp4";
    const std::string retimed = target + ".out.mp4";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ffmpeg opens it.
    std::ofstream(movie, std::ios::binary).write(data.data(), std::streamsize(end));
    int code = -1;
    // Packets are copied, not encoded again, so the picture data stays the same and only the times
    // change: packet 30 gets 30 * 1001 = 30030 ticks, or 1.001 s. Presentation and decoding times
    // both come from the packet number, which suits only video whose frames are stored in display
    // order. The track timescale of 30000 lets the container hold these ticks without rounding.
    RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie, "-map", "0", "-c", "copy", "-bsf:v",
                "setts=pts=N*1001:dts=N*1001:duration=1001:time_base=1/30000", "-video_track_timescale", "30000", "-f",
                "mp4", retimed},
               &code);
    if (code != 0) return false;
    std::ifstream retimedIn(retimed, std::ios::binary);
    std::ofstream out(target, std::ios::binary);
    out << retimedIn.rdbuf();
    // The trailer must be the last thing in the file, so its bytes go after the whole retimed
    // movie, unchanged.
    out.write(data.data() + end, std::streamsize(data.size() - end));
    fs::remove(movie);
    fs::remove(retimed);
    return bool(out);
}

class VelImportHostTest : public ::testing::Test {
protected:
    // The camera files are generated once and shared by the tests of the suite. Tests only read
    // them and put damaged copies in a temporary folder of their own; a change made in place would
    // reach whichever test runs next.
    static void SetUpTestSuite() {
        dir_ = new vel_testing::TempDir();
        const fs::path made = dir_->path() / "made";
        vel_testing::FootageConfig config;
        config.width = 256;
        config.height = 128;
        config.threads = 4;
        // 299 frames at 30000/1001: a clip of about 10 s.
        config.fps = 30;
        // 299 / 30 s at 30 frames per second gives 299 frames. After the retiming they last 299 *
        // 1001 / 30000 = 9.977 s.
        config.duration = 299.0 / 30;
        const fs::path files = dir_->path() / "files";
        fs::create_directories(files);
        ASSERT_TRUE(MakeNtsc(Make(config, false, made / "ntsc"), (files / "a_ntsc.velv").string()));
        config.fps = 25;
        config.duration = 2;
        fs::copy_file(Make(config, false, made / "pal"), files / "b_pal.velv");
        fs::copy_file(Make(config, true, made / "photo"), files / "c_photo.velp");
        // The extension is one the plug-in handles but the content is 3000 equal bytes, so the
        // file gets as far as being opened and fails there. The text file below has a foreign
        // extension and should not be listed at all.
        std::ofstream(files / "d_damaged.velv", std::ios::binary) << std::string(3000, '\x42');
        std::ofstream(files / "e_notes.txt") << "not a camera file\n";
        // The tool works on a whole folder, so the frame comparison gets a folder with just this
        // one clip.
        fs::create_directories(dir_->path() / "ntsc");
        fs::copy_file(files / "a_ntsc.velv", dir_->path() / "ntsc" / "a_ntsc.velv");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Folder(const std::string& name) { return dir_->File(name); }

    // A pointer, so that the folder lives from suite set-up to suite tear-down. Folder()
    // dereferences it and must not be called before set-up, for example from a static initialiser.
    static vel_testing::TempDir* dir_;
};
vel_testing::TempDir* VelImportHostTest::dir_ = nullptr;

TEST_F(VelImportHostTest, DescribesEveryCameraFileOfTheFolderOneLinePerResult) {
    int code = -1;
    std::string errors;
    const std::vector<std::string> lines =
        ResultLines(kTool.OutputOf({VELMORA_IMPORTER_PATH, Folder("files")}, &code, &errors));
    ASSERT_EQ(code, 0) << errors;
    // How the numbers arise: frames=299299 is 299 * 1001 ticks; bytes=131072 is 256 * 128 * 4;
    // 4971 and 9943 ms are the starts of frames 149 and 298, the middle and the last. The low bits
    // of the first table entry hold the frame's length in ticks, 0x3e9 = 1001 for the NTSC clip
    // and 1 for the PAL clip. The damaged file gives error results, yet the run goes on to
    // shutdown and exits with 0.
    const std::vector<std::string> expected = {
        "0 init result=0 save=1 delete=1 setup=1 size=1 trim=1 v6=1",
        "14 file-type index=0 result=0 code=velv name=\"Velmora Video File\" ext=velv",
        "14 file-type index=1 result=0 code=velp name=\"Velmora Image File\" ext=velp",
        "14 file-type index=2 result=301",
        // NTSC rate: 299 frames of 1001 ticks of 1/30000 s.
        "file a_ntsc.velv type=velv",
        "37 describe result=0 size=256x128 depth=32 rate=30000/1001 frames=299299 still=0,0 vr=1,0,360,180 "
        "audio=2ch,48000Hz,type6,",
        "27 pixel-format result=0 format=0x46317659",
        "45 frame-size result=0 size=256x128",
        "13 frame-table result=0 entries=299 first=0x800003e9 bytes=131072",
        "12 analysis result=0 text=\"RLE Compressed 8-bit RGB\"",
        "47 frame ms=0 result=0 size=256x128",
        "47 frame ms=4971 result=0 size=256x128",
        "47 frame ms=9943 result=0 size=256x128",
        "25 audio start=-1 count=48000 result=0 samples=48000",
        "8 suspend result=0",
        "39 reopen result=0",
        "9 close result=0",
        // PAL rate: whole frames per second.
        "file b_pal.velv type=velv",
        "37 describe result=0 size=256x128 depth=32 rate=25/1 frames=50 still=0,0 vr=1,0,360,180 audio=2ch",
        "13 frame-table result=0 entries=50 first=0x80000001 bytes=131072",
        "file c_photo.velp type=velp",
        "37 describe result=0 size=256x128 depth=32 rate=1/1 frames=1 still=1,2 vr=1,0,360,180 audio=none",
        "27 pixel-format result=0 format=0x61726762",
        "file d_damaged.velv type=velv",
        "39 open result=6",
        "37 describe result=2",
        "47 frame ms=0 result=6 size=0x0 checksum=-",
        "1 shutdown result=0",
    };
    // EXPECT rather than ASSERT, so one run reports every missing line.
    for (const std::string& text : expected) EXPECT_TRUE(Has(lines, text)) << text;
    EXPECT_FALSE(Has(lines, "e_notes")) << "only the plug-in's file types";
    // The last of the NTSC clip's sound blocks is shortened; none reads past the track.
    size_t audioLines = 0;
    // Counts the sound lines of all files in the run, not just those of the NTSC clip.
    for (const std::string& line : lines) {
        if (line.find("25 audio") != std::string::npos) ++audioLines;
    }
    EXPECT_GE(audioLines, 12u);
}

TEST_F(VelImportHostTest, FramesMatchTheRenderCoresPictureOfTheSameMoment) {
    vel_testing::TempDir out;
    const std::string path = Folder("ntsc") + "/a_ntsc.velv";
    // The expected picture is built in this process from the same clip: the asset supplies the
    // lens offset and the stabiliser, and the render core draws the decoded frame. The asset is
    // loaded before either is asked for.
    auto asset = std::make_shared<kelrender::VideoAsset>(path);
    asset->Load(0x1021D);
    const auto stabilizer = velmedia::GetStabilizer(asset);
    const std::string offset = velmedia::ResolveRenderOffset(asset->GetOffset(), asset);
    vel_testing::ReferenceRender render(256, 128);
    ASSERT_TRUE(render.IsValid());
    render.SetModel(vel_testing::StitchingModelType(*asset, offset, false), stabilizer, true);
    // Frame 30 of 29.97 frames per second starts at 1001 ms.
    const std::shared_ptr<AVFrame> reference =
        render.Render(vel_testing::DecodeGroup({path}, 1001), asset, AV_PIX_FMT_RGBA);
    ASSERT_TRUE(reference);
    // Both pixel formats are compared with the one reference frame, each with an output folder of
    // its own so that the second run cannot leave the first run's picture to be read.
    for (const char* format : {"bgra", "yuv"}) {
        SCOPED_TRACE(format);
        int code = -1;
        std::string errors;
        const std::string text = kTool.OutputOf({VELMORA_IMPORTER_PATH, Folder("ntsc"), "--frames", "1001", "--format",
                                                 format, "--audio", "0:100", "--out", out.File(format)},
                                                &code, &errors);
        ASSERT_EQ(code, 0) << text << errors;
        EXPECT_TRUE(Has(ResultLines(text), "47 frame ms=1001 result=0 size=256x128"));
        // The number in the file name is not the time: the frame asked for at 1001 ms is frame0,
        // the first of the --frames list.
        QImage picture(QString::fromStdString(out.File(format) + "/a_ntsc.velv.frame0.png"));
        ASSERT_FALSE(picture.isNull());
        // Brings the PNG to four bytes per pixel in the reference's channel order, so that bytes
        // can be compared by index.
        picture = picture.convertToFormat(QImage::Format_RGBA8888);
        double sum = 0;
        for (int y = 0; y < 128; ++y) {
            const uint8_t* a = picture.constScanLine(y);
            // Rows of an AVFrame may be padded, so the step is linesize and not 256 * 4.
            const uint8_t* b = reference->data[0] + size_t(y) * reference->linesize[0];
            for (int x = 0; x < 256 * 4; ++x) {
                // Every fourth byte is alpha, which is left out; this is why the mean below
                // divides by three channels.
                if (x % 4 == 3) continue;
                sum += (double(a[x]) - b[x]) * (double(a[x]) - b[x]);
            }
        }
        // Equal pictures have zero error and would divide by zero, so 99 stands for a perfect
        // match. A mean squared error of 2 gives about 45 dB and one of 65 about 30 dB, the two
        // limits used below.
        const double psnr = sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / (256.0 * 128 * 3)));
        // BGRA is the same render; YUV went through 4:2:0 and back.
        EXPECT_GT(psnr, std::string(format) == "bgra" ? 45.0 : 30.0);
        EXPECT_TRUE(fs::exists(out.File(format) + "/a_ntsc.velv.wav"));
    }
}

// Text over half of a clip's gyroscope block, a block broken as a whole: the media library, through
// the plug-in, logs that the motion data is damaged and serves the frames unstabilised.
TEST_F(VelImportHostTest, DamagedGyroBlockGivesALogLineAndUnstabilisedFrames) {
    vel_testing::TempDir work;
    vel_testing::FootageConfig config;
    config.width = 256;
    config.height = 128;
    config.duration = 0.5;
    config.audio = false;
    const std::string clip = Make(config, false, work.path() / "made");
    vel_testing::ByteRange block;
    ASSERT_TRUE(vel_testing::GyroBlockOf(clip, &block));
    // With a block at bytes 1000 to 9000, half is 4000. The first range is 3000 to 7000, the
    // middle with a quarter left intact on each side; the second is 1000 to 6000, which destroys
    // the start of the block. The second stays inside the block only if the block has at least
    // 2000 bytes.
    const int64_t half = (block.end - block.begin) / 2;
    const std::vector<vel_testing::ByteRange> ranges = {{block.begin + half / 2, block.begin + half / 2 + half},
                                                        {block.begin, block.begin + half + 1000}};
    for (size_t k = 0; k < ranges.size(); ++k) {
        SCOPED_TRACE("bytes " + std::to_string(ranges[k].begin) + "-" + std::to_string(ranges[k].end));
        const fs::path folder = work.path() / ("damaged" + std::to_string(k));
        fs::create_directories(folder);
        const std::string damaged = (folder / "clip.velv").string();
        ASSERT_TRUE(vel_testing::WriteWithTextOver(clip, ranges[k], damaged));
        auto asset = std::make_shared<kelrender::VideoAsset>(damaged);
        asset->Load(0x1021D);
        const std::string offset = velmedia::ResolveRenderOffset(asset->GetOffset(), asset);
        vel_testing::ReferenceRender render(256, 128);
        ASSERT_TRUE(render.IsValid());
        // The null stabiliser makes this the unstabilised picture. It is rendered from the damaged
        // file itself, so the lens data and the video are the same ones the plug-in reads.
        render.SetModel(vel_testing::StitchingModelType(*asset, offset, false), nullptr, true);
        const std::shared_ptr<AVFrame> unstabilised =
            render.Render(vel_testing::DecodeGroup({damaged}, 200), asset, AV_PIX_FMT_RGBA);
        ASSERT_TRUE(unstabilised);

        int code = -1;
        std::string errors;
        const fs::path out = folder / "out";
        const std::string text = kTool.OutputOf(
            {VELMORA_IMPORTER_PATH, folder.string(), "--frames", "200", "--format", "bgra", "--out", out.string()},
            &code, &errors);
        ASSERT_EQ(code, 0) << text << errors;
        EXPECT_TRUE(Has(ResultLines(text), "47 frame ms=200 result=0 size=256x128")) << text;
        // The raw text of both streams is searched, because ResultLines drops log lines and the
        // message may arrive on either stream.
        EXPECT_NE((text + errors).find("motion data of " + damaged + " is damaged ("), std::string::npos)
            << text << errors;
        QImage picture(QString::fromStdString((out / "clip.velv.frame0.png").string()));
        ASSERT_FALSE(picture.isNull());
        picture = picture.convertToFormat(QImage::Format_RGBA8888);
        double sum = 0;
        for (int y = 0; y < 128; ++y) {
            const uint8_t* a = picture.constScanLine(y);
            const uint8_t* b = unstabilised->data[0] + size_t(y) * unstabilised->linesize[0];
            for (int x = 0; x < 256 * 4; ++x) {
                if (x % 4 != 3) sum += std::abs(double(a[x]) - b[x]);
            }
        }
        // The mean difference per colour byte must stay below one step of 255. Small rounding
        // differences pass, while a picture turned by a stabiliser would move edges and exceed it.
        EXPECT_LT(sum / (256.0 * 128 * 3), 1.0);
    }
}

// Clips and photos with their trailer damaged outside the gyroscope block, field by field: the
// plug-in does not open them (the host gets no unstitched picture as a panorama) and logs why.
TEST_F(VelImportHostTest, ATrailerDamagedOutsideTheGyroBlockIsNotOpened) {
    vel_testing::TempDir work;
    const std::vector<std::string> sources = {Folder("files") + "/b_pal.velv", Folder("files") + "/c_photo.velp"};
    // The offset text is read from the undamaged clip and used for the photo as well. That works
    // because suite set-up makes both from the same configuration, so a photo with other lens data
    // would need its own text.
    auto asset = std::make_shared<kelrender::VideoAsset>(sources[0]);
    asset->Load(0x1021D);
    const std::string offset = asset->GetOffset();
    ASSERT_FALSE(offset.empty());
    const fs::path folder = work.path() / "damaged";
    std::vector<std::string> names;
    for (const vel_testing::TrailerDamage& damage : vel_testing::TrailerDamageSeeds(offset)) {
        for (const std::string& source : sources) {
            // The running number keeps names unique and records the damage: 0.velv and 1.velp
            // carry the first damage, 2.velv and 3.velp the second.
            const std::string name = std::to_string(names.size()) + fs::path(source).extension().string();
            std::string error;
            ASSERT_TRUE(vel_testing::WriteDamaged(source, offset, damage, (folder / name).string(), &error)) << error;
            names.push_back(name);
        }
    }
    int code = -1;
    std::string errors;
    // One run covers all damaged files, so a file that fails to open must not keep the tool from
    // going on to the next.
    const std::string text = kTool.OutputOf({VELMORA_IMPORTER_PATH, folder.string()}, &code, &errors);
    ASSERT_EQ(code, 0) << errors;
    const std::vector<std::string> lines = ResultLines(text);
    for (size_t i = 0; i < names.size(); ++i) {
        // Dividing by 2 undoes the numbering above and holds only while there are exactly two
        // sources; i = 5 is damage 2 on the photo.
        SCOPED_TRACE(vel_testing::TrailerDamageSeeds(offset)[i / 2].name + " " + names[i]);
        const auto file = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind("file " + names[i] + " ", 0) == 0;
        });
        // The open result is expected on the line right after the file line, so that line must
        // exist before file[1] is read.
        ASSERT_TRUE(file != lines.end() && file + 1 != lines.end());
        EXPECT_EQ(file[1], "  39 open result=6");
        EXPECT_NE((text + errors).find("The camera data of " + (folder / names[i]).string() + " is damaged: "),
                  std::string::npos);
    }
}

// Squared-error PSNR of two 256 x 128 pictures over their colour channels.
double Psnr(QImage a, QImage b) {
    a = a.convertToFormat(QImage::Format_RGBA8888);
    b = b.convertToFormat(QImage::Format_RGBA8888);
    double sum = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256 * 4; ++x) {
            if (x % 4 == 3) continue;
            const double d = double(a.constScanLine(y)[x]) - b.constScanLine(y)[x];
            sum += d * d;
        }
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / (256.0 * 128 * 3)));
}

// A clip of a camera this build does not know and one whose trailer carries no lens offset open in
// the host as the same clip copied only up to its movie (no trailer yet) does: the flat picture.
TEST_F(VelImportHostTest, UnknownCameraAndNoLensDataOpenFlatAsAFileWithoutTrailer) {
    vel_testing::TempDir work;
    const std::string source = Folder("files") + "/b_pal.velv";
    auto asset = std::make_shared<kelrender::VideoAsset>(source);
    asset->Load(0x1021D);
    const std::string offset = asset->GetOffset();
    ASSERT_FALSE(offset.empty());
    // Camera type 127, lens 99: in no camera table of this build.
    ASSERT_EQ(kelrender::VelmoCamera::LensGroupByLensType(32611), nullptr);
    const fs::path folder = work.path() / "flat";
    std::string error;
    using Kind = vel_testing::TrailerDamage::Kind;
    ASSERT_TRUE(vel_testing::WriteDamaged(source, offset,
                                          {"unknown camera", Kind::kOffsetText,
                                           vel_testing::OffsetWithNumber(offset, 14, "32611"), 0},
                                          (folder / "unknown.velv").string(), &error))
        << error;
    ASSERT_TRUE(vel_testing::WriteDamaged(source, offset, {"no lens data", Kind::kOffsetText, "", 0},
                                          (folder / "nolens.velv").string(), &error))
        << error;
    // This copy is the yardstick: the pictures of the other two files are compared with its
    // picture, not with one rendered in the test.
    ASSERT_TRUE(vel_testing::WriteUpToMovieEnd(source, (folder / "copying.velv").string(), &error)) << error;
    int code = -1;
    std::string errors;
    // All three files go through one run with the same options, so their pictures differ only by
    // what the trailer causes. 1000 ms lies well inside the 2 s clip.
    const std::string text = kTool.OutputOf(
        {VELMORA_IMPORTER_PATH, folder.string(), "--frames", "1000", "--out", work.File("out")}, &code, &errors);
    ASSERT_EQ(code, 0) << errors;
    const std::vector<std::string> lines = ResultLines(text);
    for (const char* name : {"unknown.velv", "nolens.velv", "copying.velv"}) {
        SCOPED_TRACE(name);
        const auto file = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind(std::string("file ") + name + " ", 0) == 0;
        });
        ASSERT_TRUE(file != lines.end() && file + 1 != lines.end());
        // Result 0 sets these files apart from those with a damaged trailer, which give 6: camera
        // data that is absent or unknown still opens.
        EXPECT_EQ(file[1], "  39 open result=0");
    }
    const QImage flat(QString::fromStdString(work.File("out") + "/copying.velv.frame0.png"));
    ASSERT_FALSE(flat.isNull());
    for (const char* name : {"unknown.velv", "nolens.velv"}) {
        SCOPED_TRACE(name);
        const QImage picture(QString::fromStdString(work.File("out") + "/" + name + ".frame0.png"));
        ASSERT_FALSE(picture.isNull());
        EXPECT_GT(Psnr(picture, flat), 45.0);
    }
}

TEST_F(VelImportHostTest, BadArgumentsGiveOneLineAndExitCodeOne) {
    // Each entry after the first two has a valid plug-in path and breaks one thing: the folder, a
    // format name, a frame list, an audio range without its colon, an option without its value, an
    // unknown option. The table is built inside the test because Folder() needs the suite's
    // folder.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"/no/such/VelmoraImporter.so", Folder("files")},
        {VELMORA_IMPORTER_PATH, "/no/such/folder"},
        {VELMORA_IMPORTER_PATH, Folder("files"), "--format", "rgb"},
        {VELMORA_IMPORTER_PATH, Folder("files"), "--frames", "1,x"},
        {VELMORA_IMPORTER_PATH, Folder("files"), "--audio", "5"},
        {VELMORA_IMPORTER_PATH, Folder("files"), "--frames"},
        {VELMORA_IMPORTER_PATH, Folder("files"), "--colour", "red"},
    };
    for (const auto& args : cases) {
        // Starting at -1 means that the expected 1 can only come from the tool's exit.
        int code = -1;
        const std::string errors = kTool.ErrorsOf(args, &code);
        EXPECT_EQ(code, 1) << kTool.Quoted(args);
        // Exactly one line break on the error stream: a usage text of several lines, an extra log
        // line or a message without its final line break would each fail.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

}  // namespace
