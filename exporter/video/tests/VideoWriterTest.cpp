// The export writer: its settings maps for every job setting, and files written through it from
// synthetic frames and a tone, checked with ffprobe and a walk over the MP4's top-level boxes.
#include "exporter/video/VideoWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <typeindex>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include "AudioFixtures.h"
#include "ProcessStatus.h"
#include "TempDir.h"
#include "TestMachineBudget.h"
#include "TestMedia.h"
#include "av_toolbox/ffmpeg_util.h"
#include "av_toolbox/frame_util.h"
#include "knife/MachineBudget.h"

namespace {

using vel::ExporterInfo;
using vel::InputSettingKey;
using vel::InputSettings;
using vel::MediaSample;
using vel::VideoWriter;

// A 2:1 picture whose sides are both multiples of 16, so it holds whole 16x16 macroblocks (12 by
// 6) and its 4:2:0 chroma halves without a remainder.
constexpr int kW = 192;
constexpr int kH = 96;
constexpr AVRational kFrameRate{30, 1};
constexpr AVRational kVideoTimeBase{1, 30000};
// With one tick per sample, an audio frame's pts is simply the count of samples before it.
constexpr AVRational kAudioTimeBase{1, 48000};

// The base job that the tests alter field by field. The settings tests repeat the bitrate as a
// literal and expect a GOP of 30 frames, so a change to these numbers has to be made there too.
std::shared_ptr<ExporterInfo> SoftwareJob(const std::string& path) {
    auto info = std::make_shared<ExporterInfo>();
    info->outputPath = path;
    info->width = kW;
    info->height = kH;
    info->videoBitrate = 400000;
    info->fps = 30;
    info->softwareEncoding = true;
    return info;
}

// An NV12 or planar 4:2:0 picture: a soft gradient that drifts a little each frame, so no frame
// looks like a cut.
std::shared_ptr<MediaSample> VideoFrame(int index, AVPixelFormat format = AV_PIX_FMT_NV12, int w = kW, int h = kH) {
    // Rows may be padded beyond the picture width, which is why every write below steps by
    // linesize and not by w.
    auto frame = vel::NewVideoAVFrame(w, h, format, 32);
    for (int y = 0; y < h; ++y) {
        // Luma stays between 60 and 155: x 100, y 50, index 3 gives 153 % 96 = 57, so 117. Raising
        // the index by one moves the whole pattern one pixel to the left.
        for (int x = 0; x < w; ++x)
            frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(60 + (x + y + index) % 96);
    }
    // NV12 has one chroma plane of interleaved U and V, so a row takes w bytes. The planar formats
    // have two planes with w / 2 bytes a row.
    const int chromaWidth = format == AV_PIX_FMT_NV12 ? w : w / 2;
    for (int plane = 1; plane < (format == AV_PIX_FMT_NV12 ? 2 : 3); ++plane) {
        // 128 is neutral chroma, so the picture is grey.
        for (int y = 0; y < h / 2; ++y) std::memset(frame->data[plane] + y * frame->linesize[plane], 128, chromaWidth);
    }
    frame->pts = index * 1000;  // 1/30000 per 1/30 s
    return std::make_shared<MediaSample>(frame);
}

// 48 kHz stereo planar float frames of 1024 samples: a tone over a little noise.
std::vector<std::shared_ptr<MediaSample>> ToneFrames(double seconds) {
    const auto pcm = vel_testing::Lavfi("sine=frequency=440,volume=0.5[a];anoisesrc=a=0.05[b];[a][b]amix=weights=1 1",
                                        48000, 2, "f32le", seconds);
    std::vector<std::shared_ptr<MediaSample>> samples;
    auto frames = vel_testing::MakeFrames(pcm, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 1024);
    for (size_t i = 0; i < frames.size(); ++i) {
        // A shorter frame ends the list, so callers get full frames alone. A tone of 0.1 s is 4800
        // samples: four frames come out and the last 704 samples are left off.
        if (frames[i]->nb_samples != 1024) break;
        // Counted in samples to match kAudioTimeBase: frame 3 starts at 3072.
        frames[i]->pts = static_cast<int64_t>(i) * 1024;
        samples.push_back(std::make_shared<MediaSample>(frames[i]));
    }
    return samples;
}

// The exporter's calls: video input, audio input (unless left out), start, frames, finish.
void WriteJob(const std::shared_ptr<ExporterInfo>& info, int frames, bool withAudio,
              const vel::InputSettingsCallback& videoCallback = nullptr,
              const vel::InputSettingsCallback& writerCallback = nullptr, AVPixelFormat format = AV_PIX_FMT_NV12) {
    VideoWriter writer(info);
    // Both callbacks go in before the inputs are set up, because the video one runs inside
    // SetupVideoInput and would otherwise miss its map.
    if (videoCallback) writer.SetVideoInputSettingsCallback(videoCallback);
    if (writerCallback) writer.SetWriterSettingsCallback(writerCallback);
    writer.SetupVideoInput(format, !info->softwareEncoding, &kVideoTimeBase, &kFrameRate);
    if (withAudio) writer.SetupAudioInput(AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 64000, &kAudioTimeBase);
    auto error = writer.Start();
    // A fatal assertion leaves this helper but not the test that called it. The caller goes on and
    // probes whatever file is there, so one failure here can bring more after it.
    ASSERT_EQ(error, nullptr) << *error;
    // The extra 0.1 s makes up for the partial frame that ToneFrames leaves off, so the tone
    // reaches past the last picture. 75 pictures need 120000 samples, and 2.6 s gives 121 full
    // frames, or 123904 samples.
    const auto tone = ToneFrames(frames / 30.0 + 0.1);
    size_t audio = 0;
    // The tone is fed even when withAudio is false; the writer then accepts the samples and drops
    // them. An audio frame goes in when it starts before the current picture ends, compared by
    // cross-multiplying to stay in integers. For picture 0 the bound is 48000: frames 0 and 1 (0
    // and 30720) pass, frame 2 (61440) waits for picture 1.
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(writer.AppendVideo(VideoFrame(i, format, info->width, info->height)), nullptr);
        // Audio up to the end of this video frame.
        while (audio < tone.size() && static_cast<int64_t>(audio) * 1024 * 30 < (i + 1) * 48000LL) {
            auto audioError = writer.AppendAudio(tone[audio++]);
            ASSERT_EQ(audioError, nullptr) << *audioError;
        }
    }
    error = writer.Finish();
    ASSERT_EQ(error, nullptr) << *error;
}

// Lists the four-letter types of the file's outermost boxes in order, without going into any of
// them. A box starts with a 32-bit big-endian size, which counts the header as well, followed by
// its type.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
    const std::vector<uint8_t> d = vel_testing::ReadFileBytes(path);
    std::vector<std::string> boxes;
    size_t at = 0;
    while (at + 8 <= d.size()) {
        uint64_t size = (uint64_t(d[at]) << 24) | (uint64_t(d[at + 1]) << 16) | (uint64_t(d[at + 2]) << 8) | d[at + 3];
        // A size of 1 means that the real size is the 64-bit big-endian number after the type, as
        // a large mdat needs.
        if (size == 1 && at + 16 <= d.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i) size = (size << 8) | d[at + 8 + i];
        } else if (size == 0) {
            // A size of 0 means that the box runs to the end of the file.
            size = d.size() - at;
        }
        boxes.emplace_back(reinterpret_cast<const char*>(&d[at + 4]), 4);
        // A size smaller than its own header is malformed, and a zero would keep the walk on the
        // same spot for ever. The type has been recorded by then, so it still shows in the result.
        if (size < 8) break;
        at += size;
    }
    return boxes;
}

// Key, value type and value of every entry, for comparing whole maps.
struct Entry {
    // The type counts in the comparison as well as the text: an int 41 and a string "41" are
    // different settings, since whoever reads the map has to cast to the type that was stored.
    std::type_index type;
    std::string value;
    bool operator==(const Entry& o) const { return type == o.type && value == o.value; }
};
using EntryMap = std::map<InputSettingKey, Entry>;

// Prints the type next to the value, so a failed comparison also shows a setting that has the
// right text but the wrong type.
std::ostream& operator<<(std::ostream& os, const EntryMap& map) {
    for (const auto& [key, entry] : map) os << key << "(" << entry.type.name() << ")=" << entry.value << " ";
    return os;
}

// T must be exactly the type the writer stores, not one that converts to it; a bitrate expected as
// a 64-bit number would not match one stored as int.
template <typename T>
Entry Typed(const std::string& value) {
    return Entry{std::type_index(typeid(T)), value};
}

// Turns a setting into text by trying each type it knows, as a cast out of an any has to name the
// type held. Enums become their numbers, so expected values go through std::to_string too. A
// setting of a new type reads "?" until it gets a branch here.
std::string Text(const vel::any& value) {
    const std::type_index type(value.type());
    if (type == typeid(bool)) return vel::any_cast<bool>(value) ? "true" : "false";
    if (type == typeid(int)) return std::to_string(vel::any_cast<int>(value));
    if (type == typeid(unsigned long long)) return std::to_string(vel::any_cast<unsigned long long>(value));
    if (type == typeid(AVCodecID)) return std::to_string(vel::any_cast<AVCodecID>(value));
    if (type == typeid(AVPixelFormat)) return std::to_string(vel::any_cast<AVPixelFormat>(value));
    if (type == typeid(AVSampleFormat)) return std::to_string(vel::any_cast<AVSampleFormat>(value));
    if (type == typeid(AVColorSpace)) return std::to_string(vel::any_cast<AVColorSpace>(value));
    if (type == typeid(AVColorRange)) return std::to_string(vel::any_cast<AVColorRange>(value));
    if (type == typeid(AVColorPrimaries)) return std::to_string(vel::any_cast<AVColorPrimaries>(value));
    if (type == typeid(AVColorTransferCharacteristic)) {
        return std::to_string(vel::any_cast<AVColorTransferCharacteristic>(value));
    }
    if (type == typeid(std::string)) return vel::any_cast<std::string>(value);
    if (type == typeid(AVRational)) {
        const auto r = vel::any_cast<AVRational>(value);
        return std::to_string(r.num) + "/" + std::to_string(r.den);
    }
    if (type == typeid(std::map<std::string, std::string>)) {
        // std::map iterates in key order, so the text does not depend on the order in which tags
        // were added.
        std::string text;
        for (const auto& [k, v] : vel::any_cast<std::map<std::string, std::string>>(value)) text += k + "=" + v + ";";
        return text;
    }
    return "?";
}

// Takes a copy as text, so tests can compare it after the callback has returned and the writer has
// moved on.
EntryMap Entries(const InputSettings& settings) {
    EntryMap map;
    for (const auto& [key, value] : settings) map.emplace(key, Entry{std::type_index(value.type()), Text(value)});
    return map;
}

// Compares the whole map for all sixteen combinations, so a setting that is missing, extra or of
// another type fails as surely as a wrong value. A key added to the writer's map must be added
// here as well.
TEST(VideoWriterTest, VideoSettingsForEveryJobSetting) {
    // Each bit is one switch: combination 5 is software with a chosen preset, neither compatible
    // nor spherical.
    for (int combination = 0; combination < 16; ++combination) {
        const bool software = combination & 1;
        const bool compatible = combination & 2;
        const bool preset = combination & 4;
        const bool spherical = combination & 8;
        // The writer in this test is set up but never started, so the path is just a filler.
        auto info = SoftwareJob("unused.mp4");
        info->softwareEncoding = software;
        info->forceCompatibleProfile = compatible;
        info->sphericalMetadata = spherical;
        if (preset) info->encoderPreset = std::make_shared<std::string>("slow");

        EntryMap expected{
            {InputSettingKey::kCodecID, Typed<AVCodecID>(std::to_string(AV_CODEC_ID_H264))},
            {InputSettingKey::kVideoWidth, Typed<int>(std::to_string(kW))},
            {InputSettingKey::kVideoHeight, Typed<int>(std::to_string(kH))},
            {InputSettingKey::kVideoBitrate, Typed<int>("400000")},
            {InputSettingKey::kVideoLevel, Typed<int>("41")},
            {InputSettingKey::kVideoGopSize, Typed<int>("30")},
            {InputSettingKey::kEnableVideoHwaccel, Typed<bool>(software ? "false" : "true")},
            {InputSettingKey::kVideoThreads, Typed<int>("0")},
            {InputSettingKey::kTimebase, Typed<AVRational>("1/30000")},
            {InputSettingKey::kVideoFramerate, Typed<AVRational>("30/1")},
            {InputSettingKey::kVideoPixelFormat,
             Typed<AVPixelFormat>(std::to_string(software ? AV_PIX_FMT_NV12 : AV_PIX_FMT_VIDEOTOOLBOX))},
            {InputSettingKey::kVideoColorSpace, Typed<AVColorSpace>(std::to_string(AVCOL_SPC_SMPTE170M))},
            {InputSettingKey::kVideoColorRange, Typed<AVColorRange>(std::to_string(AVCOL_RANGE_MPEG))},
            {InputSettingKey::kVideoColorPrimaries, Typed<AVColorPrimaries>(std::to_string(AVCOL_PRI_BT709))},
            {InputSettingKey::kVideoColorTransfer,
             Typed<AVColorTransferCharacteristic>(std::to_string(AVCOL_TRC_BT709))},
        };
        // The level is already in the map as 41, and insert_or_assign replaces it; emplace would
        // leave the old value in place.
        if (compatible && software) {
            expected.insert_or_assign(InputSettingKey::kVideoProfile, Typed<std::string>("high"));
            expected.insert_or_assign(InputSettingKey::kVideoLevel, Typed<int>("50"));
        }
        // In hardware the compatible profile is a flag of its own: the level stays 41 and no
        // profile is named.
        if (compatible && !software) {
            expected.insert_or_assign(InputSettingKey::kForceVideotoolbox4KAlbumCompatible, Typed<bool>("true"));
        }
        // A hardware job has no preset entry, even when the job names a preset.
        if (software) {
            expected.insert_or_assign(InputSettingKey::kVideoPreset, Typed<std::string>(preset ? "slow" : "veryfast"));
        }
        if (spherical) {
            expected.insert_or_assign(InputSettingKey::kSphericalProjection, Typed<std::string>("equirectangular"));
            expected.insert_or_assign(InputSettingKey::kStereoType, Typed<std::string>("mono"));
        }

        VideoWriter writer(info);
        EntryMap seen;
        int calls = 0;
        // The map is handed over by reference during SetupVideoInput, so seen is filled as soon as
        // that call returns. The counter makes sure it is offered exactly once.
        writer.SetVideoInputSettingsCallback([&](InputSettings& settings) {
            ++calls;
            seen = Entries(settings);
        });
        writer.SetupVideoInput(software ? AV_PIX_FMT_NV12 : AV_PIX_FMT_VIDEOTOOLBOX, !software, &kVideoTimeBase,
                               &kFrameRate);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen, expected) << "software " << software << " compatible " << compatible << " preset " << preset
                                  << " spherical " << spherical << "\nseen:     " << seen << "\nexpected: " << expected;
    }
}

// From 3840x1920 on the encoder runs fewer threads than x264's automatic count: on 16 cores
// thirteen, from 5760x2880 on fourteen; a share of that on fewer cores, more on more.
TEST(VideoWriterTest, LargePicturesBoundTheEncodersThreadsByTheMachine) {
    struct Case {
        int cores;
        int width, height;
        const char* threads;
    };
    // The 16-core rows sit on both sides of each size step: height 1918 still gives 0, which
    // leaves the count to x264, and 1920 gives 13. The other rows fit the same share rounded up:
    // 13/16 of 8 cores is 6.5, so 7, and 14/16 of 4 cores is 3.5, so 4.
    for (const Case& c :
         {Case{16, 3840, 1918, "0"}, Case{16, 3840, 1920, "13"}, Case{16, 5760, 2878, "13"},
          Case{16, 5760, 2880, "14"}, Case{16, 7680, 3840, "14"}, Case{4, 3840, 1920, "4"}, Case{4, 5760, 2880, "4"},
          Case{8, 3840, 1920, "7"}, Case{8, 1920, 960, "0"}, Case{32, 3840, 1920, "26"}, Case{32, 5760, 2880, "28"}}) {
        // Stands in for the real machine while it is in scope, so it has to exist before the
        // writer sets up its input. Without it the expected counts would depend on the computer
        // that runs the test.
        const vel_testing::TestMachineBudget machine(knife::MachineBudget(c.cores, int64_t(16) << 30));
        auto info = SoftwareJob("unused.mp4");
        info->width = c.width;
        info->height = c.height;
        VideoWriter writer(info);
        EntryMap seen;
        writer.SetVideoInputSettingsCallback([&](InputSettings& settings) { seen = Entries(settings); });
        writer.SetupVideoInput(AV_PIX_FMT_NV12, false, &kVideoTimeBase, &kFrameRate);
        SCOPED_TRACE(testing::Message() << c.cores << " cores, " << c.width << "x" << c.height);
        EXPECT_EQ(seen.at(InputSettingKey::kVideoThreads), Typed<int>(c.threads));
    }
}

// These settings are seen through the writer callback of a job that runs to its end, so each of
// the twelve pairs of mode and tag set writes a short file under its own name.
TEST(VideoWriterTest, ContainerSettingsForEveryFragmentModeAndTagSet) {
    const vel_testing::TempDir dir;
    struct Tags {
        const char* make;
        const char* model;
        const char* comment;
        const char* expected;  // the kMetadata entry as text, empty when there is none
    };
    // Expected texts list the keys alphabetically, as Text prints them. In the first set no tag is
    // given, and the map must then have no kMetadata entry at all, not an empty one.
    const Tags tagSets[] = {{nullptr, nullptr, nullptr, ""},
                            {"Velmora", nullptr, nullptr, "make=Velmora;"},
                            {nullptr, nullptr, "shot at dawn", "comment=shot at dawn;"},
                            {"Velmora", "ARC X", "shot at dawn", "comment=shot at dawn;make=Velmora;model=ARC X;"}};
    int file = 0;
    for (int fragmented : {0, 1, 2}) {
        for (const Tags& tags : tagSets) {
            auto info = SoftwareJob(dir.File("c" + std::to_string(file++) + ".mp4"));
            info->fragmentedMp4 = fragmented;
            if (tags.make) info->make = std::make_shared<std::string>(tags.make);
            if (tags.model) info->model = std::make_shared<std::string>(tags.model);
            if (tags.comment) info->comment = std::make_shared<std::string>(tags.comment);
            // The job holds a mode number but the setting is a bool: 1 alone turns it on, and 2
            // reads false just like 0.
            EntryMap expected{{InputSettingKey::kFragmentedMp4, Typed<bool>(fragmented == 1 ? "true" : "false")}};
            if (*tags.expected) {
                expected.emplace(InputSettingKey::kMetadata, Typed<std::map<std::string, std::string>>(tags.expected));
            }
            EntryMap seen;
            WriteJob(info, 2, false, nullptr, [&](InputSettings& settings) { seen = Entries(settings); });
            EXPECT_EQ(seen, expected) << "fragmented " << fragmented << "\nseen:     " << seen
                                      << "\nexpected: " << expected;
        }
    }
}

// Follows both callbacks to the finished file: the GOP size must reach the encoder, and the title
// must reach the container although the job itself has no tags.
TEST(VideoWriterTest, CallbackChangesReachTheEncoderAndTheFile) {
    const vel_testing::TempDir dir;
    auto info = SoftwareJob(dir.File("changed.mp4"));
    WriteJob(
        info, 30, false, [](InputSettings& settings) { settings[InputSettingKey::kVideoGopSize] = 10; },
        [](InputSettings& settings) {
            settings[InputSettingKey::kMetadata] = std::map<std::string, std::string>{{"title", "from the studio"}};
        });
    // Positions of the keyframes in the order ffprobe lists the frames. With a GOP of 10, thirty
    // frames give 0, 10 and 20; the job's own 30 would give 0 alone.
    std::vector<int> keys;
    const auto frames = vel_testing::Probe(info->outputPath, "frame", "key_frame", "v:0");
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].at("key_frame") == "1") keys.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(keys, (std::vector<int>{0, 10, 20}));
    const auto tags = vel_testing::Probe(info->outputPath, "format_tags", "title");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].at("tag:title"), "from the studio");
}

// What ffprobe reports about one file. A stream that is absent leaves its map empty, and a test
// that then asks for a field with at() fails by exception.
struct Probed {
    std::map<std::string, std::string> video;
    std::map<std::string, std::string> audio;
    std::vector<int> keyFrames;
    int frameCount = 0;
    std::map<std::string, std::string> sideData;
};

Probed ProbeFile(const std::string& path) {
    Probed p;
    const auto video = vel_testing::Probe(path, "stream", "codec_name,profile,level,width,height", "v:0");
    if (!video.empty()) p.video = video[0];
    const auto audio = vel_testing::Probe(path, "stream", "codec_name,sample_rate,channels,bit_rate", "a:0");
    if (!audio.empty()) p.audio = audio[0];
    const auto frames = vel_testing::Probe(path, "frame", "key_frame", "v:0");
    p.frameCount = static_cast<int>(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].at("key_frame") == "1") p.keyFrames.push_back(static_cast<int>(i));
    }
    // Projection and stereo type may come in separate records, so they are merged into one map.
    // Keys present in several records, such as side_data_type, keep the last value.
    for (const auto& record : vel_testing::Probe(path, "stream_side_data", "side_data_type,projection,type", "v:0")) {
        for (const auto& [k, v] : record) p.sideData[k] = v;
    }
    return p;
}

TEST(VideoWriterTest, WrittenFileCarriesTheExportSettings) {
    const vel_testing::TempDir dir;
    auto info = SoftwareJob(dir.File("plain.mp4"));
    info->make = std::make_shared<std::string>("Velmora");
    info->model = std::make_shared<std::string>("ARC X");
    info->comment = std::make_shared<std::string>("shot at dawn");
    // The writer prints the tags it sets to stdout, so the output is captured around the whole
    // job. A failed assertion in WriteJob returns here normally, which means the capture is closed
    // in that case too.
    const std::string log = [&] {
        testing::internal::CaptureStdout();
        WriteJob(info, 75, true);
        return testing::internal::GetCapturedStdout();
    }();

    const Probed p = ProbeFile(info->outputPath);
    EXPECT_EQ(p.video.at("codec_name"), "h264");
    EXPECT_EQ(p.video.at("level"), "41");
    EXPECT_EQ(p.video.at("width"), std::to_string(kW));
    EXPECT_EQ(p.frameCount, 75);
    // 75 frames with a GOP of 30. A scene-cut keyframe would show up here as an extra entry, which
    // is why the test pictures change so little.
    EXPECT_EQ(p.keyFrames, (std::vector<int>{0, 30, 60}));
    EXPECT_EQ(p.audio.at("codec_name"), "aac");
    EXPECT_EQ(p.audio.at("sample_rate"), "48000");
    EXPECT_EQ(p.audio.at("channels"), "2");
    // The encoder aims at a bitrate and does not hit it exactly; 15 percent allows 54400 to 73600.
    EXPECT_NEAR(std::stod(p.audio.at("bit_rate")), 64000, 64000 * 0.15);
    EXPECT_TRUE(p.sideData.empty()) << "no spherical marks unless asked";

    const auto boxes = TopLevelBoxes(info->outputPath);
    // A plain MP4 describes all its samples in a single moov, while a fragmented one adds a moof
    // for each fragment.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moov"), 1);

    for (const char* line :
         {"set metadata: comment=shot at dawn", "set metadata: make=Velmora", "set metadata: model=ARC X"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    const auto tags = vel_testing::Probe(info->outputPath, "format_tags", "comment,make,model");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].at("tag:comment"), "shot at dawn");
    EXPECT_EQ(tags[0].at("tag:make"), "Velmora");
    EXPECT_EQ(tags[0].at("tag:model"), "ARC X");
}

TEST(VideoWriterTest, CompatibleProfileAndSphericalMarks) {
    const vel_testing::TempDir dir;
    auto info = SoftwareJob(dir.File("compatible.mp4"));
    info->forceCompatibleProfile = true;
    info->sphericalMetadata = true;
    // 31 frames is the shortest job in which a GOP of 30 shows a second keyframe.
    WriteJob(info, 31, true);
    const Probed p = ProbeFile(info->outputPath);
    EXPECT_EQ(p.video.at("profile"), "High");
    // The compatible profile raises the level to 5.0 even for this small picture, which gets 4.1
    // otherwise.
    EXPECT_EQ(p.video.at("level"), "50");
    EXPECT_EQ(p.keyFrames, (std::vector<int>{0, 30}));
    EXPECT_EQ(p.sideData.at("projection"), "equirectangular");
    // ffprobe's name for the stereo type that the settings call "mono".
    EXPECT_EQ(p.sideData.at("type"), "2D");
}

TEST(VideoWriterTest, OnlyFragmentModeOneWritesMovieFragments) {
    const vel_testing::TempDir dir;
    for (int fragmented : {0, 1, 2}) {
        auto info = SoftwareJob(dir.File("f" + std::to_string(fragmented) + ".mp4"));
        info->fragmentedMp4 = fragmented;
        // At a GOP of 30 the 100 frames hold four keyframes, long enough for a fragmented file to
        // be split more than once.
        WriteJob(info, 100, true);
        const auto boxes = TopLevelBoxes(info->outputPath);
        const auto moofs = std::count(boxes.begin(), boxes.end(), "moof");
        if (fragmented == 1) {
            EXPECT_GE(moofs, 2) << "fragment mode 1";
        } else {
            EXPECT_EQ(moofs, 0) << "fragment mode " << fragmented;
        }
        // Every mode gives a file that decodes to all its frames.
        EXPECT_EQ(ProbeFile(info->outputPath).frameCount, 100) << "fragment mode " << fragmented;
    }
}

TEST(VideoWriterTest, AudioWithoutAnAudioInputIsDroppedQuietly) {
    const vel_testing::TempDir dir;
    auto info = SoftwareJob(dir.File("silent.mp4"));
    VideoWriter writer(info);
    writer.SetupVideoInput(AV_PIX_FMT_NV12, false, &kVideoTimeBase, &kFrameRate);
    ASSERT_EQ(writer.Start(), nullptr);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(writer.AppendVideo(VideoFrame(i)), nullptr);
        // No audio input was set up, yet the call must report success: callers may send sound
        // without asking first whether the job has any.
        EXPECT_EQ(writer.AppendAudio(ToneFrames(0.1).front()), nullptr);
    }
    ASSERT_EQ(writer.Finish(), nullptr);
    // A second finish, as the error step does after a failed one, leaves the file as it was.
    const auto before = vel_testing::ReadFileBytes(info->outputPath);
    // The result is left unchecked on purpose: a repeated call may report what it likes as long as
    // the bytes on disk stay the same.
    writer.Finish();
    EXPECT_EQ(vel_testing::ReadFileBytes(info->outputPath), before);
    // The audio stream must be absent altogether, not present and empty.
    EXPECT_TRUE(vel_testing::Probe(info->outputPath, "stream", "codec_type", "a").empty());
    EXPECT_EQ(ProbeFile(info->outputPath).frameCount, 5);
}

TEST(VideoWriterTest, HardwareEncodingFailsToStartWithTheEncoderError) {
    // No NVIDIA encoder can open here: Start hands back the encoder's own error.
    const vel_testing::TempDir dir;
    auto info = SoftwareJob(dir.File("hardware.mp4"));
    info->softwareEncoding = false;
    VideoWriter writer(info);
    writer.SetupVideoInput(AV_PIX_FMT_VIDEOTOOLBOX, true, &kVideoTimeBase, &kFrameRate);
    writer.SetupAudioInput(AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 64000, &kAudioTimeBase);
    const auto error = writer.Start();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->domain, vel::kFFmpegEncoderErrorDomain);
    EXPECT_NE(error->desc.find("open encoder failed"), std::string::npos) << error->desc;
    // Dropping a writer whose start failed is quiet.
}

// Both the code and the domain must match, since an encoder's own failure carries another domain.
// A null error, meaning success, gives false. The domains are C strings, so they are compared by
// content and not by pointer.
bool IsOutOfMemory(const std::shared_ptr<vel::Error>& error) {
    return error && error->code == AVERROR(ENOMEM) && std::strcmp(error->domain, vel::kFFmpegErrorDomain) == 0;
}

// A software encode that would not fit in the address space left does not start, and says memory
// ran out; one that fits starts, and a hardware encode keeps its encoder's own error.
TEST(VideoWriterTest, AnEncodeThatDoesNotFitTheAddressSpaceSaysMemoryRanOut) {
    // The third figure limits the address space to 2 GiB, while the second keeps 16 GiB of memory,
    // so the address space is what runs short.
    const vel_testing::TestMachineBudget machine(knife::MachineBudget(16, int64_t(16) << 30, int64_t(2) << 30));
    struct Case {
        int width, height;
        bool software;
        bool outOfMemory;
    };
    // The large software encode is refused, the small one starts, and the large hardware one fails
    // for its encoder and not for memory, although its picture is just as big.
    for (const Case& c : {Case{5760, 2880, true, true}, Case{kW, kH, true, false}, Case{5760, 2880, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.software ? " software" : " hardware"));
        const vel_testing::TempDir dir;
        auto info = SoftwareJob(dir.File("out.mp4"));
        info->width = c.width;
        info->height = c.height;
        info->softwareEncoding = c.software;
        VideoWriter writer(info);
        writer.SetupVideoInput(c.software ? AV_PIX_FMT_NV12 : AV_PIX_FMT_VIDEOTOOLBOX, !c.software, &kVideoTimeBase,
                               &kFrameRate);
        const auto error = writer.Start();
        EXPECT_EQ(IsOutOfMemory(error), c.outOfMemory) << (error ? error->desc : "started");
        if (c.outOfMemory) {
            // A refused job must not leave an empty or partial file behind.
            EXPECT_FALSE(std::filesystem::exists(info->outputPath));
        }
        // Exactly one of the three cases starts, the small software one. This also catches a
        // hardware job that starts unexpectedly, which the memory check alone would let through.
        EXPECT_EQ(error == nullptr, c.software && !c.outOfMemory);
        if (!error) {
            EXPECT_EQ(writer.Finish(), nullptr);
        }
    }
}

// Starts a 5.7K encode on fourteen threads where the address space ends a little past what is
// mapped, while the machine's budget knows no limit: 0 when x264's failed open said memory ran out.
int StartBeyondTheAddressSpace() {
    const vel_testing::TestMachineBudget machine(knife::MachineBudget(16, int64_t(16) << 30));
    const vel_testing::TempDir dir;
    auto info = SoftwareJob(dir.File("out.mp4"));
    info->width = 5760;
    info->height = 2880;
    VideoWriter writer(info);
    writer.SetupVideoInput(AV_PIX_FMT_NV12, false, &kVideoTimeBase, &kFrameRate);
    // Measured after the set-up and right before Start, so that what is already mapped does not
    // use up the margin. 256 MiB holds about ten 4:2:0 pictures of 5760x2880, at 24883200 bytes
    // each, which is too little for an encoder on fourteen threads.
    const rlimit limit{rlim_t(vel_testing::ProcessStatusKb("VmSize") * 1024 + (int64_t(256) << 20)), RLIM_INFINITY};
    // The limit stays on the process after this function returns, so it may only be called in a
    // child process. The codes 2, 3 and 4 tell apart a limit that could not be set, a start that
    // succeeded and a failure of another kind.
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    const auto error = writer.Start();
    if (!error) return 3;
    return IsOutOfMemory(error) ? 0 : 4;
}

TEST(VideoWriterDeathTest, AnEncoderThatCannotOpenForMemorySaysMemoryRanOut) {
#ifdef VEL_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes terabytes of address space";
#endif
    // In this style the child runs the test binary afresh instead of going on from a fork, so it
    // does not inherit the state of threads that earlier tests started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The function's result becomes the child's exit code. _Exit leaves at once, without running
    // exit handlers or static destructors under the tight limit.
    EXPECT_EXIT(std::_Exit(StartBeyondTheAddressSpace()), testing::ExitedWithCode(0), "");
}

// FFmpeg's messages at warning level and above, collected while installed.
class FFmpegWarnings {
public:
    FFmpegWarnings() {
        vel::InitFFmpeg();  // installs the product's callback once; this one goes over it
        // Lines left by an earlier collector are dropped before the callback goes in, while
        // nothing can be adding to them.
        Lines().clear();
        av_log_set_callback(&Collect);
    }
    // Puts back the product's callback by name, not whatever was installed before, so collectors
    // must not be nested.
    ~FFmpegWarnings() { av_log_set_callback(&vel::FFmpegLogCallback); }
    std::vector<std::string> Take() {
        // Encoder threads may still be logging, so the copy is made under the lock. The lines stay
        // in the list until the next collector is created.
        std::lock_guard<std::mutex> lock(Mutex());
        return Lines();
    }

private:
    // FFmpeg's log callback has no argument for a user's own object, so the lock and the lines are
    // static and shared by all collectors.
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Collect(void*, int level, const char* fmt, va_list vl) {
        // The low byte is the severity, and higher bits can carry a colour for the terminal.
        // Larger numbers are less severe, so anything above the warning level is skipped.
        if ((level & 0xff) > AV_LOG_WARNING) return;
        // Longer messages are cut at 1023 characters. The text is formatted before the lock is
        // taken, so threads wait for each other just for the append.
        char text[1024];
        std::vsnprintf(text, sizeof text, fmt, vl);
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().push_back(text);
    }
};

// The encoder's level for each output size and rate, and what a player reads from the file.
TEST(VideoWriterTest, LevelIsTheLowestWhoseLimitsHoldForTheOutput) {
    struct Case {
        int width, height, fps;
        // H.264 counts ten per level and HEVC thirty, so 41 and 123 both mean level 4.1.
        int h264, hevc;  // level_idc, general_level_idc
    };
    // 4.1 is the floor, which even 640x320 gets. Above that the rate matters as well as the size:
    // 1920x960 is 7200 macroblocks, so 30 fps needs 216000 a second and fits the 245760 of level
    // 4.1, while 60 fps needs 432000 and moves to 4.2.
    const Case cases[] = {
        {640, 320, 30, 41, 123},   {640, 320, 60, 41, 123},   {1920, 960, 30, 41, 123},  {1920, 960, 60, 42, 123},
        {2880, 1440, 30, 50, 150}, {2880, 1440, 60, 51, 150}, {3840, 1920, 30, 51, 150}, {3840, 1920, 60, 52, 153},
        {5760, 2880, 30, 60, 180}, {5760, 2880, 60, 60, 180},
    };
    const vel_testing::TempDir dir;
    for (const Case& c : cases) {
        const AVRational rate{c.fps, 1};
        // Scaled with the rate so that one frame always lasts 1000 ticks: 1/60000 at 60 fps. The
        // pts of a test frame is therefore right at both rates.
        const AVRational timeBase{1, c.fps * 1000};
        EXPECT_EQ(vel::H264LevelFor(c.width, c.height, rate), c.h264) << c.width << "x" << c.height << "@" << c.fps;
        EXPECT_EQ(vel::HevcLevelFor(c.width, c.height, rate), c.hevc) << c.width << "x" << c.height << "@" << c.fps;
        for (bool hevc : {false, true}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.fps) +
                         (hevc ? " hevc" : " h264"));
            auto info = SoftwareJob(dir.File("level.mp4"));
            info->width = c.width;
            info->height = c.height;
            info->fps = c.fps;
            info->videoBitrate = 2000000;
            VideoWriter writer(info);
            int levelSetting = 0;
            // The codec is switched here, after the writer has already put the H.264 level in the
            // map. The file must still end up with the HEVC level, so the writer has to work it
            // out again for the codec it finds afterwards.
            writer.SetVideoInputSettingsCallback([&](InputSettings& settings) {
                if (hevc) settings[InputSettingKey::kCodecID] = AV_CODEC_ID_HEVC;
                settings[InputSettingKey::kVideoPreset] = std::string("ultrafast");
                levelSetting = vel::any_cast<int>(settings[InputSettingKey::kVideoLevel]);
            });
            writer.SetupVideoInput(AV_PIX_FMT_YUV420P, false, &timeBase, &rate);
            EXPECT_EQ(levelSetting, c.h264) << "the callback sees the H.264 level";
            std::vector<std::string> warnings;
            std::string x265Log;
            {
                // Two channels are watched: FFmpeg's messages go through its log callback, while
                // x265 writes straight to stderr. Both have to be in place before Start, because
                // the encoder is opened there.
                FFmpegWarnings collect;
                testing::internal::CaptureStderr();
                auto error = writer.Start();
                const int frames = 3;
                // An error ends the loop without an assertion. Returning at this point would leave
                // the stderr capture open, and GoogleTest allows one capture at a time.
                for (int i = 0; !error && i < frames; ++i) {
                    auto sample = VideoFrame(i, AV_PIX_FMT_YUV420P, c.width, c.height);
                    sample->GetFrame()->pts = i * 1000;
                    error = writer.AppendVideo(sample);
                }
                // Called even after a failed append, so the file is closed and the last messages
                // are in before the captures are read.
                auto finished = writer.Finish();
                x265Log = testing::internal::GetCapturedStderr();
                warnings = collect.Take();
                std::string said;
                for (const std::string& line : warnings) said += line;
                ASSERT_EQ(error, nullptr) << *error << "\n" << said;
                ASSERT_EQ(finished, nullptr) << *finished << "\n" << said;
            }
            // A level too low for the picture makes the encoder warn while it still writes the
            // file, so success alone would not show it.
            for (const std::string& line : warnings) {
                EXPECT_EQ(line.find("level"), std::string::npos) << line;
            }
            std::istringstream lines(x265Log);
            for (std::string line; std::getline(lines, line);) {
                const bool warning =
                    line.find("[warning]") != std::string::npos || line.find("[error]") != std::string::npos;
                // "evel" matches both "Level" and "level". Lines below warning are let through,
                // because x265 also names the level in its ordinary information.
                EXPECT_FALSE(warning && line.find("evel") != std::string::npos) << line;
            }
            const auto probed = vel_testing::Probe(info->outputPath, "stream", "codec_name,level", "v:0");
            ASSERT_EQ(probed.size(), 1u);
            EXPECT_EQ(probed[0].at("codec_name"), hevc ? "hevc" : "h264");
            EXPECT_EQ(probed[0].at("level"), std::to_string(hevc ? c.hevc : c.h264));
        }
    }
}

// Whether the bytes hold an MP4 colour box of the nclx kind.
bool HasColourBox(const std::string& path) {
    // In a colr box the kind follows the box type directly, so the two names form one run of eight
    // bytes. The string is built from iterators and keeps zero bytes, which lets the search cover
    // the whole file.
    const auto bytes = vel_testing::ReadFileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    return text.find("colrnclx") != std::string::npos;
}

// The four colour tags of the first video stream, as ffprobe names them.
std::vector<std::string> ColourTags(const std::string& path) {
    const auto probed =
        vel_testing::Probe(path, "stream", "color_space,color_range,color_primaries,color_transfer", "v:0");
    // Anything but exactly one video stream gives an empty list, which never equals a set of four
    // expected tags.
    if (probed.size() != 1) return {};
    auto get = [&](const char* key) {
        auto it = probed[0].find(key);
        // A tag that ffprobe leaves out gets a word of its own, so the list keeps its four places
        // and the failure shows which one is absent.
        return it == probed[0].end() ? std::string("missing") : it->second;
    };
    return {get("color_space"), get("color_range"), get("color_primaries"), get("color_transfer")};
}

// The file's video as a raw bitstream: its colour tags then come from the parameter sets alone.
std::string RawBitstream(const std::string& mp4, bool hevc) {
    const std::string out = mp4 + (hevc ? ".hevc" : ".h264");
    int code = -1;
    // The stream is copied, not encoded again, so the encoder's tags stay as they were. MP4 keeps
    // the parameter sets in the sample description; the filter moves them into the stream, where a
    // raw file needs them.
    vel_testing::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", mp4, "-map", "0:v:0", "-c", "copy",
                             "-bsf:v", hevc ? "hevc_mp4toannexb" : "h264_mp4toannexb", "-f", hevc ? "hevc" : "h264",
                             out},
                            &code);
    // An empty path means that ffmpeg failed; the caller checks for it before probing.
    return code == 0 ? out : std::string();
}

TEST(VideoWriterTest, ExportSaysWhichColoursItHoldsInTheContainerAndTheBitstream) {
    struct Case {
        bool hevc;
        AVPixelFormat format;
        AVColorPrimaries primaries;  // of the source; unspecified for an untagged one
        AVColorTransferCharacteristic transfer;
        // In the order ColourTags returns them: matrix, range, primaries, transfer.
        std::vector<std::string> expected;
    };
    // The matrix is smpte170m in every row. The range follows the pixel format: YUVJ420P is full
    // range, "pc", and the others are "tv". Primaries and transfer are taken over from the source,
    // as in the BT.2020 row, and an untagged source counts as bt709.
    const Case cases[] = {
        {false,
         AV_PIX_FMT_YUV420P,
         AVCOL_PRI_UNSPECIFIED,
         AVCOL_TRC_UNSPECIFIED,
         {"smpte170m", "tv", "bt709", "bt709"}},
        {true, AV_PIX_FMT_YUV420P, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED, {"smpte170m", "tv", "bt709", "bt709"}},
        {false, AV_PIX_FMT_NV12, AVCOL_PRI_BT709, AVCOL_TRC_BT709, {"smpte170m", "tv", "bt709", "bt709"}},
        {false, AV_PIX_FMT_YUVJ420P, AVCOL_PRI_BT709, AVCOL_TRC_BT709, {"smpte170m", "pc", "bt709", "bt709"}},
        {true,
         AV_PIX_FMT_YUVJ420P,
         AVCOL_PRI_UNSPECIFIED,
         AVCOL_TRC_UNSPECIFIED,
         {"smpte170m", "pc", "bt709", "bt709"}},
        {false,
         AV_PIX_FMT_YUV420P,
         AVCOL_PRI_BT2020,
         AVCOL_TRC_ARIB_STD_B67,
         {"smpte170m", "tv", "bt2020", "arib-std-b67"}},
        {true,
         AV_PIX_FMT_YUV420P,
         AVCOL_PRI_SMPTE170M,
         AVCOL_TRC_SMPTE170M,
         {"smpte170m", "tv", "smpte170m", "smpte170m"}},
    };
    const vel_testing::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hevc ? "hevc " : "h264 ") + av_get_pix_fmt_name(c.format) + " source " +
                     av_color_primaries_name(c.primaries) + "/" + av_color_transfer_name(c.transfer));
        auto info = SoftwareJob(dir.File("colour" + std::to_string(n++) + ".mp4"));
        info->colorPrimaries = c.primaries;
        info->colorTransfer = c.transfer;
        WriteJob(
            info, 3, false,
            [&](InputSettings& settings) {
                if (c.hevc) settings[InputSettingKey::kCodecID] = AV_CODEC_ID_HEVC;
            },
            nullptr, c.format);
        // The container and the bitstream each carry the tags, and a player may trust either one.
        // ffprobe on the MP4 could hide a gap in one of them, so the colour box and the raw stream
        // are checked separately.
        EXPECT_EQ(ColourTags(info->outputPath), c.expected) << "container";
        EXPECT_TRUE(HasColourBox(info->outputPath));
        const std::string raw = RawBitstream(info->outputPath, c.hevc);
        ASSERT_FALSE(raw.empty());
        EXPECT_EQ(ColourTags(raw), c.expected) << "bitstream";
    }
}

}  // namespace
