/*
 * Feeds the video and audio rebuilders unit times as a reader would stamp them and checks which
 * output timestamps each unit gets. Speeds are duration factors, so 2.0 repeats units and 0.5
 * drops them. A dropped video unit comes back with an empty list, a dropped audio unit as null,
 * and the tests treat the two differently for that reason. Across units and segments the
 * timestamps must rise by one frame duration at a time, without holes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "exporter/util/audioPtsRebuild.h"
#include "exporter/util/videoPtsRebuild.h"

namespace {

using vel::AudioPtsRebuild;
using vel::RebuildTime;
using vel::VideoPtsRebuild;

// Unit n of footage at `fps`, in whole ms as the readers stamp it.
int64_t FrameTimeMs(int n, double fps) { return static_cast<int64_t>(n * 1000.0 / fps); }
// Start of audio unit n at 48 kHz, cut to whole ms: units 1, 2 and 3 begin at 21, 42 and 64.
int64_t AudioFrameTimeMs(int n) { return static_cast<int64_t>(n * 1024 * 1000.0 / 48000); }

// At the default 30 fps the 1/30000 time base makes one output frame 1000 units, the step that the
// tests below expect. `frameStep` is the number of source units per output frame.
VideoPtsRebuild MakeVideo(double frameStep, float exportFps = 30.0f) {
    VideoPtsRebuild rebuild;
    const AVRational tb{1, 30000};
    rebuild.SetTimeBase(&tb);
    rebuild.SetFps(exportFps);
    rebuild.SetRate(frameStep);
    return rebuild;
}

TEST(PtsRebuildTest, FrameDurationsFollowTimeBaseAndRate) {
    VideoPtsRebuild video;
    EXPECT_EQ(video.UpdateFrameDuration(), 1000);
    const AVRational tb90k{1, 90000};
    // 90000 / 25 gives the 3600 units expected below.
    video.SetTimeBase(&tb90k);
    video.SetFps(25.0f);
    EXPECT_EQ(video.UpdateFrameDuration(), 3600);

    AudioPtsRebuild audio;
    EXPECT_EQ(audio.UpdateFrameDuration(), 1024);
    audio.SetFormat(0, -1);  // nothing changes
    EXPECT_EQ(audio.UpdateFrameDuration(), 1024);
    // Only the sample count changes; the rate of 0 leaves 48000 in place, so the duration is 2048
    // / 48000 * 48000 = 2048.
    audio.SetFormat(2048, 0);
    EXPECT_EQ(audio.UpdateFrameDuration(), 2048);
    const AVRational tb44k{1, 44100};
    audio.SetTimeBase(&tb44k);
    EXPECT_EQ(audio.UpdateFrameDuration(), 1881);  // 2048 / 48000 s in 1/44100, truncated
}

// An exact rate gives the writer's own frame period, also where the float rate would truncate it.
TEST(PtsRebuildTest, ExactRatesGiveTheWritersFramePeriod) {
    struct Case {
        AVRational timeBase, rate;
        int32_t duration;
    };
    // The period is the time base's denominator over the rate: 60000 / (60000 / 1001) = 1001, and
    // 90000 / 25 = 3600.
    const Case cases[] = {{{1, 60000}, {60000, 1001}, 1001},
                          {{1, 30000}, {30000, 1001}, 1001},
                          {{1, 24000}, {24000, 1001}, 1001},
                          {{1, 25000}, {25000, 1000}, 1000},
                          {{1, 90000}, {25, 1}, 3600}};
    for (const Case& c : cases) {
        VideoPtsRebuild video;
        video.SetTimeBase(&c.timeBase);
        video.SetFrameRate(c.rate);
        // The first timestamp is 0 whatever the rate, so the second one shows the frame period.
        EXPECT_EQ(video.NextPts(), 0);
        EXPECT_EQ(video.NextPts(), c.duration) << c.rate.num << "/" << c.rate.den;
    }
}

// 25 fps footage at 60000/1001 (frame step below 1): every unit covers the output frames of its
// own time, so 5 s of footage keeps about 5 s of output frames.
TEST(PtsRebuildTest, AFasterExportRepeatsUnitsByTime) {
    VideoPtsRebuild rebuild;
    const AVRational tb{1, 60000};
    rebuild.SetTimeBase(&tb);
    rebuild.SetFrameRate(AVRational{60000, 1001});
    // 25 * 1001 / 60000 is about 0.417 source units per output frame.
    rebuild.SetRate(25.0 * 1001 / 60000);
    rebuild.AddSegment(1.0f, 0, 10000);
    int64_t frames = 0;
    // 125 units at 25 fps are 5 s; the last one, number 124, starts at 4960 ms, which the total
    // below is measured against.
    for (int n = 0; n < 125; ++n) {
        const int64_t at = FrameTimeMs(n, 25.0);
        auto result = rebuild.RebuildPtsTime(at);
        ASSERT_NE(result, nullptr) << n;
        ASSERT_FALSE(result->timestamps.empty()) << n;
        frames += static_cast<int64_t>(result->timestamps.size());
        // The unit's last output frame starts within one output frame of its own time.
        EXPECT_NEAR(static_cast<double>(result->timestamps.back()) * 1000.0 / 60000, static_cast<double>(at),
                    1001.0 / 60)
            << n;
    }
    // Up to the last unit's time: 4960 ms of output frames.
    EXPECT_NEAR(static_cast<double>(frames), 4960.0 * 60 / 1001, 1.0);
}

TEST(PtsRebuildTest, FrameStepFourKeepsTheFirstUnitThenEveryFourth) {
    // 120 fps footage exported at 30 fps.
    VideoPtsRebuild rebuild = MakeVideo(4.0);
    rebuild.AddSegment(1.0f, 0, 10000);
    int64_t expectedPts = 0;
    for (int n = 0; n < 240; ++n) {
        auto result = rebuild.RebuildPtsTime(FrameTimeMs(n, 120.0));
        ASSERT_NE(result, nullptr) << n;
        EXPECT_FLOAT_EQ(result->ratio, 0.25f);
        EXPECT_FLOAT_EQ(result->speed, 1.0f);
        // Unit 0 is kept because it starts the range; after it come units 3, 7, 11 and so on, one
        // in four.
        const bool kept = n == 0 || n % 4 == 3;
        if (kept) {
            ASSERT_EQ(result->timestamps.size(), 1u) << n;
            EXPECT_EQ(result->timestamps[0], expectedPts) << n;
            // Only a kept unit moves the output on, so dropped ones must not leave a hole in the
            // timestamps.
            expectedPts += 1000;
        } else {
            EXPECT_TRUE(result->timestamps.empty()) << n;
        }
    }
}

TEST(PtsRebuildTest, HalfSpeedAtFrameStepOneGivesTwoTimestampsPerUnit) {
    VideoPtsRebuild rebuild = MakeVideo(1.0);
    // A factor of 2.0 doubles the duration, so each source frame has to fill two output frames.
    rebuild.AddSegment(2.0f, 0, 10000);
    auto first = rebuild.RebuildPtsTime(0);
    ASSERT_NE(first, nullptr);
    // The unit that starts a range gets a single timestamp whatever the speed; the pairs begin
    // with unit 1, which gets 1000 and 2000.
    EXPECT_EQ(first->timestamps, std::vector<int64_t>{0});
    int64_t next = 1000;
    for (int n = 1; n < 90; ++n) {
        auto result = rebuild.RebuildPtsTime(FrameTimeMs(n, 30.0));
        ASSERT_NE(result, nullptr);
        EXPECT_FLOAT_EQ(result->ratio, 2.0f);
        ASSERT_EQ(result->timestamps, (std::vector<int64_t>{next, next + 1000})) << n;
        next += 2000;
    }
}

TEST(PtsRebuildTest, SpeedMatchingTheFrameStepKeepsEveryUnitOnce) {
    VideoPtsRebuild rebuild = MakeVideo(4.0);
    // The fourfold stretch cancels the frame step of 4: 120 units a second spread over four
    // seconds are 30 a second, hence the ratio of 1.0 and one timestamp per unit.
    rebuild.AddSegment(4.0f, 0, 10000);
    for (int n = 0; n < 240; ++n) {
        auto result = rebuild.RebuildPtsTime(FrameTimeMs(n, 120.0));
        ASSERT_NE(result, nullptr);
        EXPECT_FLOAT_EQ(result->ratio, 1.0f);
        ASSERT_EQ(result->timestamps, std::vector<int64_t>{n * 1000LL}) << n;
    }
}

TEST(PtsRebuildTest, DoubleSpeedAudioDropsAboutEverySecondUnitWithoutAnAnswer) {
    AudioPtsRebuild rebuild;
    rebuild.AddSegment(0.5f, 0, 100000);
    int dropped = 0;
    int64_t next = 0;
    const int units = 400;
    for (int n = 0; n < units; ++n) {
        auto result = rebuild.RebuildPtsTime(AudioFrameTimeMs(n));
        // Null means dropped here, since the single segment holds all these times and there is no
        // later one to take the unit.
        if (!result) {
            ++dropped;
            continue;
        }
        EXPECT_FLOAT_EQ(result->ratio, 0.5f);
        ASSERT_EQ(result->timestamps, std::vector<int64_t>{next}) << n;
        // Moves on for kept units only, so the check above also proves that drops leave no hole.
        next += 1024;
    }
    // Whole-ms unit times and rounding to whole frames make the pattern slightly uneven, so 200
    // drops are expected give or take 20.
    EXPECT_NEAR(dropped, units / 2, units / 20);
}

TEST(PtsRebuildTest, SlowAudioRepeatsUnits) {
    AudioPtsRebuild rebuild;
    // Unit 1 at 21 ms lags 42 ms behind the output: 42 / 21.33 + 0.3 = 2.27, so it gets two
    // timestamps.
    rebuild.AddSegment(2.0f, 0, 100000);
    size_t total = 0;
    const int units = 200;
    for (int n = 0; n < units; ++n) {
        auto result = rebuild.RebuildPtsTime(AudioFrameTimeMs(n));
        ASSERT_NE(result, nullptr);
        ASSERT_FALSE(result->timestamps.empty());
        // Counting `total` up with each timestamp demands an unbroken run of multiples of 1024
        // over all units.
        for (int64_t pts : result->timestamps) EXPECT_EQ(pts, static_cast<int64_t>(total++) * 1024);
    }
    EXPECT_NEAR(static_cast<double>(total), 2.0 * units, 3.0);
}

TEST(PtsRebuildTest, BoundaryTimesBelongToTheEarlierSegment) {
    // Both rebuilders get segments that share the moment 1000, which lies inside each of them
    // because the ends are inclusive.
    VideoPtsRebuild video = MakeVideo(1.0);
    video.AddSegment(1.0f, 0, 1000);
    video.AddSegment(2.0f, 1000, 2000);
    AudioPtsRebuild audio;
    audio.AddSegment(1.0f, 0, 1000);
    audio.AddSegment(2.0f, 1000, 2000);
    // A first unit inside the earlier segment makes it the current range, so the boundary unit
    // continues that range instead of starting one.
    ASSERT_NE(video.RebuildPtsTime(500), nullptr);
    ASSERT_NE(audio.RebuildPtsTime(500), nullptr);

    auto videoAtBoundary = video.RebuildPtsTime(1000);
    ASSERT_NE(videoAtBoundary, nullptr);
    EXPECT_FLOAT_EQ(videoAtBoundary->speed, 1.0f);
    auto audioAtBoundary = audio.RebuildPtsTime(1000);
    ASSERT_NE(audioAtBoundary, nullptr);
    EXPECT_FLOAT_EQ(audioAtBoundary->speed, 1.0f);

    // One ms later only the second segment matches, and past its end at 2000 the answer is null.
    EXPECT_FLOAT_EQ(video.RebuildPtsTime(1001)->speed, 2.0f);
    EXPECT_FLOAT_EQ(audio.RebuildPtsTime(1001)->speed, 2.0f);
    EXPECT_EQ(video.RebuildPtsTime(2001), nullptr);
    EXPECT_EQ(audio.RebuildPtsTime(2001), nullptr);
}

TEST(PtsRebuildTest, DroppedAudioOnABoundaryStartsTheNextSegment) {
    AudioPtsRebuild rebuild;
    rebuild.AddSegment(0.5f, 0, 63);
    rebuild.AddSegment(1.0f, 63, 3000);
    ASSERT_NE(rebuild.RebuildPtsTime(0), nullptr);
    EXPECT_EQ(rebuild.RebuildPtsTime(21), nullptr);  // ahead of the output: dropped, no later segment
    // 42 ms at speed 0.5 is 21 ms of output, 0.98 of a frame; with the 0.3 added it counts as one.
    auto kept = rebuild.RebuildPtsTime(42);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->timestamps, std::vector<int64_t>{1024});
    // 63 is inside both; the fast one drops it, so the next one starts its range with it.
    auto result = rebuild.RebuildPtsTime(63);
    ASSERT_NE(result, nullptr);
    EXPECT_FLOAT_EQ(result->speed, 1.0f);
    EXPECT_EQ(result->timestamps, std::vector<int64_t>{2048});
}

// The speeds mix repeating, dropping and normal pace, so each change of segment is met in a
// different state of lag.
TEST(PtsRebuildTest, FirstUnitOfEverySegmentGivesExactlyOneTimestamp) {
    const std::vector<float> speeds = {2.0f, 0.25f, 4.0f, 1.0f, 0.5f};
    VideoPtsRebuild video = MakeVideo(1.0);
    AudioPtsRebuild audio;
    for (size_t i = 0; i < speeds.size(); ++i) {
        // Ending at 999 keeps neighbouring segments apart, so a whole-ms time belongs to exactly
        // one of them.
        video.AddSegment(speeds[i], static_cast<int64_t>(i) * 1000, static_cast<int64_t>(i) * 1000 + 999);
        audio.AddSegment(speeds[i], static_cast<int64_t>(i) * 1000, static_cast<int64_t>(i) * 1000 + 999);
    }
    int64_t lastVideo = -1;
    int64_t lastAudio = -1;
    for (size_t i = 0; i < speeds.size(); ++i) {
        const int64_t segmentStart = static_cast<int64_t>(i) * 1000;
        // Steps of 33 ms and, for audio below, 21 ms stand for units at about 30 fps and 1024
        // samples at 48 kHz.
        for (int64_t t = segmentStart; t < segmentStart + 1000; t += 33) {
            auto v = video.RebuildPtsTime(t);
            ASSERT_NE(v, nullptr);
            EXPECT_FLOAT_EQ(v->speed, speeds[i]);
            if (t == segmentStart) {
                EXPECT_EQ(v->timestamps.size(), 1u) << "video segment " << i;
            }
            for (int64_t pts : v->timestamps) {
                // `lastVideo` is not reset between segments, so timestamps must keep rising across
                // the changes too.
                EXPECT_GT(pts, lastVideo);
                lastVideo = pts;
            }
        }
        for (int64_t t = segmentStart; t < segmentStart + 1000; t += 21) {
            auto a = audio.RebuildPtsTime(t);
            if (t == segmentStart) {
                ASSERT_NE(a, nullptr) << "audio segment " << i;
                EXPECT_EQ(a->timestamps.size(), 1u) << "audio segment " << i;
            }
            // Later audio units may be dropped by a fast segment; only the one that starts a
            // segment has to be answered.
            if (!a) continue;
            for (int64_t pts : a->timestamps) {
                EXPECT_GT(pts, lastAudio);
                lastAudio = pts;
            }
        }
    }
}

TEST(PtsRebuildTest, WithoutSegmentsNothingIsCovered) {
    VideoPtsRebuild video = MakeVideo(1.0);
    AudioPtsRebuild audio;
    // An empty segment list gives no match for any time, the largest 64-bit value included.
    for (int64_t t : {int64_t{0}, int64_t{1000}, std::numeric_limits<int64_t>::max()}) {
        EXPECT_EQ(video.RebuildPtsTime(t), nullptr);
        EXPECT_EQ(audio.RebuildPtsTime(t), nullptr);
    }
    // Nothing was counted: the first unit after adding a segment still starts at 0.
    video.AddSegment(1.0f, 0, 100);
    EXPECT_EQ(video.RebuildPtsTime(0)->timestamps, std::vector<int64_t>{0});
}

TEST(PtsRebuildTest, ClipsPastThirtyTwoBitsOfTimeBaseKeepRising) {
    // One frame a second in 1/3000000: 3000000 units a frame, 2^31 after 716 frames.
    VideoPtsRebuild video;
    const AVRational videoTb{1, 3000000};
    video.SetTimeBase(&videoTb);
    video.SetFps(1.0f);
    // The open end keeps every unit time inside the one segment, so the results can be used
    // without a null check.
    video.AddSegment(1.0f, 0, std::numeric_limits<int64_t>::max());
    // 1024 samples at 48 kHz in 1/48000000: 1024000 units a frame, 2^31 after 2098 frames.
    AudioPtsRebuild audio;
    const AVRational audioTb{1, 48000000};
    audio.SetTimeBase(&audioTb);
    // The frame duration is 1024 / 48000 * 48000000 = 1024000 units, and the product with the
    // counter has to be formed in 64 bits.
    audio.AddSegment(1.0f, 0, std::numeric_limits<int64_t>::max());

    int64_t last = -1;
    // 800 units pass the 716 at which the video timestamps cross 2^31; the 2200 audio units below
    // pass their 2098 likewise.
    for (int n = 0; n < 800; ++n) {
        auto result = video.RebuildPtsTime(n * 1000LL);
        ASSERT_EQ(result->timestamps.size(), 1u);
        ASSERT_GT(result->timestamps[0], last) << n;
        last = result->timestamps[0];
    }
    // Units count from 0, so the last of 800 carries 799 frame durations; an exact match also
    // rules out skipped or repeated frames.
    EXPECT_EQ(last, 799LL * 3000000);
    last = -1;
    for (int n = 0; n < 2200; ++n) {
        auto result = audio.RebuildPtsTime(AudioFrameTimeMs(n));
        ASSERT_EQ(result->timestamps.size(), 1u);
        ASSERT_GT(result->timestamps[0], last) << n;
        last = result->timestamps[0];
    }
    EXPECT_EQ(last, 2199LL * 1024000);
}

}  // namespace
