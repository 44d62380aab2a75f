/*
 * Checks that video and audio timestamps count independently from 0, that the last time of each is
 * reported in ms, and that long exports keep rising.
 */
#include <gtest/gtest.h>

#include "exporter/util/PtsManager.h"

namespace {

TEST(PtsManagerTest, HandsOutStepsAndTracksTheLastTimesInMs) {
    const AVRational videoTb{1, 30000};
    const AVRational audioTb{1, 48000};
    vel::PtsManager manager(1000, &videoTb, 1024, &audioTb);
    EXPECT_EQ(manager.VideoTimeMs(), 0);
    EXPECT_EQ(manager.AudioTimeMs(), 0);
    // 1000 / 30000 s is 33.3 ms, rounded to the nearest; by the same rule the 2000 units below,
    // 66.7 ms, read as 67.
    EXPECT_EQ(manager.VideoStepMs(), 33);

    EXPECT_EQ(manager.NextVideoPts(), 0);
    EXPECT_EQ(manager.NextVideoPts(), 1000);
    EXPECT_EQ(manager.NextVideoPts(), 2000);
    EXPECT_EQ(manager.VideoTimeMs(), 67);
    EXPECT_EQ(manager.AudioTimeMs(), 0);

    EXPECT_EQ(manager.NextAudioPts(), 0);
    EXPECT_EQ(manager.NextAudioPts(), 1024);
    EXPECT_EQ(manager.AudioTimeMs(), 21);
    EXPECT_EQ(manager.VideoTimeMs(), 67);
}

TEST(PtsManagerTest, KeepsCountingPastThirtyTwoBits) {
    // 29.97 fps in 1/90000: 3003 units a frame.
    const AVRational videoTb{1, 90000};
    const AVRational audioTb{1, 48000};
    vel::PtsManager manager(3003, &videoTb, 1024, &audioTb);
    int64_t last = -1;
    // The last of 800000 frames is at 799999 * 3003 = 2402396997, past 2^31 = 2147483648.
    for (int i = 0; i < 800000; ++i) {
        const int64_t pts = manager.NextVideoPts();
        ASSERT_GT(pts, last);
        last = pts;
    }
    EXPECT_GT(last, int64_t{1} << 31);
    // Adding half the divisor makes the integer division round to the nearest, as av_rescale_q
    // does.
    EXPECT_EQ(manager.VideoTimeMs(), (last * 1000 + 45000) / 90000);
}

}  // namespace
