/*
 * Checks the single-file reader against ffprobe: which frames a trim lets out, how audio and video
 * take turns, which pictures they are, what settings the decoder gets and how a bad file fails.
 * ProbeOnce supplies the expected times, PullAll drains the reader, and the index coded into the
 * pictures tells a right frame from a wrong one with the right time. The fixture further down
 * makes its own files with ffmpeg, where the index and the decodable frames disagree, to separate
 * a clip that simply ends from one that lost data.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "ReaderTestUtil.h"
#include "TempDir.h"
#include "exporter/video/SingleVideoReader.h"

namespace vel_testing {
namespace {

using vel::MediaUnit;
using vel::OutputSettingKey;
using vel::SingleVideoReader;

// Expected frame times of one file in ms; `audio` stays empty for a file without sound.
struct Probed {
    std::vector<int64_t> video;
    std::vector<int64_t> audio;
};

// ffprobe's decoding of each file, once per process.
const Probed& ProbeOnce(TestMedia media) {
    // A std::map does not move its elements, so references handed out earlier stay valid while
    // other files are added.
    static std::map<TestMedia, Probed> cache;
    auto it = cache.find(media);
    if (it != cache.end()) return it->second;
    const std::string path = vel_testing::TestMediaPath(media);
    Probed probed;
    probed.video = ProbedTimesMs(path, "v:0");
    if (vel_testing::CodedFactsOf(media).audioRate > 0) probed.audio = ProbedTimesMs(path, "a:0");
    return cache.emplace(media, probed).first->second;
}

// Audio goes when it is behind the video, video when the audio has caught up (equal times
// included) or has run out; a track that has run out is skipped.
void ExpectInterleavedByTime(const Pulled& pulled, size_t expectedAudio, const std::string& what) {
    // Both clocks start at 0, a tie, so the first unit has to be video. With video at 0, 33, 67
    // and audio at 0, 21, 43 the accepted order is V0, V33, A0, A21, A43, V67: after V33 the audio
    // goes on until it has reached 33.
    int64_t lastVideo = 0;
    int64_t lastAudio = 0;
    size_t videoSeen = 0;
    size_t audioSeen = 0;
    for (const auto& unit : pulled.units) {
        if (unit->type == MediaUnit::kAudio) {
            const bool videoDone = videoSeen == pulled.videoTimes.size();
            EXPECT_TRUE(lastAudio < lastVideo || videoDone)
                << what << ": audio " << unit->time << " after audio " << lastAudio << " and video " << lastVideo;
            lastAudio = unit->time;
            ++audioSeen;
        } else {
            // The audio total comes from the caller's probe and not from the pulled units, so
            // audio that never came out cannot excuse video that ran ahead.
            const bool audioDone = audioSeen == expectedAudio;
            EXPECT_TRUE(lastAudio >= lastVideo || audioDone)
                << what << ": video " << unit->time << " after audio " << lastAudio << " and video " << lastVideo;
            lastVideo = unit->time;
            ++videoSeen;
        }
    }
}

// `frameAtFiveSeconds` marks the rates with a frame exactly at 5000 ms. At 29.97 and 59.94 fps the
// nearest ones fall at about 4972 and 5005, and 4988 and 5005.
struct TrimCase {
    TestMedia media;
    const char* name;
    bool frameAtFiveSeconds;
};

TEST(SingleVideoReaderTest, TrimIsTheHalfOpenSpanOfItsLengthInFramesFromTheFirstFrameAtOrAfterTheStart) {
    const std::vector<TrimCase> files = {
        {TestMedia::kCoded24, "24 fps", true},       {TestMedia::kCoded25, "25 fps", true},
        {TestMedia::kCoded2997, "29.97 fps", false}, {TestMedia::kCoded30, "30 fps", true},
        {TestMedia::kCoded5994, "59.94 fps", false}, {TestMedia::kCoded100, "100 fps", true},
        {TestMedia::kCoded120, "120 fps", true},
    };
    // The last range lies off most of the frame grids at both ends, so the first frame and the
    // count both depend on rounding.
    const std::vector<std::pair<int64_t, int64_t>> ranges = {{0, 5000}, {2000, 5000}, {2450, 4321}};
    for (const TrimCase& file : files) {
        const Probed& probed = ProbeOnce(file.media);
        for (const auto& [start, end] : ranges) {
            const std::string what = std::string(file.name) + " " + std::to_string(start) + "-" + std::to_string(end);
            SingleVideoReader reader(vel_testing::TestMediaPath(file.media), start, end, true);
            ASSERT_EQ(reader.Init(true), nullptr) << what;
            const Pulled pulled = PullAll(reader);

            const AVRational rate = reader.GetVideoTrack()->frameRate;
            // The span's length in frames, rounded to nearest: 5000 ms at 30000/1001 fps is
            // 149.85, so 150 frames.
            const auto frames = size_t(std::llround(double(end - start) * rate.num / (1000.0 * rate.den)));
            // The frames inside the span, at most its length in frames.
            std::vector<int64_t> video = Within(probed.video, start, end);
            // resize would pad a list that is too short with zeros, so this has to hold first.
            ASSERT_GE(video.size(), frames) << what;
            // The limit matters when the span touches one frame more than its length. At 100 fps,
            // 2450-4321 holds 188 frames, from 2450 to 4320, but 1871 ms round to 187, so the
            // frame at 4320 is dropped.
            video.resize(frames);
            // Sound is held to the end the reader itself reports, not to `end`; this check follows
            // RangeEndMs and does not test its value.
            const std::vector<int64_t> audio = Within(probed.audio, start, reader.RangeEndMs());
            EXPECT_EQ(reader.FrameLimit(), int64_t(frames)) << what;
            EXPECT_EQ(pulled.videoTimes, video) << what;
            EXPECT_EQ(pulled.audioTimes, audio) << what;
            if (end == 5000 && file.frameAtFiveSeconds) {
                // The frame at the end belongs to what follows the span.
                ASSERT_FALSE(pulled.videoTimes.empty());
                EXPECT_LT(pulled.videoTimes.back(), 5000) << what;
                // Shows that the file does have a frame at 5000, so it is the half-open end that
                // kept it out.
                EXPECT_NE(std::find(probed.video.begin(), probed.video.end(), 5000), probed.video.end());
            }
            // The pictures are the ones at those times, not the key frame's neighbours.
            for (const auto& unit : pulled.units) {
                ASSERT_EQ(unit->samples.size(), 1u);
                if (unit->type != MediaUnit::kVideo) continue;
                const auto at = std::find(probed.video.begin(), probed.video.end(), unit->time);
                ASSERT_NE(at, probed.video.end());
                // The coded index must equal the frame's position in the whole file. For a start
                // of 2000 at 30 fps the first picture reads 60; frames decoded on the way there
                // from an earlier key frame read less.
                EXPECT_EQ(FrameIndex(unit->samples[0]), at - probed.video.begin()) << what << " at " << unit->time;
            }
            ExpectInterleavedByTime(pulled, audio.size(), what);
        }
    }
}

// A trim set on frames reads their times rounded to whole ms: 1967 and 4467 are frames 59 and 134
// at 30 fps (1966.67 and 4466.67 ms), so the span is frames 59 to 133.
TEST(SingleVideoReaderTest, ATrimOnTheRoundedTimesOfFramesStartsAtTheFirstAndStopsBeforeTheLast) {
    // Both rates have frames at the same two instants: 1966.67 ms is frame 59 at 30 fps and frame
    // 236 at 120 fps.
    for (TestMedia media : {TestMedia::kCoded30, TestMedia::kCoded120}) {
        const int fps = media == TestMedia::kCoded30 ? 30 : 120;
        SCOPED_TRACE(::testing::Message() << fps << " fps");
        const Probed& probed = ProbeOnce(media);
        // Without audio every unit is a picture, which lets the check below read units.front() as
        // a frame.
        SingleVideoReader reader(vel_testing::TestMediaPath(media), 1967, 4467, false);
        ASSERT_EQ(reader.Init(true), nullptr);
        const Pulled pulled = PullAll(reader);
        // 2500 ms are 75 frames at 30 fps and 300 at 120 fps.
        ASSERT_EQ(pulled.videoTimes.size(), size_t(fps * 5 / 2));
        const auto first = std::find(probed.video.begin(), probed.video.end(), pulled.videoTimes.front());
        ASSERT_NE(first, probed.video.end());
        // Multiplies before dividing, so the integers stay exact: 30 x 59 / 30 is 59 and 120 x 59
        // / 30 is 236.
        EXPECT_EQ(first - probed.video.begin(), fps * 59 / 30);
        EXPECT_EQ(FrameIndex(pulled.units.front()->samples[0]), fps * 59 / 30);
        // The last frame before 4466.67 ms.
        EXPECT_EQ(pulled.videoTimes.back(), fps == 30 ? 4433 : 4458);
    }
}

TEST(SingleVideoReaderTest, AudioUpToTheEndStillComesOutAfterTheVideoHasEnded) {
    const TestMedia media = TestMedia::kCoded30;
    const Probed& probed = ProbeOnce(media);
    // 3999 ms at 30 fps are 119.97 frames, rounded to 120: frames 60 to 179. The span holds just
    // these, so the frame limit cuts nothing and Within alone gives the expected video.
    const int64_t end = 5999;  // 120 pictures, the last at 5967, before the last audio frames
    SingleVideoReader reader(vel_testing::TestMediaPath(media), 2000, end, true);
    ASSERT_EQ(reader.Init(true), nullptr);
    const Pulled pulled = PullAll(reader);
    EXPECT_EQ(pulled.videoTimes, Within(probed.video, 2000, end));
    const std::vector<int64_t> audio = Within(probed.audio, 2000, reader.RangeEndMs());
    EXPECT_EQ(pulled.audioTimes, audio);
    ASSERT_EQ(pulled.videoTimes.size(), 120u);
    const int64_t lastVideo = pulled.videoTimes.back();
    ASSERT_EQ(pulled.units.back()->type, MediaUnit::kAudio);
    size_t audioAfterVideo = 0;
    // Walks back from the end to the last picture. One audio unit on the way is enough to show
    // that the clip goes on after its video has run out.
    for (auto it = pulled.units.rbegin(); it != pulled.units.rend() && (*it)->type == MediaUnit::kAudio; ++it) {
        EXPECT_GT((*it)->time, lastVideo);
        ++audioAfterVideo;
    }
    EXPECT_GE(audioAfterVideo, 1u);
    ExpectInterleavedByTime(pulled, audio.size(), "30 fps to 5999");
}

TEST(SingleVideoReaderTest, WithoutARangeReadsTheWholeFileVideoFirst) {
    const TestMedia media = TestMedia::kCoded25;
    const Probed& probed = ProbeOnce(media);
    SingleVideoReader reader(vel_testing::TestMediaPath(media), true);
    ASSERT_EQ(reader.Init(false), nullptr);  // hardware asked for: falls back where there is none
    ASSERT_NE(reader.GetAudioTrack(), nullptr);
    EXPECT_EQ(reader.GetVideoTrack()->frameRate.num, 25);
    const Pulled pulled = PullAll(reader);
    ASSERT_FALSE(pulled.units.empty());
    // Both tracks start level, and a tie goes to video.
    EXPECT_EQ(pulled.units.front()->type, MediaUnit::kVideo);
    EXPECT_EQ(pulled.videoTimes, probed.video);
    EXPECT_EQ(pulled.audioTimes, probed.audio);
    ExpectInterleavedByTime(pulled, probed.audio.size(), "whole 25 fps file");
}

TEST(SingleVideoReaderTest, FileWithoutAudioLogsOnceAndEndsAfterItsLastVideoUnit) {
    const TestMedia media = TestMedia::kCoded100;
    const Probed& probed = ProbeOnce(media);
    SingleVideoReader reader(vel_testing::TestMediaPath(media), 1000, 3000, true);
    Pulled pulled;
    const std::string log = CaptureAll([&] {
        // A failed ASSERT leaves only the lambda; `pulled` then stays empty and the checks below
        // still run.
        ASSERT_EQ(reader.Init(true), nullptr);
        pulled = PullAll(reader);
    });
    // The capture spans Init and every NextUnit, so the line may not come back while units are
    // read.
    EXPECT_EQ(CountOf(log, "asset can not find audio track ~~~~"), 1) << log;
    // Audio was asked for, yet a file without it is no error: Init succeeds and the track stays
    // empty.
    EXPECT_EQ(reader.GetAudioTrack(), nullptr);
    EXPECT_TRUE(pulled.audioTimes.empty());
    EXPECT_EQ(pulled.videoTimes, Within(probed.video, 1000, 3000));
    EXPECT_EQ(pulled.units.size(), pulled.videoTimes.size());
    // 2000 ms at 100 fps are 200 frames, 1000 to 2990 in steps of 10.
    EXPECT_EQ(pulled.videoTimes.size(), 200u);
    EXPECT_EQ(pulled.videoTimes.back(), 2990);
}

TEST(SingleVideoReaderTest, AudioOnlyFileHasNoVideoTracks) {
    SingleVideoReader reader(vel_testing::TestMediaPath(TestMedia::kMonoAudio), 0, 1000, true);
    std::shared_ptr<vel::Error> error;
    const std::string log = CaptureAll([&] { error = reader.Init(true); });
    // The failure has to come from Init, before a caller sets up anything from the track.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, 222);
    EXPECT_STREQ(error->domain, "SingleVideoReader");
    EXPECT_EQ(error->desc, "no video tracks");
    EXPECT_EQ(CountOf(log, "asset can not find video track ~~~~"), 1) << log;
}

TEST(SingleVideoReaderTest, UnreadableFilesFailInitWithTheOpenError) {
    // Two ways to fail: a file that exists but is no media, and a path that does not exist. Their
    // error codes may differ, so only the log line and the empty track are checked.
    const std::vector<std::string> paths = {
        vel_testing::WriteCacheFile("export_reader_not_media.mp4", "this is not a media file"),
        "/nonexistent/folder/clip.mp4",
    };
    for (const std::string& path : paths) {
        SingleVideoReader reader(path, 0, 1000, true);
        std::shared_ptr<vel::Error> error;
        const std::string log = CaptureAll([&] { error = reader.Init(true); });
        ASSERT_NE(error, nullptr) << path;
        EXPECT_EQ(CountOf(log, "asset load failed ~~~~"), 1) << log;
        EXPECT_EQ(reader.GetVideoTrack(), nullptr);
    }
}

TEST(SingleVideoReaderTest, DecoderSettingsHoldTheTwoHardwareEntriesAndTheCallbacksChanges) {
    const std::string path = vel_testing::TestMediaPath(TestMedia::kCoded30);
    for (bool softwareDecoding : {true, false}) {
        SingleVideoReader reader(path, 0, 1000, true);
        int calls = 0;
        reader.SetOutputSettingCallback([&](vel::OutputSettings& settings) {
            // Counted because the checks in here prove nothing if the callback never runs.
            ++calls;
            EXPECT_EQ(settings.size(), 2u);
            // Init's flag arrives inverted: asking for software decoding turns the hardware entry
            // off.
            EXPECT_EQ(vel::any_cast<bool>(settings.at(OutputSettingKey::kEnableVideoHwaccel)), !softwareDecoding);
            EXPECT_FALSE(vel::any_cast<bool>(settings.at(OutputSettingKey::kCopyVideoHwaccel)));
            settings.erase(OutputSettingKey::kCopyVideoHwaccel);
            settings[OutputSettingKey::kDecodeThreads] = 2;
        });
        ASSERT_EQ(reader.Init(softwareDecoding), nullptr);
        // The reader opened sound as well, but the audio output must not pass through this
        // callback.
        EXPECT_EQ(calls, 1);  // video only
        // Reads the map back from the output in use, so a change made only to a copy would show.
        const vel::OutputSettings& used = reader.GetVideoOutput()->GetSettings();
        EXPECT_EQ(used.count(OutputSettingKey::kCopyVideoHwaccel), 0u);
        EXPECT_EQ(vel::any_cast<int>(used.at(OutputSettingKey::kDecodeThreads)), 2);
        std::shared_ptr<MediaUnit> unit;
        ASSERT_EQ(reader.NextUnit(unit), nullptr);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->type, MediaUnit::kVideo);
        // Decoding a first picture shows that the changed settings still give a working decoder.
        EXPECT_EQ(FrameIndex(unit->samples[0]), 0);
    }
}

// Files whose index tells more, or other, frames than decode (made by ffmpeg here), and files
// cut short, once per process.
class IndexAndDecodeTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. `whole` has to be made first, since the
    // edit-list file is copied from it and the cut files are made from it later.
    static void SetUpTestSuite() {
        dir = new vel_testing::TempDir();
        // Three seconds at 30 fps with sound, its index ahead of its media data: a cut keeps the
        // index and loses frames.
        whole = dir->File("whole.mp4");
        // 3 s at 30 fps are the 90 frames the cut test counts on, and a key frame at least every
        // 30 frames gives the stream copy below a place to start.
        vel_testing::RunFFmpeg({"-f",      "lavfi",    "-i",        "testsrc2=s=256x128:r=30",
                                "-f",      "lavfi",    "-i",        "sine=frequency=440:sample_rate=48000",
                                "-t",      "3",        "-c:v",      "libx264",
                                "-preset", "veryfast", "-g",        "30",
                                "-c:a",    "aac",      "-movflags", "+faststart",
                                "OUT"},
                               whole);
        // Copied from 1.3 s: the frames from the key frame at 1 s are in the index, and the edit
        // list leaves them out of the picture.
        editList = dir->File("edit_list.mp4");
        vel_testing::RunFFmpeg({"-ss", "1.3", "-i", whole, "-c", "copy", "OUT"}, editList);
        // Four seconds, two at 50 fps and two at 10 fps, and the other way round.
        for (int fastFirst : {1, 0}) {
            // The sum keeps a frame when either term is nonzero: all of the fast half, and one in
            // five of the rest, 50 / 5 = 10 fps. Either order gives 100 + 20 = 120 frames, about
            // 30 fps on average. The commas are escaped because a bare one would end the filter.
            const std::string keep = fastFirst ? "lt(t\\,2)+not(mod(n\\,5))" : "gte(t\\,2)+not(mod(n\\,5))";
            variable[fastFirst] = dir->File(fastFirst ? "fast_then_slow.mp4" : "slow_then_fast.mp4");
            // The vfr mode keeps the gaps the filter leaves; a constant rate would fill them with
            // repeated frames.
            vel_testing::RunFFmpeg({"-f", "lavfi", "-i", "testsrc2=s=256x128:r=50", "-t", "4", "-vf",
                                    "select='" + keep + "'", "-fps_mode", "vfr", "-c:v", "libx264", "-preset",
                                    "veryfast", "-g", "50", "OUT"},
                                   variable[fastFirst]);
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // A copy of `whole` cut at `size` bytes.
    static std::string CutCopy(const std::string& name, uintmax_t size) {
        const std::string path = dir->File(name);
        // Works on a copy, so `whole` stays intact for the other cases; overwriting allows the
        // same name to be used again.
        std::filesystem::copy_file(whole, path, std::filesystem::copy_options::overwrite_existing);
        // The index sits at the front, so it survives the cut and still lists frames whose data is
        // gone.
        std::filesystem::resize_file(path, size);
        return path;
    }
    // Where the last video frame's data starts in `whole`.
    static uintmax_t LastVideoPacket() {
        uintmax_t last = 0;
        // Takes the largest byte position, whatever order the packets are listed in. A cut there
        // removes that packet and all that follows it.
        for (auto& r : Probe(whole, "packet", "pos", "v:0")) last = std::max<uintmax_t>(last, std::stoull(r["pos"]));
        return last;
    }
    // Every unit up to the end or the first error.
    static std::shared_ptr<vel::Error> PullToError(SingleVideoReader& reader, int64_t* frames,
                                                   const std::function<void(int)>& afterUnit = {}) {
        *frames = 0;
        // Unlike PullAll this hands an error back instead of failing the test, since its callers
        // expect one.
        for (int n = 0; n < 100000; ++n) {
            std::shared_ptr<MediaUnit> unit;
            if (auto error = reader.NextUnit(unit)) return error;
            if (!unit) return nullptr;
            // Counts only the pictures handed out before the error, the number the error text has
            // to repeat.
            if (unit->type == MediaUnit::kVideo) ++*frames;
            // Runs after each unit, with n counting audio and video from 0, so a caller can change
            // the file in the middle of reading.
            if (afterUnit) afterUnit(n);
        }
        return nullptr;
    }

    // Static, because the suite's setup has no fixture object and each test gets a new one.
    static vel_testing::TempDir* dir;
    static std::string whole;
    static std::string editList;
    static std::string variable[2];  // slow then fast, fast then slow
};
vel_testing::TempDir* IndexAndDecodeTest::dir = nullptr;
std::string IndexAndDecodeTest::whole;
std::string IndexAndDecodeTest::editList;
std::string IndexAndDecodeTest::variable[2];

// Every frame that decodes in the span comes out and the clip ends without an error, however far
// the index's count or the average rate are from what decodes.
TEST_F(IndexAndDecodeTest, AWholeFileWhoseIndexDiffersFromWhatDecodesReadsWholeWithoutAnError) {
    struct Case {
        const char* name;
        std::string path;
        bool ranged;
        int64_t start;
        int64_t end;
    };
    // The spans are chosen so that length times average rate misses the real count. Fast then slow
    // from 2000 to 4000 has 20 frames where 30 fps suggests 60, and slow then fast from 1000 has
    // 10 + 50 x 2 = 110 where it suggests 90. The edit-list file shows about 3 - 1.3 = 1.7 s, so
    // an end at 2000 lies past its pictures and must still count as a normal end.
    const std::vector<Case> cases = {
        {"edit list, whole file", editList, false, 0, 0},
        {"edit list, a clip end past its pictures", editList, true, 0, 2000},
        {"edit list, trimmed start", editList, true, 400, 1700},
        {"fast then slow, trimmed start", variable[1], true, 2000, 4000},
        {"fast then slow, trimmed start in the fast part", variable[1], true, 1000, 4000},
        {"slow then fast, trimmed start", variable[0], true, 1000, 4000},
        {"slow then fast, whole", variable[0], true, 0, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int64_t> probed = ProbedTimesMs(c.path, "v:0");
        auto reader = c.ranged ? std::make_unique<SingleVideoReader>(c.path, c.start, c.end, true)
                               : std::make_unique<SingleVideoReader>(c.path, true);
        ASSERT_EQ(reader->Init(true), nullptr);
        const Pulled pulled = PullAll(*reader);
        // No frame limit is applied here, unlike in the trim test: too few frames must raise no
        // error, and too many must not be cut. PullAll has already failed the test if the reader
        // gave an error.
        EXPECT_EQ(pulled.videoTimes, c.ranged ? Within(probed, c.start, c.end) : probed);
    }
}

// A file cut anywhere before its last frame, or emptied while it is read, ends with the error:
// not one frame may go missing at the end.
TEST_F(IndexAndDecodeTest, AFileCutOrEmptiedBeforeItsLastFrameEndsEarly) {
    const uintmax_t size = std::filesystem::file_size(whole);
    struct Case {
        const char* name;
        std::string path;
        bool ranged;
        int emptyAfterUnit;  // -1: never
    };
    // The smallest loss: the index still promises 90 frames, and only the end of the data is gone.
    const std::string lastFrameCut = CutCopy("last_frame_cut.mp4", LastVideoPacket());
    const std::string halfCut = CutCopy("half_cut.mp4", size / 2);
    // Only a path for now; the loop puts the file there just before its reader opens it.
    const std::string emptied = dir->File("emptied.mp4");
    const std::vector<Case> cases = {
        {"the last frame cut, whole file", lastFrameCut, false, -1},
        {"the last frame cut, as a clip", lastFrameCut, true, -1},
        {"cut at half", halfCut, true, -1},
        {"emptied after the first unit", emptied, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path == emptied)
            std::filesystem::copy_file(whole, emptied, std::filesystem::copy_options::overwrite_existing);
        // 0 to 3000 covers all 90 frames, so the clip and the whole file expect the same total in
        // the message.
        auto reader = c.ranged ? std::make_unique<SingleVideoReader>(c.path, 0, 3000, true)
                               : std::make_unique<SingleVideoReader>(c.path, true);
        ASSERT_EQ(reader->Init(true), nullptr);
        int64_t frames = 0;
        const auto error = PullToError(*reader, &frames, [&](int n) {
            // n starts at 0, so -1 never matches. Emptying the file does not take back what was
            // already read, so some frames may still come out; the test therefore uses the count
            // it gets and fixes none.
            if (n == c.emptyAfterUnit) std::filesystem::resize_file(c.path, 0);
        });
        ASSERT_NE(error, nullptr) << frames << " frames";
        EXPECT_EQ(error->code, 226);
        EXPECT_STREQ(error->domain, "SingleVideoReader");
        // The first number must match the pictures the caller really received, the second the full
        // length of 90, and the text names the file.
        EXPECT_NE(
            error->desc.find("The source file ended early (" + std::to_string(frames) + " of 90 frames): " + c.path),
            std::string::npos)
            << error->desc;
        // Guards against an error raised after all the pictures had already come out.
        EXPECT_LT(frames, 90);
    }
}

}  // namespace
}  // namespace vel_testing
