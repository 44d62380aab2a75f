/*
 * Runs FileClipFrameReader on a single clip and checks which source frames it hands out, what
 * timeline time they get and how speed-changed segments stretch them. Usually a clip is placed on
 * a track, SoloReader prepares the reader, and samples are pulled with NextSample or ReadAll. No
 * sample and no error together mean the end of the clip; an error, once returned, comes back on
 * later calls. The pool tests go on to Disconnect, since that is when a decoder is kept for reuse
 * or dropped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "CutOffHttpServer.h"
#include "LogCapture.h"
#include "ReaderFixtures.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/preview2/FileClipFrameReader.h"
#include "editor2/reader/DecoderPool.h"
#include "editor2/utils/Extradata.h"

namespace {

using vel::MediaSample;
using vel::OutputSettingKey;
using vel::TrackType;
using vel_testing::CaptureLog;
using vel_testing::FrameIndexOf;
using vel_testing::MakeClip;
using vel_testing::MakeTrack;
using vel_testing::SoloReader;
using vel_testing::TestMedia;

class FileClipFrameReaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vel::InitFFmpeg(); }

    // The clip placed alone on a track of its kind.
    std::shared_ptr<vel::FileClip> Placed(const std::shared_ptr<vel::FileClip>& clip) {
        // The fixture's reference keeps the track alive until after the readers, which are locals
        // of the test bodies, are gone.
        tracks_.push_back(MakeTrack(clip->GetTrackType(), {clip}));
        return clip;
    }

    std::vector<std::shared_ptr<vel::RenderTrack>> tracks_;
};

TEST_F(FileClipFrameReaderTest, StartBetweenKeyFramesDeliversTheLastFrameNotAfterItAtTheClipStart) {
    // 1517 ms lies between frames 45 (1500 ms) and 46 and between the key frames at 1 s and 2 s.
    SoloReader solo(Placed(MakeClip(TestMedia::kCoded30, 1517, 3000, TrackType::VIDEO)));
    ASSERT_EQ(solo.prepareError, nullptr);
    std::shared_ptr<MediaSample> first;
    CaptureLog([&] { ASSERT_EQ(solo.reader->NextSample(first), nullptr); });
    // An ASSERT inside the lambda leaves only the lambda, so this check is what stops the test
    // before a null sample is used.
    ASSERT_TRUE(first);
    EXPECT_EQ(FrameIndexOf(first), 45);
    EXPECT_EQ(first->GetMeta()->sourceTimeMs, 1500);
    // The clip starts at source time 1517, yet the frame from 1500 is placed at timeline 0 and not
    // at -17. The frame's pts follows the timeline as well.
    EXPECT_EQ(first->GetMeta()->mediaTimeMs, 0);
    EXPECT_EQ(first->GetFrame()->pts, 0);
    EXPECT_EQ(first->GetMeta()->clipIndex, 0);
    EXPECT_EQ(first->GetMeta()->fileIndex, 0);
    EXPECT_EQ(first->GetMeta()->fileCount, 1);
    EXPECT_EQ(first->GetMeta()->trackName, tracks_[0]->GetName());
}

TEST_F(FileClipFrameReaderTest, FrameAtTheClipEndIsDeliveredAndTheNextEndsTheClip) {
    SoloReader solo(Placed(MakeClip(TestMedia::kCoded30, 0, 1000, TrackType::VIDEO)));
    std::vector<std::shared_ptr<MediaSample>> samples;
    auto log = CaptureLog([&] { samples = solo.ReadAll(); });
    // Both ends count: 1000 ms at 30 frames per second is frame 30, so frames 0 to 30 make 31
    // samples.
    ASSERT_EQ(samples.size(), 31u);
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(FrameIndexOf(samples[i]), static_cast<int>(i));
    EXPECT_EQ(samples.back()->GetMeta()->mediaTimeMs, 1000);
    EXPECT_TRUE(log.Has("reached clip end time")) << log.out;
    // The end is kept: no sample and no error again.
    std::shared_ptr<MediaSample> after;
    EXPECT_EQ(solo.reader->NextSample(after), nullptr);
    EXPECT_FALSE(after);
}

TEST_F(FileClipFrameReaderTest, FileEndingBeforeTheClipEndsTheClipAtTheAssetEnd) {
    SoloReader solo(Placed(MakeClip(TestMedia::kCoded30, 5000, 8000, TrackType::VIDEO)));
    std::vector<std::shared_ptr<MediaSample>> samples;
    auto log = CaptureLog([&] { samples = solo.ReadAll(); });
    ASSERT_FALSE(samples.empty());
    // 5000 ms is frame 150. The file runs out after frame 179, at about 5967 ms and well before
    // 8000; the log line tells this end from the normal one.
    EXPECT_EQ(FrameIndexOf(samples.front()), 150);
    EXPECT_EQ(FrameIndexOf(samples.back()), 179);
    EXPECT_TRUE(log.Has("reached clip asset end"));
    EXPECT_FALSE(log.Has("reached clip end time"));
}

TEST_F(FileClipFrameReaderTest, SlowedSegmentRepeatsTheFrameAtItsRepeatRate) {
    // 25 fps: frames 40 ms apart, 100 ms apart on the timeline at scale 2.5; frame 10 lands on 1000.
    SoloReader solo(Placed(MakeClip(TestMedia::kCoded25, 0, 2000, TrackType::VIDEO, {{0, 800, 2.5, 30}})));
    // The 800 ms segment lasts 2000 ms at scale 2.5, which is 1200 ms more than in the source, so
    // the clip's end moves from 2000 to 3200.
    std::vector<std::shared_ptr<MediaSample>> samples;
    CaptureLog([&] { samples = solo.ReadAll(); });
    auto at1000 =
        std::find_if(samples.begin(), samples.end(), [](const auto& s) { return s->GetMeta()->mediaTimeMs == 1000; });
    ASSERT_NE(at1000, samples.end());
    ASSERT_GE(samples.end() - at1000, 4);
    struct Expected {
        int64_t media;
        int64_t delta;
        int frame;
    };
    // At repeat rate 30 the copies of frame 10 are 33.3 ms apart and land on 1033 and 1067 after
    // rounding; a third would fall on 1100, where frame 11 itself is due. The delta counts from
    // the decoded frame and is AV_NOPTS_VALUE on a sample that is not a copy.
    const Expected expected[] = {
        {1000, AV_NOPTS_VALUE, 10}, {1033, 33, 10}, {1067, 67, 10}, {1100, AV_NOPTS_VALUE, 11}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& sample = at1000[i];
        EXPECT_EQ(sample->GetMeta()->mediaTimeMs, expected[i].media);
        EXPECT_EQ(sample->GetMeta()->mediaTimeDeltaMs, expected[i].delta);
        EXPECT_EQ(FrameIndexOf(sample), expected[i].frame);
    }
    // A copy shares the decoded picture.
    EXPECT_EQ(at1000[1]->GetFrame(), at1000[0]->GetFrame());
    // After the slowed segment: no more copies.
    EXPECT_EQ(samples.back()->GetMeta()->mediaTimeMs, 2000 + 800 * 1.5);
}

TEST_F(FileClipFrameReaderTest, AudioInASpeedChangedSegmentBecomesSilenceOfTheStretchedLength) {
    SoloReader solo(Placed(MakeClip(TestMedia::kCoded30, 0, 2000, TrackType::AUDIO, {{0, 1000, 2.0, 0}})));
    ASSERT_EQ(solo.prepareError, nullptr);
    std::vector<std::shared_ptr<MediaSample>> samples;
    CaptureLog([&] { samples = solo.ReadAll(); });
    ASSERT_FALSE(samples.empty());
    int inside = 0;
    int outside = 0;
    for (const auto& sample : samples) {
        const AVFrame* frame = sample->GetFrame().get();
        const int64_t src = sample->GetMeta()->sourceTimeMs;
        EXPECT_EQ(frame->sample_rate, 48000);
        EXPECT_EQ(frame->format, AV_SAMPLE_FMT_FLTP);
        // Frames near an edge may lie partly in the segment, so 50 ms on either side of 1000 are
        // left out. Inside, 1024 samples at scale 2 become 2048 samples of silence.
        if (src >= 50 && src < 950) {
            ++inside;
            ASSERT_EQ(frame->nb_samples, 2048);
            const float* left = reinterpret_cast<const float*>(frame->extended_data[0]);
            EXPECT_TRUE(std::all_of(left, left + 2048, [](float v) { return v == 0.0f; }));
        } else if (src >= 1050 && src < 1900) {
            ++outside;
            EXPECT_EQ(frame->nb_samples, 1024);
        }
    }
    // A frame of 1024 samples lasts 21.3 ms at 48000 Hz, so the 900 ms window holds about 42 of
    // them and the bound leaves some slack.
    EXPECT_GT(inside, 30);
    EXPECT_GT(outside, 30);
}

TEST_F(FileClipFrameReaderTest, StreamWithoutAverageFrameRateCountsAsThirty) {
    EXPECT_EQ(vel::FileClipFrameReader::StampFrameRate({0, 0}), 30);
    EXPECT_EQ(vel::FileClipFrameReader::StampFrameRate({0, 1}), 30);
    EXPECT_EQ(vel::FileClipFrameReader::StampFrameRate({25, 1}), 25);
    // An audio stream declares no frame rate: a sample of a segment faster than the minimum scale
    // 0.5 is shown 1000 / (30 / 0.5) ms.
    SoloReader solo(Placed(MakeClip(TestMedia::kCoded30, 0, 2000, TrackType::AUDIO, {{0, 1000, 0.25, 0}}, 0, 0.5)));
    std::shared_ptr<MediaSample> sample;
    CaptureLog([&] { ASSERT_EQ(solo.reader->NextSample(sample), nullptr); });
    ASSERT_TRUE(sample);
    // The segment's scale of 0.25 is raised to 0.5, so the rate is 60 and 16.67 ms is cut to 16.
    // Without the minimum it would be 1000 / 120, or 8.
    EXPECT_EQ(sample->GetMeta()->scaledFrameDurationMs, 16);
}

TEST_F(FileClipFrameReaderTest, ReadErrorIsReturnedOnEveryCallAndItsDecoderIsNotPooled) {
    vel::DecoderPool pool;
    // A transfer that breaks off in the middle of the media data: a read error of the source,
    // not damaged bytes that reading could skip.
    const std::string path = vel_testing::TestMediaPath(TestMedia::kH264);
    // The output of cat is the file itself, so its length is the file size and the transfer breaks
    // off after 60 percent of it.
    vel_testing::CutOffHttpServer server(path, vel_testing::RunProgram({"cat", path}).size() * 6 / 10);
    auto clip = Placed(MakeClip(std::vector<std::string>{server.Url()}, 0, 4000, TrackType::VIDEO));
    SoloReader solo(clip, &pool);
    ASSERT_EQ(solo.prepareError, nullptr);
    std::shared_ptr<vel::Error> error;
    CaptureLog([&] { solo.ReadAll(&error); });
    ASSERT_NE(error, nullptr);
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<MediaSample> sample;
        EXPECT_EQ(solo.reader->NextSample(sample), error);
    }
    solo.reader->Disconnect();
    // A decoder that has met a read error stays out of the pool, so a later reader can't take it
    // over in that state.
    EXPECT_EQ(pool.Size(), 0u);
}

TEST_F(FileClipFrameReaderTest, HealthyDecoderGoesToThePoolOnDisconnect) {
    vel::DecoderPool pool;
    auto clip = Placed(MakeClip(TestMedia::kCoded30, 0, 1000, TrackType::VIDEO));
    SoloReader solo(clip, &pool);
    std::shared_ptr<MediaSample> sample;
    CaptureLog([&] { ASSERT_EQ(solo.reader->NextSample(sample), nullptr); });
    // Fetched before Disconnect, because the reader lets go of its output there and returns null
    // afterwards.
    auto output = solo.reader->GetOutput();
    solo.reader->Disconnect();
    EXPECT_EQ(solo.reader->GetOutput(), nullptr);
    ASSERT_EQ(pool.Size(), 1u);
    EXPECT_EQ(pool.Take(clip->GetUri(), "v:0"), output);
}

TEST_F(FileClipFrameReaderTest, ReaderSettingsReachTheDecoderUnderTheirDecoderKeys) {
    int context = 0;
    const vel::OutputSettings options = {
        {OutputSettingKey::kEnableVideoHwaccel, false},
        {OutputSettingKey::kCopyVideoHwaccel, false},
        {OutputSettingKey::kDecodeThreads, 1},
        {OutputSettingKey::kExtradata, vel::Extradata(reinterpret_cast<const uint8_t*>("nope"), 4)},
        {OutputSettingKey::kMaxOutputFrameCount, 3},
        {static_cast<OutputSettingKey>(20), static_cast<void*>(nullptr)},
        {static_cast<OutputSettingKey>(21), 7},
        {static_cast<OutputSettingKey>(22), static_cast<void*>(&context)},
        {static_cast<OutputSettingKey>(23), vel::kAuto},
    };
    // Nine settings go in and seven come out. Keys 20 to 23 don't survive under their own numbers:
    // the 7 given under 21 is found under 6, and the pointer given under 22 is found under
    // kVideoHwaccelContext.
    const vel::OutputSettings decoder = vel::FileClipFrameReader::DecoderSettings(options);
    std::vector<int> keys;
    for (const auto& [key, value] : decoder) keys.push_back(static_cast<int>(key));
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 5, 6, 7, 14}));
    EXPECT_EQ(vel::any_cast<int>(decoder.at(static_cast<OutputSettingKey>(6))), 7);
    EXPECT_EQ(vel::any_cast<void*>(decoder.at(OutputSettingKey::kVideoHwaccelContext)), &context);

    // Through a real connection: the output's decoder sees the mapped keys, its own extradata and
    // no frame-count limit.
    SoloReader solo(Placed(MakeClip(TestMedia::kCoded30, 0, 1000, TrackType::VIDEO)), nullptr, options);
    ASSERT_EQ(solo.prepareError, nullptr);
    const vel::OutputSettings& seen = solo.reader->GetOutput()->GetSettings();
    EXPECT_EQ(seen.count(OutputSettingKey::kMaxOutputFrameCount), 0u);
    EXPECT_EQ(vel::any_cast<int>(seen.at(OutputSettingKey::kDecodeThreads)), 1);
    EXPECT_EQ(vel::any_cast<vel::CodecOutputColorSpace>(seen.at(OutputSettingKey::kCodecOutputColorSpace)), vel::kAuto);
    const auto extradata = vel::any_cast<vel::Extradata>(seen.at(OutputSettingKey::kExtradata));
    // A size of 4 would mean that the bytes passed in the options had replaced the stream's own
    // extradata.
    EXPECT_NE(extradata.size, 4);
    std::shared_ptr<MediaSample> sample;
    CaptureLog([&] { ASSERT_EQ(solo.reader->NextSample(sample), nullptr); });
    EXPECT_EQ(FrameIndexOf(sample), 0);
}

TEST_F(FileClipFrameReaderTest, NewReaderHoldsNothing) {
    vel::OutputSettings options = {{OutputSettingKey::kDecodeThreads, 1}};
    // Construction alone gives the reader no source, output or connection. Disconnect and
    // DetachSource therefore have to accept a reader that has none of them.
    vel::FileClipFrameReader reader(MakeClip(TestMedia::kCoded30, 0, 1000, TrackType::VIDEO), nullptr, options);
    EXPECT_FALSE(reader.HasSource());
    EXPECT_EQ(reader.GetOutput(), nullptr);
    EXPECT_FALSE(reader.IsConnected());
    reader.Disconnect();  // nothing to do
    reader.DetachSource();
}

}  // namespace
