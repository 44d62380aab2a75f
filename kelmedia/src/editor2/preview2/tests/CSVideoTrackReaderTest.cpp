/*
 * Checks video reading across a transition whose outgoing frames are encoded to a disk cache
 * beforehand. Prepare stores or finds the tail of clip 0; Seek picks the starting point, and
 * NextSampleGroup gives plain frames, then cached ones just before the transition, and inside it
 * clip 1's frame paired with a cached frame of clip 0. With the fixture's defaults these borders
 * lie at 1000, 1500 and 2000 ms. Readers of one test share a temporary folder, so a later one can
 * find what an earlier one stored. Other tests cancel the preparation, block its writes or damage
 * its files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "ReaderFixtures.h"
#include "TempDir.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/preview2/CSVideoTrackReader.h"
#include "editor2/preview2/ImageClip.h"
#include "editor2/preview2/SourceManager.h"

namespace {

namespace fs = std::filesystem;
using vel::CSVideoTrackReader;
using vel::TrackType;
using vel::VideoSampleGroup;
using vel_testing::CaptureLog;
using vel_testing::CountOf;
using vel_testing::FrameIndexOf;
using vel_testing::Logged;
using vel_testing::MakeClip;
using vel_testing::TestMedia;

// Looks at the group's main picture, not at its cutsceneSamples; the group must not be null, while
// an empty sample list throws.
int64_t TimeOf(const std::shared_ptr<VideoSampleGroup>& group) { return group->samples.at(0)->GetMeta()->mediaTimeMs; }
int32_t ClipOf(const std::shared_ptr<VideoSampleGroup>& group) { return group->samples.at(0)->GetMeta()->clipIndex; }
// Samples decoded from the transition cache carry their packet file's header values.
bool FromCache(const std::shared_ptr<vel::MediaSample>& sample) {
    return sample->GetMeta()->extras.count("isFullRange");
}
// The frame index a kCoded30 picture at this source time carries.
int FrameAt(int64_t sourceMs) { return static_cast<int>((sourceMs * 30 + 500) / 1000); }

// The index, database.json, is left out of the count. The folder must exist, since
// directory_iterator throws otherwise.
size_t PacketFileCount(const fs::path& dir) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) count += entry.path().filename() != "database.json";
    return count;
}

class CSVideoTrackReaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vel::InitFFmpeg(); }

    // Clip 0 shows source 0..2000 ms and hands over to clip 1 (source 3000..5000) in a 500 ms
    // transition: clip 1 starts at media time 1500.
    std::shared_ptr<vel::RenderTrack> TwoClips(int64_t endMs = 2000) {
        auto track = vel_testing::MakeTrack(TrackType::VIDEO,
                                            {MakeClip(TestMedia::kCoded30, 0, endMs, TrackType::VIDEO, {}, 500),
                                             MakeClip(TestMedia::kCoded30, 3000, 5000, TrackType::VIDEO)});
        // Called before a reader gets the track, here and in the tests that make a track of their
        // own.
        track->BuildVideoRenderTrack();
        return track;
    }
    // smoothMs is the stretch ahead of the transition that also plays from the cache: 500 puts its
    // start at 1500 - 500 = 1000 ms, so together with the transition 1000 ms are stored.
    std::unique_ptr<CSVideoTrackReader> Reader(const std::shared_ptr<vel::RenderTrack>& track, int smoothMs = 500) {
        vel::OutputSettings settings = {{vel::OutputSettingKey::kEnableVideoHwaccel, false},
                                        {vel::kSmoothSwitchCachingDuration, smoothMs}};
        return std::make_unique<CSVideoTrackReader>(&manager_, track, root_.path().string(), settings);
    }
    std::vector<std::shared_ptr<VideoSampleGroup>> ReadToEnd(CSVideoTrackReader& reader, size_t limit = 1000) {
        std::vector<std::shared_ptr<VideoSampleGroup>> groups;
        while (groups.size() < limit) {
            std::shared_ptr<VideoSampleGroup> group;
            auto error = reader.NextSampleGroup(group);
            // The streamed *error is evaluated only when the check fails, that is, when there is
            // an error to read.
            EXPECT_EQ(error, nullptr) << *error;
            if (error || !group) break;
            groups.push_back(group);
        }
        return groups;
    }
    // Every group of the transition carries clip 0's cached frame at or after its own time.
    void ExpectPaired(const std::shared_ptr<VideoSampleGroup>& group) {
        const int64_t time = TimeOf(group);
        SCOPED_TRACE("group at " + std::to_string(time));
        EXPECT_EQ(ClipOf(group), 1);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next group.
        ASSERT_EQ(group->cutsceneSamples.size(), 1u);
        const auto cut = group->cutsceneSamples[0];
        EXPECT_EQ(cut->GetMeta()->clipIndex, 0);
        EXPECT_GE(cut->GetMeta()->mediaTimeMs, time);
        // Frames at 30 fps lie 33.3 ms apart, so a window of 34 ms admits the next frame but not
        // the one after it.
        EXPECT_LT(cut->GetMeta()->mediaTimeMs, time + 34);
        EXPECT_TRUE(FromCache(cut));
        EXPECT_EQ(FrameIndexOf(cut), FrameAt(cut->GetMeta()->mediaTimeMs));
        // Clip 1 starts at media 1500 with source 3000: a group at 1600 shows source 3100, which
        // is frame 93. Clip 0 starts at 0 in both, so its media time needs no such conversion.
        EXPECT_EQ(FrameIndexOf(group->samples[0]), FrameAt(time - 1500 + 3000));
    }
    // The reader is given only the root and keeps its files in this folder below it, so the name
    // here must match the one it uses.
    fs::path CacheDir() const { return root_.path() / "cscache"; }

    vel_testing::TempDir root_;
    vel::SourceManager manager_;
};

TEST_F(CSVideoTrackReaderTest, PlaysTheCachedTailWhileTheNextClipOpensAndPairsTheTransition) {
    auto reader = Reader(TwoClips());
    Logged prepared = CaptureLog([&] { ASSERT_EQ(reader->Prepare([] { return false; }), nullptr); });
    EXPECT_TRUE(prepared.Has("send eof"));
    const size_t files = PacketFileCount(CacheDir());
    EXPECT_GE(files, 30u);  // media 1000 to 2000
    EXPECT_LE(files, 31u);
    ASSERT_EQ(reader->GetPreloader().GetCacher()->GetItems().size(), 1u);

    std::vector<std::shared_ptr<VideoSampleGroup>> groups;
    Logged log = CaptureLog([&] {
        reader->Seek(0);
        groups = ReadToEnd(*reader);
    });
    EXPECT_TRUE(log.Has("start reading from preloaded samples, clip index: 0, media time: 1000")) << log.out;
    // The stamp is cut short at 15, so a stop on any of the transition's first frames, such as
    // 1500 or 1533, matches.
    EXPECT_TRUE(log.Has("stop reading from preloaded samples, clip index: 0, media time: 15")) << log.out;
    // Clip 1 runs from 1500 to 3500, so the whole track gives about 105 groups at 30 fps.
    ASSERT_GT(groups.size(), 100u);
    int64_t previous = -1;
    size_t cached = 0;
    size_t paired = 0;
    for (const auto& group : groups) {
        const int64_t time = TimeOf(group);
        // Strictly rising times show that no frame comes twice where the plain reader and the
        // cache take over from each other.
        EXPECT_GT(time, previous);
        previous = time;
        if (time < 1000) {
            EXPECT_FALSE(FromCache(group->samples[0])) << time;
            EXPECT_TRUE(group->cutsceneSamples.empty());
        } else if (time < 1500) {
            // The stretch before the transition comes from the cache while clip 1 is prefetched.
            EXPECT_EQ(ClipOf(group), 0);
            EXPECT_TRUE(FromCache(group->samples[0])) << time;
            EXPECT_EQ(FrameIndexOf(group->samples[0]), FrameAt(time));
            ++cached;
        } else if (time < 2000) {
            ExpectPaired(group);
            ++paired;
        } else {
            EXPECT_EQ(ClipOf(group), 1);
            EXPECT_TRUE(group->cutsceneSamples.empty()) << time;
        }
    }
    // Each of the two stretches lasts 500 ms, which is 15 groups at 30 fps.
    EXPECT_EQ(cached, 15u);
    EXPECT_EQ(paired, 15u);

    // A second preparation of the same media finds the tail and encodes nothing.
    auto again = Reader(TwoClips());
    Logged second = CaptureLog([&] { ASSERT_EQ(again->Prepare([] { return false; }), nullptr); });
    EXPECT_TRUE(second.Has("load clip 0 cs samples from cache")) << second.out;
    EXPECT_FALSE(second.Has("send eof"));
    EXPECT_EQ(PacketFileCount(CacheDir()), files);
    // Starts inside the transition, so the first group already needs clip 0's frame from the
    // stored files.
    CaptureLog([&] { again->Seek(1700); });
    std::shared_ptr<VideoSampleGroup> group;
    ASSERT_EQ(again->NextSampleGroup(group), nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_GE(TimeOf(group), 1700);
    ExpectPaired(group);
}

TEST_F(CSVideoTrackReaderTest, SeeksIntoTheTransitionAndWhileCachedGroupsPlay) {
    auto reader = Reader(TwoClips());
    CaptureLog([&] { ASSERT_EQ(reader->Prepare([] { return false; }), nullptr); });
    CaptureLog([&] {
        reader->Seek(1700);
        // Ten groups from 1700 reach 1700 + 9 * 33.3 = 2000, where the transition is over; hence
        // the check on the time before pairing is expected.
        auto groups = ReadToEnd(*reader, 10);
        ASSERT_EQ(groups.size(), 10u);
        EXPECT_LE(TimeOf(groups[0]), 1734);
        for (const auto& group : groups) {
            if (TimeOf(group) < 2000) ExpectPaired(group);
        }

        // 1100 lies in the cached stretch ahead of the transition, so the reader must start from
        // the cache without playing into it.
        reader->Seek(1100);
        std::shared_ptr<VideoSampleGroup> group;
        ASSERT_EQ(reader->NextSampleGroup(group), nullptr);
        EXPECT_TRUE(reader->IsReadingPreloaded());
        EXPECT_TRUE(FromCache(group->samples[0]));
        EXPECT_GE(TimeOf(group), 1100);

        // Back to the start while the cached stretch plays: the plain reader takes over again.
        reader->Seek(300);
        // The seek itself must leave the cached mode, before anything is read.
        EXPECT_FALSE(reader->IsReadingPreloaded());
        auto rest = ReadToEnd(*reader);
        ASSERT_FALSE(rest.empty());
        EXPECT_GE(TimeOf(rest[0]), 300);
        EXPECT_LT(TimeOf(rest[0]), 334);
        EXPECT_FALSE(FromCache(rest[0]->samples[0]));
        size_t paired = 0;
        for (const auto& later : rest) {
            if (TimeOf(later) >= 1500 && TimeOf(later) < 2000) {
                ExpectPaired(later);
                ++paired;
            }
        }
        // The earlier seeks have already played parts of the cache; the full set of pairs must
        // still come.
        EXPECT_EQ(paired, 15u);
    });
}

TEST_F(CSVideoTrackReaderTest, CancellingWhileEncodingSucceedsAndRegistersNothing) {
    auto track =
        vel_testing::MakeTrack(TrackType::VIDEO, {MakeClip(TestMedia::kCoded30, 0, 5000, TrackType::VIDEO, {}, 500),
                                                  MakeClip(TestMedia::kCoded30, 0, 5000, TrackType::VIDEO, {}, 500),
                                                  MakeClip(TestMedia::kCoded30, 0, 5000, TrackType::VIDEO)});
    track->BuildVideoRenderTrack();
    // 4000 ms of lead and the 500 ms transition make a tail of 4500 ms for each of the first two
    // clips, so much is left to encode when the first file appears.
    auto reader = Reader(track, 4000);
    Logged log = CaptureLog([&] {
        // Cancels as soon as the first packet file is written.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Returning true asks Prepare to stop. The wait for a file places the cancel in the middle
        // of the encoding, and the deadline keeps the test from hanging if no file is ever
        // written.
        auto error = reader->Prepare([&] {
            while (PacketFileCount(CacheDir()) == 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            return true;
        });
        EXPECT_EQ(error, nullptr);
    });
    EXPECT_TRUE(log.Has("CutscenesPreloader: load canceled")) << log.out;
    // A partial tail must reach neither the list nor the index, or a later preparation could take
    // it for a complete one.
    EXPECT_TRUE(reader->GetPreloader().GetCacher()->GetItems().empty());
    EXPECT_FALSE(fs::exists(CacheDir() / "database.json"));
}

TEST_F(CSVideoTrackReaderTest, AFailingPacketWriteEndsPreparationAndRegistersNothing) {
    auto reader = Reader(TwoClips());
    // The cache folder is replaced by a file: no packet file can be made.
    fs::remove_all(CacheDir());
    // The swap comes after the reader is made and before Prepare. The temporary stream closes at
    // the end of the statement, so the file is in place when the first packet is to be written.
    std::ofstream(CacheDir()) << "not a folder";
    std::shared_ptr<vel::Error> error;
    CaptureLog([&] { error = reader->Prepare([] { return false; }); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, -4);
    EXPECT_TRUE(reader->GetPreloader().GetCacher()->GetItems().empty());
    // Reading reports the loading error.
    CaptureLog([&] { reader->Seek(0); });
    std::shared_ptr<VideoSampleGroup> group;
    // This compares pointers: reading hands out the very error object that Prepare returned.
    EXPECT_EQ(reader->NextSampleGroup(group), error);
}

TEST_F(CSVideoTrackReaderTest, ADamagedPacketFailsReadingUntilTheNextSeek) {
    auto reader = Reader(TwoClips());
    CaptureLog([&] { ASSERT_EQ(reader->Prepare([] { return false; }), nullptr); });
    for (const auto& entry : fs::directory_iterator(CacheDir())) {
        // The index stays intact, so the tail is still listed and only its packets are bad.
        if (entry.path().filename() == "database.json") continue;
        // Opening for both reading and writing keeps the old content, where writing alone would
        // empty the file; so just the first byte changes, which is read as the version.
        std::fstream file(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
        file.put(7);  // version 7
    }
    CaptureLog([&] {
        reader->Seek(1600);
        // The second call must fail like the first: the reader doesn't step over the bad packet to
        // the next one.
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<VideoSampleGroup> group;
            auto error = reader->NextSampleGroup(group);
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->code, -5);
            EXPECT_NE(error->desc.find("bad version cutsenes cache file: "), std::string::npos) << error->desc;
        }
        // Past the transition nothing of the cache is read.
        reader->Seek(2500);
        std::shared_ptr<VideoSampleGroup> group;
        ASSERT_EQ(reader->NextSampleGroup(group), nullptr);
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->cutsceneSamples.empty());
    });
}

TEST_F(CSVideoTrackReaderTest, AStillImageTailIsStoredOnceAndFoundAgain) {
    // Makes a new 2000 ms still with a 500 ms transition at each call, so the two preparations
    // share no clip object.
    auto still = [] {
        return std::make_shared<vel::ImageClip>(vel_testing::TestMediaPath(TestMedia::kStillJpeg), 2000, 30, 500);
    };
    auto track = vel_testing::MakeTrack(TrackType::VIDEO,
                                        {still(), MakeClip(TestMedia::kCoded30, 3000, 5000, TrackType::VIDEO)});
    track->BuildVideoRenderTrack();
    auto reader = Reader(track);
    Logged log = CaptureLog([&] { ASSERT_EQ(reader->Prepare([] { return false; }), nullptr); });
    EXPECT_EQ(CountOf(log.out, "image sample cache: "), 1u);
    // The picture is the same throughout the tail, so a single packet file stands for all of its
    // frames.
    EXPECT_EQ(PacketFileCount(CacheDir()), 1u);
    CaptureLog([&] {
        reader->Seek(1600);
        std::shared_ptr<VideoSampleGroup> group;
        ASSERT_EQ(reader->NextSampleGroup(group), nullptr);
        ASSERT_EQ(group->cutsceneSamples.size(), 1u);
        EXPECT_EQ(group->cutsceneSamples[0]->GetMeta()->clipIndex, 0);
    });

    auto again = vel_testing::MakeTrack(TrackType::VIDEO,
                                        {still(), MakeClip(TestMedia::kCoded30, 3000, 5000, TrackType::VIDEO)});
    again->BuildVideoRenderTrack();
    auto second = Reader(again);
    Logged secondLog = CaptureLog([&] { ASSERT_EQ(second->Prepare([] { return false; }), nullptr); });
    EXPECT_TRUE(secondLog.Has("load clip 0 cs samples from cache"));
    const auto caches = second->GetPreloader().GetClipCaches();
    // Only clip 0 has a transition, so there is one cache to look at.
    ASSERT_EQ(caches.size(), 1u);
    EXPECT_EQ(caches[0]->sampleGroups.size(), 30u);  // 1000 ms at 30 fps from one file
}

}  // namespace
