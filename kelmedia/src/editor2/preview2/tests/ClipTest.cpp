/*
 * Checks how clips translate between media time (the position on the timeline) and source time
 * (the position inside the file), and how they validate, split and describe themselves. Most tests
 * are tables of cases run in a loop, with SCOPED_TRACE naming the row that failed. The Video
 * helper builds file clips, and CheckMediaToSource runs edge tables against both file and image
 * clips. A clip must be given a media start before it is mapped, so the mapping tests call
 * SetMediaStart right after building it. Log text is captured and compared too, so rewording a
 * message in the clip classes breaks tests here.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "LogCapture.h"
#include "editor2/preview2/EmptyClip.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/ImageClip.h"

namespace {

using vel::FileClip;
using vel::TimeScale;
using vel::TrackType;
using vel_testing::CaptureLog;
using vel_testing::Logged;

// Builds a one-file video clip at volume 1.0 with no audio fades. The result has no media start
// yet, so a caller that maps times must set one first. An invalid combination still returns a
// clip, whose IsValid() is then false.
std::shared_ptr<FileClip> Video(int64_t srcStart, int64_t srcEnd, const std::vector<TimeScale>& scales = {},
                                int64_t endCutscenes = 0, double minScale = 0) {
    return std::make_shared<FileClip>("/footage/a.velv", srcStart, srcEnd, TrackType::VIDEO, scales, endCutscenes,
                                      minScale, 1.0, 0, 0);
}

// A media time mapped near a clip's edges: clamped (INFO line) or refused (ERROR line).
struct EdgeCase {
    double media;
    bool ok;
    // Compared only when ok is true; refused rows carry 0 as a filler.
    double src;
    const char* line;  // nullptr: none expected
};

// A template, so that FileClip and ImageClip go through the same steps. The clip must already have
// its media start.
template <typename ClipT>
void CheckMediaToSource(const ClipT& clip, const std::vector<EdgeCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.media);
        // Starts at -1, a value no row expects, so a mapping that returns true without writing its
        // output fails the comparison below.
        double src = -1;
        bool ok = false;
        const Logged logged = CaptureLog([&] { ok = clip.AccurateMapMediaTimeToSrcTime(c.media, &src); });
        EXPECT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_DOUBLE_EQ(src, c.src);
        }
        if (c.line) {
            // A clamp is reported on the captured standard output and a refusal on the error
            // output, so the result decides which one is searched. The expected text may be just a
            // fragment of the logged line.
            EXPECT_NE((ok ? logged.out : logged.err).find(c.line), std::string::npos) << logged.out << logged.err;
        }
    }
}

// One set of time scales and what the clip should make of it. A TimeScale here reads as source
// start, source end, factor and repeat rate, where a factor above 1 slows the footage and
// lengthens it on the timeline.
struct ScaleCase {
    const char* name;
    int64_t srcStart;
    int64_t srcEnd;
    std::vector<TimeScale> scales;
    bool valid;
    // In source milliseconds, including the unscaled stretches before, between and after the
    // scales.
    std::vector<std::pair<double, double>> segments;  // start, end
    // The media length: each segment's source length times its factor. For the slowed case that is
    // 2000 + 2000 * 2.0 + 6000 = 12000.
    double duration;
    // Separate from valid, because an empty source range makes a clip invalid without any message
    // about scales.
    bool logsInvalidScales;
};

// Scales must run forward, stay inside the source range, come in ascending order and not overlap,
// though they may touch. The clip fills the gaps with unscaled segments, so {2000, 4000} in
// 0..10000 yields three segments, while touching scales at 5000 get no gap segment between them.
TEST(FileClipTest, ScalesAreCheckedAndCutIntoSegments) {
    const std::vector<ScaleCase> cases = {
        {"no scales", 0, 10000, {}, true, {{0, 10000}}, 10000, false},
        {"one slowed scale",
         0,
         10000,
         {{2000, 4000, 2.0, 30}},
         true,
         {{0, 2000}, {2000, 4000}, {4000, 10000}},
         12000,
         false},
        {"touching scales",
         0,
         10000,
         {{0, 5000, 2.0, 0}, {5000, 8000, 0.5, 0}},
         true,
         {{0, 5000}, {5000, 8000}, {8000, 10000}},
         10000 + 1500 + 2000,
         false},
        {"overlapping scales", 0, 10000, {{0, 5000, 1.0, 0}, {4000, 8000, 1.0, 0}}, false, {}, 0, true},
        {"scale past the source end", 0, 10000, {{5000, 12000, 1.0, 0}}, false, {}, 0, true},
        {"scales out of order", 0, 10000, {{4000, 5000, 1.0, 0}, {1000, 2000, 1.0, 0}}, false, {}, 0, true},
        {"scale before the source start", 3000, 10000, {{1000, 4000, 1.0, 0}}, false, {}, 0, true},
        {"reversed scale", 0, 10000, {{4000, 2000, 1.0, 0}}, false, {}, 0, true},
        {"empty source range", 3000, 3000, {}, false, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<FileClip> clip;
        // Construction happens inside the capture because the scales are checked, and the error
        // logged, while the clip is being built.
        const Logged logged = CaptureLog([&] { clip = Video(c.srcStart, c.srcEnd, c.scales); });
        EXPECT_EQ(clip->IsValid(), c.valid);
        EXPECT_EQ(logged.err.find("time scales invalid") != std::string::npos, c.logsInvalidScales) << logged.err;
        if (!c.valid) {
            // The empty source range is refused silently; the other invalid rows must log their
            // scale error.
            if (!c.logsInvalidScales) {
                EXPECT_TRUE(logged.Empty()) << logged.err;
            }
            continue;
        }
        const auto segments = clip->GetSegments();
        // Has to stop the test on a mismatch, since the loop below uses the same index for both
        // lists.
        ASSERT_EQ(segments.size(), c.segments.size());
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].scaleStartTimeMs, c.segments[i].first);
            EXPECT_EQ(segments[i].scaleEndTimeMs, c.segments[i].second);
        }
        EXPECT_DOUBLE_EQ(clip->GetDuration(), c.duration);
    }
}

TEST(FileClipTest, MediaAndSourceTimesMapBothWaysThroughSegments) {
    const double start = 1000;  // where the clip lies on the timeline
    auto scaled = Video(0, 10000, {{2000, 4000, 2.0, 30}});
    scaled->SetMediaStart(start);
    auto plain = Video(0, 10000);
    plain->SetMediaStart(start);
    struct Case {
        std::shared_ptr<FileClip> clip;
        double mediaOffset;
        double src;
    };
    // Besides points inside segments, the rows hit the segment borders (source 4000) and both ends
    // of the clip (source 0 and 10000), where an off-by-one choice of segment would show.
    const std::vector<Case> cases = {
        {scaled, 6000, 4000},   {scaled, 3000, 2500}, {scaled, 4000, 3000}, {scaled, 1000, 1000},
        {scaled, 12000, 10000}, {scaled, 0, 0},       {plain, 5000, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "media +" << c.mediaOffset);
        double src = -1;
        ASSERT_TRUE(c.clip->AccurateMapMediaTimeToSrcTime(start + c.mediaOffset, &src));
        EXPECT_DOUBLE_EQ(src, c.src);
        double media = -1;
        ASSERT_TRUE(c.clip->AccurateMapSrcTimeToMediaTime(c.src, &media));
        EXPECT_DOUBLE_EQ(media, start + c.mediaOffset);
        // The whole-millisecond variants must agree with the accurate ones. The table uses only
        // whole numbers, so the casts lose nothing.
        EXPECT_EQ(c.clip->MapMediaTimeToSrcTimeMs(static_cast<int64_t>(start + c.mediaOffset)),
                  static_cast<int64_t>(c.src));
        EXPECT_EQ(c.clip->MapSrcTimeToMediaTimeMs(static_cast<int64_t>(c.src)),
                  static_cast<int64_t>(start + c.mediaOffset));
    }
}

// A media time 50 ms outside the clip is pulled to the nearest edge, and one 150 ms outside is
// refused. The clip has no scales, so its 5000 ms of source occupy media 1000 to 6000, and the
// edges map to source 2000 and 7000.
TEST(FileClipTest, MediaTimesNearTheEdgesAreClampedAndFarOnesRefused) {
    auto clip = Video(2000, 7000);
    clip->SetMediaStart(1000);  // media 1000..6000
    CheckMediaToSource(*clip,
                       {
                           {950, true, 2000,
                            "file clip: map media time to src time, round media time to file clip start time: 950 -> "
                            "1000"},
                           {850, false, 0, "FileClip: map media time 850 failed, clip media time range: 1000~6000"},
                           {6050, true, 7000,
                            "file clip: map media time to src time, round media time to file clip end time: 6050 -> "
                            "6000"},
                           {6150, false, 0, "FileClip: map media time 6150 failed, clip media time range: 1000~6000"},
                       });
    // The integer variant has no success flag, so it signals failure with the lowest int64 value.
    // Callers must test for it before doing arithmetic with the result.
    EXPECT_EQ(clip->MapMediaTimeToSrcTimeMs(850), std::numeric_limits<int64_t>::min());

    // Source times outside the clip never fail: they land on the clip's media edges.
    double media = 0;
    const Logged before = CaptureLog([&] { EXPECT_TRUE(clip->AccurateMapSrcTimeToMediaTime(500, &media)); });
    EXPECT_DOUBLE_EQ(media, 1000);
    EXPECT_TRUE(
        before.Has("FileClip: map src time to media time 500.000000, clip start time in src: 2000.000000, "
                   "clamp to use clip start src time to map, mapped to: 1000.000000"))
        << before.out;
    // The same rule at the far end: source 90000 is well past 7000, yet the call succeeds and
    // gives media 6000. No tolerance applies in this direction, unlike media to source.
    const Logged after = CaptureLog([&] { EXPECT_TRUE(clip->AccurateMapSrcTimeToMediaTime(90000, &media)); });
    EXPECT_DOUBLE_EQ(media, 6000);
    EXPECT_TRUE(
        after.Has("clip end time in src: 7000.000000, clamp to clip end src time to map, mapped to: "
                  "6000.000000"))
        << after.out;
}

TEST(FileClipTest, InvalidClipMapsNothing) {
    std::shared_ptr<FileClip> clip;
    // The reversed scale makes the clip invalid. The capture here only keeps the expected error
    // out of the test output.
    CaptureLog([&] { clip = Video(0, 10000, {{4000, 2000, 1.0, 0}}); });
    // Without a media start the mapping calls would hit the fatal check tested below instead of
    // returning false for an invalid clip.
    clip->SetMediaStart(0);
    double out = 0;
    EXPECT_FALSE(clip->AccurateMapMediaTimeToSrcTime(100, &out));
    EXPECT_FALSE(clip->AccurateMapSrcTimeToMediaTime(100, &out));
    EXPECT_EQ(clip->MapSrcTimeToMediaTimeMs(100), std::numeric_limits<int64_t>::min());
}

// The media start holds -1.0 until SetMediaStart is called, and mapping before then ends the
// process rather than returning false.
TEST(FileClipTest, MappingAClipNotOnATrackIsAFailedCheck) {
    auto clip = Video(0, 1000);
    double out = 0;
    // A death test runs the call in a child process, so the abort does not end the test run. The
    // pattern is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(clip->AccurateMapMediaTimeToSrcTime(10, &out), "Check failed \\(!FloatEqual\\(mediaStart, -1.0\\)");
}

// An end cutscene longer than the clip is reset to 0 with a log line, one exactly as long is kept,
// and a negative length becomes 0 without a message. The comparison is with the clip's duration:
// 500 on 400 is dropped, 500 on 1000 stays.
TEST(ClipTest, EndCutscenesLongerThanTheClipAreDropped) {
    struct Case {
        int64_t duration;
        int64_t length;
        double kept;
        bool logs;
    };
    const std::vector<Case> cases = {
        {400, 500, 0, true}, {1000, 500, 500, false}, {1000, -20, 0, false}, {1000, 1000, 1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " on " << c.duration);
        std::shared_ptr<FileClip> clip;
        const Logged logged = CaptureLog([&] { clip = Video(0, c.duration, {}, c.length); });
        EXPECT_EQ(clip->GetEndCutscenes(), c.kept);
        // The figures in the message belong to the 500 on 400 row, the only one that should log.
        // For the other rows the text must be absent, and the check below also demands that
        // nothing else was logged.
        EXPECT_EQ(logged.Has("end cutscene time great than duration, clamp to 0. cs time: 500.000000, duration: "
                             "400.000000"),
                  c.logs)
            << logged.err;
        if (!c.logs) {
            EXPECT_TRUE(logged.Empty());
        }
    }
}

// The part of the source that a clip shows before its end cutscene begins. With no scales, 500 of
// cutscene moves the end from 6000 to 5500.
TEST(FileClipTest, OwnPartEndsBeforeTheEndCutscene) {
    auto plain = Video(1000, 6000);
    plain->SetMediaStart(0);
    EXPECT_EQ(plain->GetAccurateEndTimeMsExcludeECSInSrc(), 6000);
    auto overlapped = Video(1000, 6000, {}, 500);
    overlapped->SetMediaStart(0);
    EXPECT_DOUBLE_EQ(overlapped->GetAccurateEndTimeMsExcludeECSInSrc(), 5500);
    // Inside a slowed stretch the overlap covers less source time.
    auto slowed = Video(0, 4000, {{2000, 4000, 2.0, 0}}, 1000);
    slowed->SetMediaStart(0);
    EXPECT_DOUBLE_EQ(slowed->GetAccurateEndTimeMsExcludeECSInSrc(), 3500);
    EXPECT_EQ(slowed->GetEndTimeMsExcludeECSInSrc(), 3500);
}

// When footage is slowed, the gap between two frames on the timeline grows, and the clip proposes
// media times at which to show the earlier frame again. At a repeat rate of 30 they are a
// thirtieth of a second apart, counted from the frame's own media time and rounded to whole
// milliseconds.
TEST(FileClipTest, RepeatedFramesFillASlowedSegmentAtItsRepeatRate) {
    auto clip = Video(0, 10000, {{0, 5000, 2.0, 30}, {5000, 6000, 2.0, 0}});
    clip->SetMediaStart(0);
    struct Case {
        // The frame to repeat and the one after it, each given by source and media time.
        int64_t src, media, nextSrc, nextMedia;
        std::vector<int64_t> times;
    };
    // For the first row the steps from 1000 are 1033, 1067 and 1100, and the last equals the next
    // frame's time, so two remain. In the row starting at 9900 the next frame is at 10200, but the
    // segment ends at source 5000, media 10000, so the step to 10000 is left out.
    const std::vector<Case> cases = {
        {500, 1000, 550, 1100, {1033, 1067}},     // the third repeat would reach the next frame
        {500, 1000, 510, 1020, {}},               // next frame only 20 ms away
        {500, 1000, 500, 1100, {}},               // next source time not after this one
        {5200, 10400, 5250, 10500, {}},           // segment without a repeat rate
        {4950, 9900, 5100, 10200, {9933, 9967}},  // capped by the segment's end at media 10000
        {7000, 11000, 7033, 11033, {}},           // unscaled part
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "src " << c.src << " next media " << c.nextMedia);
        EXPECT_EQ(clip->GetRepeatedSamplesMediaTime(c.src, c.media, c.nextSrc, c.nextMedia), c.times);
    }
}

// A span that crosses segments is summed piece by piece. From source 3000, a length of 2000 has
// 1000 inside the slowed segment (2000 of media) and 1000 unscaled, 3000 in total. Zero and
// negative lengths come back as given.
TEST(FileClipTest, SourceSpansMeasureTheirMediaLength) {
    auto clip = Video(0, 10000, {{2000, 4000, 2.0, 0}, {6000, 8000, 0.5, 0}}, 0, 1.0);
    struct Case {
        double src, len, media;
    };
    const std::vector<Case> cases = {
        {0, 1000, 1000},
        {2000, 500, 1000},
        {3000, 2000, 2000 + 1000},
        {5000, 4000, 1000 + 1000 + 1000},
        {9500, 1000, 1000} /* past the end: unchanged */,
        {100, 0, 0},
        {100, -5, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << "+" << c.len);
        EXPECT_DOUBLE_EQ(clip->GetMediaDurationOfSrcRange(c.src, c.len), c.media);
    }

    int64_t duration = 0;
    // The answer is one frame's length at the given rate: 1000 / 30, cut to 33 ms. It is given
    // only where the segment's factor lies below the clip's minimum scale, which the last argument
    // of Video sets to 1.0 here.
    EXPECT_TRUE(clip->GetMinDisplayDurationMs(7000, 30, &duration));  // 0.5 is faster than the minimum 1.0
    EXPECT_EQ(duration, 33);
    // Source 3000 lies in the segment with factor 2.0, above the minimum, and 11000 lies past the
    // source end. Both return false.
    EXPECT_FALSE(clip->GetMinDisplayDurationMs(3000, 30, &duration));
    EXPECT_FALSE(clip->GetMinDisplayDurationMs(11000, 30, &duration));
    // The same fast segment with a minimum scale of 0 sets no minimum duration.
    EXPECT_FALSE(Video(0, 10000, {{6000, 8000, 0.5, 0}})->GetMinDisplayDurationMs(7000, 30, &duration));

    // A segment includes its start and excludes its end, so 2000 is scaled and 4000 already
    // belongs to the unscaled stretch.
    EXPECT_TRUE(clip->IsScaledAt(2000));
    EXPECT_FALSE(clip->IsScaledAt(4000));
    EXPECT_FALSE(clip->IsScaledAt(5000));
    // The comparison ignores repeat rate (30 against 0) and minimum scale (0 against 1.0); the
    // borders and factors match. Leaving out the second scale makes the clips differ.
    EXPECT_TRUE(clip->HasSameSegments(*Video(0, 10000, {{2000, 4000, 2.0, 30}, {6000, 8000, 0.5, 0}})));
    EXPECT_FALSE(clip->HasSameSegments(*Video(0, 10000, {{2000, 4000, 2.0, 0}})));
}

// Splitting a two-file clip gives one clip per file. Each part keeps its position in the original
// as file index and count, so it can still tell which file it came from even though it is no
// longer dual itself.
TEST(FileClipTest, SplitByFileKeepsOneFileEach) {
    FileClip clip(std::vector<std::string>{"/footage/lens0.velv", "/footage/lens1.velv"}, 0, 3000, TrackType::VIDEO, {},
                  0, 0, 1.0, 0, 0);
    EXPECT_TRUE(clip.IsDualFile());
    // Set before the split to show that the parts inherit the seek position, which the
    // whole-millisecond getter returns as 1200.
    clip.SetSeekSrcTime(1200.4);
    const auto parts = clip.SplitByFile();
    ASSERT_EQ(parts.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(parts[i]->GetFileIndex(), i);
        EXPECT_EQ(parts[i]->GetFileCount(), 2);
        EXPECT_FALSE(parts[i]->IsDualFile());
        EXPECT_EQ(parts[i]->GetUris(), std::vector<std::string>{clip.GetUris()[i]});
        EXPECT_EQ(parts[i]->GetReadStartTimeMs(), 1200);
        EXPECT_DOUBLE_EQ(parts[i]->GetDuration(), 3000);
    }
    // Without a seek position, reading starts at the clip's source start again, here 0.
    clip.ClearSeekSrcTime();
    EXPECT_EQ(clip.GetAccurateReadStartTime(), 0);
}

// A looping audio clip may have neither an end cutscene nor time scales, and its offset must lie
// within the clip. Both ends count as inside: 8000 is accepted for an 8000 ms clip, while -1 and
// 8001 are refused.
TEST(FileClipTest, LoopAudioClipsCheckTheirSettings) {
    struct Case {
        const char* name;
        std::vector<TimeScale> scales;
        int64_t endCutscenes;
        int64_t offset;
        const char* error;  // nullptr: valid
    };
    const std::vector<Case> cases = {
        {"plain loop", {}, 0, 3000, nullptr},
        {"offset at the end", {}, 0, 8000, nullptr},
        {"with an end cut-scene", {}, 500, 0, "loop audio clip can't have set cutscenes"},
        {"with time scales", {{1000, 2000, 2.0, 0}}, 0, 0, "loop audio clip can't have timesacles"},
        {"negative offset", {}, 0, -1, "loop audio clip, first clip time offset invalid"},
        {"offset past the end", {}, 0, 8001, "loop audio clip, first clip time offset invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<FileClip> clip;
        const Logged logged = CaptureLog([&] {
            clip = std::make_shared<FileClip>("/music/loop.m4a", 0, 8000, TrackType::AUDIO, c.scales, c.endCutscenes, 0,
                                              1.0, 0, 0, vel::LoopAudioSetting{true, c.offset});
        });
        // Holds for the refused rows as well: a bad setting makes the clip invalid but does not
        // turn looping off.
        EXPECT_TRUE(clip->IsLoopAudio());
        EXPECT_EQ(clip->IsValid(), c.error == nullptr);
        if (c.error) {
            EXPECT_TRUE(logged.Has(c.error)) << logged.err;
        }
    }
}

// The strings are compared in full, so separators, trailing spaces and number formats are all part
// of what is fixed here.
TEST(ClipTest, DescriptionsNameTheClipAndItsTimes) {
    // The media length is 10000 plus 2000 extra from the slowed part, so from 500 the clip runs to
    // 12500, and without the 1000 of end cutscene to 11500.
    auto video = Video(0, 10000, {{2000, 4000, 2.0, 30}}, 1000);
    video->SetTrackName("vtrack_7");
    video->SetIndex(2);
    video->SetMediaStart(500);
    EXPECT_EQ(video->DumpBaseDesc(), "vtrack_7[2][FILE]");
    EXPECT_EQ(video->DumpDesc(),
              "vtrack_7[2][FILE]{media: 500.000000~12500.000000},"
              "{media excluded end cutscenes: 500.000000~11500.000000},"
              "{src: 0.000000~10000.000000},"
              "{scale: 2000.000000~4000.000000@2.000000x, },"
              "{end cutscenes duration: 1000.000000},{min scale: 0.000000},"
              "{uri: /footage/a.velv }");

    // An audio clip also prints volume, fades and the loop flag, which the video clip above does
    // not. Both files appear in its uri list.
    FileClip audio(std::vector<std::string>{"/a.m4a", "/b.m4a"}, 0, 3000, TrackType::AUDIO, {}, 0, 0, 0.5, 200, 300);
    audio.SetTrackName("atrack_1");
    audio.SetIndex(0);
    audio.SetMediaStart(0);
    EXPECT_EQ(audio.DumpDesc(),
              "atrack_1[0][FILE]{media: 0.000000~3000.000000},{media excluded end cutscenes: 0.000000~3000.000000},"
              "{src: 0.000000~3000.000000},{scale: },{end cutscenes duration: 0.000000},{min scale: 0.000000},"
              "{volume: 0.500000},{afade in: 200.000000, out: 300.000000},{loop: 0}{uri: /a.m4a, /b.m4a }");

    // An origin description replaces the whole prefix built from track name, index and clip type.
    video->SetOriginDesc("vtrack_0[1][FILE]");
    EXPECT_EQ(video->DumpBaseDesc(), "vtrack_0[1][FILE]");

    vel::ImageClip image("/photo.jpg", 3000, 25, 0);
    image.SetTrackName("vtrack_3");
    image.SetIndex(1);
    image.SetMediaStart(100);
    EXPECT_EQ(
        image.DumpDesc(),
        "vtrack_3[1][IMAGE]{media: 100.000000~3100.000000},{media excluded end cutscenes: 100.000000~3100.000000},"
        "{end cutscenes duration: 0.000000},{fps: 25.000000}");

    // An EmptyClip built from a bare duration prints only its media range, as whole numbers.
    vel::EmptyClip gap(2000);
    gap.SetTrackName("vtrack_3");
    gap.SetIndex(4);
    gap.SetMediaStart(100);
    EXPECT_EQ(gap.DumpDesc(), "vtrack_3[4][EMPTY]{media: 100~2100}");
    // Built from a source range, the gap has scales as well: 4000 of source plus 1000 extra from
    // the slowed part gives 5000. Its track name and index were never set, so the description
    // begins with an empty name and index -1.
    vel::EmptyClip ranged(1000, 5000, {{2000, 3000, 2.0, 0}}, 0);
    ranged.SetMediaStart(0);
    EXPECT_DOUBLE_EQ(ranged.GetDuration(), 5000);
    EXPECT_EQ(ranged.DumpDesc(),
              "[-1][EMPTY]{media: 0.000000~5000.000000},{src: 1000.000000~5000.000000},"
              "{scale: 2000.000000~3000.000000@2.000000x, }");
}

TEST(ClipTest, TypeNamesPrint) {
    std::ostringstream out;
    // Any track type other than VIDEO prints as AUDIO, as the made-up value 7 shows.
    out << vel::ClipType::FILE << vel::ClipType::EMPTY << vel::ClipType::IMAGE << vel::ClipType::MOTION << " "
        << TrackType::VIDEO << TrackType::AUDIO << static_cast<TrackType>(7);
    EXPECT_EQ(out.str(), "FILEEMPTYIMAGEMOTION VIDEOAUDIOAUDIO");
    // Clip types are stricter than track types: an unknown value throws instead of falling back to
    // a name.
    EXPECT_THROW(vel::PrintClipType(out, static_cast<vel::ClipType>(5)), std::out_of_range);
    EXPECT_EQ(Video(0, 10)->GetTrackSpecifier(), "v:0");
    EXPECT_EQ(FileClip("/a.m4a", 0, 10, TrackType::AUDIO, {}, 0, 0, 1, 0, 0).GetTrackSpecifier(), "a:0");
}

// An image has no time of its own, so its source time is the offset from the clip's media start:
// media 1500 minus 1000 gives 500. Media times 50 ms outside are clamped and those 150 ms outside
// refused, as for file clips.
TEST(ImageClipTest, OffsetsIntoTheClipMapBothWays) {
    vel::ImageClip clip("/photo.jpg", 3000, 30, 0);
    clip.SetMediaStart(1000);
    CheckMediaToSource(clip, {
                                 {1500, true, 500, nullptr},
                                 {950, true, 0,
                                  "ImageClip: map media time, round input media time 950.000000 to media start time: "
                                  "1000.000000, mapped src time: 0"},
                                 {4050, true, 3000, "to media end time: 4000.000000, mapped src time: 3000.000000"},
                                 {850, false, 0,
                                  "ImageClip: map media time 850.000000 failed, clip media time range: "
                                  "1000.000000~4000.000000"},
                                 {4150, false, 0, "ImageClip: map media time 4150.000000 failed"},
                             });
    struct Back {
        double src;
        bool ok;
        double media;
    };
    // Here an image clip differs from a file clip: source times far outside are refused instead of
    // always landing on an edge. -50 is clamped to offset 0 and gives media 1000, 3050 is clamped
    // to 3000 and gives 4000, while -150 and 3150 fail.
    for (const Back& b : std::vector<Back>{
             {500, true, 1500}, {-50, true, 1000}, {3050, true, 4000}, {-150, false, 0}, {3150, false, 0}}) {
        SCOPED_TRACE(b.src);
        double media = -1;
        bool ok = false;
        const Logged logged = CaptureLog([&] { ok = clip.AccurateMapSrcTimeToMediaTime(b.src, &media); });
        EXPECT_EQ(ok, b.ok);
        if (ok) {
            EXPECT_DOUBLE_EQ(media, b.media);
        } else {
            EXPECT_TRUE(logged.Has("ImageClip: map src time")) << logged.err;
        }
    }
    EXPECT_EQ(clip.MapSrcTimeToMediaTimeMs(3150), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(clip.MapMediaTimeToSrcTimeMs(2000), 1000);
}

}  // namespace
