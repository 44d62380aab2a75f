/*
 * Drives the reader that pairs two files and checks what comes out against ffprobe's frame times
 * and the index coded into each picture. Expected pairs follow the second file, which starts one
 * frame late and ends first, while expected audio follows the first file. PullAll drains the
 * reader where a whole clip is compared. The remaining tests look at what Init does to both inner
 * readers: the decoder settings they receive and the failure that is reported.
 */
#include "ReaderTestUtil.h"
#include "exporter/video/CoupleVideoReader.h"

namespace vel_testing {
namespace {

using vel::CoupleVideoReader;
using vel::MediaUnit;
using vel::OutputSettingKey;

// One second file to pair with the fixed first one. `start` and `end` count only when `ranged` is
// set.
struct PairCase {
    const char* name;
    TestMedia second;
    bool ranged;
    int64_t start;
    int64_t end;
};

TEST(CoupleVideoReaderTest, PairsFramesOfEqualTimeAndStopsWithTheShorterFile) {
    const std::string first = vel_testing::TestMediaPath(TestMedia::kCodedLens0);
    const std::vector<int64_t> firstVideo = ProbedTimesMs(first, "v:0");
    const std::vector<int64_t> firstAudio = ProbedTimesMs(first, "a:0");
    // These marks also serve the cases with the other time base, so both second files have to
    // carry the same codes.
    const CodedFacts secondFacts = vel_testing::CodedFactsOf(TestMedia::kCodedLens1);
    const std::vector<PairCase> cases = {
        {"whole files", TestMedia::kCodedLens1, false, 0, 0},
        {"whole files, other time base", TestMedia::kCodedLens1Tb90k, false, 0, 0},
        {"range inside both", TestMedia::kCodedLens1, true, 1000, 3000},
        {"range from 0, other time base", TestMedia::kCodedLens1Tb90k, true, 0, 5500},
    };
    for (const PairCase& c : cases) {
        const std::string second = vel_testing::TestMediaPath(c.second);
        const std::vector<int64_t> secondVideo = ProbedTimesMs(second, "v:0");
        // The expected times rest on this offset: the first file's frame at 0 has no partner, so
        // the earliest pair is at 33.
        ASSERT_EQ(secondVideo.front(), 33) << "the second file starts one frame later";
        auto reader = c.ranged ? std::make_shared<CoupleVideoReader>(first, second, c.start, c.end, true)
                               : std::make_shared<CoupleVideoReader>(first, second, true);
        ASSERT_EQ(reader->Init(true), nullptr) << c.name;
        // Compares pointers: the pair hands out the first reader's own track objects, so callers
        // see that file's size, rate and sound.
        EXPECT_EQ(reader->GetVideoTrack(), reader->GetFirstReader()->GetVideoTrack());
        EXPECT_EQ(reader->GetAudioTrack(), reader->GetFirstReader()->GetAudioTrack());
        ASSERT_NE(reader->GetAudioTrack(), nullptr);
        const Pulled pulled = PullAll(*reader);

        // Common times: the first file's unmatched first frame and its frames past the second
        // file's end are dropped.
        const int64_t from = c.ranged ? c.start : 0;
        // The times are whole ms and Within leaves its end out, so one past the last time keeps
        // the last frame.
        const int64_t to = c.ranged ? c.end : secondVideo.back() + 1;
        const std::vector<int64_t> expected = Within(secondVideo, from, to);
        EXPECT_EQ(pulled.videoTimes, expected) << c.name;
        // Without a range the sound runs to the first file's end, although the pairs stop earlier
        // with the second file.
        const int64_t audioEnd = c.ranged ? reader->GetFirstReader()->RangeEndMs() : firstAudio.back() + 1;
        EXPECT_EQ(pulled.audioTimes, Within(firstAudio, from, audioEnd)) << c.name;

        for (const auto& unit : pulled.units) {
            if (unit->type == MediaUnit::kAudio) {
                EXPECT_EQ(unit->samples.size(), 1u);
                continue;
            }
            ASSERT_EQ(unit->samples.size(), 2u);
            // The unit's time must be exactly one of the first file's frame times; its position
            // there is the index both pictures have to show.
            const auto at = std::find(firstVideo.begin(), firstVideo.end(), unit->time);
            ASSERT_NE(at, firstVideo.end());
            const int index = static_cast<int>(at - firstVideo.begin());
            EXPECT_EQ(FrameIndex(unit->samples[0]), index) << c.name << " at " << unit->time;
            // The second picture's code follows its time, not its place in its own file: at 33 the
            // index is 1, so the samples read 1 and 1 + codeMark, though that picture is the
            // second file's first. Swapped samples would fail here.
            EXPECT_EQ(FrameIndex(unit->samples[1]), index + secondFacts.codeMark) << c.name << " at " << unit->time;
        }
    }
}

TEST(CoupleVideoReaderTest, OutputSettingCallbackRunsOnceAndBothFilesGetItsMap) {
    CoupleVideoReader reader(vel_testing::TestMediaPath(TestMedia::kCodedLens0),
                             vel_testing::TestMediaPath(TestMedia::kCodedLens1), 0, 2000, true);
    int calls = 0;
    reader.SetOutputSettingCallback([&](vel::OutputSettings& settings) {
        ++calls;
        settings[OutputSettingKey::kDecodeThreads] = 3;
        // Adding one entry and erasing another shows that both kinds of change reach the two
        // readers; an inner reader that filled in its defaults again would bring this key back.
        settings.erase(OutputSettingKey::kCopyVideoHwaccel);
    });
    ASSERT_EQ(reader.Init(true), nullptr);
    EXPECT_EQ(calls, 1);
    const vel::OutputSettings& first = reader.GetFirstReader()->GetVideoOutput()->GetSettings();
    const vel::OutputSettings& second = reader.GetSecondReader()->GetVideoOutput()->GetSettings();
    for (const vel::OutputSettings* settings : {&first, &second}) {
        EXPECT_EQ(vel::any_cast<int>(settings->at(OutputSettingKey::kDecodeThreads)), 3);
        EXPECT_EQ(settings->count(OutputSettingKey::kCopyVideoHwaccel), 0u);
        // The callback leaves this entry alone, so it still holds what Init(true) put there.
        EXPECT_FALSE(vel::any_cast<bool>(settings->at(OutputSettingKey::kEnableVideoHwaccel)));
    }
    // The unmatched first frame is skipped; audio may come out before the first pair.
    std::shared_ptr<MediaUnit> unit;
    while (!unit || unit->type != MediaUnit::kVideo) {
        ASSERT_EQ(reader.NextUnit(unit), nullptr);
        ASSERT_NE(unit, nullptr);
    }
    EXPECT_EQ(unit->time, 33);
    EXPECT_EQ(unit->samples.size(), 2u);
}

TEST(CoupleVideoReaderTest, WithoutACallbackBothFilesUseTheDefaultMap) {
    CoupleVideoReader reader(vel_testing::TestMediaPath(TestMedia::kCodedLens0),
                             vel_testing::TestMediaPath(TestMedia::kCodedLens1), 0, 500, false);
    ASSERT_EQ(reader.Init(false), nullptr);
    // The first file does have sound, as the pairing test shows; the constructor's last argument
    // turned it off.
    EXPECT_EQ(reader.GetAudioTrack(), nullptr);
    for (const auto& single : {reader.GetFirstReader(), reader.GetSecondReader()}) {
        const vel::OutputSettings& settings = single->GetVideoOutput()->GetSettings();
        EXPECT_TRUE(vel::any_cast<bool>(settings.at(OutputSettingKey::kEnableVideoHwaccel)));
        EXPECT_FALSE(vel::any_cast<bool>(settings.at(OutputSettingKey::kCopyVideoHwaccel)));
    }
    const Pulled pulled = PullAll(reader);
    EXPECT_TRUE(pulled.audioTimes.empty());
    ASSERT_FALSE(pulled.videoTimes.empty());
    EXPECT_EQ(pulled.videoTimes.front(), 33);
    // The span is [0, 500): the pair at 500 is left out.
    EXPECT_EQ(pulled.videoTimes.back(), 467);
}

TEST(CoupleVideoReaderTest, InitFailuresReportTheFailingFile) {
    const std::string good = vel_testing::TestMediaPath(TestMedia::kCodedLens0);
    const std::string audioOnly = vel_testing::TestMediaPath(TestMedia::kMonoAudio);
    struct Case {
        std::string first;
        std::string second;
        const char* line;
    };
    // In the third case neither file is usable. Only the first one's failure may appear, so Init
    // has to stop there.
    for (const Case& c :
         {Case{audioOnly, good, "read 1 Init failed ~~~~"}, Case{good, audioOnly, "read 2 Init failed ~~~~"},
          Case{audioOnly, "/nonexistent/b.mp4", "read 1 Init failed ~~~~"}}) {
        CoupleVideoReader reader(c.first, c.second, 0, 1000, true);
        std::shared_ptr<vel::Error> error;
        const std::string log = CaptureAll([&] { error = reader.Init(true); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->code, 222);
        EXPECT_EQ(error->desc, "no video tracks");
        EXPECT_EQ(CountOf(log, c.line), 1) << log;
        // This shorter text matches the line of either file, so a count of one also rules out a
        // failure logged for the other.
        EXPECT_EQ(CountOf(log, "Init failed ~~~~"), 1) << log;
    }
}

}  // namespace
}  // namespace vel_testing
