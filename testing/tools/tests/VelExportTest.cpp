#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "TestMedia.h"
#include "footage/FisheyeRenderer.h"
#include "footage/FootageGenerator.h"
#include "footage/Image.h"

namespace {

using vel_testing::FootageConfig;
using vel_testing::FootageGenerator;
using vel_testing::FootageResult;
using vel_testing::PictureLayout;
using vel_testing::Probe;
using vel_testing::RunProgram;

constexpr int kFps = 30;

// Amplitude of a sine of `hz` in every `step`-th sample from `begin`, `count` samples (48 kHz).
double ToneAmplitude(const std::vector<float>& samples, size_t begin, size_t step, size_t count, double hz) {
    double re = 0, im = 0;
    for (size_t n = 0; n < count; ++n) {
        const double phase = 2 * M_PI * hz * double(n) / 48000.0;
        re += samples[begin + n * step] * std::cos(phase);
        im += samples[begin + n * step] * std::sin(phase);
    }
    return 2 * std::sqrt(re * re + im * im) / double(count);
}

// Two seconds of small generator footage, merged and one file per lens.
class VelExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new vel_testing::TempDir();
        for (auto layout : {PictureLayout::kSideBySide, PictureLayout::kPerLens}) {
            FootageConfig config;
            config.width = 512;
            config.height = 256;
            config.fps = kFps;
            config.duration = 2.0;
            config.layout = layout;
            const std::string folder = dir->File(layout == PictureLayout::kPerLens ? "lenses" : "merged");
            std::filesystem::create_directories(folder);
            std::string error;
            ASSERT_TRUE(FootageGenerator(config).MakeVideo(folder, &footage[layout == PictureLayout::kPerLens], &error))
                << error;
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static std::string Run(const std::vector<std::string>& args, int* code) {
        std::vector<std::string> argv{VEL_EXPORT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, code);
    }
    // Standard error only; `args` are separated by spaces.
    static std::string Errors(const std::string& args, int* code) {
        const vel_testing::ProcessResult tool =
            vel_testing::RunProcess(vel_testing::CommandLine(VEL_EXPORT_PATH, args));
        *code = tool.exitCode;
        return tool.err;
    }
    static std::vector<std::string> FilesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // A camera clip of 512 x 256 and the seconds, made in a folder of its own under the name.
    static std::string LongClip(const std::string& name, double seconds) {
        FootageConfig config;
        config.width = 512;
        config.height = 256;
        config.duration = seconds;
        const std::string folder = dir->File(name);
        std::filesystem::create_directories(folder);
        FootageResult result;
        std::string error;
        EXPECT_TRUE(FootageGenerator(config).MakeVideo(folder, &result, &error)) << error;
        return result.files.empty() ? std::string() : result.files[0];
    }
    // Runs vel_export from the source into out and, once its first progress line is out, the shell
    // command `then`, where $pid is the export and $done the percentage that line gave. Prints
    // "exit CODE at DONE", then the export's output and its errors (kept in the logs folder).
    static std::string ExportAndAtFirstProgress(const std::string& source, const std::string& out,
                                                const std::string& logs, const std::string& then) {
        const std::string log = logs + "/log", err = logs + "/err";
        const std::string script = std::string(VEL_EXPORT_PATH) + " " + source + " --out " + out + " > " + log +
                                   " 2> " + err +
                                   " &\n"
                                   "pid=$!\n"
                                   "n=0\n"
                                   "until grep -q progress " +
                                   log +
                                   "; do\n"
                                   "  n=$((n+1)); [ $n -gt 600 ] && break; sleep 0.05\n"
                                   "done\n"
                                   "done=$(sed -n 's/^progress \\([0-9]*\\).*/\\1/p' " +
                                   log + " | head -n 1)\n" + then +
                                   "\n"
                                   "wait $pid\n"
                                   "echo \"exit $? at $done\"\n"
                                   "cat " +
                                   log + " " + err + "\n";
        int code = -1;
        return RunProgram({"/bin/sh", "-c", script}, &code);
    }

    static vel_testing::TempDir* dir;
    static FootageResult footage[2];  // merged, per lens
};
vel_testing::TempDir* VelExportTest::dir = nullptr;
FootageResult VelExportTest::footage[2];

TEST_F(VelExportTest, StitchesMergedAndPerLensFilesIntoASphericalMp4) {
    for (int perLens : {0, 1}) {
        SCOPED_TRACE(perLens ? "per lens" : "merged");
        const std::string out = dir->File(perLens ? "lenses.mp4" : "merged.mp4");
        std::vector<std::string> args = footage[perLens].files;
        args.insert(args.end(), {"--out", out});
        int code = -1;
        const std::string printed = Run(args, &code);
        ASSERT_EQ(code, 0) << printed;
        EXPECT_NE(printed.find("finished " + out), std::string::npos) << printed;

        const auto video = Probe(out, "stream", "nb_frames,duration,level,width,height", "v:0");
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0].at("nb_frames"), std::to_string(footage[perLens].frameCount));
        EXPECT_NEAR(std::stod(video[0].at("duration")), footage[perLens].frameCount / double(kFps), 0.01);
        EXPECT_EQ(video[0].at("level"), "41");
        EXPECT_EQ(video[0].at("width"), "512");
        EXPECT_EQ(video[0].at("height"), "256");

        const auto frames = Probe(out, "frame", "key_frame", "v:0");
        ASSERT_EQ(frames.size(), size_t(footage[perLens].frameCount));
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].at("key_frame"), i % kFps == 0 ? "1" : "0") << "frame " << i;
        }

        int probeCode = -1;
        const std::string streams =
            RunProgram({"ffprobe", "-v", "error", "-show_streams", "-show_format", out}, &probeCode);
        EXPECT_NE(streams.find("side_data_type=Spherical Mapping"), std::string::npos) << streams;
        EXPECT_NE(streams.find("projection=equirectangular"), std::string::npos) << streams;
        EXPECT_NE(streams.find("TAG:model=Velmora 4K"), std::string::npos) << streams;
        // The source's 440 Hz left and 660 Hz right tones, in every tenth of a second (two seconds
        // are too short for a fade).
        int ffmpegCode = -1;
        const std::string raw = RunProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", out, "-vn", "-ar", "48000", "-ac", "2", "-f", "f32le", "-"},
            &ffmpegCode);
        ASSERT_EQ(ffmpegCode, 0);
        std::vector<float> audio(raw.size() / sizeof(float));
        std::memcpy(audio.data(), raw.data(), audio.size() * sizeof(float));
        constexpr size_t kWindow = 4800;
        ASSERT_GE(audio.size() / 2, 19 * kWindow);
        for (size_t w = 1; w < 19; ++w) {
            SCOPED_TRACE("audio window " + std::to_string(w));
            const size_t at = w * kWindow * 2;
            EXPECT_GT(ToneAmplitude(audio, at, 2, kWindow, 440), 0.15);
            EXPECT_LT(ToneAmplitude(audio, at, 2, kWindow, 660), 0.02);
            EXPECT_GT(ToneAmplitude(audio, at + 1, 2, kWindow, 660), 0.15);
            EXPECT_LT(ToneAmplitude(audio, at + 1, 2, kWindow, 440), 0.02);
        }
        // Only the asked name is left: the temporary file was renamed.
        std::vector<std::string> names = FilesIn(dir->path().string());
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }), 0);
    }
}

TEST_F(VelExportTest, BadInputGivesOneLineAndExitCode1AndLeavesNothing) {
    const std::string media = footage[0].files[0];
    const std::string notMedia = vel_testing::WriteCacheFile("vel_export_not_media.mp4", "no media here");
    const std::string plainVideo = vel_testing::TestMediaPath(vel_testing::TestMedia::kCoded30);
    const std::string folder = dir->File("bad");
    std::filesystem::create_directories(folder);
    const std::string out = folder + "/out.mp4";
    const std::vector<std::string> cases = {
        "",
        media,
        media + " --out " + out + " --bogus",
        media + " --out " + out + " --fps 0",
        media + " --out " + out + " --size 100",
        media + " --out " + out + " --codec vp9",
        media + " --out " + out + " --bitrate -5",
        media + " --out " + out + " --start 500 --end 400",
        media + " --out " + out + " --start 60000",
        "/no/such/file.velv --out " + out,
        notMedia + " --out " + out,
        plainVideo + " --out " + out,
        media + " --out " + folder + "/no/such/folder/out.mp4",
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args);
        int code = -1;
        const std::string err = Errors(args, &code);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("vel_export: ", 0), 0u) << err;
        EXPECT_TRUE(FilesIn(folder).empty());
    }
    // Without a display Qt would abort with its message on the quieted standard error.
    vel_testing::ProcessOptions noDisplay;
    noDisplay.environment = {"DISPLAY", "QT_QPA_PLATFORM"};
    const vel_testing::ProcessResult headless =
        vel_testing::RunProcess(vel_testing::CommandLine(VEL_EXPORT_PATH, media + " --out " + out), noDisplay);
    EXPECT_EQ(headless.exitCode, 1) << headless.describe();
    EXPECT_EQ(headless.err, "vel_export: no X display to draw with (run under one, e.g. xvfb-run -a)\n");
    EXPECT_TRUE(FilesIn(folder).empty());
}

// Without stabilisation output frame k is the camera's view of source frame k: the generator's
// pictures of frame k traced back into a panorama match it outside the seam band, and better than
// those of the neighbouring frames.
TEST_F(VelExportTest, UnstabilisedFramesMatchTheirSourceFramesOutsideTheSeam) {
    constexpr int kWidth = 512, kHeight = 256;
    FootageConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.fps = kFps;
    config.duration = 2.0;
    const FootageGenerator generator(config);
    const std::string out = dir->File("unstabilised.mp4");
    int code = -1;
    const std::string printed = Run({footage[0].files[0], "--out", out, "--no-stabilize", "--bitrate", "8000"}, &code);
    ASSERT_EQ(code, 0) << printed;
    const std::string rgb =
        RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", out, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &code);
    ASSERT_EQ(code, 0);
    const size_t frameBytes = size_t(kWidth) * kHeight * 3;
    ASSERT_EQ(rgb.size(), frameBytes * footage[0].frameCount);
    auto truth = [&](int k, std::vector<uint8_t>* mask) {
        std::vector<vel_testing::Image> files;
        generator.RenderFrame(k, &files);
        return vel_testing::ReprojectToEquirect(generator.Rig(), PictureLayout::kSideBySide, files,
                                                Eigen::Matrix3d::Identity(), kWidth, kHeight, 2.0, mask);
    };
    for (int k : {1, 15, 40, 58}) {
        SCOPED_TRACE(k);
        vel_testing::Image frame(kWidth, kHeight);
        std::copy_n(rgb.begin() + frameBytes * k, frameBytes, frame.rgb.begin());
        std::vector<uint8_t> mask, unused;
        const double own = vel_testing::Psnr(frame, truth(k, &mask), mask);
        const double before = vel_testing::Psnr(frame, truth(k - 1, &unused), mask);
        const double after = vel_testing::Psnr(frame, truth(k + 1, &unused), mask);
        std::cout << "[ export   ] frame " << k << ": " << own << " dB, neighbours " << before << " / " << after
                  << " dB\n";
        EXPECT_GE(own, 30.0);
        EXPECT_GT(own, before);
        EXPECT_GT(own, after);
    }
}

// Exports of BT.709-tagged and untagged clips in both codecs say which colours they hold: the
// four tags in ffprobe, and a decode that follows them matches the picture the export was painted
// from (the render core's stitch of the same frame) as well as the better of a BT.601 and a BT.709
// decode, and clearly better than the other.
TEST_F(VelExportTest, ExportsSayWhichColoursTheyHold) {
    constexpr int kWidth = 512, kHeight = 256, kFrame = 15;
    const size_t frameBytes = size_t(kWidth) * kHeight * 3;
    // One RGB picture out of ffmpeg; empty when ffmpeg fails or gives another size.
    auto rgbOf = [&](std::vector<std::string> argv) {
        int rc = -1;
        std::string rgb = RunProgram(argv, &rc);
        if (rc != 0 || rgb.size() != frameBytes) {
            ADD_FAILURE() << "ffmpeg gave " << rgb.size() << " bytes, exit " << rc;
            return std::string();
        }
        return rgb;
    };
    auto psnr = [&](const std::string& a, const std::string& b) {
        vel_testing::Image x(kWidth, kHeight), y(kWidth, kHeight);
        if (a.size() != frameBytes || b.size() != frameBytes) return 0.0;
        std::copy(a.begin(), a.end(), x.rgb.begin());
        std::copy(b.begin(), b.end(), y.rgb.begin());
        return vel_testing::Psnr(x, y, {});
    };
    for (bool bt709 : {true, false}) {
        FootageConfig config;
        config.width = 512;
        config.height = 256;
        config.fps = kFps;
        config.duration = 1.0;
        config.audio = false;
        config.bt709 = bt709;
        const std::string folder = dir->File(bt709 ? "bt709" : "untagged");
        std::filesystem::create_directories(folder);
        FootageResult clip;
        std::string error;
        ASSERT_TRUE(FootageGenerator(config).MakeVideo(folder, &clip, &error)) << error;
        const auto sourceTags = Probe(clip.files[0], "stream", "color_space", "v:0");
        ASSERT_EQ(sourceTags.size(), 1u);
        EXPECT_EQ(sourceTags[0].at("color_space"), bt709 ? "bt709" : "unknown");

        const std::string png = folder + "/painted.png";
        int code = -1;
        std::string errors;
        const std::string stitched = RunProgram({VEL_STITCH_FRAME_PATH, clip.files[0], "--out", png, "--time",
                                                 std::to_string(kFrame * 1000 / kFps), "--no-stabilize", "--size",
                                                 std::to_string(kWidth) + "x" + std::to_string(kHeight)},
                                                &code, &errors);
        ASSERT_EQ(code, 0) << stitched << errors;
        const std::string painted =
            rgbOf({"ffmpeg", "-nostdin", "-v", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});

        for (const char* codec : {"h264", "h265"}) {
            SCOPED_TRACE(std::string(bt709 ? "BT.709 source, " : "untagged source, ") + codec);
            const std::string out = folder + "/" + codec + ".mp4";
            const std::string printed =
                Run({clip.files[0], "--out", out, "--no-stabilize", "--codec", codec, "--size",
                     std::to_string(kWidth) + "x" + std::to_string(kHeight), "--bitrate", "8000"},
                    &code);
            ASSERT_EQ(code, 0) << printed;
            const auto tags = Probe(out, "stream", "color_space,color_range,color_primaries,color_transfer", "v:0");
            ASSERT_EQ(tags.size(), 1u);
            EXPECT_EQ(tags[0].at("color_space"), "smpte170m");
            EXPECT_EQ(tags[0].at("color_range"), "tv");
            EXPECT_EQ(tags[0].at("color_primaries"), "bt709");
            EXPECT_EQ(tags[0].at("color_transfer"), "bt709");

            // Frame kFrame decoded with the file's tags, then as BT.601 and as BT.709 video range.
            auto decode = [&](const std::string& scale) {
                return rgbOf({"ffmpeg", "-nostdin", "-v", "error", "-i", out, "-vf",
                              "select=eq(n\\," + std::to_string(kFrame) + ")" + scale, "-frames:v", "1", "-f",
                              "rawvideo", "-pix_fmt", "rgb24", "-"});
            };
            const double tagged = psnr(decode(""), painted);
            const double as601 = psnr(decode(",scale=in_color_matrix=bt601:in_range=tv"), painted);
            const double as709 = psnr(decode(",scale=in_color_matrix=bt709:in_range=tv"), painted);
            std::cout << "[ colour   ] " << (bt709 ? "bt709 " : "untagged ") << codec << ": tagged " << tagged
                      << " dB, BT.601 " << as601 << " dB, BT.709 " << as709 << " dB\n";
            EXPECT_NEAR(tagged, std::max(as601, as709), 0.05);
            EXPECT_GE(std::max(as601, as709) - std::min(as601, as709), 3.0);
        }
    }
}

// --fps other than the clip's keeps its length: frames repeated or dropped by time, the sound as
// long as the pictures, the rate written as the exporter maps it.
TEST_F(VelExportTest, AnotherFrameRateKeepsTheClipsLengthAndItsSound) {
    FootageConfig config;
    config.width = 512;
    config.height = 256;
    config.fps = 25;
    config.duration = 5.0;
    const std::string folder = dir->File("pal");
    std::filesystem::create_directories(folder);
    FootageResult result;
    std::string error;
    ASSERT_TRUE(FootageGenerator(config).MakeVideo(folder, &result, &error)) << error;
    struct Case {
        const char* fps;
        const char* rate;
        double frameSeconds;
        int frames;
    };
    const Case cases[] = {
        {"60", "60000/1001", 1001.0 / 60000, 300}, {"30", "30/1", 1.0 / 30, 150}, {"25", "25/1", 1.0 / 25, 125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("--fps ") + c.fps);
        const std::string out = folder + "/at" + c.fps + ".mp4";
        int code = -1;
        const std::string printed = Run({result.files[0], "--out", out, "--fps", c.fps}, &code);
        ASSERT_EQ(code, 0) << printed;
        const auto video = Probe(out, "stream", "nb_frames,duration,r_frame_rate", "v:0");
        const auto audio = Probe(out, "stream", "duration", "a:0");
        ASSERT_EQ(video.size(), 1u);
        ASSERT_EQ(audio.size(), 1u);
        EXPECT_EQ(video[0].at("r_frame_rate"), c.rate);
        EXPECT_NEAR(std::stoi(video[0].at("nb_frames")), c.frames, 1);
        EXPECT_NEAR(std::stod(video[0].at("duration")), 5.0, c.frameSeconds);
        EXPECT_NEAR(std::stod(video[0].at("duration")), std::stod(audio[0].at("duration")), c.frameSeconds);
    }
}

// No sound in, a silent sound track as long as the pictures out, as the studio's export writes it.
TEST_F(VelExportTest, AClipWithoutSoundGetsASilentSoundTrackAsTheStudiosExportDoes) {
    FootageConfig config;
    config.width = 512;
    config.height = 256;
    config.duration = 1.0;
    config.audio = false;
    const std::string folder = dir->File("mute");
    std::filesystem::create_directories(folder);
    FootageResult result;
    std::string error;
    ASSERT_TRUE(FootageGenerator(config).MakeVideo(folder, &result, &error)) << error;
    ASSERT_TRUE(Probe(result.files[0], "stream", "codec_type", "a").empty());
    const std::string out = folder + "/out.mp4";
    int code = -1;
    const std::string printed = Run({result.files[0], "--out", out}, &code);
    ASSERT_EQ(code, 0) << printed;
    const auto video = Probe(out, "stream", "duration", "v");
    const auto audio = Probe(out, "stream", "duration,sample_rate,channels", "a");
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].at("sample_rate"), "48000");
    EXPECT_EQ(audio[0].at("channels"), "2");
    EXPECT_NEAR(std::stod(audio[0].at("duration")), std::stod(video[0].at("duration")), 1.0 / 30);
    const std::string raw =
        RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", out, "-vn", "-f", "f32le", "-"}, &code);
    ASSERT_EQ(code, 0);
    ASSERT_GE(raw.size(), 40000 * sizeof(float));
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 0.0f);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 0.0f);
}

// A source cut while it is exported (a quarter of the file past where the first progress line
// says the export stands): the export fails in one line with exit code 1 and leaves nothing.
TEST_F(VelExportTest, ASourceCutWhileExportingFailsAndLeavesNothing) {
    const std::string source = LongClip("cut", 20.0);
    ASSERT_FALSE(source.empty());
    const std::string outFolder = dir->File("cut_out");
    std::filesystem::create_directories(outFolder);
    const std::string printed = ExportAndAtFirstProgress(source, outFolder + "/out.mp4", dir->File("cut"),
                                                         "size=$(stat -c %s " + source +
                                                             ")\ntruncate -s $((size / 100 * (done + 25))) " + source);
    EXPECT_NE(printed.find("exit 1 at"), std::string::npos) << printed;
    EXPECT_NE(printed.find("vel_export: export failed: SingleVideoReader 226 The source file ended early"),
              std::string::npos)
        << printed;
    EXPECT_TRUE(FilesIn(outFolder).empty());
}

// The source emptied while it is exported, at the moment the export first reads a chosen frame's
// data (through a preloaded read, the same on every run): in the middle, or at its last frame, the
// export fails in one line with exit code 1 and leaves nothing.
TEST_F(VelExportTest, ASourceEmptiedWhileExportingFailsAndLeavesNothingEvenAtItsLastFrame) {
    const std::string pristine = LongClip("emptied", 3.0);
    ASSERT_FALSE(pristine.empty());
    std::vector<long long> positions;
    for (auto& r : Probe(pristine, "packet", "pos", "v:0")) positions.push_back(std::stoll(r.at("pos")));
    ASSERT_EQ(positions.size(), 90u);
    std::sort(positions.begin(), positions.end());
    const std::string outFolder = dir->File("emptied_out");
    std::filesystem::create_directories(outFolder);
    const char* asan = std::getenv("ASAN_OPTIONS");
    for (const size_t frame : {size_t(45), size_t(89)}) {
        SCOPED_TRACE("emptied at the data of frame " + std::to_string(frame));
        const std::string source = dir->File("emptied_source/") + std::filesystem::path(pristine).filename().string();
        std::filesystem::create_directories(dir->File("emptied_source"));
        std::filesystem::copy_file(pristine, source, std::filesystem::copy_options::overwrite_existing);
        vel_testing::ProcessOptions options;
        options.environment = {std::string("LD_PRELOAD=") + VEL_EMPTIED_SOURCE_PATH, "VEL_EMPTIED_SOURCE=" + source,
                               "VEL_EMPTIED_AT=" + std::to_string(positions[frame]),
                               // The preloaded read comes before the sanitizer's run time.
                               std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                                   "verify_asan_link_order=0"};
        const vel_testing::ProcessResult tool =
            vel_testing::RunProcess({VEL_EXPORT_PATH, source, "--out", outFolder + "/out.mp4"}, options);
        EXPECT_EQ(tool.exitCode, 1) << tool.describe() << tool.out;
        EXPECT_EQ(std::filesystem::file_size(source), 0u) << "the source was not emptied";
        EXPECT_EQ(tool.err.rfind("vel_export: export failed: SingleVideoReader 226 The source file ended early", 0), 0u)
            << tool.err;
        EXPECT_EQ(std::count(tool.err.begin(), tool.err.end(), '\n'), 1) << tool.err;
        EXPECT_EQ(tool.out.find("finished"), std::string::npos) << tool.out;
        EXPECT_TRUE(FilesIn(outFolder).empty());
    }
}

// The second lens's file of a per-lens recording emptied while it is exported, in the middle or at
// its last frame: the export of the pair fails as the export of one file does.
TEST_F(VelExportTest, ASecondLensFileEmptiedWhileExportingFailsThePair) {
    const std::vector<std::string>& pair = footage[1].files;
    ASSERT_EQ(pair.size(), 2u);
    std::vector<long long> positions;
    for (auto& r : Probe(pair[1], "packet", "pos", "v:0")) positions.push_back(std::stoll(r.at("pos")));
    ASSERT_EQ(int(positions.size()), footage[1].frameCount);
    std::sort(positions.begin(), positions.end());
    const std::string folder = dir->File("emptied_lens");
    const std::string outFolder = folder + "/out";
    std::filesystem::create_directories(outFolder);
    const char* asan = std::getenv("ASAN_OPTIONS");
    for (const size_t frame : {positions.size() / 2, positions.size() - 1}) {
        SCOPED_TRACE("emptied at the data of frame " + std::to_string(frame));
        std::vector<std::string> copies;
        for (const std::string& file : pair) {
            copies.push_back(folder + "/" + std::filesystem::path(file).filename().string());
            std::filesystem::copy_file(file, copies.back(), std::filesystem::copy_options::overwrite_existing);
        }
        vel_testing::ProcessOptions options;
        options.environment = {std::string("LD_PRELOAD=") + VEL_EMPTIED_SOURCE_PATH, "VEL_EMPTIED_SOURCE=" + copies[1],
                               "VEL_EMPTIED_AT=" + std::to_string(positions[frame]),
                               std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                                   "verify_asan_link_order=0"};
        const vel_testing::ProcessResult tool = vel_testing::RunProcess(
            {VEL_EXPORT_PATH, copies[0], copies[1], "--no-stabilize", "--out", outFolder + "/out.mp4"}, options);
        EXPECT_EQ(tool.exitCode, 1) << tool.describe() << tool.out;
        EXPECT_EQ(std::filesystem::file_size(copies[1]), 0u) << "the source was not emptied";
        EXPECT_NE(tool.err.find("The source file ended early"), std::string::npos) << tool.err;
        EXPECT_NE(tool.err.find(copies[1]), std::string::npos) << tool.err;
        EXPECT_EQ(tool.out.find("finished"), std::string::npos) << tool.out;
        EXPECT_TRUE(FilesIn(outFolder).empty());
    }
}

// Where a camera file's trailer starts: after its last MP4 box.
size_t TrailerStart(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        uint64_t size = 0;
        for (int i = 0; i < 4; ++i) size = size << 8 | bytes[at + i];
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i) size = size << 8 | bytes[at + i];
        }
        if (size < 8 || at + size > bytes.size()) break;
        at += size;
    }
    return at;
}

// A camera file re-muxed by ffmpeg, with its trailer appended again, exports whole though its
// index tells other frames than decode: cut to start past a key frame (an edit list) with its
// sound running longer, or re-encoded at a variable rate (a third of the frames in its middle second).
TEST_F(VelExportTest, ARemuxedCameraFileWithItsTrailerAppendedExportsWhole) {
    const std::string pristine = LongClip("remuxed", 3.0);
    ASSERT_FALSE(pristine.empty());
    const std::vector<uint8_t> bytes = vel_testing::ReadFileBytes(pristine);
    const std::vector<uint8_t> trailer(bytes.begin() + std::ptrdiff_t(TrailerStart(bytes)), bytes.end());
    ASSERT_GT(trailer.size(), 1000u);
    struct Case {
        const char* name;
        std::vector<std::string> ffmpeg;
    };
    const Case cases[] = {
        {"edit list",
         {"-ss", "1.2", "-i", pristine, "-ss", "0.9", "-i", pristine, "-map", "0:v", "-map", "1:a", "-c", "copy"}},
        {"variable rate",
         {"-i", pristine, "-vf", "select='lt(t\\,1)+gte(t\\,2)+not(mod(n\\,3))'", "-fps_mode", "vfr", "-c:v", "libx264",
          "-preset", "veryfast", "-c:a", "copy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir->File(std::string("remuxed_") + (c.name[0] == 'e' ? "edit" : "rate"));
        std::filesystem::create_directories(folder);
        const std::string remuxed = folder + "/remuxed.mp4";
        std::vector<std::string> args = c.ffmpeg;
        args.push_back("OUT");
        vel_testing::RunFFmpeg(args, remuxed);
        const std::string source = folder + "/" + std::filesystem::path(pristine).filename().string();
        std::vector<uint8_t> camera = vel_testing::ReadFileBytes(remuxed);
        camera.insert(camera.end(), trailer.begin(), trailer.end());
        vel_testing::WriteFileBytes(source, camera);
        const auto decoded = Probe(source, "frame", "pts_time", "v:0");
        ASSERT_FALSE(decoded.empty());
        const double last = std::stod(decoded.back().at("pts_time"));

        const std::string out = folder + "/out.mp4";
        int code = -1;
        const std::string printed = Run({source, "--out", out, "--no-stabilize"}, &code);
        ASSERT_EQ(code, 0) << printed;
        EXPECT_NE(printed.find("finished " + out), std::string::npos) << printed;
        // Up to the last picture that decodes, within a frame of the export's rate.
        const auto exported = Probe(out, "stream", "duration,r_frame_rate", "v:0");
        ASSERT_EQ(exported.size(), 1u);
        const std::string rate = exported[0].at("r_frame_rate");
        const double frame = std::stod(rate.substr(rate.find('/') + 1)) / std::stod(rate.substr(0, rate.find('/')));
        EXPECT_NEAR(std::stod(exported[0].at("duration")), last + frame, frame) << rate;
    }
}

// Ctrl-C once the first progress line is out: the job ends cancelled and nothing is left.
TEST_F(VelExportTest, InterruptCancelsAndLeavesNothing) {
    const std::string source = LongClip("long", 12.0);
    ASSERT_FALSE(source.empty());
    const std::string outFolder = dir->File("cancelled");
    std::filesystem::create_directories(outFolder);
    const std::string printed =
        ExportAndAtFirstProgress(source, outFolder + "/out.mp4", dir->File("long"), "kill -INT $pid");
    EXPECT_NE(printed.find("exit 1 at"), std::string::npos) << printed;
    EXPECT_NE(printed.find("progress "), std::string::npos) << printed;
    EXPECT_NE(printed.find("cancelled"), std::string::npos) << printed;
    EXPECT_TRUE(FilesIn(outFolder).empty());
}

}  // namespace
