/*
 * Checks how a RenderTrack places clips on a timeline, maps times between that timeline and the
 * clips' sources, and prepares itself for video or audio rendering. The helpers at the top make
 * file clips whose lengths and transitions are easy to add up, and the tests compare the track's
 * answers with those sums. Refusals and corrections are checked through captured log text as well
 * as return values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "LogCapture.h"
#include "editor2/preview2/EmptyClip.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/ImageClip.h"
#include "editor2/preview2/RenderTrack.h"

namespace {

using vel::FileClip;
using vel::RenderTrack;
using vel::TrackType;
using vel_testing::CaptureLog;
using vel_testing::Logged;

// Makes a clip without time scales or fades, srcEnd - srcStart long. endCutscenes is the
// transition at its end, which lets the next clip start that many milliseconds earlier.
std::shared_ptr<FileClip> Clip(int64_t srcStart, int64_t srcEnd, int64_t endCutscenes = 0,
                               TrackType type = TrackType::VIDEO) {
    return std::make_shared<FileClip>("/footage/a.velv", srcStart, srcEnd, type, std::vector<vel::TimeScale>{},
                                      endCutscenes, 0, 1.0, 0, 0);
}

// Uses a different path from LoopAudio, so the builder test can tell by the URI which clip a piece
// came from.
std::shared_ptr<FileClip> Audio(int64_t srcStart, int64_t srcEnd) {
    return std::make_shared<FileClip>("/music/a.m4a", srcStart, srcEnd, TrackType::AUDIO, std::vector<vel::TimeScale>{},
                                      0, 0, 1.0, 0, 0);
}

// The 0.8, 300 and 1500 are the volume, fade-in and fade-out that the builder test expects back on
// the pieces. offset is where the first round starts, counted from srcStart.
std::shared_ptr<FileClip> LoopAudio(int64_t srcStart, int64_t srcEnd, int64_t offset) {
    return std::make_shared<FileClip>("/music/loop.m4a", srcStart, srcEnd, TrackType::AUDIO,
                                      std::vector<vel::TimeScale>{}, 0, 0, 0.8, 300, 1500,
                                      vel::LoopAudioSetting{true, offset});
}

// 5000 ms with a 1000 ms transition, 4000 ms, 3000 ms: laid at 0, 4000 and 8000, 11000 long.
struct ThreeClips : testing::Test {
    void SetUp() override {
        clips = {Clip(1000, 6000, 1000), Clip(0, 4000), Clip(500, 3500)};
        for (const auto& clip : clips) track.AddClip(clip);
    }
    RenderTrack track{TrackType::VIDEO};
    std::vector<std::shared_ptr<FileClip>> clips;
};

TEST_F(ThreeClips, ClipsAreLaidEndToEndOverlappingByTheirTransitions) {
    EXPECT_EQ(track.GetClipCount(), 3);
    const double starts[] = {0, 4000, 8000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(track.GetClip(i), clips[i]);
        EXPECT_EQ(clips[i]->GetIndex(), i);
        EXPECT_EQ(clips[i]->GetTrackName(), track.GetName());
        EXPECT_DOUBLE_EQ(clips[i]->GetMediaStart(), starts[i]);
    }
    EXPECT_DOUBLE_EQ(track.GetDuration(), 11000);
    EXPECT_EQ(track.GetDurationMs(), 11000);
    EXPECT_EQ(clips[2]->DumpBaseDesc(), track.GetName() + "[2][FILE]");
    EXPECT_TRUE(track.IsValid());

    // A longer first clip moves the others once the track is laid out again.
    clips[0]->SetEndCutscenes(0);
    track.Relayout();
    EXPECT_DOUBLE_EQ(clips[1]->GetMediaStart(), 5000);
    EXPECT_DOUBLE_EQ(clips[2]->GetMediaStart(), 9000);
}

// Source time is the clip's source start plus the distance from its media start, so 3999 gives
// 1000 + 3999 = 4999 and the track's end gives 500 + 3000 = 3500. Times 50 ms outside the track
// are moved to the nearest end and times 150 ms outside are refused; the exact limit is not pinned
// here.
TEST_F(ThreeClips, MediaTimesFindTheirClipAndSourceTime) {
    const double end = 11000;
    struct Case {
        double media;
        bool ok;
        int32_t clip;
        double src;
        const char* line;  // on stdout for INFO, stderr for WARNING
        bool warning;
    };
    const std::vector<Case> cases = {
        {3999, true, 0, 4999, nullptr, false},
        {4000, true, 1, 0, nullptr, false},    // the first clip's own part ends here
        {4500, true, 1, 500, nullptr, false},  // inside the overlap: the next clip
        {end, true, 2, 3500, nullptr, false},
        {-50, true, 0, 1000, "map media time to src time, round media time: -50->0", true},
        {-150, false, 0, 0, "failed map media time to src time, media time: -150 too small", true},
        {end + 50, true, 2, 3500, "map media time to src time, round media time: 11050->11000", false},
        {end + 150, false, 0, 0, "failed map media time to src time, media time: 11150 too big", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.media);
        // Values that no case expects, so a call that returns true without writing its results
        // fails the checks below.
        int32_t index = -1;
        double src = -1;
        bool ok = false;
        const Logged logged = CaptureLog([&] { ok = track.AccurateMapMediaTimeToSrcTime(c.media, &index, &src); });
        EXPECT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(index, c.clip);
            EXPECT_DOUBLE_EQ(src, c.src);
        }
        if (c.line) {
            EXPECT_NE((c.warning ? logged.err : logged.out).find(c.line), std::string::npos)
                << logged.out << logged.err;
        }
        // A refusal shows the track.
        if (!ok) {
            EXPECT_NE(logged.out.find(track.GetName() + ", duration: 11000, clip count: 3"), std::string::npos);
        }
    }

    // Mapping back, source 500 of the second clip is 4000 + 500. Source 1500 of the third lies
    // 1000 past its source start, so it lands on 8000 + 1000.
    int32_t index = -1;
    int64_t src = -1;
    ASSERT_TRUE(track.MapMediaTimeToSrcTimeMs(4500, &index, &src));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(src, 500);
    double media = 0;
    ASSERT_TRUE(track.AccurateMapSrcTimeToMediaTime(1, 500, &media));
    EXPECT_DOUBLE_EQ(media, 4500);
    int64_t mediaMs = 0;
    ASSERT_TRUE(track.MapSrcTimeToMediaTimeMs(2, 1500, &mediaMs));
    EXPECT_EQ(mediaMs, 9000);

    for (int32_t bad : {-1, 3}) {
        const Logged logged = CaptureLog([&] { EXPECT_FALSE(track.AccurateMapSrcTimeToMediaTime(bad, 100, &media)); });
        EXPECT_TRUE(logged.Has("failed map src time to media time, clip index out range, clip index: " +
                               std::to_string(bad) + " src time: 100"))
            << logged.err;
    }
}

// A transition on the last clip has nothing to overlap, yet it shortens the track from 11000 to
// 10500 until building removes it. A clip's start overlap comes from the end transition of the
// clip before it, hence 1000 for the second and 0 for the third.
TEST_F(ThreeClips, BuildingSetsStartOverlapsAndDropsTheLastTransition) {
    clips[2]->SetEndCutscenes(500);
    EXPECT_DOUBLE_EQ(track.GetDuration(), 10500);
    const Logged logged = CaptureLog([&] { track.BuildVideoRenderTrack(); });
    EXPECT_TRUE(logged.Has("last clip " + track.GetName() + "[2][FILE] has cutscenes at end, cutscenes removed"))
        << logged.err;
    EXPECT_DOUBLE_EQ(clips[2]->GetEndCutscenes(), 0);
    EXPECT_DOUBLE_EQ(track.GetDuration(), 11000);
    EXPECT_DOUBLE_EQ(clips[0]->GetStartCutscenes(), 0);
    EXPECT_DOUBLE_EQ(clips[1]->GetStartCutscenes(), 1000);
    EXPECT_DOUBLE_EQ(clips[2]->GetStartCutscenes(), 0);
    EXPECT_DOUBLE_EQ(clips[2]->GetMediaStart(), 8000);  // no clip moves
}

// The first clip is 8000 long with a 6000 transition, so the second starts at 2000. Its start
// overlap is held to its own length, the smaller of 6000 and 4000.
TEST(RenderTrackTest, ATransitionLongerThanTheNextClipCoversAllOfIt) {
    RenderTrack track(TrackType::VIDEO);
    auto first = Clip(0, 8000, 6000);
    auto second = Clip(0, 4000);
    track.AddClip(first);
    track.AddClip(second);
    track.AddClip(Clip(0, 1000));
    track.BuildVideoRenderTrack();
    EXPECT_DOUBLE_EQ(second->GetStartCutscenes(), 4000);
    EXPECT_DOUBLE_EQ(second->GetMediaStart(), 2000);
}

// A track needs at least one clip, and one invalid clip makes the whole track invalid. Image and
// empty clips pass on an audio track, while an audio clip on a video track does not.
TEST(RenderTrackTest, ValidityNeedsValidClipsOfTheTracksKind) {
    struct Case {
        const char* name;
        TrackType type;
        std::vector<std::shared_ptr<vel::Clip>> clips;
        bool valid;
    };
    // Its time scale runs from 3000 back to 1000, and this reversed range makes the clip invalid.
    // It is built inside CaptureLog to keep whatever the constructor logs out of the test output.
    std::shared_ptr<FileClip> broken;
    CaptureLog([&] {
        broken = std::make_shared<FileClip>("/a.velv", 0, 10000, TrackType::VIDEO,
                                            std::vector<vel::TimeScale>{{3000, 1000, 1.0, 0}}, 0, 0, 1.0, 0, 0);
    });
    const std::vector<Case> cases = {
        {"no clips", TrackType::VIDEO, {}, false},
        {"video clips", TrackType::VIDEO, {Clip(0, 1000), Clip(0, 1000)}, true},
        {"an audio clip on a video track", TrackType::VIDEO, {Clip(0, 1000), Audio(0, 1000)}, false},
        {"an invalid clip", TrackType::VIDEO, {Clip(0, 1000), broken}, false},
        {"image and empty clips on an audio track",
         TrackType::AUDIO,
         {std::make_shared<vel::ImageClip>("/p.jpg", 1000, 30, 0), std::make_shared<vel::EmptyClip>(1000)},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTrack track(c.type);
        for (const auto& clip : c.clips) track.AddClip(clip);
        EXPECT_EQ(track.IsValid(), c.valid);
        int32_t index = 0;
        double src = 0;
        if (!c.valid) {
            // Invalid tracks refuse to map, silently.
            const Logged logged =
                CaptureLog([&] { EXPECT_FALSE(track.AccurateMapMediaTimeToSrcTime(0, &index, &src)); });
            EXPECT_TRUE(logged.Empty());
        }
    }
}

// An empty clip maps to source time 0, and mapping back from it is refused. An image counts source
// time from its own start: 3500 on the track is 3500 - 2000 = 1500, and 5050 is first moved to the
// track's end at 5000, giving 3000.
TEST(RenderTrackTest, EmptyAndImageClipsMapOnTheTrack) {
    RenderTrack track(TrackType::VIDEO);
    track.AddClip(std::make_shared<vel::EmptyClip>(2000));
    track.AddClip(std::make_shared<vel::ImageClip>("/p.jpg", 3000, 30, 0));
    int32_t index = -1;
    double src = -1;
    const Logged logged = CaptureLog([&] { EXPECT_TRUE(track.AccurateMapMediaTimeToSrcTime(1000, &index, &src)); });
    EXPECT_EQ(index, 0);
    EXPECT_EQ(src, 0);
    EXPECT_TRUE(logged.Has("map media time to clip " + track.GetName() + "[0][EMPTY], media time: 1000")) << logged.out;

    ASSERT_TRUE(track.AccurateMapMediaTimeToSrcTime(3500, &index, &src));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(src, 1500);
    int64_t srcMs = 0;
    ASSERT_TRUE(track.MapMediaTimeToSrcTimeMs(5050, &index, &srcMs));  // clamped to the image's end
    EXPECT_EQ(srcMs, 3000);

    double media = 0;
    const Logged refused = CaptureLog([&] { EXPECT_FALSE(track.AccurateMapSrcTimeToMediaTime(0, 10, &media)); });
    EXPECT_TRUE(refused.Has("failed map src time to media time, clip type not support map, clip index: 0 src time: 10"))
        << refused.err;
    ASSERT_TRUE(track.AccurateMapSrcTimeToMediaTime(1, 10, &media));
    EXPECT_DOUBLE_EQ(media, 2010);
}

TEST(RenderTrackTest, ABadClipIndexIsAFailedCheck) {
    RenderTrack track(TrackType::VIDEO);
    track.AddClip(Clip(0, 1000));
    // An index equal to the count ends the process, while a negative one throws. EXPECT_DEATH runs
    // the call in a child process, so the track is still there for the next line.
    EXPECT_DEATH(track.GetClip(1), "GetClip, bad index: 1, total clip count: 1");
    EXPECT_THROW(track.GetClip(-1), std::out_of_range);
}

TEST(RenderTrackTest, TheDescriptionListsEveryClip) {
    RenderTrack track(TrackType::VIDEO);
    auto clip = Clip(0, 1000);
    track.AddClip(clip);
    track.AddClip(std::make_shared<vel::EmptyClip>(500));
    const Logged logged = CaptureLog([&] { track.DumpDesc(); });
    EXPECT_NE(logged.out.find(":  \n" + track.GetName() + ", duration: 1500, clip count: 2\n    " + clip->DumpDesc() +
                              "\n    " + track.GetName() + "[1][EMPTY]{media: 1000~1500}\n\n"),
              std::string::npos)
        << logged.out;
}

struct AudioCase {
    const char* name;
    std::vector<std::shared_ptr<FileClip>> clips;
    double target;
    // Source ranges of the clips after building, with fade-in and fade-out.
    struct Piece {
        int64_t start, end, fadeIn, fadeOut;
    };
    std::vector<Piece> pieces;
};

// The loop clip is replaced by plain pieces that fill what the other clips leave open. In the
// first case 20000 is left: 5000 from the offset to the source end, a whole 8000, then 7000. In
// the second the offset gives 2000 + 1000 = 3000 and later rounds go back to 2000, so 3000 + 4000
// + 2000 make 9000. A piece that is both first and last carries both fades, and an exact fit adds
// no empty piece.
TEST(RenderTrackTest, AudioBuilderRepeatsATrailingLoopClipToTheVideoLength) {
    const std::vector<AudioCase> cases = {
        {"5000 from the offset, one whole period, 7000 with the fade-out",
         {Audio(0, 10000), LoopAudio(0, 8000, 3000)},
         30000,
         {{0, 10000, 0, 0}, {3000, 8000, 300, 0}, {0, 8000, 0, 0}, {0, 7000, 0, 1500}}},
        {"loop inside a shifted source range",
         {LoopAudio(2000, 6000, 1000)},
         9000,
         {{3000, 6000, 300, 0}, {2000, 6000, 0, 0}, {2000, 4000, 0, 1500}}},
        {"first piece fills the rest",
         {Audio(0, 10000), LoopAudio(0, 8000, 3000)},
         15000,
         {{0, 10000, 0, 0}, {3000, 8000, 300, 1500}}},
        {"whole periods only", {LoopAudio(0, 4000, 0)}, 8000, {{0, 4000, 300, 0}, {0, 4000, 0, 1500}}},
        {"already covered: the loop clip goes", {Audio(0, 12000), LoopAudio(0, 8000, 0)}, 10000, {{0, 12000, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTrack track(TrackType::AUDIO);
        for (const auto& clip : c.clips) track.AddClip(clip);
        track.BuildAudoTrack(c.target);
        ASSERT_TRUE(track.IsValid());
        ASSERT_EQ(track.GetClipCount(), static_cast<int32_t>(c.pieces.size()));
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            SCOPED_TRACE(i);
            const FileClip* clip = track.GetClip(static_cast<int32_t>(i))->AsFileClip();
            ASSERT_NE(clip, nullptr);
            EXPECT_FALSE(clip->IsLoopAudio());
            EXPECT_EQ(clip->GetSrcStartTimeMs(), c.pieces[i].start);
            EXPECT_EQ(clip->GetSrcEndTimeMs(), c.pieces[i].end);
            EXPECT_EQ(clip->GetAudioFadeIn(), c.pieces[i].fadeIn);
            EXPECT_EQ(clip->GetAudioFadeOut(), c.pieces[i].fadeOut);
            // Pieces from the loop clip's position onwards were cut from it and keep its URI and
            // volume. If the loop clip was dropped, no index gets that far.
            if (i >= c.clips.size() - 1 && c.clips.back()->IsLoopAudio()) {
                EXPECT_EQ(clip->GetUri(), "/music/loop.m4a");
                EXPECT_DOUBLE_EQ(clip->GetVolume(), 0.8);
            }
        }
        // Compared with the sum of the pieces rather than the target, because audio that already
        // covers the target is not cut: the last case stays 12000 long for a target of 10000.
        double length = 0;
        for (const auto& piece : c.pieces) length += static_cast<double>(piece.end - piece.start);
        EXPECT_DOUBLE_EQ(track.GetDuration(), length);
    }
}

// The track counts as valid until the first build finds the misplaced loop clip; that build leaves
// both clips in place but marks the track invalid. The second build then stops at the validity
// check, with a different message.
TEST(RenderTrackTest, ALoopClipThatIsNotLastMakesTheAudioTrackInvalid) {
    RenderTrack track(TrackType::AUDIO);
    track.AddClip(LoopAudio(0, 8000, 0));
    track.AddClip(Audio(0, 1000));
    ASSERT_TRUE(track.IsValid());
    const Logged logged = CaptureLog([&] { track.BuildAudoTrack(30000); });
    EXPECT_TRUE(logged.Has("the loop clip is not the last one! track info: ")) << logged.err;
    EXPECT_FALSE(track.IsValid());
    EXPECT_EQ(track.GetClipCount(), 2);

    const Logged again = CaptureLog([&] { track.BuildAudoTrack(30000); });
    EXPECT_TRUE(again.Has("invalid track ,can't build, track desc: ")) << again.err;
}

}  // namespace
