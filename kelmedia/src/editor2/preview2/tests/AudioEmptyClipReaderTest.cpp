/*
 * Drives the reader that turns an empty clip into silent audio, checking frame sizes, time stamps,
 * metadata and repositioning. Gap builds the clip, a test hands it to a reader, and ReadAll drains
 * that reader into lists that are compared with values worked out from the clip's span. A reader
 * keeps its position between calls, which is why the last test moves it before draining it again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "editor2/preview2/AudioEmptyClipReader.h"

namespace {

using vel::AudioEmptyClipReader;
using vel::EmptyClip;

std::shared_ptr<EmptyClip> Gap(double start, int64_t duration, double endCutscenes) {
    auto clip = std::make_shared<EmptyClip>(duration);
    clip->SetMediaStart(start);
    clip->SetEndCutscenes(endCutscenes);
    clip->SetTrackName("atrack_7");
    clip->SetIndex(3);
    return clip;
}

struct Read {
    std::vector<int> sizes;
    std::vector<int64_t> times;
};

Read ReadAll(AudioEmptyClipReader& reader) {
    Read read;
    // The bound turns a reader that never reports its end into a failed comparison instead of a
    // hang.
    for (int i = 0; i < 1000; ++i) {
        std::shared_ptr<vel::MediaSample> sample;
        EXPECT_EQ(reader.NextSample(sample), nullptr);
        if (!sample) break;
        const auto frame = sample->GetFrame();
        EXPECT_EQ(frame->format, AV_SAMPLE_FMT_FLTP);
        EXPECT_EQ(frame->pts, sample->GetMeta()->mediaTimeMs);
        read.sizes.push_back(frame->nb_samples);
        read.times.push_back(frame->pts);
    }
    return read;
}

struct Case {
    double start;
    int64_t duration;
    double endCutscenes;
    int rate;
    int fullFrames;
    std::vector<int> tail;
};

TEST(AudioEmptyClipReaderTest, SilenceFillsTheGapInFramesOfAtMost1024) {
    // The last endCutscenes milliseconds give no silence: 100 - 40 = 60 ms at 48 kHz is 2880
    // samples, two full frames of 1024 and a tail of 832. A transition as long as the gap leaves
    // no frame at all.
    const Case cases[] = {
        {5000, 100, 40, 48000, 2, {832}},
        {0, 1000, 0, 48000, 46, {895}},
        {0, 1000, 0, 44100, 43, {68}},
        {0, 100, 100, 48000, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.duration << "-" << c.endCutscenes << " @" << c.rate);
        AudioEmptyClipReader reader(Gap(c.start, c.duration, c.endCutscenes), c.rate, 3);
        const Read read = ReadAll(reader);
        std::vector<int> expected(c.fullFrames, 1024);
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(read.sizes, expected);
    }
}

TEST(AudioEmptyClipReaderTest, FramesCarryTheirTimelineTimeAndTheClipButNoSourceTime) {
    AudioEmptyClipReader reader(Gap(5000, 100, 40), 48000, 3);
    std::shared_ptr<vel::MediaSample> sample;
    std::vector<int64_t> times;
    // The comma drops the returned error, so the loop relies on the reader clearing the pointer at
    // its end.
    while (reader.NextSample(sample), sample) {
        const auto meta = sample->GetMeta();
        EXPECT_EQ(meta->trackName, "atrack_7");
        EXPECT_EQ(meta->clipIndex, 3);
        EXPECT_EQ(meta->sourceTimeMs, AV_NOPTS_VALUE);
        EXPECT_EQ(sample->GetFrame()->ch_layout.nb_channels, 2);
        const float* left = reinterpret_cast<const float*>(sample->GetFrame()->extended_data[0]);
        const float* right = reinterpret_cast<const float*>(sample->GetFrame()->extended_data[1]);
        for (int i = 0; i < sample->GetFrame()->nb_samples; ++i) ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f);
        times.push_back(meta->mediaTimeMs);
    }
    // 1024 samples last 21.33 ms, so 5021.33 and 5042.67 are rounded from the running total;
    // adding a whole 21 each time would give 5042.
    EXPECT_EQ(times, (std::vector<int64_t>{5000, 5021, 5043}));
}

TEST(AudioEmptyClipReaderTest, PositionPastTheEndEndsItAndResetStartsOver) {
    AudioEmptyClipReader reader(Gap(5000, 100, 40), 48000, 3);
    reader.SetPosition(6000);
    std::shared_ptr<vel::MediaSample> sample;
    reader.NextSample(sample);
    EXPECT_EQ(sample, nullptr);
    reader.Reset();
    EXPECT_EQ(ReadAll(reader).times, (std::vector<int64_t>{5000, 5021, 5043}));
    // The silence ends at 5060, so 10 ms remain: 480 samples.
    reader.SetPosition(5050);
    EXPECT_EQ(ReadAll(reader).sizes, (std::vector<int>{480}));
}

}  // namespace
