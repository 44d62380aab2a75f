/*
 * Checks how a SourceManager gives the readers of several tracks their file sources: when two
 * readers share one, when each gets its own and when an idle one is used again. Register puts
 * clips on a track and hands the manager a reader for each; binding a track's clip then opens or
 * reuses a source, after which its reader can be connected and read. The tests tell sharing from
 * reopening by comparing source pointers and counting log lines.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ReaderFixtures.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/preview2/FileClipFrameReader.h"
#include "editor2/preview2/PreviewError.h"
#include "editor2/preview2/SourceManager.h"

namespace {

using vel::FileClipFrameReader;
using vel::SourceManager;
using vel::TrackType;
using vel_testing::CaptureLog;
using vel_testing::CountOf;
using vel_testing::MakeClip;
using vel_testing::MakeTrack;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

class SourceManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vel::InitFFmpeg(); }

    // Registers a track of the clips with one reader per clip and returns the readers.
    std::vector<std::shared_ptr<FileClipFrameReader>> Register(
        const std::string& name, const std::vector<std::shared_ptr<vel::FileClip>>& clips) {
        // A vector of FileClip pointers does not convert to a vector of Clip pointers, so the
        // elements are copied across. clips must not be empty, as the track's type is taken from
        // its first element.
        std::vector<std::shared_ptr<vel::Clip>> placed(clips.begin(), clips.end());
        tracks_.push_back(MakeTrack(clips.front()->GetTrackType(), placed));
        std::vector<std::shared_ptr<SourceManager::ClipReaderInfo>> infos;
        std::vector<std::shared_ptr<FileClipFrameReader>> readers;
        for (size_t i = 0; i < clips.size(); ++i) {
            auto info = std::make_shared<SourceManager::ClipReaderInfo>();
            info->clipIndex = static_cast<int32_t>(i);
            info->readers.push_back(std::make_shared<FileClipFrameReader>(clips[i], nullptr, vel::OutputSettings{}));
            readers.push_back(info->readers.back());
            infos.push_back(info);
        }
        // Registered under the track's own name, which the clip descriptions carry.
        names_[name] = tracks_.back()->GetName();
        manager_.AddTrack(Name(name), infos);
        manager_.SetTrackClipIndex(Name(name), 0);
        registered_.push_back(Name(name));
        return readers;
    }

    // An alias that was not registered makes at throw, instead of adding an empty name to the map.
    std::string Name(const std::string& alias) { return names_.at(alias); }

    // Readers let go of their sources before their tracks are removed. A manager destroyed with
    // tracks still registered logs a warning.
    void TearDown() override {
        manager_.DetachAllReaders();
        for (const auto& name : registered_) manager_.RemoveTrack(name);
    }

    SourceManager manager_;
    std::vector<std::shared_ptr<vel::RenderTrack>> tracks_;
    std::vector<std::string> registered_;
    std::map<std::string, std::string> names_;
};

// Binding the video track also serves the audio track's current clip, so the second bind finds a
// source in place and one file load covers both. The seek goes to 2000 ms, which is 2 * 15360 =
// 30720, and the first picture is frame 60, 2 seconds at 30 frames a second.
TEST_F(SourceManagerTest, VideoAndAudioOfOneFileShareOneSourceSeekedOnTheVideoStream) {
    auto video = Register("v", {MakeClip(TestMedia::kCoded30, 2000, 3000, TrackType::VIDEO)});
    auto audio = Register("a", {MakeClip(TestMedia::kCoded30, 2000, 3000, TrackType::AUDIO)});
    auto log = CaptureLog([&] {
        ASSERT_EQ(manager_.BindAndPrepareSource(Name("v"), 0), nullptr);
        ASSERT_EQ(manager_.BindAndPrepareSource(Name("a"), 0), nullptr);
    });
    // A fatal assertion inside the lambda leaves only the lambda, so the source is checked again
    // before the test goes on.
    ASSERT_TRUE(video[0]->HasSource());
    EXPECT_EQ(video[0]->GetSource(), audio[0]->GetSource());
    EXPECT_EQ(manager_.SourceCount(), 1u);
    EXPECT_EQ(CountOf(log.out, "FileSource prepare: load clip: "), 1u);
    EXPECT_EQ(CountOf(log.out, "one source init for clips: "), 1u);
    // Both clip descriptions on the one line, and the seek in the video stream's units (1/15360).
    EXPECT_TRUE(log.Has(Name("v") + "[0][FILE],  " + Name("a") + "[0][FILE]")) << log.out;
    EXPECT_TRUE(log.Has("timestamp: 30720")) << log.out;

    // Both readers read from the one demuxer.
    video[0]->Connect();
    audio[0]->Connect();
    std::shared_ptr<vel::MediaSample> picture, sound;
    ASSERT_EQ(video[0]->NextSample(picture), nullptr);
    ASSERT_EQ(audio[0]->NextSample(sound), nullptr);
    ASSERT_TRUE(picture && sound);
    EXPECT_EQ(vel_testing::FrameIndexOf(picture), 60);
    EXPECT_EQ(picture->GetMeta()->mediaTimeMs, 0);
    EXPECT_NEAR(static_cast<double>(sound->GetMeta()->sourceTimeMs), 2000, 22);
}

TEST_F(SourceManagerTest, ClipsThatDoNotStartTogetherGetASourceEach) {
    struct Case {
        const char* name;
        double audioMediaShiftMs;
        std::vector<vel::TimeScale> audioScales;
        size_t sources;
    };
    const std::vector<Case> cases = {
        {"same start", 0, {}, 1},
        {"5 ms apart", 5, {}, 1},
        {"6 ms apart", 6, {}, 2},
        {"other speed", 0, {{2100, 2500, 2.0, 0}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Detaches and removes what the case before registered. The list is then cleared so that
        // the old names are not removed a second time.
        TearDown();
        registered_.clear();
        auto video = Register("v", {MakeClip(TestMedia::kCoded30, 2000, 3000, TrackType::VIDEO)});
        auto audioClip = MakeClip(TestMedia::kCoded30, 2000, 3000, TrackType::AUDIO, c.audioScales);
        auto audio = Register("a", {audioClip});
        // Shifted after the clip is on its track and before binding, since binding is when the two
        // starts are compared.
        audioClip->SetMediaStart(audioClip->GetMediaStart() + c.audioMediaShiftMs);
        CaptureLog([&] {
            ASSERT_EQ(manager_.BindAndPrepareSource(Name("v"), 0), nullptr);
            ASSERT_EQ(manager_.BindAndPrepareSource(Name("a"), 0), nullptr);
        });
        ASSERT_TRUE(video[0]->HasSource() && audio[0]->HasSource());
        EXPECT_EQ(video[0]->GetSource() == audio[0]->GetSource(), c.sources == 1);
    }
}

// SplitByFile turns the clip into one clip per path, and both readers go under the same clip
// index. One bind call has to serve them both, with separate sources even though they start
// together.
TEST_F(SourceManagerTest, DualFileClipGetsOneSourcePerFile) {
    auto dual = MakeClip({TestMediaPath(TestMedia::kCodedLens0), TestMediaPath(TestMedia::kCodedLens1)}, 1000, 2000,
                         TrackType::VIDEO);
    tracks_.push_back(MakeTrack(TrackType::VIDEO, {dual}));
    auto info = std::make_shared<SourceManager::ClipReaderInfo>();
    info->clipIndex = 0;
    for (const auto& single : dual->SplitByFile()) {
        info->readers.push_back(std::make_shared<FileClipFrameReader>(single, nullptr, vel::OutputSettings{}));
    }
    manager_.AddTrack("dual", {info});
    manager_.SetTrackClipIndex("dual", 0);
    registered_.push_back("dual");
    CaptureLog([&] { ASSERT_EQ(manager_.BindAndPrepareSource("dual", 0), nullptr); });
    ASSERT_TRUE(info->readers[0]->HasSource() && info->readers[1]->HasSource());
    EXPECT_NE(info->readers[0]->GetSource(), info->readers[1]->GetSource());
    EXPECT_EQ(manager_.SourceCount(), 2u);
}

// Once the first clip's reader is detached the source is idle, and binding the second clip moves
// it instead of loading the file again: one load, and the next picture is frame 90, 3 seconds at
// 30 frames a second. The track is moved on to clip 1 before that clip is bound. Moving on from
// the last clip leaves kNoClip.
TEST_F(SourceManagerTest, NextClipOfTheFileReusesTheIdleSourceUnlessAnotherTrackHoldsIt) {
    auto video = Register("v", {MakeClip(TestMedia::kCoded30, 0, 1000, TrackType::VIDEO),
                                MakeClip(TestMedia::kCoded30, 3000, 4000, TrackType::VIDEO)});
    auto log = CaptureLog([&] {
        ASSERT_EQ(manager_.BindAndPrepareSource(Name("v"), 0), nullptr);
        manager_.GoOnNextClipReader(Name("v"));
        video[0]->Connect();
        std::shared_ptr<vel::MediaSample> sample;
        ASSERT_EQ(video[0]->NextSample(sample), nullptr);
        video[0]->Disconnect();
        video[0]->DetachSource();
        ASSERT_EQ(manager_.BindAndPrepareSource(Name("v"), 1), nullptr);
    });
    EXPECT_EQ(CountOf(log.out, "one source reuse for clips: " + Name("v") + "[1][FILE]"), 1u) << log.out;
    EXPECT_EQ(CountOf(log.out, "FileSource prepare: load clip: "), 1u);
    EXPECT_EQ(manager_.SourceCount(), 1u);
    video[1]->Connect();
    std::shared_ptr<vel::MediaSample> sample;
    ASSERT_EQ(video[1]->NextSample(sample), nullptr);
    EXPECT_EQ(vel_testing::FrameIndexOf(sample), 90);
    manager_.GoOnNextClipReader(Name("v"));
    EXPECT_EQ(manager_.GetTrackClipIndex(Name("v")), SourceManager::kNoClip);
}

// Binding the video clip also bound the audio reader, and only the video reader lets go. Moving
// that source for the second video clip would take the audio away from its place, so a second load
// is expected.
TEST_F(SourceManagerTest, SourceHeldByAnotherTrackIsNotReused) {
    auto video = Register("v", {MakeClip(TestMedia::kCoded30, 0, 1000, TrackType::VIDEO),
                                MakeClip(TestMedia::kCoded30, 3000, 4000, TrackType::VIDEO)});
    auto audio = Register("a", {MakeClip(TestMedia::kCoded30, 0, 1000, TrackType::AUDIO)});
    auto log = CaptureLog([&] {
        ASSERT_EQ(manager_.BindAndPrepareSource(Name("v"), 0), nullptr);
        ASSERT_EQ(video[0]->GetSource(), audio[0]->GetSource());
        manager_.GoOnNextClipReader(Name("v"));
        video[0]->DetachSource();
        ASSERT_EQ(manager_.BindAndPrepareSource(Name("v"), 1), nullptr);
    });
    EXPECT_EQ(CountOf(log.out, "one source reuse for clips: "), 0u);
    EXPECT_EQ(CountOf(log.out, "FileSource prepare: load clip: "), 2u);
    EXPECT_NE(video[1]->GetSource(), audio[0]->GetSource());
    EXPECT_EQ(manager_.SourceCount(), 2u);
}

// The failed bind has to leave nothing behind: the reader stays without a source and the manager
// keeps none.
TEST_F(SourceManagerTest, AudioClipOfAFileWithoutSoundFailsAndStaysUnbound) {
    auto audio = Register("a", {MakeClip(TestMedia::kCoded100, 0, 1000, TrackType::AUDIO)});
    std::shared_ptr<vel::Error> error;
    CaptureLog([&] { error = manager_.BindAndPrepareSource(Name("a"), 0); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, -1);
    EXPECT_STREQ(error->domain, vel::kPreviewErrorDomain);
    EXPECT_EQ(error->desc, "no audio track in asset: " + TestMediaPath(TestMedia::kCoded100));
    EXPECT_FALSE(audio[0]->HasSource());
    EXPECT_EQ(manager_.SourceCount(), 0u);
}

// Runs outside the fixture because its TearDown would remove the tracks first. The reader gives up
// its source before the reset, so that it does not keep the source alive past the manager.
TEST(SourceManagerLifetime, DestroyingWithRegisteredTracksWarnsAndReleasesSources) {
    vel::InitFFmpeg();
    auto clip = MakeClip(TestMedia::kCoded30, 0, 1000, TrackType::VIDEO);
    auto track = MakeTrack(TrackType::VIDEO, {clip});
    auto reader = std::make_shared<FileClipFrameReader>(clip, nullptr, vel::OutputSettings{});
    auto log = CaptureLog([&] {
        auto manager = std::make_unique<SourceManager>();
        auto info = std::make_shared<SourceManager::ClipReaderInfo>();
        info->readers.push_back(reader);
        manager->AddTrack("v", {info});
        manager->SetTrackClipIndex("v", 0);
        ASSERT_EQ(manager->BindAndPrepareSource("v", 0), nullptr);
        reader->DetachSource();
        manager.reset();
    });
    EXPECT_TRUE(log.Has("SourceManger destruct: still has track"));
    EXPECT_FALSE(log.Has("destructing file source"));
}

}  // namespace
