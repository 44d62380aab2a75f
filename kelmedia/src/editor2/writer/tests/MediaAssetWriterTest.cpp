// The media asset writer end to end: synthetic frames encoded with libx264/libx265 (and FFmpeg's
// MPEG-4 and AAC encoders), written to MP4 and checked with ffprobe, an MP4 box walk and a decode.
#include "editor2/writer/MediaAssetWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "EncoderTestUtil.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "WriterTestUtil.h"
#include "editor2/writer/MediaAssetWriterFrameInput.h"

namespace {

using vel::InputSettingKey;
using vel::InputSettings;
using vel::MediaAssetWriter;
using vel::MediaAssetWriterFrameInput;
using vel::MediaSample;

constexpr int kW = 160;
constexpr int kH = 96;

// A 1/30000 time base holds both frame rates used here in whole ticks: 30 fps is 1000 per frame,
// 30000/1001 is 1001. The output stream asks for the same base, so the times in the file are the
// numbers the tests put in.
InputSettings VideoInputSettings(AVCodecID codec, AVRational frameRate) {
    auto settings = vel_testing::VideoSettings(codec, kW, kH, frameRate, {1, 30000});
    settings[InputSettingKey::kOutStreamTimebase] = AVRational{1, 30000};
    return settings;
}

// The index picks the picture and, times the duration, the timestamp: frame 3 at 1001 ticks each
// starts at 3003.
std::shared_ptr<MediaSample> VideoSample(int index, int64_t duration) {
    return std::make_shared<MediaSample>(vel_testing::MakeVideoFrame(kW, kH, index, index * duration));
}

// Writes `frames` frames through one video input; every step must succeed.
void WriteVideo(const std::string& path, const InputSettings& writerSettings, const InputSettings& inputSettings,
                int frames, int64_t duration) {
    auto writer = std::make_shared<MediaAssetWriter>(path, "mp4", writerSettings);
    auto input = std::make_shared<MediaAssetWriterFrameInput>(inputSettings);
    writer->AddInput(input);
    // Assertions in a helper leave only the helper, so after a failure the calling test still goes
    // on to its own checks.
    auto error = writer->StartWriting();
    // error->desc is evaluated only when the assertion fails, so a null error is not dereferenced.
    ASSERT_EQ(error, nullptr) << error->desc;
    for (int i = 0; i < frames; ++i) ASSERT_EQ(input->AppendFrame(VideoSample(i, duration)), nullptr) << i;
    ASSERT_EQ(writer->FinishWriting(), nullptr);
}

// One codec and frame rate with what the file must show for it. duration is one frame in 1/30000
// ticks and has to agree with frameRate.
struct CodecCase {
    AVCodecID codec;
    const char* name;
    const char* tag;  // the sample entry's name
    AVRational frameRate;
    int64_t duration;
};

class WrittenFileTest : public testing::TestWithParam<CodecCase> {};

TEST_P(WrittenFileTest, PacketDurationsAndTimesInTheFile) {
    const CodecCase& c = GetParam();
    const vel_testing::TempDir dir;
    const std::string path = dir.File("out.mp4");
    WriteVideo(path, {}, VideoInputSettings(c.codec, c.frameRate), 15, c.duration);

    const auto streams =
        vel_testing::Probe(path, "stream", "codec_name,codec_tag_string,time_base,avg_frame_rate,nb_frames,width");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_name"), c.name);
    EXPECT_EQ(streams[0].at("codec_tag_string"), c.tag);
    EXPECT_EQ(streams[0].at("time_base"), "1/30000");
    EXPECT_EQ(streams[0].at("nb_frames"), "15");
    EXPECT_EQ(streams[0].at("width"), std::to_string(kW));
    EXPECT_EQ(streams[0].at("avg_frame_rate"), std::to_string(c.frameRate.num) + "/" + std::to_string(c.frameRate.den));
    const auto packets = vel_testing::Probe(path, "packet", "duration", "v:0");
    ASSERT_EQ(packets.size(), 15u);
    // The last packet counts too, though no later timestamp shows its length.
    for (const auto& packet : packets) EXPECT_EQ(packet.at("duration"), std::to_string(c.duration));

    // Decoded back: every frame, at its time, with its picture.
    int num = 0, den = 0;
    const auto frames = vel_testing::DecodeVideo(path, &num, &den);
    ASSERT_EQ(frames.size(), 15u);
    ASSERT_EQ(den, 30000);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(frames[i].pts, i * c.duration);
        const double expected = vel_testing::MeanLuma(*vel_testing::MakeVideoFrame(kW, kH, i, 0));
        EXPECT_NEAR(frames[i].meanLuma, expected, 2.0) << "frame " << i;
    }
}

// The second rate of each codec is the NTSC one, where a duration rounded to 1000 would drift from
// the true 1001 by a tick per frame. The HEVC rows expect hvc1, the tag Init sets for MP4.
INSTANTIATE_TEST_SUITE_P(Codecs, WrittenFileTest,
                         testing::Values(CodecCase{AV_CODEC_ID_H264, "h264", "avc1", {30, 1}, 1000},
                                         CodecCase{AV_CODEC_ID_H264, "h264", "avc1", {30000, 1001}, 1001},
                                         CodecCase{AV_CODEC_ID_HEVC, "hevc", "hvc1", {30, 1}, 1000},
                                         CodecCase{AV_CODEC_ID_HEVC, "hevc", "hvc1", {30000, 1001}, 1001}));

TEST(MediaAssetWriterTest, ClampedLevelReachesTheFile) {
    const vel_testing::TempDir dir;
    for (bool force : {true, false}) {
        auto settings = VideoInputSettings(AV_CODEC_ID_H264, {30, 1});
        // H.264 levels are stored times ten, so 51 is level 5.1. With the compatibility key the
        // file must say 50, and without it 51 has to come through untouched, which shows that the
        // key does the clamping.
        settings[InputSettingKey::kVideoLevel] = 51;
        settings[InputSettingKey::kForceVideotoolbox4KAlbumCompatible] = force;
        const std::string path = dir.File(force ? "forced.mp4" : "plain.mp4");
        WriteVideo(path, {}, settings, 3, 1000);
        const auto streams = vel_testing::Probe(path, "stream", "level");
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].at("level"), force ? "50" : "51");
    }
}

TEST(MediaAssetWriterTest, QscaleSetsTheQualityOfTheFile) {
    // FFmpeg's MPEG-4 encoder follows fixed quality (libx264 rates by CRF): a finer scale gives a
    // clearly larger stream.
    const vel_testing::TempDir dir;
    std::map<int, long> bitRates;
    for (int qscale : {2, 20}) {
        auto settings = VideoInputSettings(AV_CODEC_ID_MPEG4, {30, 1});
        settings[InputSettingKey::kVideoQscale] = qscale;
        const std::string path = dir.File("q" + std::to_string(qscale) + ".mp4");
        WriteVideo(path, {}, settings, 10, 1000);
        const auto streams = vel_testing::Probe(path, "stream", "codec_name,bit_rate");
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].at("codec_name"), "mpeg4");
        bitRates[qscale] = std::stol(streams[0].at("bit_rate"));
    }
    EXPECT_GT(bitRates[2], 3 * bitRates[20]) << bitRates[2] << " vs " << bitRates[20];
}

TEST(MediaAssetWriterTest, PanoramaMarksAndTagsInTheFile) {
    const vel_testing::TempDir dir;
    const std::string path = dir.File("panorama.mp4");
    InputSettings writerSettings;
    // Inserted in this order, applied in tag order.
    writerSettings[InputSettingKey::kMetadata] =
        std::map<std::string, std::string>{{"make", "y"}, {"comment", "x"}, {"title", "t"}};
    auto settings = VideoInputSettings(AV_CODEC_ID_H264, {30, 1});
    // The value has to be a std::string: a bare literal would be stored as const char* and fail
    // the cast in ParseSetting.
    settings[InputSettingKey::kSphericalProjection] = std::string("equirectangular");
    settings[InputSettingKey::kStereoType] = std::string("mono");
    testing::internal::CaptureStdout();
    WriteVideo(path, writerSettings, settings, 3, 1000);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t comment = out.find("set metadata: comment=x");
    const size_t make = out.find("set metadata: make=y");
    const size_t title = out.find("set metadata: title=t");
    ASSERT_NE(comment, std::string::npos);
    ASSERT_NE(make, std::string::npos);
    ASSERT_NE(title, std::string::npos);
    EXPECT_LT(comment, make);
    EXPECT_LT(make, title);
    // Encoder keys are not the input's: one line each.
    EXPECT_NE(out.find("MediaAssetWriterFrameInput ignore unsuported setting: kCodecID"), std::string::npos);

    const auto sideData = vel_testing::Probe(path, "stream_side_data", "side_data_type,projection,type", "v:0");
    std::map<std::string, std::string> marks;
    // Each kind of side data is a record of its own, and a field appears only where it applies, so
    // the two marks are gathered from separate records.
    for (const auto& record : sideData) {
        if (record.count("projection")) marks["projection"] = record.at("projection");
        if (record.count("type")) marks["stereo"] = record.at("type");
    }
    EXPECT_EQ(marks["projection"], "equirectangular");
    // mono is handed to FFmpeg as 2D, the name the probe gives back.
    EXPECT_EQ(marks["stereo"], "2D");
    // Every tag reaches the file, also those MP4 has no box of its own for ("make").
    const auto format = vel_testing::Probe(path, "format_tags", "comment,make,title");
    ASSERT_EQ(format.size(), 1u);
    EXPECT_EQ(format[0].at("tag:comment"), "x");
    EXPECT_EQ(format[0].at("tag:make"), "y");
    EXPECT_EQ(format[0].at("tag:title"), "t");
}

// With the projection alone stereoType_ stays empty, and Init then skips the marks entirely
// instead of writing half of them.
TEST(MediaAssetWriterTest, NoMarksWithoutBothTexts) {
    const vel_testing::TempDir dir;
    const std::string path = dir.File("flat.mp4");
    auto settings = VideoInputSettings(AV_CODEC_ID_H264, {30, 1});
    settings[InputSettingKey::kSphericalProjection] = std::string("equirectangular");
    WriteVideo(path, {}, settings, 3, 1000);
    EXPECT_TRUE(vel_testing::Probe(path, "stream_side_data", "side_data_type", "v:0").empty());
}

// Pins two facts about the linked FFmpeg: global headers put the parameter sets in the stream's
// header, and allowed flushes let WriteNewFragment pass a null packet.
TEST(MediaAssetWriterTest, Mp4MuxerAlreadyDeclaresGlobalHeaderAndFlush) {
    const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
    ASSERT_NE(mp4, nullptr);
    EXPECT_TRUE(mp4->flags & AVFMT_GLOBALHEADER);
    EXPECT_TRUE(mp4->flags & AVFMT_ALLOW_FLUSH);
}

// What the writer is asked for and the layout the file must then have. An empty videoSamples
// stands for a file without movie fragments, even where fragmented is true.
struct FragmentCase {
    bool fragmented;
    const char* format;
    int framesPerFragment;  // 0: not set
    int frames;
    std::vector<uint32_t> videoSamples;  // per movie fragment; empty: not fragmented
    bool defaultLine;
};

class FragmentTest : public testing::TestWithParam<FragmentCase> {};

TEST_P(FragmentTest, FragmentsStartAtTheFrameCounts) {
    const FragmentCase& c = GetParam();
    const vel_testing::TempDir dir;
    const std::string path = dir.File(std::string("frag.") + c.format);
    InputSettings writerSettings;
    writerSettings[InputSettingKey::kFragmentedMp4] = c.fragmented;
    auto settings = VideoInputSettings(AV_CODEC_ID_H264, {30, 1});
    // A cut runs before the frame is encoded. With delayed packets, frames from before the cut
    // would land after it and the sample counts would not match.
    settings[InputSettingKey::kVideoTune] = std::string("zerolatency");  // one packet per frame at once
    if (c.framesPerFragment) settings[InputSettingKey::kFramesPerFragment] = c.framesPerFragment;

    testing::internal::CaptureStdout();
    auto writer = std::make_shared<MediaAssetWriter>(path, c.format, writerSettings);
    auto input = std::make_shared<MediaAssetWriterFrameInput>(settings);
    writer->AddInput(input);
    ASSERT_EQ(writer->StartWriting(), nullptr);
    // Both lines looked for are logged by the end of StartWriting, so the capture can stop before
    // the frames.
    const std::string out = testing::internal::GetCapturedStdout();
    for (int i = 0; i < c.frames; ++i) ASSERT_EQ(input->AppendFrame(VideoSample(i, 1000)), nullptr);
    ASSERT_EQ(writer->FinishWriting(), nullptr);

    // The writer has to announce fragments exactly when the file is expected to hold some; for mov
    // it must not, although the setting is on.
    EXPECT_EQ(out.find("output fragmented mp4: yes") != std::string::npos, !c.videoSamples.empty());
    EXPECT_EQ(out.find("use default fragment size: 90 video frames") != std::string::npos, c.defaultLine);
    const auto layout = vel_testing::ReadMp4Layout(path);
    // mvex in the movie header is what tells a player to expect fragments.
    EXPECT_EQ(layout.hasMvex, !c.videoSamples.empty());
    std::vector<uint32_t> samples;
    for (const auto& moof : layout.moofs) {
        ASSERT_EQ(moof.size(), 1u);
        samples.push_back(moof[0].sampleCount);
    }
    EXPECT_EQ(samples, c.videoSamples);
    EXPECT_EQ(vel_testing::Probe(path, "packet", "pts", "v:0").size(), static_cast<size_t>(c.frames));
}

// Unset means the default of 90: 200 frames are cut before frames 90 and 180, which gives 90, 90
// and 20. At 30, 100 frames are cut before 30, 60 and 90, and the last 10 go out when the file is
// finished. The plain file ignores the size it is given, and so does mov.
INSTANTIATE_TEST_SUITE_P(Layouts, FragmentTest,
                         testing::Values(FragmentCase{true, "mp4", 0, 200, {90, 90, 20}, true},
                                         FragmentCase{true, "mp4", 30, 100, {30, 30, 30, 10}, false},
                                         FragmentCase{false, "mp4", 30, 100, {}, false},
                                         FragmentCase{true, "mov", 30, 100, {}, false}));

// A video input and an audio input of one writer: 90 video frames and 141 audio frames of 1024
// samples (3 s each).
struct AudioVideoWriter {
    explicit AudioVideoWriter(const std::string& path, bool fragmented) {
        InputSettings writerSettings;
        writerSettings[InputSettingKey::kFragmentedMp4] = fragmented;
        auto videoSettings = VideoInputSettings(AV_CODEC_ID_H264, {30, 1});
        videoSettings[InputSettingKey::kVideoTune] = std::string("zerolatency");
        // Only the video input gets a fragment size; Init turns the count off for audio in any
        // case.
        videoSettings[InputSettingKey::kFramesPerFragment] = 30;
        writer = std::make_shared<MediaAssetWriter>(path, "mp4", writerSettings);
        video = std::make_shared<MediaAssetWriterFrameInput>(videoSettings);
        audio = std::make_shared<MediaAssetWriterFrameInput>(vel_testing::AudioSettings());
        writer->AddInput(video);
        writer->AddInput(audio);
    }
    std::shared_ptr<vel::Error> AppendVideo(int i) { return video->AppendFrame(VideoSample(i, 1000)); }
    std::shared_ptr<vel::Error> AppendAudio(int i) {
        auto frame = vel_testing::MakeAudioFrame(1024, 48000, i * 1024, i * 1024);
        return audio->AppendFrame(std::make_shared<MediaSample>(frame));
    }
    static constexpr int kVideoFrames = 90;
    // 141 frames are 144384 samples, or 3.008 s at 48000 Hz; 140 would end just short of the
    // video's 3 s.
    static constexpr int kAudioFrames = 141;

    std::shared_ptr<MediaAssetWriter> writer;
    std::shared_ptr<MediaAssetWriterFrameInput> video;
    std::shared_ptr<MediaAssetWriterFrameInput> audio;
};

// A type with no packets has no entry, so at() in the callers throws instead of giving 0.
std::map<std::string, long> PacketsPerType(const std::string& path) {
    std::map<std::string, long> counts;
    for (const auto& packet : vel_testing::Probe(path, "packet", "codec_type")) ++counts[packet.at("codec_type")];
    return counts;
}

TEST(MediaAssetWriterTest, AudioNeverEndsAFragment) {
    const vel_testing::TempDir dir;
    const std::string path = dir.File("av.mp4");
    AudioVideoWriter av(path, true);
    ASSERT_EQ(av.writer->StartWriting(), nullptr);
    // In time order, so that the interleaving releases packets as they come.
    int audioIndex = 0;
    for (int i = 0; i < AudioVideoWriter::kVideoFrames; ++i) {
        ASSERT_EQ(av.AppendVideo(i), nullptr);
        // This is audioIndex * 1024 / 48000 < (i + 1) / 30, multiplied out to stay in integers:
        // audio that starts before the end of video frame i. After frame 0 that lets in audio
        // frames 0 and 1, since 2048 * 30 = 61440 is no longer below 48000.
        while (audioIndex < AudioVideoWriter::kAudioFrames && audioIndex * 1024 * 30 < (i + 1) * 48000) {
            ASSERT_EQ(av.AppendAudio(audioIndex++), nullptr);
        }
    }
    while (audioIndex < AudioVideoWriter::kAudioFrames) ASSERT_EQ(av.AppendAudio(audioIndex++), nullptr);
    ASSERT_EQ(av.writer->FinishWriting(), nullptr);

    // Cuts before video frames 30 and 60 only (audio at its frame 90 would add one): three fragments.
    const auto layout = vel_testing::ReadMp4Layout(path);
    EXPECT_TRUE(layout.hasMvex);
    EXPECT_EQ(layout.moofs.size(), 3u);
    const auto counts = PacketsPerType(path);
    EXPECT_EQ(counts.at("video"), AudioVideoWriter::kVideoFrames);
    // At least, because the AAC encoder's own delay can add a packet when it is drained.
    EXPECT_GE(counts.at("audio"), AudioVideoWriter::kAudioFrames);
}

// Each input has its own encoder and counters; what the two threads share is the muxer, whose
// mutex orders their packets.
TEST(MediaAssetWriterTest, InputsAppendFromTheirOwnThreads) {
    const vel_testing::TempDir dir;
    const std::string path = dir.File("threads.mp4");
    AudioVideoWriter av(path, false);
    ASSERT_EQ(av.writer->StartWriting(), nullptr);
    std::thread videoThread([&] {
        for (int i = 0; i < AudioVideoWriter::kVideoFrames; ++i) EXPECT_EQ(av.AppendVideo(i), nullptr);
    });
    std::thread audioThread([&] {
        for (int i = 0; i < AudioVideoWriter::kAudioFrames; ++i) EXPECT_EQ(av.AppendAudio(i), nullptr);
    });
    // Both threads have to be done first: FinishWriting drains the very encoders they feed and
    // then closes the output.
    videoThread.join();
    audioThread.join();
    ASSERT_EQ(av.writer->FinishWriting(), nullptr);
    const auto counts = PacketsPerType(path);
    EXPECT_EQ(counts.at("video"), AudioVideoWriter::kVideoFrames);
    EXPECT_GE(counts.at("audio"), AudioVideoWriter::kAudioFrames);
    int num = 0, den = 0;
    EXPECT_EQ(vel_testing::DecodeVideo(path, &num, &den).size(), static_cast<size_t>(AudioVideoWriter::kVideoFrames));
}

// The first input fails while opening its encoder, so the second is never initialised and no
// output is opened.
TEST(MediaAssetWriterTest, FailedStartLeavesAWriterThatMayBeFinishedAndDestroyed) {
    const vel_testing::TempDir dir;
    const std::string path = dir.File("never.mp4");
    auto writer = std::make_shared<MediaAssetWriter>(path, "mp4", InputSettings{});
    auto failing = VideoInputSettings(AV_CODEC_ID_MPEG4, {30, 1});
    failing[InputSettingKey::kEnableVideoHwaccel] = true;  // no NVIDIA encoder for MPEG-4
    auto first = std::make_shared<MediaAssetWriterFrameInput>(failing);
    auto second = std::make_shared<MediaAssetWriterFrameInput>(VideoInputSettings(AV_CODEC_ID_H264, {30, 1}));
    writer->AddInput(first);
    writer->AddInput(second);
    testing::internal::CaptureStdout();
    auto error = writer->StartWriting();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, -3);
    EXPECT_EQ(out.find("Open FFmpegEncoder:"), std::string::npos);  // the second input never opened
    // Appending and finishing fail with errors; the process goes on.
    EXPECT_NE(second->AppendFrame(VideoSample(0, 1000)), nullptr);
    // Neither input has a stream, so each Finish answers with the input's own error domain.
    auto finished = writer->FinishWriting();
    ASSERT_NE(finished, nullptr);
    EXPECT_STREQ(finished->domain, vel::kMediaAssetWriterInputErrorDomain);
    writer.reset();
    // Muxer::Open, which creates the file, was never reached.
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST(MediaAssetWriterTest, UnwritableOutputFailsTheStart) {
    auto writer = std::make_shared<MediaAssetWriter>("/nonexistent-folder/out.mp4", "mp4", InputSettings{});
    auto input = std::make_shared<MediaAssetWriterFrameInput>(VideoInputSettings(AV_CODEC_ID_H264, {30, 1}));
    writer->AddInput(input);
    auto error = writer->StartWriting();
    ASSERT_NE(error, nullptr);
    // The folder does not exist, so the code is the one avio_open2 gives, passed up through
    // Muxer::Open.
    EXPECT_EQ(error->code, AVERROR(ENOENT));
    EXPECT_STREQ(error->domain, vel::kFFmpegErrorDomain);
    // The header was never written: once the encoder hands out packets, they are refused.
    std::shared_ptr<vel::Error> refused;
    // libx264 holds back frames for lookahead and reordering, so the first appends succeed without
    // a packet to write. The loop stops at the first refusal and gives up after 60 frames.
    for (int i = 0; i < 60 && !refused; ++i) refused = input->AppendFrame(VideoSample(i, 1000));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->code, AVERROR(EINVAL));
    // Init did succeed here, so Finish really drains the encoder, and its remaining packets are
    // refused in the same way.
    EXPECT_NE(writer->FinishWriting(), nullptr);
}

// kVideoWidth means something to an input's encoder but not to the writer, whose constructor must
// report it and carry on. StartWriting never runs, so no FinishWriting is due.
TEST(MediaAssetWriterTest, UnknownWriterKeysAreLoggedAndIgnored) {
    InputSettings settings;
    settings[InputSettingKey::kVideoWidth] = 5;
    const vel_testing::TempDir dir;
    testing::internal::CaptureStderr();
    MediaAssetWriter writer(dir.File("x.mp4"), "mp4", settings);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid key: kVideoWidth"), std::string::npos);
}

TEST(MediaAssetWriterDeathTest, DestroyingAWriterThatIsWritingEndsTheProcess) {
    // In this style the child runs the test program anew instead of going on from a fork, which
    // matters once encoder threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement has to die at writer.reset(). If the start fails, the early return ends it
    // alive, and that fails the test too.
    EXPECT_DEATH(
        {
            // The dying child cannot clean up after itself: its folder goes before the end.
            const vel_testing::TempDir dir;
            auto writer = std::make_shared<MediaAssetWriter>(dir.File("cut.mp4"), "mp4", InputSettings{});
            auto input = std::make_shared<MediaAssetWriterFrameInput>(VideoInputSettings(AV_CODEC_ID_H264, {30, 1}));
            writer->AddInput(input);
            if (writer->StartWriting() != nullptr) return;
            input->AppendFrame(VideoSample(0, 1000));
            std::filesystem::remove_all(dir.path());
            writer.reset();
        },
        vel_testing::RegexLiteral(
            "CHECK_MSG(writingFinished_) failed: You must FinishWriting if you have started writing."));
    // The condition is matched as it is spelled in the constructor, down to the spacing of itr!=,
    // so reformatting that line there breaks this test.
    EXPECT_DEATH(
        {
            auto settings = VideoInputSettings(AV_CODEC_ID_H264, {30, 1});
            settings.erase(InputSettingKey::kTimebase);
            MediaAssetWriterFrameInput input(settings);
        },
        vel_testing::RegexLiteral(
            "CHECK_MSG(itr!= inputSettings_.end()) failed: MediaAssetWriterFrameInput: timebase must be set in "
            "setting."));
}

}  // namespace
