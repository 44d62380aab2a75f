/*
 * Checks a reader that delivers one video frame for a time, or a run of audio samples for a
 * position, against what ffprobe and ffmpeg decode from the same file. Video tests map a time to
 * an index in the sorted ffprobe timestamps and compare it with the number carried by the picture.
 * Audio tests extract into buffers prefilled with 7, so that both wrong samples and writes beyond
 * the allowed range show. A reader has to be prepared before it is read, and it keeps its position
 * between reads, so the order of requests within a test matters.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include "AudioFixtures.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "VelMediaTestUtil.h"
#include "single_frame_reader.h"

namespace velmedia {
namespace {

using vel_testing::CaptureAll;
using vel_testing::CodeOf;
using vel_testing::CountOf;
using vel_testing::FfmpegSamples;
using vel_testing::FileClipOf;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

// These two values select what a reader extracts, and the refusal message prints them: a video
// reader asked for audio reports itself as 0.
constexpr int kVideo = 0;
constexpr int kAudio = 1;

// Returns the reader even when Prepare fails. A function with a result cannot use ASSERT, so the
// failure is recorded here with the path and the caller carries on. The last constructor argument
// is the track index, 0 for the first track of the type.
std::shared_ptr<SingleFrameReader> Prepared(const std::string& path, int mediaType) {
    auto reader = std::make_shared<SingleFrameReader>(
        FileClipOf({path}, mediaType == kVideo ? vel::TrackType::VIDEO : vel::TrackType::AUDIO), mediaType, 0);
    vel::OutputSettings settings;
    settings[vel::OutputSettingKey::kEnableVideoHwaccel] = true;
    settings[vel::OutputSettingKey::kCopyVideoHwaccel] = false;
    EXPECT_TRUE(reader->Prepare(settings)) << path;
    return reader;
}

// The video frames of a file as ffprobe decodes them.
struct ProbedVideo {
    AVRational timeBase{0, 1};
    std::vector<int64_t> pts;

    explicit ProbedVideo(const std::string& path) {
        const auto stream = vel_testing::Probe(path, "stream", "time_base", "v:0");
        const std::string tb = stream.at(0).at("time_base");
        // The time base arrives as text, so "1/15360" is split at the slash into the numbers 1 and
        // 15360.
        timeBase = AVRational{std::stoi(tb.substr(0, tb.find('/'))), std::stoi(tb.substr(tb.find('/') + 1))};
        for (auto& r : vel_testing::Probe(path, "frame", "pts", "v:0")) pts.push_back(std::stoll(r.at("pts")));
        // IndexFor searches by bisection and needs ascending values. Sorting also makes an index
        // the frame's place in display order, which is what the tests compare with CodeOf.
        std::sort(pts.begin(), pts.end());
    }
    // The frame a time in ms asks for: the first at or after it, the last past the end.
    size_t IndexFor(int64_t ms) const {
        // Worked at 30 frames a second: 100 ms is exactly frame 3, while 101 ms lies past it and
        // gives frame 4 at 133 ms. For 60000 ms in a six-second file nothing is found, and the
        // last index is returned. The list must hold at least one timestamp.
        const int64_t target = av_rescale_q(ms, AVRational{1, 1000}, timeBase);
        const auto at = std::lower_bound(pts.begin(), pts.end(), target);
        return at == pts.end() ? pts.size() - 1 : static_cast<size_t>(at - pts.begin());
    }
    // Rounds to the nearest millisecond: frame 40 at 30 frames a second lies at 1333.3 ms and
    // gives 1333.
    int64_t Ms(size_t index) const { return av_rescale_q(pts[index], timeBase, AVRational{1, 1000}); }
};

TEST(SingleFrameReaderVideo, EveryReadGivesTheFrameFfprobeHasForTheTime) {
    const std::string path = TestMediaPath(TestMedia::kCoded30);
    const ProbedVideo probe(path);
    // 180 frames at 30 a second are 6 s, so 5990 ms in the list below is already later than the
    // last frame at 5967 ms.
    ASSERT_EQ(probe.pts.size(), 180u);
    auto reader = Prepared(path, kVideo);
    // Forward in small steps, between frames and on them, backward a little and a lot, jumps of a
    // second and more, and past the end.
    const std::vector<int64_t> times = {0, 10, 100, 101, 500, 400, 399, 2000, 1999, 3500, 5990, 1200, 60000, 0, 4000};
    // One reader serves the whole list, so each read starts from where the one before left the
    // decoder. Reordering the times changes which forward steps and seeks are exercised.
    for (int64_t t : times) {
        std::shared_ptr<vel::MediaSample> sample;
        ASSERT_EQ(reader->ReadFrame(sample, t), SingleFrameReader::kOk) << t;
        ASSERT_TRUE(sample && sample->GetFrame()) << t;
        const size_t expected = probe.IndexFor(t);
        EXPECT_EQ(CodeOf(sample), static_cast<int>(expected)) << "time " << t;
        EXPECT_EQ(sample->GetMeta()->sourceTimeMs, probe.Ms(expected)) << "time " << t;
    }
}

TEST(SingleFrameReaderVideo, RepeatedExactTimeIsCachedAndRepeatedInBetweenTimeDecodesAgain) {
    const std::string path = TestMediaPath(TestMedia::kCoded30);
    auto reader = Prepared(path, kVideo);
    std::shared_ptr<vel::MediaSample> first;
    std::shared_ptr<vel::MediaSample> second;
    // 300 ms is frame 9's time exactly.
    ASSERT_EQ(reader->ReadFrame(first, 300), SingleFrameReader::kOk);
    ASSERT_EQ(first->GetMeta()->sourceTimeMs, 300);
    ASSERT_EQ(reader->ReadFrame(second, 300), SingleFrameReader::kOk);
    // Compares the pointers, not the pictures: the second read must hand back the very same
    // sample.
    EXPECT_EQ(first, second);

    // 1310 ms falls between frame 39 at 1300 ms and frame 40 at 1333 ms. Frame 40 is returned, and
    // its time differs from the requested one, so the repeat yields a new sample with the same
    // picture.
    ASSERT_EQ(reader->ReadFrame(first, 1310), SingleFrameReader::kOk);
    ASSERT_EQ(reader->ReadFrame(second, 1310), SingleFrameReader::kOk);
    EXPECT_NE(first, second);
    EXPECT_EQ(CodeOf(first), 40);
    EXPECT_EQ(CodeOf(second), 40);
    EXPECT_EQ(second->GetMeta()->sourceTimeMs, 1333);
}

TEST(SingleFrameReaderVideo, ClipStartShiftsTheTimes) {
    const std::string path = TestMediaPath(TestMedia::kCoded30);
    // The clip begins 2000 ms into the file, so a request for 100 ms means 2100 ms in the source,
    // and 2.1 s at 30 frames a second is frame 63. The sample's sourceTimeMs counts from the start
    // of the file, not of the clip.
    auto clip = std::make_shared<vel::FileClip>(std::vector<std::string>{path}, 2000, 6000, vel::TrackType::VIDEO,
                                                std::vector<vel::TimeScale>{}, 0, 0.0, 1.0, 0, 0);
    SingleFrameReader reader(clip, kVideo, 0);
    ASSERT_TRUE(reader.Prepare({}));
    std::shared_ptr<vel::MediaSample> sample;
    ASSERT_EQ(reader.ReadFrame(sample, 100), SingleFrameReader::kOk);
    EXPECT_EQ(CodeOf(sample), 63);
    EXPECT_EQ(sample->GetMeta()->sourceTimeMs, 2100);
}

TEST(SingleFrameReaderVideo, StandingAtTheEndAShortStepFindsNoFrame) {
    const std::string path = TestMediaPath(TestMedia::kCodedLens1);  // ends at 5 s
    auto reader = Prepared(path, kVideo);
    std::shared_ptr<vel::MediaSample> sample;
    ASSERT_EQ(reader->ReadFrame(sample, 5000), SingleFrameReader::kOk);
    // The last of 150 frames is number 149. The mask keeps the low 15 bits of the code, so a
    // higher bit in it does not disturb the comparison.
    EXPECT_EQ(CodeOf(sample) & 0x7fff, 149);
    // A jump from far back to a time past the end gives the last frame, as the 60000 ms read in
    // the first test shows. Here the reader has already delivered that frame, and a step of 100 ms
    // finds nothing more.
    EXPECT_EQ(reader->ReadFrame(sample, 5100), SingleFrameReader::kNoFrame);
    // The variable still held frame 149 from the read before, so null proves that a failed read
    // clears it.
    EXPECT_EQ(sample, nullptr);
}

TEST(SingleFrameReader, PrepareFailsForMissingFilesAndMissingTracks) {
    vel_testing::TempDir dir;
    const std::string missing = dir.File("VID_20260101_120000_00_001.velv");
    SingleFrameReader reader(FileClipOf({missing}, vel::TrackType::VIDEO), kVideo, 0);
    std::string log = CaptureAll([&] { EXPECT_FALSE(reader.Prepare({})); });
    // The path follows the message without a space, and the search text has to match that.
    EXPECT_EQ(CountOf(log, "failed to load mediaasset" + missing), 1) << log;

    // The file exists but has no audio track. Prepare must return false here too, this time
    // without a line containing " E ".
    SingleFrameReader noAudio(FileClipOf({TestMediaPath(TestMedia::kCoded100)}, vel::TrackType::AUDIO), kAudio, 0);
    log = CaptureAll([&] { EXPECT_FALSE(noAudio.Prepare({})); });
    EXPECT_EQ(CountOf(log, " E "), 0) << log;
    // The last argument asks for a second video track, which this file does not have.
    SingleFrameReader secondTrack(FileClipOf({TestMediaPath(TestMedia::kCoded30)}, vel::TrackType::VIDEO), kVideo, 1);
    EXPECT_FALSE(secondTrack.Prepare({}));
}

TEST(SingleFrameReader, EachReadRefusesTheOtherMediaType) {
    const std::string path = TestMediaPath(TestMedia::kCoded30);
    auto video = Prepared(path, kVideo);
    auto audio = Prepared(path, kAudio);
    // 7 lies outside the usual range of float audio, so a buffer that still holds it was not
    // written to.
    float left[4] = {7, 7, 7, 7};
    float right[4] = {7, 7, 7, 7};
    float* channels[2] = {left, right};
    std::string log = CaptureAll([&] { EXPECT_EQ(video->ExtractAudio(0, 4, channels), -1); });
    EXPECT_EQ(CountOf(log, "failed to extract audio. This is a frame_extractor of 0"), 1) << log;
    EXPECT_EQ(left[0], 7.0f);
    // A sample that is not null, even though it wraps no frame, makes it visible whether the
    // refused read replaced or cleared the pointer.
    auto sample = std::make_shared<vel::MediaSample>(std::shared_ptr<AVFrame>());
    const auto before = sample;
    log = CaptureAll([&] { EXPECT_EQ(audio->ReadFrame(sample, 0), -1); });
    EXPECT_EQ(sample, before);
    // This refusal is silent, while the one for audio above logs a line.
    EXPECT_EQ(log, "");
}

// Reads audio into planar buffers and compares it with the ffmpeg command's decoding.
class AudioRun {
public:
    AudioRun(const std::string& path) : reference_(FfmpegSamples(path)), reader_(Prepared(path, kAudio)) {
        channels_ = reader_->ChannelCount();
    }

    int channels() const { return channels_; }
    // The reference is interleaved, so its size is divided by the channel count to give samples
    // per channel, the unit in which starts and counts are given.
    int64_t length() const { return static_cast<int64_t>(reference_.size()) / channels_; }
    SingleFrameReader& reader() { return *reader_; }

    // Extracts into buffers of at least `room` samples filled with 7 and returns the code.
    int32_t Extract(int64_t start, int64_t count, int64_t room = 0) {
        // With room larger than count the planes have spare space behind the request, where an
        // extra write would replace a 7. Asking for 0 samples with room for 64 still gives 64
        // values to inspect.
        const size_t size = static_cast<size_t>(std::max(count, room));
        // Refilled on every call, so nothing from an earlier extraction can pass for a result of
        // this one.
        planes_.assign(static_cast<size_t>(channels_), std::vector<float>(size, 7.0f));
        std::vector<float*> pointers;
        for (auto& plane : planes_) pointers.push_back(plane.data());
        return reader_->ExtractAudio(start, count, pointers.data());
    }
    float Got(int channel, int64_t i) const { return planes_[static_cast<size_t>(channel)][static_cast<size_t>(i)]; }
    // Samples of all channels lie side by side: position 10 of channel 1 in a stereo file is
    // element 10 * 2 + 1 = 21.
    float Reference(int channel, int64_t position) const {
        return reference_[static_cast<size_t>(position * channels_ + channel)];
    }
    // Samples [from, to) of the last extraction equal the reference at start + i; returns the
    // number of mismatches (the first few are reported).
    int Mismatches(int64_t start, int64_t from, int64_t to) const {
        int bad = 0;
        for (int64_t i = from; i < to; ++i) {
            for (int c = 0; c < channels_; ++c) {
                // The comparison is exact, with no tolerance: the reader has to produce the same
                // floats as the ffmpeg command.
                if (Got(c, i) != Reference(c, start + i)) {
                    // The count goes up before it is tested, so the reports stop after three while
                    // the returned total stays complete.
                    if (++bad <= 3)
                        ADD_FAILURE() << "sample " << start + i << " channel " << c << ": " << Got(c, i)
                                      << " != " << Reference(c, start + i);
                }
            }
        }
        return bad;
    }

private:
    std::vector<float> reference_;
    std::shared_ptr<SingleFrameReader> reader_;
    int channels_ = 0;
    std::vector<std::vector<float>> planes_;
};

TEST(SingleFrameReaderAudio, ContinuingRequestsEqualTheFfmpegDecodingSampleForSample) {
    const std::string path = TestMediaPath(TestMedia::kCoded30);
    {
        AudioRun run(path);
        ASSERT_EQ(run.channels(), 2);
        ASSERT_GT(run.length(), 5 * 48000);
        int64_t at = 0;
        // Whole blocks of 48000 samples; a shorter rest at the end of the track is left out, so
        // each request here can be met in full.
        while (at + 48000 <= run.length()) {
            ASSERT_EQ(run.Extract(at, 48000), SingleFrameReader::kOk) << at;
            ASSERT_EQ(run.Mismatches(at, 0, 48000), 0) << "request at " << at;
            at += 48000;
        }
    }
    {
        AudioRun run(path);
        // The sizes fall on both sides of the 1024 samples of a usual AAC frame, so requests end
        // within frames and the remainder must carry over to the next one. A round takes 67054
        // samples and three take 201162, which fits into the more than 240000 checked above.
        const std::vector<int64_t> counts = {1, 1023, 1025, 4097, 333, 2048, 17, 48000, 511, 9999};
        int64_t at = 0;
        for (int round = 0; round < 3; ++round) {
            for (int64_t count : counts) {
                ASSERT_EQ(run.Extract(at, count), SingleFrameReader::kOk) << at;
                ASSERT_EQ(run.Mismatches(at, 0, count), 0) << "request of " << count << " at " << at;
                at += count;
            }
        }
    }
}

// AAC without noise substitution: the decoder's noise state would otherwise make every frame
// after a seek differ a little from a decoding from the start.
class SeekableAudio : public ::testing::Test {
protected:
    // Runs once for the suite, so its tests share one encoded file and none of them may change it.
    static void SetUpTestSuite() {
        dir_ = new vel_testing::TempDir();
        // The two channels get different tones, 440 and 620 Hz, so swapped channels would show as
        // mismatches. The file lasts 6 s, about 288000 samples per channel.
        EXPECT_TRUE(vel_testing::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-f", "lavfi",
                                            "-i", "sine=frequency=620:sample_rate=48000", "-filter_complex",
                                            "[0:a][1:a]amerge=inputs=2", "-t", "6", "-c:a", "aac", "-aac_pns", "0",
                                            "-b:a", "96k", Path()}));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Usable from SetUpTestSuite until TearDownTestSuite, because it dereferences dir_.
    static std::string Path() { return dir_->File("seekable.m4a"); }

    static inline vel_testing::TempDir* dir_ = nullptr;
};

TEST_F(SeekableAudio, JumpsAndStepsBackLandOnTheRequestedSample) {
    AudioRun run(Path());
    // Reading the beginning first gives the reader a position, so that the steps below are real
    // moves away from it.
    ASSERT_EQ(run.Extract(0, 4800), SingleFrameReader::kOk);
    struct Step {
        int64_t start;
        int64_t count;
    };
    // Far forward to 144777, back to 48005, then on from 51005, which is just where the 3000
    // samples before it ended. After that comes another jump forward to 240001 and one back to
    // near the start.
    for (const Step& s : {Step{3 * 48000 + 777, 6000}, Step{48000 + 5, 3000}, Step{48000 + 3005, 2000},
                          Step{240000 + 1, 5000}, Step{100, 4000}}) {
        ASSERT_EQ(run.Extract(s.start, s.count), SingleFrameReader::kOk) << s.start;
        EXPECT_EQ(run.Mismatches(s.start, 0, s.count), 0) << "request at " << s.start;
    }
}

TEST(SingleFrameReaderAudio, OtherSampleFormatsAreConvertedToFloat) {
    vel_testing::TempDir dir;
    const std::string alac = dir.File("alac.m4a");
    const std::string pcm = dir.File("pcm.mov");
    const std::string mono = dir.File("mono.wav");
    EXPECT_TRUE(
        vel_testing::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-f", "lavfi",
                                "-i", "sine=frequency=660:sample_rate=44100:duration=2", "-filter_complex",
                                "[0:a][1:a]amerge=inputs=2", "-c:a", "alac", "-sample_fmt", "s16p", alac}));
    // Made from the ALAC file, so both hold the same 16-bit sound, stored by channel in one and
    // interleaved in the other. The mono file adds 32-bit samples and a single channel.
    EXPECT_TRUE(vel_testing::RunFfmpeg({"-i", alac, "-c:a", "pcm_s16le", pcm}));
    EXPECT_TRUE(vel_testing::RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=32000:duration=1", "-c:a", "pcm_s32le", mono}));
    for (const std::string& path : {alac, pcm, mono}) {
        AudioRun run(path);
        // The shortest file has 32000 samples, and the four requests below add up to 17447, so
        // none of them reaches the end.
        ASSERT_GT(run.length(), 30000) << path;
        int64_t at = 0;
        for (int64_t count : {int64_t{1000}, int64_t{4095}, int64_t{12345}, int64_t{7}}) {
            ASSERT_EQ(run.Extract(at, count), SingleFrameReader::kOk) << path;
            EXPECT_EQ(run.Mismatches(at, 0, count), 0) << path << " at " << at;
            at += count;
        }
    }
}

TEST_F(SeekableAudio, NothingIsWrittenPastTheTracksEndOrForNoSamples) {
    AudioRun run(Path());
    const int64_t length = run.length();
    // Zero samples: buffers untouched.
    ASSERT_EQ(run.Extract(1000, 0, 64), SingleFrameReader::kOk);
    for (int c = 0; c < run.channels(); ++c) {
        for (int64_t i = 0; i < 64; ++i) ASSERT_EQ(run.Got(c, i), 7.0f);
    }
    // Across the end: the track's samples, and nothing after them.
    const int64_t start = length - 1500;
    // Just 1500 of the 4000 samples exist. They are delivered all the same, so kAudioEnded stands
    // for a partly filled buffer and not for an empty one.
    std::string log = CaptureAll([&] { EXPECT_EQ(run.Extract(start, 4000), SingleFrameReader::kAudioEnded); });
    EXPECT_EQ(CountOf(log, "failed to extract audio, get next sample failed"), 1) << log;
    EXPECT_EQ(run.Mismatches(start, 0, 1500), 0);
    for (int64_t i = 1500; i < 4000; ++i) ASSERT_EQ(run.Got(0, i), 7.0f) << i;
    // Starting past the end, right after it or far after it: no frame there, nothing written.
    for (int64_t at : {length, start + 4000, length + 96000}) {
        // A request that begins past the end answers kOk although nothing is written; kAudioEnded
        // is reported above for one that crosses it. The code alone therefore does not tell a
        // caller that samples arrived.
        EXPECT_EQ(run.Extract(at, 2000), SingleFrameReader::kOk) << at;
        for (int c = 0; c < run.channels(); ++c) {
            for (int64_t i = 0; i < 2000; ++i) ASSERT_EQ(run.Got(c, i), 7.0f) << at;
        }
    }
    // And back into the track.
    ASSERT_EQ(run.Extract(48000, 3000), SingleFrameReader::kOk);
    EXPECT_EQ(run.Mismatches(48000, 0, 3000), 0);
}

TEST_F(SeekableAudio, TheDecodedLengthIsWhatFfmpegDecodes) {
    AudioRun run(Path());
    // Both sides count samples per channel. The count is taken before anything has been extracted,
    // so it cannot rely on earlier reads.
    EXPECT_EQ(run.reader().DecodedSampleCount(), run.length());
    // Reads after the count are exact from their first sample.
    ASSERT_EQ(run.Extract(1, 1024), SingleFrameReader::kOk);
    EXPECT_EQ(run.Mismatches(1, 0, 1024), 0);
    // The request stops exactly at the last sample, so it is complete and must give kOk, not
    // kAudioEnded.
    ASSERT_EQ(run.Extract(run.length() - 10, 10), SingleFrameReader::kOk);
    EXPECT_EQ(run.Mismatches(run.length() - 10, 0, 10), 0);
}

}  // namespace
}  // namespace velmedia
