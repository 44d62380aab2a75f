/*
 * Runs FrameExtractor against coded recordings whose pictures carry their frame number, so that
 * CodeOf can tell which frame was delivered, and from which lens. The tests go from group contents
 * and cached frames to file ends, missing files and audio, and finally to stopping and releasing
 * while workers are busy. Thread counts are compared with a baseline taken before the extractor is
 * built, because each prepared video file is expected to add one worker. An empty group and a null
 * group are different results here: the first means no file could be prepared, the second that no
 * group could be given.
 */
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "TempDir.h"
#include "TestMedia.h"
#include "ThreadCount.h"
#include "VelMediaTestUtil.h"
#include "editor2/preview2/EmptyClip.h"
#include "frame_extractor.h"
#include "single_frame_reader.h"

namespace velmedia {
namespace {

using vel_testing::CaptureAll;
using vel_testing::CodedFacts;
using vel_testing::CodeOf;
using vel_testing::CountOf;
using vel_testing::FileClipOf;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;
using vel_testing::ThreadCount;
using vel_testing::ThreadCountReaching;

// Passed as the extractor's kind. The same number shows up in the log text that the audio test
// looks for.
constexpr int kVideo = 0;
constexpr int kAudio = 1;
// An upper limit for answers that should come much sooner, not an expected duration.
constexpr auto kDeadline = std::chrono::seconds(20);

std::string Lens0() { return TestMediaPath(TestMedia::kCodedLens0); }
std::string Lens1() { return TestMediaPath(TestMedia::kCodedLens1); }

TEST(FrameExtractor, TwoFileClipGivesGroupsOfBothLensesDecodedOnTwoWorkers) {
    const size_t before = ThreadCount();
    FrameExtractor extractor(FileClipOf({Lens0(), Lens1()}, vel::TrackType::VIDEO), kVideo, nullptr);
    EXPECT_EQ(ThreadCountReaching(before + 2), before + 2);
    ASSERT_EQ(extractor.ReaderCount(), 2u);
    // Lens 1 starts a frame later: at 0 ms lens 0 gives frame 0, lens 1 its first frame (index 1).
    struct Case {
        int64_t time;
        int lens0;
        int lens1;
        int64_t ms0;
        int64_t ms1;
    };
    // The frame at or after the requested time is expected. At 30 frames per second they lie at 0,
    // 33 and 67 ms, so 40 ms gives frame 2 at 67 ms. The step from 2000 back to 1000 also covers a
    // backward jump.
    for (const Case& c : {Case{0, 0, 1, 0, 33}, Case{40, 2, 2, 67, 67}, Case{2000, 60, 60, 2000, 2000},
                          Case{1000, 30, 30, 1000, 1000}}) {
        auto group = extractor.ExtractFrame(c.time);
        ASSERT_NE(group, nullptr) << c.time;
        ASSERT_EQ(group->samples.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const auto meta = group->samples[i]->GetMeta();
            EXPECT_EQ(meta->clipIndex, 0);
            EXPECT_EQ(meta->fileIndex, i);
            EXPECT_EQ(meta->fileCount, 2);
            EXPECT_EQ(meta->mediaTimeMs, meta->sourceTimeMs);
        }
        EXPECT_EQ(CodeOf(group->samples[0]), c.lens0) << c.time;
        // The mark added to the second lens's codes makes swapped files fail, even where both
        // lenses show the same frame number.
        EXPECT_EQ(CodeOf(group->samples[1]), c.lens1 + CodedFacts::kSecondLensMark) << c.time;
        EXPECT_EQ(group->samples[0]->GetMeta()->sourceTimeMs, c.ms0) << c.time;
        EXPECT_EQ(group->samples[1]->GetMeta()->sourceTimeMs, c.ms1) << c.time;
    }
    extractor.Stop();
}

TEST(FrameExtractor, RepeatedTimesReuseCachedFramesOnlyWhenExact) {
    FrameExtractor extractor(FileClipOf({Lens0(), Lens1()}, vel::TrackType::VIDEO), kVideo, nullptr);
    auto first = extractor.ExtractFrame(1000);
    auto again = extractor.ExtractFrame(1000);
    ASSERT_TRUE(first && again);
    // Compares the pointers: the very same sample object must come back, not just an equal
    // picture. 1000 ms is exactly the time of frame 30.
    EXPECT_EQ(first->samples[0], again->samples[0]);
    EXPECT_EQ(first->samples[1], again->samples[1]);

    // 1010 ms falls between frame 30 (1000 ms) and frame 31 (1033 ms). The same picture is
    // expected twice, but as two different sample objects.
    first = extractor.ExtractFrame(1010);
    again = extractor.ExtractFrame(1010);
    ASSERT_TRUE(first && again);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(first->samples[i], again->samples[i]);
        EXPECT_EQ(CodeOf(first->samples[i]), CodeOf(again->samples[i]));
        EXPECT_EQ(again->samples[i]->GetMeta()->sourceTimeMs, 1033);
    }
    extractor.Stop();
}

TEST(FrameExtractor, ATimeWithAFrameInOneFileOnlyGivesNoGroup) {
    FrameExtractor extractor(FileClipOf({Lens0(), Lens1()}, vel::TrackType::VIDEO), kVideo, nullptr);
    // Lens 1 ends at 5 s: the first read reaches its end, the short step after it finds nothing.
    auto group = extractor.ExtractFrame(5000);
    ASSERT_NE(group, nullptr);
    // Frame 150 lies exactly at 5000 ms in lens 0, while lens 1 can only offer its last frame,
    // 149.
    EXPECT_EQ(CodeOf(group->samples[0]), 150);
    EXPECT_EQ(CodeOf(group->samples[1]), 149 + CodedFacts::kSecondLensMark);
    EXPECT_EQ(extractor.ExtractFrame(5100), nullptr);
    extractor.Stop();
}

TEST(FrameExtractor, MissingSecondFileAndSingleFilesGiveGroupsOfOne) {
    vel_testing::TempDir dir;
    const std::string missing = dir.File("VID_20260101_120000_10_001.mp4");
    // Taken once for both rounds. This works because each round stops and destroys its extractor
    // before the next one begins.
    const size_t before = ThreadCount();
    for (const std::vector<std::string>& paths :
         {std::vector<std::string>{Lens0(), missing}, std::vector<std::string>{Lens0()}}) {
        std::string log;
        std::unique_ptr<FrameExtractor> extractor;
        // The extractor is built inside the capture because the load failure is logged during
        // construction.
        log = CaptureAll([&] {
            extractor = std::make_unique<FrameExtractor>(FileClipOf(paths, vel::TrackType::VIDEO), kVideo, nullptr);
        });
        EXPECT_EQ(CountOf(log, "failed to load mediaasset" + missing), paths.size() == 2 ? 1 : 0) << log;
        EXPECT_EQ(ThreadCountReaching(before + 1), before + 1);
        ASSERT_EQ(extractor->ReaderCount(), 1u);
        auto group = extractor->ExtractFrame(500);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->samples.size(), 1u);
        EXPECT_EQ(group->samples[0]->GetMeta()->fileIndex, 0);
        // The count covers the files that could be prepared, not those the clip lists: the round
        // with the missing file also expects 1.
        EXPECT_EQ(group->samples[0]->GetMeta()->fileCount, 1);
        // 500 ms at 30 frames per second is frame 15.
        EXPECT_EQ(CodeOf(group->samples[0]), 15);
        extractor->Stop();
    }
}

TEST(FrameExtractor, WithoutAnyPreparedFileGroupsAreEmpty) {
    vel_testing::TempDir dir;
    std::unique_ptr<FrameExtractor> extractor;
    CaptureAll([&] {
        extractor = std::make_unique<FrameExtractor>(
            FileClipOf({dir.File("a.mp4"), dir.File("b.mp4")}, vel::TrackType::VIDEO), kVideo, nullptr);
    });
    auto group = extractor->ExtractFrame(0);
    // The group itself exists and merely has no samples, unlike the null result after a stop.
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->samples.empty());
    float left[1];
    float* channels[1] = {left};
    EXPECT_EQ(extractor->ExtractAudio(0, 1, channels), -1);
}

TEST(FrameExtractor, AudioExtractorStartsNoThreadAndReadsTheFirstFile) {
    const size_t before = ThreadCount();
    FrameExtractor extractor(FileClipOf({Lens0()}, vel::TrackType::AUDIO), kAudio, nullptr);
    EXPECT_EQ(ThreadCountReaching(before), before);
    EXPECT_EQ(extractor.ExtractFrame(0), nullptr);
    const std::vector<float> reference = vel_testing::FfmpegSamples(Lens0());
    // 7.0 lies outside the nominal -1 to 1 range of float audio, so a sample the call leaves
    // unwritten stands out in the comparison.
    std::vector<float> left(3000, 7.0f);
    std::vector<float> right(3000, 7.0f);
    float* channels[2] = {left.data(), right.data()};
    // Position and count are in samples per channel, not milliseconds.
    ASSERT_EQ(extractor.ExtractAudio(2000, 3000, channels), 0);
    for (size_t i = 0; i < 3000; ++i) {
        // The reference interleaves two channels: for i = 5, left is element 4010 and right is
        // element 4011.
        ASSERT_EQ(left[i], reference[(2000 + i) * 2]) << i;
        ASSERT_EQ(right[i], reference[(2000 + i) * 2 + 1]) << i;
    }
    extractor.Stop();

    // The video extractor has no audio to give.
    FrameExtractor video(FileClipOf({Lens0()}, vel::TrackType::VIDEO), kVideo, nullptr);
    const std::string log = CaptureAll([&] { EXPECT_EQ(video.ExtractAudio(0, 10, channels), -1); });
    EXPECT_EQ(CountOf(log, "failed to extract audio. This is a frame_extractor of 0"), 1);
    video.Stop();
}

TEST(FrameExtractor, StopAnswersARequestItMeets) {
    // Whether the worker takes the request before it sees the stop or not, the request is answered.
    for (int round = 0; round < 20; ++round) {
        auto reader = std::make_shared<SingleFrameReader>(FileClipOf({Lens0()}, vel::TrackType::VIDEO), kVideo, 0);
        ASSERT_TRUE(reader->Prepare({}));
        AsyncClipReader async(reader);
        async.Start();
        auto answer = async.RequestFrame(round * 100);
        async.Stop();
        ASSERT_EQ(answer.wait_for(kDeadline), std::future_status::ready) << round;
        // get() would throw if the promise had been dropped without a value. The value itself is
        // left open, since either a frame or null is valid depending on who came first.
        EXPECT_NO_THROW(answer.get());
        // After the stop a request is answered at once, empty.
        auto late = async.RequestFrame(0);
        // A wait of zero demands that the answer is already there when RequestFrame returns, as no
        // worker is left to give it later.
        ASSERT_EQ(late.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_EQ(late.get(), nullptr);
    }
}

TEST(FrameExtractor, StopFromAnotherThreadEndsAWaitingExtraction) {
    for (int round = 0; round < 10; ++round) {
        FrameExtractor extractor(FileClipOf({Lens0(), Lens1()}, vel::TrackType::VIDEO), kVideo, nullptr);
        // launch::async forces a separate thread; a deferred call would not run until get(). The
        // future is declared after the extractor and so destroyed first, which keeps the extractor
        // alive until the call has ended.
        auto extraction = std::async(std::launch::async, [&] { return extractor.ExtractFrame(3000 + round * 50); });
        extractor.Stop();
        ASSERT_EQ(extraction.wait_for(kDeadline), std::future_status::ready) << round;
        auto group = extraction.get();
        // Stop may come before or after the frames are ready, so null is accepted, but a group
        // with only one lens is not.
        if (group) {
            EXPECT_EQ(group->samples.size(), 2u);
        }
        EXPECT_EQ(extractor.ExtractFrame(0), nullptr);
    }
}

TEST(FrameExtractor, ReleasingWithoutStopJoinsTheWorkers) {
    const size_t before = ThreadCount();
    {
        FrameExtractor extractor(FileClipOf({Lens0(), Lens1()}, vel::TrackType::VIDEO), kVideo, nullptr);
        // Getting a frame first makes sure the workers have really run before the destructor has
        // to end them.
        ASSERT_NE(extractor.ExtractFrame(700), nullptr);
    }
    EXPECT_EQ(ThreadCountReaching(before), before);
}

TEST(FrameExtractorDeathTest, OnlyFileClipsAreAccepted) {
    // This style runs the test binary afresh for the dying statement instead of only forking,
    // which is more reliable once threads have been started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FrameExtractor(std::make_shared<vel::EmptyClip>(1000), kVideo, nullptr), "Check failed");
}

}  // namespace
}  // namespace velmedia
