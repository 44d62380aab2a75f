// The plug-in over the real media library, loaded in this process as the host would: the library
// found beside the plug-in, generated camera files described, their frames equal to the library's
// own pictures (which its tests hold against the render core's), sound equal to ffmpeg's decoding,
// and bad files answered without a crash.
#include <gtest/gtest.h>
#include <libyuv/scale_argb.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "HostedLibrary.h"
#include "ImporterHost.h"
#include "PluginLoadedTest.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "footage/PictureCompare.h"

using namespace importer;
using vel_testing::Fixture;
using vel_testing::FixturePath;
using vel_testing::ImporterHost;

namespace {

using vel_testing::ReadFileBytes;

// The library's own pictures at the times, through the media library tests' host in a process of
// its own: BGRA and packed YUV per time.
struct LibraryPictures {
    // Entry i of both lists belongs to entry i of the requested times.
    std::vector<std::vector<uint8_t>> bgra;
    std::vector<std::vector<uint8_t>> yuv;
};
// One run of the host opens the file once and writes two raw files per time, named by index: for
// times {0, 500, 966}, index 1 gives 500 with 1.bgra and 1.yuv. The files are read into memory
// before returning because the folder lasts only as long as dir.
LibraryPictures PicturesOf(const std::string& path, const std::vector<int64_t>& times) {
    vel_testing::TempDir dir;
    std::vector<std::string> args = {"open=" + path};
    for (size_t i = 0; i < times.size(); ++i) {
        args.push_back("bgra=" + std::to_string(times[i]) + "=" + dir.File(std::to_string(i) + ".bgra"));
        args.push_back("yuvtight=" + std::to_string(times[i]) + "=" + dir.File(std::to_string(i) + ".yuv"));
    }
    int code = -1;
    const std::string out = vel_testing::RunHost({}, args, &code);
    EXPECT_EQ(code, 0) << out;
    LibraryPictures pictures;
    for (size_t i = 0; i < times.size(); ++i) {
        pictures.bgra.push_back(ReadFileBytes(dir.File(std::to_string(i) + ".bgra")));
        pictures.yuv.push_back(ReadFileBytes(dir.File(std::to_string(i) + ".yuv")));
    }
    return pictures;
}

class MediaPluginTest : public PluginLoadedTest {
protected:
    // The record lives in the caller's byte vector, zeroed first so that fields the plug-in leaves
    // alone read as 0. Callers keep a reference into that vector, so it must neither be resized
    // nor go away while they use it.
    void OpenDescribed(ImporterHost::File* file, const std::string& path, std::vector<uint8_t>* info) {
        file->path = path;
        ASSERT_EQ(host_.Open(file), 0) << path;
        info->assign(sizeof(FileInfoRec), 0);
        ASSERT_EQ(host_.Describe(file, reinterpret_cast<FileInfoRec*>(info->data())), 0);
    }
};

TEST_F(MediaPluginTest, VideoFramesEqualTheLibraryPicturesAtTheirSourceTimes) {
    const struct {
        const char* name;
        int32_t frameCount;
        bool audio;
    } cases[] = {{"merged", 30, true}, {"two", 30, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImporterHost::File file;
        std::vector<uint8_t> bytes;
        OpenDescribed(&file, FixturePath(c.name), &bytes);
        const FileInfoRec& info = *reinterpret_cast<const FileInfoRec*>(bytes.data());
        EXPECT_EQ(+info.width, 384);
        EXPECT_EQ(+info.height, 192);
        EXPECT_EQ(+info.timeScale, 30);
        EXPECT_EQ(+info.sampleSize, 1);
        // Time scale 30 and sample size 1 make one unit of duration one frame, so 30 means a
        // second of video.
        EXPECT_EQ(+info.duration, c.frameCount);
        EXPECT_EQ(+info.vrHorizontalView, 360);
        EXPECT_EQ(+info.hasAudio, c.audio ? 1 : 0);
        if (c.audio) {
            EXPECT_EQ(+info.audioSampleType, 6);
            EXPECT_EQ(+info.audioSampleRate, 48000.0f);
            EXPECT_GT(+info.audioChannels, 0);
        }
        const int64_t ticksPerFrame = ImporterHost::kTicksPerSecond / 30;
        // Frames 0, 15 and 29: source times 0, 500 and 966 ms.
        const std::vector<int64_t> frames = {0, 15, 29};
        // Times are whole milliseconds, rounded down: frame 29 lies at 29 * 1000 / 30 = 966.67,
        // hence 966. These must stay in step with the frames listed above, as the loop pairs them
        // by index.
        const LibraryPictures library = PicturesOf(FixturePath(c.name), {0, 500, 966});
        for (size_t i = 0; i < frames.size(); ++i) {
            const ImporterHost::Frame* bgra = nullptr;
            ASSERT_EQ(host_.ImportFrame(&file, frames[i] * ticksPerFrame, 0, 0, kPixelFormatBgra, nullptr, &bgra), 0);
            // Compared byte for byte, with no tolerance: at full size the plug-in has to pass on
            // the library's picture unchanged.
            EXPECT_EQ(bgra->Packed(), library.bgra[i]) << "BGRA of frame " << frames[i];
            const ImporterHost::Frame* yuv = nullptr;
            ASSERT_EQ(host_.ImportFrame(&file, frames[i] * ticksPerFrame, 0, 0, kPixelFormatYuv420, nullptr, &yuv), 0);
            EXPECT_EQ(yuv->Packed(), library.yuv[i]) << "YUV of frame " << frames[i];
        }
        EXPECT_EQ(host_.Close(&file), 0);
    }
    // Checked after both files are closed, so a handle kept by either one shows up here.
    EXPECT_EQ(host_.liveHandles(), 0);
}

TEST_F(MediaPluginTest, PhotoIsOneStillFrameEqualToTheLibraryPicture) {
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, FixturePath("photo"), &bytes);
    const FileInfoRec& info = *reinterpret_cast<const FileInfoRec*>(bytes.data());
    EXPECT_EQ(+info.isStill, 1);
    EXPECT_EQ(+info.duration, 1);
    EXPECT_EQ(+info.hasAudio, 0);
    PixelFormatRec format{};
    format.privateData = file.privateData;
    EXPECT_EQ(host_.Call(kPixelFormat, nullptr, &format), 0);
    EXPECT_EQ(+format.pixelFormat, 0x61726762);
    const LibraryPictures library = PicturesOf(FixturePath("photo"), {0});
    const ImporterHost::Frame* frame = nullptr;
    // Five seconds is far beyond the photo's single frame; a still has to answer any such time
    // with the picture of time 0.
    ASSERT_EQ(host_.ImportFrame(&file, 5 * ImporterHost::kTicksPerSecond, 0, 0, kPixelFormatBgra, nullptr, &frame), 0);
    EXPECT_EQ(frame->Packed(), library.bgra[0]);
    std::vector<std::vector<float>> audio;
    EXPECT_EQ(host_.ImportAudio(&file, -1, 4800, 2, &audio), 0);
    // The host fills its sound buffers with -7 beforehand. The request on a photo succeeds but
    // leaves the first sample as it was, so not even silence is written there.
    EXPECT_EQ(audio[0][0], -7.0f);
    EXPECT_EQ(host_.Close(&file), 0);
}

TEST_F(MediaPluginTest, SmallerRequestsGetTheScaledPicture) {
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, FixturePath("merged"), &bytes);
    // Frame 10 is asked for three times: at full size, since 0 by 0 sets no size, then at half the
    // width and height as BGRA and as YUV.
    const int64_t ticks = 10 * (ImporterHost::kTicksPerSecond / 30);
    const ImporterHost::Frame* full = nullptr;
    ASSERT_EQ(host_.ImportFrame(&file, ticks, 0, 0, kPixelFormatBgra, nullptr, &full), 0);
    std::vector<uint8_t> expected(192 * 96 * 4);
    // The reference is the plug-in's own full frame, halved here with a box filter. The comparison
    // asks for more than 45 dB instead of equal bytes, so small rounding differences in the
    // scaling pass.
    libyuv::ARGBScale(full->pixels.data(), 384 * 4, 384, 192, expected.data(), 192 * 4, 192, 96, libyuv::kFilterBox);
    const ImporterHost::Frame* small = nullptr;
    ASSERT_EQ(host_.ImportFrame(&file, ticks, 192, 96, kPixelFormatBgra, nullptr, &small), 0);
    ASSERT_EQ(+small->width, 192);
    EXPECT_GT(vel_testing::PictureCompare::Psnr(small->Packed(), expected), 45.0);
    const ImporterHost::Frame* smallYuv = nullptr;
    ASSERT_EQ(host_.ImportFrame(&file, ticks, 192, 96, kPixelFormatYuv420, nullptr, &smallYuv), 0);
    // YUV 4:2:0 has a full-size luma plane and two chroma planes of a quarter each: 192 * 96 * 3 /
    // 2 = 27648 bytes.
    EXPECT_EQ(smallYuv->Packed().size(), 192u * 96 * 3 / 2);
    EXPECT_EQ(host_.Close(&file), 0);
}

// Position -1 asks for the sound that follows the previous request, so the plug-in keeps the place
// itself. The test counts its own position alongside, and a sample skipped or repeated between
// requests shifts all that follows against the reference.
TEST_F(MediaPluginTest, ContinuedAudioRequestsEqualFfmpegsDecoding) {
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, FixturePath("merged"), &bytes);
    const FileInfoRec& info = *reinterpret_cast<const FileInfoRec*>(bytes.data());
    const int channels = info.audioChannels;
    ASSERT_EQ(channels, 2);
    vel_testing::TempDir dir;
    int code = -1;
    // Decodes the sound track to raw 32-bit floats, channels interleaved, with the pictures left
    // out. Keeping ffmpeg off standard input stops it from taking the test's own input.
    const std::vector<std::string> ffmpeg = {
        "ffmpeg", "-nostdin", "-v",    "error",   "-i",        FixturePath("merged"),
        "-vn",    "-f",       "f32le", "-acodec", "pcm_f32le", dir.File("audio.raw")};
    vel_testing::RunProgram(ffmpeg, &code);
    ASSERT_EQ(code, 0);
    const std::vector<uint8_t> raw = ReadFileBytes(dir.File("audio.raw"));
    // Samples per channel: for two channels, 8 bytes of the raw file make one.
    const size_t reference = raw.size() / sizeof(float) / size_t(channels);
    std::vector<float> interleaved(raw.size() / sizeof(float));
    std::memcpy(interleaved.data(), raw.data(), interleaved.size() * sizeof(float));

    int64_t position = 0;
    int requests = 0;
    while (position < info.audioSamples) {
        std::vector<std::vector<float>> audio;
        const int32_t result = host_.ImportAudio(&file, -1, 16000, channels, &audio);
        const int64_t count = std::min<int64_t>(16000, info.audioSamples - position);
        // The stated length is what decodes: every request, the last one too, is whole.
        EXPECT_EQ(int64_t(info.audioSamples), int64_t(reference));
        EXPECT_EQ(result, 0) << position;
        for (int c = 0; c < channels; ++c) {
            for (int64_t i = 0; i < count && position + i < int64_t(reference); ++i) {
                // The plug-in gives one buffer per channel, ffmpeg one stream of alternating
                // channels. With position 16000, sample 5 of channel 1 is at (16000 + 5) * 2 + 1 =
                // 32011 in the stream.
                ASSERT_NEAR(audio[size_t(c)][size_t(i)], interleaved[size_t(position + i) * channels + c], 1e-5)
                    << "sample " << position + i << " channel " << c;
            }
            // The last request is shortened: nothing past the track is written.
            for (int64_t i = count; i < 16000; ++i) ASSERT_EQ(audio[size_t(c)][size_t(i)], -7.0f);
        }
        position += count;
        ++requests;
    }
    // Rounded up, so a partial request at the end counts: 48000 samples take 3 requests, 48001
    // take 4.
    EXPECT_EQ(requests, int((info.audioSamples + 15999) / 16000));
    EXPECT_EQ(host_.Close(&file), 0);
}

TEST_F(MediaPluginTest, BadFilesAreRefusedOrOpenCleanly) {
    vel_testing::TempDir dir;
    {
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before they are opened below. This one ends in the name of the MP4 index box, with no
        // box structure around it.
        std::ofstream(dir.File("random.velv"), std::ios::binary) << std::string(4096, '\x9b') << "moov";
        std::ofstream(dir.File("text.velp")) << "not a picture\n";
        const std::vector<uint8_t> merged = ReadFileBytes(FixturePath("merged"));
        // Keeps the first third of a good file, so the beginning is genuine and the rest is cut
        // off.
        std::ofstream(dir.File("truncated.velv"), std::ios::binary)
            .write(reinterpret_cast<const char*>(merged.data()), std::streamsize(merged.size() / 3));
        std::filesystem::copy_file(FixturePath("odd"), dir.File("trailerless.velv"));
    }
    const std::vector<std::string> paths = {
        dir.File("random.velv"), dir.File("text.velp"),  dir.File("truncated.velv"),    dir.File("trailerless.velv"),
        FixturePath("damaged"),  FixturePath("missing"), dir.File("nothing-here.velv"), ""};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ImporterHost::File file;
        file.path = path;
        // The type follows from the file's name. An empty path has no name to go by, so it is
        // given the video type here.
        file.fileType = path.empty() ? kFileTypeVideo : host_.FileTypeOf(path);
        const int32_t opened = host_.Open(&file);
        // Either answer will do, as some of these files may still open. What counts is that the
        // later calls fit the answer: after a refusal, describing gives 2 and importing a frame
        // gives 6; after a success, describing has to work.
        EXPECT_TRUE(opened == 0 || opened == 6) << opened;
        std::vector<uint8_t> bytes(sizeof(FileInfoRec), 0);
        const int32_t described = host_.Describe(&file, reinterpret_cast<FileInfoRec*>(bytes.data()));
        EXPECT_EQ(described, opened == 0 ? 0 : 2);
        const ImporterHost::Frame* frame = nullptr;
        const int32_t framed = host_.ImportFrame(&file, 0, 64, 32, kPixelFormatBgra, nullptr, &frame);
        if (opened != 0) {
            EXPECT_EQ(framed, 6);
        }
        std::vector<std::vector<float>> audio;
        const int32_t sounded = host_.ImportAudio(&file, -1, 1000, 2, &audio);
        // Only videos are held to the error code here; the answer for sound on a refused photo is
        // left open.
        if (opened != 0 && file.fileType == kFileTypeVideo) {
            EXPECT_EQ(sounded, 6);
        }
        // Closing has to succeed after a refused open too, since the loop closes each file
        // whatever came before.
        EXPECT_EQ(host_.Close(&file), 0);
    }
    EXPECT_EQ(host_.liveHandles(), 0);
}

TEST_F(MediaPluginTest, NonAsciiPathOpens) {
    vel_testing::TempDir dir;
    // The escapes spell the UTF-8 bytes of characters two and three bytes long, so the name on
    // disk does not depend on this source file's encoding.
    const std::string path = dir.File("clip-\xc3\xa9t\xc3\xa9-\xe6\x97\xa5.velv");
    std::filesystem::copy_file(FixturePath("merged"), path);
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, path, &bytes);
    const ImporterHost::Frame* frame = nullptr;
    EXPECT_EQ(host_.ImportFrame(&file, 0, 0, 0, kPixelFormatBgra, nullptr, &frame), 0);
    EXPECT_EQ(host_.Close(&file), 0);
}

}  // namespace

namespace {

// Shutting down must leave nothing behind that blocks a second start. A whole round of open,
// describe, import and close follows, because a successful initialisation alone would not show
// that the library works again.
TEST_F(MediaPluginTest, StartsAgainAfterShuttingDown) {
    ASSERT_EQ(host_.Shutdown(), 0);
    ImporterInfoRec info{};
    ASSERT_EQ(host_.Initialize(&info), 0);
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, FixturePath("photo"), &bytes);
    const ImporterHost::Frame* frame = nullptr;
    EXPECT_EQ(host_.ImportFrame(&file, 0, 0, 0, kPixelFormatBgra, nullptr, &frame), 0);
    EXPECT_EQ(host_.Close(&file), 0);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The settings dialog as a stand-in program in an installation folder of the test's own, a home
// folder for the shared settings file, and the stand-in's record of its starts.
class ClipSettingsTest : public MediaPluginTest {
protected:
    // The velmora folder is created up front because the settings file is written into it. HOME is
    // copied into a string before it is replaced, as setenv can invalidate the pointer getenv
    // gave. The variables reach both the plug-in, which runs in this process, and the dialog it
    // starts, which inherits them.
    void SetUp() override {
        MediaPluginTest::SetUp();
        fs::create_directories(install_);
        fs::create_directories(home_ + "/velmora");
        fs::copy_file(DIALOG_STANDIN, install_ + "/ImporterDialog");
        const char* home = std::getenv("HOME");
        savedHome_ = home != nullptr ? home : "";
        setenv("HOME", home_.c_str(), 1);
        setenv("VELMORA_INSTALL_LOCATION", install_.c_str(), 1);
        setenv("STANDIN_RECORD", record_.c_str(), 1);
        unsetenv("STANDIN_ANSWER");
    }
    void TearDown() override {
        unsetenv("STANDIN_ANSWER");
        unsetenv("STANDIN_RECORD");
        unsetenv("VELMORA_INSTALL_LOCATION");
        setenv("HOME", savedHome_.c_str(), 1);
        MediaPluginTest::TearDown();
    }

    // Selector 38 on a file reference; the buffer starts as bytes of 0xAB.
    int32_t Prefs(FileRef ref, MediaOptions* options) {
        // The pattern shows which fields the plug-in wrote: an untouched 32-bit field reads
        // 0xABABABAB afterwards, where a zeroed buffer could pass for a real answer of 0.
        std::memset(static_cast<void*>(options), 0xAB, sizeof(*options));
        FileAccessRec access{};
        access.fileRef = ref;
        PrefsRec prefs{options, int32_t(sizeof(*options))};
        return host_.Call(kPreferences, &access, &prefs);
    }
    // The stand-in's starts, each as its arguments.
    std::vector<std::vector<std::string>> Starts() const {
        std::vector<std::vector<std::string>> starts;
        // The record is a line with the number of arguments, then one line for each, wrapped in
        // one character at either end that is cut off here. The wrapping keeps an empty argument
        // visible. With no record file there are no lines, so the result is empty: the dialog
        // never started.
        std::ifstream in(record_);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> args;
            for (int i = std::stoi(line); i > 0 && std::getline(in, line); --i) {
                args.push_back(line.substr(1, line.size() - 2));
            }
            starts.push_back(args);
        }
        return starts;
    }
    // The order is stabiliser, case, changed: "0,2,1" is stabiliser off, case 2, changed.
    static std::string Bytes(const MediaOptions& o) {
        return std::to_string(o.stabilizationOn) + "," + std::to_string(o.mediaCase) + "," + std::to_string(o.changed);
    }

    // Members are initialised in the order they are declared, and each path is built from one
    // above it: dir_ has to stay first, and home_ before share_.
    vel_testing::TempDir dir_;
    std::string install_ = dir_.File("install");
    std::string home_ = dir_.File("home");
    std::string share_ = home_ + "/velmora/plugin.share";
    std::string record_ = dir_.File("record.txt");
    std::string savedHome_;
};

TEST_F(ClipSettingsTest, SizingAndAClipThatIsNotOpenStartNoDialog) {
    // No buffer and length 0 ask how much room the options need; the answer comes back in length.
    PrefsRec sizing{nullptr, 0};
    FileAccessRec access{};
    access.fileRef = NoFileRef();
    EXPECT_EQ(host_.Call(kPreferences, &access, &sizing), 0);
    EXPECT_EQ(sizing.length, 12);
    MediaOptions options;
    EXPECT_EQ(Prefs(NoFileRef(), &options), 0);
    EXPECT_EQ(+options.stabilizationOn, 1);
    // Only the stabiliser switch is filled in for a clip that is not open; the case still holds
    // the filler.
    EXPECT_EQ(options.mediaCase, int32_t(0xABABABAB));
    EXPECT_TRUE(Starts().empty());
}

TEST_F(ClipSettingsTest, TheDialogsAnswerIsReadOnceAndBadAnswersLeaveTheSourcesOptions) {
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, FixturePath("merged"), &bytes);
    // Valid JSON with good members, so nothing but its length of over 5000 bytes can be the reason
    // for turning it down.
    const std::string oversized =
        "{\"media_case\":\"dive_air\",\"steadylock\":false,\"pad\":\"" + std::string(5000, 'x') + "\"}";
    // The expected strings show the case numbers: normal 0, water_proof 1, dive_air 2, dive_water
    // 3. An answer counts as a whole or not at all: with steadylock missing, dive_air is dropped
    // too and the result is "1,0,1", not "1,2,1". An unknown word is no such failure; it becomes
    // case 0 and the switch still applies. The changed flag is 1 in each case, even when nothing
    // was written.
    const struct {
        const char* name;
        std::string answer;  // empty: the dialog writes nothing
        const char* options;
    } cases[] = {
        {"waterproof, on", "{\"media_case\":\"water_proof\",\"steadylock\":true}", "1,1,1"},
        {"number 0 is off", "{\"media_case\":\"dive_air\",\"steadylock\":0}", "0,2,1"},
        {"a fraction is truncated", "{\"steadylock\":0.5,\"media_case\":\"dive_water\"}", "0,3,1"},
        {"unknown word is normal", "{\"media_case\":\"Arc\",\"steadylock\":false}", "0,0,1"},
        {"nothing written", "", "1,0,1"},
        {"not JSON", "{\"media_case\":\"dive_air\",", "1,0,1"},
        {"not an object", "[\"dive_air\",false]", "1,0,1"},
        {"case of another type", "{\"media_case\":2,\"steadylock\":false}", "1,0,1"},
        {"switch of another type", "{\"media_case\":\"dive_air\",\"steadylock\":\"0\"}", "1,0,1"},
        {"a member missing", "{\"media_case\":\"dive_air\"}", "1,0,1"},
        {"oversized", oversized, "1,0,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer.empty()) {
            unsetenv("STANDIN_ANSWER");
        } else {
            setenv("STANDIN_ANSWER", c.answer.c_str(), 1);
        }
        MediaOptions options;
        // The same clip is used throughout, so a failed answer must fall back to the file's
        // options and not to those of the previous case: "nothing written" gives case 0 although
        // earlier answers chose 1, 2 and 3.
        EXPECT_EQ(Prefs(file.ref, &options), 0);
        EXPECT_EQ(Bytes(options), c.options);
        // The shared file has to be gone after each call, whether its content was accepted or not;
        // otherwise one case's answer could be read by the next.
        EXPECT_FALSE(fs::exists(fs::symlink_status(share_)));
    }
    // The clip's six arguments: case, stabiliser available, on, path, camera ("arcx" for the 4K
    // camera's code 0), video.
    const std::vector<std::string> expected = {"normal", "1", "1", FixturePath("merged"), "arcx", "1"};
    const auto starts = Starts();
    // Eleven cases, eleven starts: a bad answer does not make the plug-in ask again.
    ASSERT_EQ(starts.size(), std::size(cases));
    EXPECT_EQ(starts.front(), expected);
    EXPECT_EQ(host_.Close(&file), 0);
}

TEST_F(ClipSettingsTest, AStaleAnswerOrALinkIsNotApplied) {
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, FixturePath("merged"), &bytes);
    const std::string answer = "{\"media_case\":\"dive_water\",\"steadylock\":false}";
    // Left by a dialog of another clip that outlived its wait; this clip's dialog writes nothing.
    {
        // Already there before the dialog starts, and a perfectly valid answer. Since the result
        // stays "1,0,1", the plug-in cannot have taken it for this dialog's own.
        std::ofstream(share_) << answer;
        MediaOptions options;
        EXPECT_EQ(Prefs(file.ref, &options), 0);
        EXPECT_EQ(Bytes(options), "1,0,1");
        EXPECT_FALSE(fs::exists(share_));
    }
    // A dialog that leaves a link: the link goes, its target stays untouched.
    {
        const std::string target = dir_.File("elsewhere.json");
        std::ofstream(target) << answer;
        fs::remove(install_ + "/ImporterDialog");
        std::ofstream(install_ + "/ImporterDialog")
            << "#!/bin/sh\nln -s \"" << target << "\" \"$HOME/velmora/plugin.share\"\n";
        fs::permissions(install_ + "/ImporterDialog", fs::perms::owner_all);
        MediaOptions options;
        EXPECT_EQ(Prefs(file.ref, &options), 0);
        EXPECT_EQ(Bytes(options), "1,0,1");
        // exists(share_) alone would follow the link and report on its target; symlink_status
        // reports on the link.
        EXPECT_FALSE(fs::exists(fs::symlink_status(share_)));
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), answer);
    }
    EXPECT_EQ(host_.Close(&file), 0);
}

// Runs the whole path of a change: the dialog fills the options and sets changed, the next import
// hands them to the source and clears the flag. The cached frame of the same time must then be
// dropped, or the old picture would come back.
TEST_F(ClipSettingsTest, TheNextFrameRendersTheNewOptionsAnew) {
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, FixturePath("merged"), &bytes);
    MediaOptions options;
    EXPECT_EQ(Prefs(file.ref, &options), 0);
    const ImporterHost::Frame* frame = nullptr;
    // Pushes the unchanged options and caches the frame under them.
    ASSERT_EQ(host_.ImportFrame(&file, 0, 0, 0, kPixelFormatBgra, &options, &frame), 0);
    EXPECT_EQ(+options.changed, 0);
    // Copied now, because frame is pointed at the new picture by the second import and the two are
    // compared at the end.
    const std::vector<uint8_t> before = frame->Packed();
    const int flushes = host_.cacheFlushes();

    setenv("STANDIN_ANSWER", "{\"media_case\":\"dive_air\",\"steadylock\":false}", 1);
    EXPECT_EQ(Prefs(file.ref, &options), 0);
    EXPECT_EQ(Bytes(options), "0,2,1");
    const int created = host_.framesCreated();
    ASSERT_EQ(host_.ImportFrame(&file, 0, 0, 0, kPixelFormatBgra, &options, &frame), 0);
    EXPECT_EQ(+options.changed, 0);
    // One flush and one new frame for a time already cached mean the picture was rendered again;
    // no cache hit has happened in the whole test.
    EXPECT_EQ(host_.cacheFlushes(), flushes + 1);
    EXPECT_EQ(host_.framesCreated(), created + 1);
    EXPECT_EQ(host_.cacheHits(), 0);

    // The library's own picture under the same options.
    vel_testing::TempDir out;
    int code = -1;
    // The reference comes from a separate process that never saw the old options. "options=0,2"
    // uses the same order as the expected string: stabiliser off, case 2.
    const std::string log = vel_testing::RunHost(
        {}, {"open=" + FixturePath("merged"), "options=0,2", "bgra=0=" + out.File("0.bgra")}, &code);
    ASSERT_EQ(code, 0) << log;
    EXPECT_EQ(frame->Packed(), ReadFileBytes(out.File("0.bgra")));
    // Equality with the library would also hold if the options had no effect on either side; this
    // check rules that out.
    EXPECT_NE(frame->Packed(), before);
    EXPECT_EQ(host_.Close(&file), 0);
}

// A child of this process running the program, with its arguments; pid 0 when there is none.
pid_t ChildRunning(const std::string& program, std::vector<std::string>* args) {
    // Walks the process table in /proc. Entries that are not process ids turn into 0 and are
    // passed over. A process that ends during the walk leaves its files unreadable, so its text is
    // empty and it is skipped as well.
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    pid_t found = 0;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The program name in parentheses may itself hold spaces and parentheses, so the fields
        // are read from behind the last one. From "812 (a b) c) S 790" the state S and the parent
        // 790 are taken.
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != getpid()) continue;
        // Arguments here are separated by zero bytes. Comparing the first word also passes over a
        // child that has been forked but not yet replaced by the program, as it still shows this
        // test's own command line.
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
        std::vector<std::string> words;
        std::string word;
        while (std::getline(cmdline, word, '\0')) words.push_back(word);
        if (words.empty() || words[0] != program) continue;
        args->assign(words.begin() + 1, words.end());
        found = pid;
    }
    closedir(proc);
    return found;
}

TEST_F(ClipSettingsTest, TheRealDialogEndedUnconfirmedLeavesNoAnswer) {
    setenv("VELMORA_INSTALL_LOCATION", DIALOG_PROGRAM_DIR, 1);
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, FixturePath("merged"), &bytes);
    MediaOptions options;
    int32_t result = -1;
    // The call returns only once the dialog has ended, so it runs on a thread of its own while
    // this one looks for the dialog. result and options belong to that thread until the join.
    std::thread host([&] { result = Prefs(file.ref, &options); });
    // The dialog waits for the user; end it without confirming once it runs.
    const std::string program = std::string(DIALOG_PROGRAM_DIR) + "/ImporterDialog";
    std::vector<std::string> args;
    pid_t dialog = 0;
    // Bounds the search at 20 seconds, so a dialog that never starts gives a failure and not an
    // endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((dialog = ChildRunning(program, &args)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    // Process id 0 must not reach kill: it would signal the test's whole process group.
    if (dialog != 0) kill(dialog, SIGTERM);
    // Joined before the first ASSERT, which can leave the function: destroying a thread that is
    // still joinable ends the program.
    host.join();
    ASSERT_NE(dialog, 0) << "the dialog never started";
    const std::vector<std::string> expected = {"normal", "1", "1", FixturePath("merged"), "arcx", "1"};
    EXPECT_EQ(args, expected);
    EXPECT_EQ(result, 0);
    // An ended dialog counts like one that wrote nothing: the call succeeds with the file's own
    // options and the changed flag set.
    EXPECT_EQ(Bytes(options), "1,0,1");
    EXPECT_FALSE(fs::exists(fs::symlink_status(share_)));
    EXPECT_EQ(host_.Close(&file), 0);
}

}  // namespace
