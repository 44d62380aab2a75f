/*
 * Plays short clips through a video track reader and compares the groups it returns with frame
 * numbers and times worked out by hand. A test builds a track, creates the reader over the
 * fixture's source manager inside a log capture, then pulls groups until a null one marks the end.
 * The cases cover clips that follow one another, a frame absent from one lens, seeks into overlaps
 * and still images, and shutdown while another reader shares the source. Fatal assertions inside a
 * capture lambda leave just that lambda, so the code after it still runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ReaderFixtures.h"
#include "TempDir.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/preview2/ImageClip.h"
#include "editor2/preview2/SourceManager.h"
#include "editor2/preview2/VideoTrackReader.h"

namespace {

using vel::SourceManager;
using vel::TrackType;
using vel::VideoSampleGroup;
using vel::VideoTrackReader;
using vel_testing::CaptureLog;
using vel_testing::CountOf;
using vel_testing::FrameIndexOf;
using vel_testing::MakeClip;
using vel_testing::MakeTrack;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

// With hardware decoding off, the decoded frames do not depend on the GPU of the machine that runs
// the tests.
const vel::OutputSettings kSoftware = {{vel::OutputSettingKey::kEnableVideoHwaccel, false}};

std::shared_ptr<vel::ImageClip> Still(int64_t durationMs, double fps) {
    return std::make_shared<vel::ImageClip>(TestMediaPath(TestMedia::kStillJpeg), durationMs, fps, 0);
}

// Every group up to the end of the track (the end itself not included).
std::vector<std::shared_ptr<VideoSampleGroup>> ReadToEnd(VideoTrackReader& reader) {
    // EXPECT is used below because a fatal ASSERT needs a function that returns void. On an error
    // the failure is recorded and the groups read so far are returned.
    std::vector<std::shared_ptr<VideoSampleGroup>> groups;
    for (;;) {
        // Starts null on each pass, so a group left over from the pass before cannot be taken for
        // a new one.
        std::shared_ptr<VideoSampleGroup> group;
        auto error = reader.NextSampleGroup(group);
        EXPECT_EQ(error, nullptr);
        if (error || !group) return groups;
        groups.push_back(group);
    }
}

class VideoTrackReaderTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, while manager_ is built anew for each test, so
    // idle sources and clip indices do not carry over from one test to the next.
    static void SetUpTestSuite() { vel::InitFFmpeg(); }
    SourceManager manager_;
};

TEST_F(VideoTrackReaderTest, TwoClipsOfOneFileFollowEachOtherWithTheirDecoderReused) {
    auto track = MakeTrack(TrackType::VIDEO, {MakeClip(TestMedia::kCoded30, 0, 500, TrackType::VIDEO),
                                              MakeClip(TestMedia::kCoded30, 3000, 3500, TrackType::VIDEO)});
    std::vector<std::shared_ptr<VideoSampleGroup>> groups;
    // Holding the output here keeps the object alive, so the later pointer comparison cannot match
    // a new output that happens to get the same address.
    std::shared_ptr<vel::MediaAssetReaderFrameOutput> firstOutput;
    vel_testing::Logged log = CaptureLog([&] {
        VideoTrackReader reader(&manager_, track, kSoftware);
        std::shared_ptr<VideoSampleGroup> group;
        ASSERT_EQ(reader.NextSampleGroup(group), nullptr);
        groups.push_back(group);
        firstOutput = reader.GetClipReaders(0)[0]->GetOutput();
        // Stops at the first group of clip 1. By then clip 1 has delivered a frame, so its reader
        // has an output to compare.
        while (groups.back()->samples[0]->GetMeta()->clipIndex == 0) {
            ASSERT_EQ(reader.NextSampleGroup(group), nullptr);
            ASSERT_TRUE(group);
            groups.push_back(group);
        }
        // The second clip decodes with the first clip's decoder.
        EXPECT_EQ(reader.GetClipReaders(1)[0]->GetOutput(), firstOutput);
        for (auto& more : ReadToEnd(reader)) groups.push_back(more);
        // Reading past the end must be repeatable. The variable goes in non-null, so the null
        // check shows that the reader clears it itself.
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<VideoSampleGroup> end = groups.back();
            EXPECT_EQ(reader.NextSampleGroup(end), nullptr);
            EXPECT_EQ(end, nullptr);
        }
    });
    if (HasFailure()) std::cout << log.out;
    // 0..500 ms and 3000..3500 ms: 16 frames each (both ends included).
    ASSERT_EQ(groups.size(), 32u);
    // At 30 fps, source time 3000 ms is frame 90: group 16 must show frame 90 and group 31 frame
    // 105, which is 3500 ms.
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(groups[i]->samples.size(), 1u);
        EXPECT_TRUE(groups[i]->cutsceneSamples.empty());
        const auto meta = groups[i]->samples[0]->GetMeta();
        const int clip = i < 16 ? 0 : 1;
        EXPECT_EQ(meta->clipIndex, clip);
        EXPECT_EQ(FrameIndexOf(groups[i]->samples[0]), clip == 0 ? int(i) : int(90 + i - 16));
    }
    // Clip 0 lasts 500 ms, so the first frame of clip 1 sits at 500 on the track although its
    // source time is 3000.
    EXPECT_EQ(groups[16]->samples[0]->GetMeta()->mediaTimeMs, 500);
    // The file opened once; the second clip reused the idle source.
    EXPECT_EQ(CountOf(log.out, "FileSource prepare: load clip: "), 1u);
    EXPECT_EQ(CountOf(log.out, "one source reuse for clips: "), 1u);
}

TEST_F(VideoTrackReaderTest, LostFrameInOneLensIsSkippedAndTheNextGroupIsAligned) {
    vel_testing::TempDir dir;
    const std::string lens1 = dir.File("lens1_without_frame_45.mp4");
    int code = -1;
    // Frame 45 at 30 fps is the one at 1500 ms. Passthrough keeps the timestamps of the remaining
    // frames, so the new file has a real gap there instead of a repeated or shifted frame.
    vel_testing::RunProgram({"ffmpeg",    "-nostdin",    "-v",
                             "error",     "-i",          TestMediaPath(TestMedia::kCodedLens0),
                             "-an",       "-vf",         "select='not(eq(n\\,45))'",
                             "-fps_mode", "passthrough", "-c:v",
                             "libx264",   "-qp",         "8",
                             "-g",        "30",          "-video_track_timescale",
                             "15360",     lens1},
                            &code);
    ASSERT_EQ(code, 0);
    auto dual = MakeClip({TestMediaPath(TestMedia::kCodedLens0), lens1}, 1000, 2000, TrackType::VIDEO);
    auto track = MakeTrack(TrackType::VIDEO, {dual});
    std::vector<std::shared_ptr<VideoSampleGroup>> groups;
    auto log = CaptureLog([&] {
        VideoTrackReader reader(&manager_, track, kSoftware);
        groups = ReadToEnd(reader);
    });
    // Lens 0 offers 1500 while lens 1 already offers frame 46, at 46 * 1000 / 30 = 1533 ms.
    EXPECT_TRUE(log.Has("sample group, sample may lost, expect: 1500, got: 1533")) << log.err;
    // 1000..2000 ms with both ends is frames 30 to 60, 31 in number; without frame 45, 30 groups
    // remain.
    ASSERT_EQ(groups.size(), 30u);
    for (const auto& group : groups) {
        ASSERT_EQ(group->samples.size(), 2u);
        const auto a = group->samples[0]->GetMeta();
        const auto b = group->samples[1]->GetMeta();
        EXPECT_EQ(a->sourceTimeMs, b->sourceTimeMs);
        EXPECT_NE(a->sourceTimeMs, 1500);
        EXPECT_EQ(a->fileIndex, 0);
        EXPECT_EQ(b->fileIndex, 1);
        EXPECT_EQ(b->fileCount, 2);
        EXPECT_EQ(FrameIndexOf(group->samples[0]), FrameIndexOf(group->samples[1]));
    }
    // Group 0 is frame 30 and group 14 is frame 44, so group 15 would be frame 45 and must be 46
    // after the skip.
    EXPECT_EQ(FrameIndexOf(groups[15]->samples[0]), 46);
}

TEST_F(VideoTrackReaderTest, SeekInsideAnOverlapStartsTheNextClip) {
    // Clip 0 ends its own part at 1500 with a 500 ms transition; clip 1 starts there.
    auto track = MakeTrack(TrackType::VIDEO, {MakeClip(TestMedia::kCoded30, 0, 2000, TrackType::VIDEO, {}, 500),
                                              MakeClip(TestMedia::kCoded30, 3000, 4000, TrackType::VIDEO)});
    CaptureLog([&] {
        VideoTrackReader reader(&manager_, track, kSoftware);
        // 1700 lies within the 0..2000 of clip 0 too, but the overlap belongs to clip 1: 200 ms
        // into it is source time 3200, frame 96.
        EXPECT_EQ(reader.Seek(1700), 1);
        std::shared_ptr<VideoSampleGroup> group;
        ASSERT_EQ(reader.NextSampleGroup(group), nullptr);
        ASSERT_TRUE(group);
        EXPECT_EQ(group->samples[0]->GetMeta()->clipIndex, 1);
        EXPECT_EQ(group->samples[0]->GetMeta()->mediaTimeMs, 1700);
        EXPECT_EQ(FrameIndexOf(group->samples[0]), 96);
        // Going back from clip 1 to clip 0 must work on the same reader; 200 ms at 30 fps is frame
        // 6.
        EXPECT_EQ(reader.Seek(200), 0);
        ASSERT_EQ(reader.NextSampleGroup(group), nullptr);
        EXPECT_EQ(FrameIndexOf(group->samples[0]), 6);
    });
}

// Two indices are compared here: Seek returns the clip at the given time, the image itself, while
// the manager's index for the track names the file clip to prepare, or kNoClip when no file clip
// comes after the image.
TEST_F(VideoTrackReaderTest, SeekIntoAnImageClipPreparesTheNextFileClip) {
    struct Case {
        const char* name;
        bool fileAfterImage;
        int32_t expectedIndex;
    };
    for (const Case& c : {Case{"file follows", true, 1}, Case{"nothing follows", false, SourceManager::kNoClip}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<vel::Clip>> clips = {Still(2000, 10)};
        if (c.fileAfterImage) {
            clips.push_back(MakeClip(TestMedia::kCoded30, 0, 500, TrackType::VIDEO));
        } else {
            // The file clip goes in front, which makes the image clip 1, starting at 500 ms, with
            // nothing behind it.
            clips.insert(clips.begin(), MakeClip(TestMedia::kCoded30, 0, 500, TrackType::VIDEO));
        }
        auto track = MakeTrack(TrackType::VIDEO, clips);
        const double imageStart = c.fileAfterImage ? 0 : 500;
        CaptureLog([&] {
            VideoTrackReader reader(&manager_, track, kSoftware);
            EXPECT_EQ(reader.Seek(imageStart), c.fileAfterImage ? 0 : 1);
            EXPECT_EQ(manager_.GetTrackClipIndex(track->GetName()), c.expectedIndex);
            auto groups = ReadToEnd(reader);
            // 2000 ms at 10 fps: 20 single-sample groups, then the file clip if there is one.
            ASSERT_EQ(groups.size(), c.fileAfterImage ? 36u : 20u);
            for (int i = 0; i < 20; ++i) {
                ASSERT_EQ(groups[i]->samples.size(), 1u);
                // At 10 fps the step is 100 ms, so the last image sample is 1900 ms after the
                // image's start.
                EXPECT_EQ(groups[i]->samples[0]->GetMeta()->mediaTimeMs, imageStart + 100 * i);
            }
        });
    }
}

TEST_F(VideoTrackReaderTest, SeekAndDestructionJoinReaderThreadsPromptly) {
    // Video and sound of one file share a source; the audio reader's producer is left waiting on a
    // full queue while the video reader runs ahead.
    auto video = MakeClip({TestMediaPath(TestMedia::kCodedLens0), TestMediaPath(TestMedia::kCodedLens1)}, 0, 4000,
                          TrackType::VIDEO);
    auto track = MakeTrack(TrackType::VIDEO, {video});
    auto sound = MakeClip(TestMedia::kCodedLens0, 0, 4000, TrackType::AUDIO);
    auto audioTrack = MakeTrack(TrackType::AUDIO, {sound});
    // No audio track reader is used: the sound reader is registered with the manager by hand,
    // under the audio track's name and with clip index 0 current.
    auto soundReader = std::make_shared<vel::FileClipFrameReader>(sound, nullptr, vel::OutputSettings{});
    auto info = std::make_shared<SourceManager::ClipReaderInfo>();
    info->readers.push_back(soundReader);
    manager_.AddTrack(audioTrack->GetName(), {info});
    manager_.SetTrackClipIndex(audioTrack->GetName(), 0);

    CaptureLog([&] {
        auto reader = std::make_unique<VideoTrackReader>(&manager_, track, kSoftware);
        std::shared_ptr<VideoSampleGroup> group;
        ASSERT_EQ(reader->NextSampleGroup(group), nullptr);
        // Checked after the first video group, because by then the sound reader must have been
        // given its source, which it needs before Connect.
        ASSERT_TRUE(soundReader->HasSource());
        soundReader->Connect();
        std::shared_ptr<vel::MediaSample> first;
        ASSERT_EQ(soundReader->NextSample(first), nullptr);
        // Sound is not pulled during these 20 groups.
        for (int i = 0; i < 20; ++i) ASSERT_EQ(reader->NextSampleGroup(group), nullptr);

        // launch::async forces a separate thread. A deferred task would make wait_for return
        // deferred, never ready.
        auto seek = std::async(std::launch::async, [&] { return reader->Seek(2000); });
        ASSERT_EQ(seek.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(seek.get(), 0);
        ASSERT_EQ(reader->NextSampleGroup(group), nullptr);
        EXPECT_EQ(group->samples[0]->GetMeta()->sourceTimeMs, 2000);

        // The video reader goes first, then the sound reader is disconnected before its source is
        // detached; one limit of 10 seconds covers the three steps.
        auto destroy = std::async(std::launch::async, [&] {
            reader.reset();
            soundReader->Disconnect();
            soundReader->DetachSource();
        });
        ASSERT_EQ(destroy.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    });
    // The test added this track itself, so it also takes it out of the manager.
    manager_.RemoveTrack(audioTrack->GetName());
}

}  // namespace
