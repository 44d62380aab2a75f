/*
 * Runs the audio track reader over real media and checks the mix it gives: fades, clip joins,
 * gaps, seeks, track ends, channel muting and loudness against ffmpeg. A test builds clips with
 * Audio, puts them on tracks with Track and gets a reader from Reader; ReadAll then pulls samples
 * until an error or the end and gathers them as one run of PCM. Lengths are derived from the
 * number of PCM values, so they can be held against the stamps the samples carry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "AudioFixtures.h"
#include "LogCapture.h"
#include "ReaderFixtures.h"
#include "TempDir.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/codec/AFadeFilter.h"
#include "editor2/preview2/AudioTrackReader.h"
#include "editor2/preview2/EmptyClip.h"

namespace {

using vel::AudioTrackReader;
using vel::FileClip;
using vel::TrackType;
using vel_testing::CaptureLog;
using vel_testing::CountOf;
using vel_testing::TestMedia;

// endCutscenes comes last here but before the volume in the constructor; all of them are plain
// numbers, so a swapped argument would compile unnoticed. The last endCutscenes milliseconds of
// the source range don't count towards the clip's own span: 0 to 1300 with 300 fills 1000 ms of
// timeline.
std::shared_ptr<FileClip> Audio(const std::string& uri, int64_t srcStart, int64_t srcEnd, double volume = 1.0,
                                int64_t fadeIn = 0, int64_t fadeOut = 0, int64_t endCutscenes = 0) {
    return std::make_shared<FileClip>(uri, srcStart, srcEnd, TrackType::AUDIO, std::vector<vel::TimeScale>{},
                                      endCutscenes, 0, volume, fadeIn, fadeOut);
}
std::shared_ptr<FileClip> Audio(TestMedia media, int64_t srcStart, int64_t srcEnd, double volume = 1.0,
                                int64_t fadeIn = 0, int64_t fadeOut = 0, int64_t endCutscenes = 0) {
    return Audio(vel_testing::TestMediaPath(media), srcStart, srcEnd, volume, fadeIn, fadeOut, endCutscenes);
}

// Everything one reader gives: interleaved S16 stereo and each mixed sample's time and metas.
struct Mixed {
    // Two values per sample frame, left then right, so an even index is always the left channel.
    std::vector<int16_t> pcm;
    std::vector<int64_t> times;
    std::vector<std::shared_ptr<vel::MixedAudioSample>> samples;
    // The error that stopped the reading, or null when no call failed; what was read before an
    // error stays in the other fields.
    std::shared_ptr<vel::Error> error;
};

Mixed ReadAll(AudioTrackReader& reader) {
    Mixed mixed;
    for (int i = 0; i < 100000; ++i) {
        std::shared_ptr<vel::MixedAudioSample> sample;
        mixed.error = reader.NextSample(sample);
        if (mixed.error || !sample) break;
        const auto frame = sample->sample->GetFrame();
        EXPECT_EQ(frame->format, AV_SAMPLE_FMT_S16);
        EXPECT_EQ(frame->sample_rate, 48000);
        EXPECT_EQ(frame->ch_layout.nb_channels, 2);
        const auto* data = reinterpret_cast<const int16_t*>(frame->data[0]);
        // Interleaved audio has a single plane, so data[0] holds nb_samples * 2 values; counting
        // one per frame would lose half of the sound.
        mixed.pcm.insert(mixed.pcm.end(), data, data + frame->nb_samples * 2);
        mixed.times.push_back(sample->sample->GetMeta()->mediaTimeMs);
        mixed.samples.push_back(sample);
    }
    return mixed;
}

// The halving comes first and turns values into sample frames; 48 of these last one millisecond,
// so 96000 values are 1000 ms. This holds only for the 48 kHz stereo that ReadAll checks for.
double DurationMs(const Mixed& mixed) { return mixed.pcm.size() / 2 / 48.0; }

class AudioTrackReaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vel::InitFFmpeg(); }

    std::shared_ptr<vel::RenderTrack> Track(const std::vector<std::shared_ptr<vel::Clip>>& clips, double volume = 1.0) {
        auto track = vel_testing::MakeTrack(TrackType::AUDIO, clips);
        track->SetVolume(volume);
        return track;
    }
    std::unique_ptr<AudioTrackReader> Reader(const std::vector<std::shared_ptr<vel::RenderTrack>>& tracks,
                                             const vel::OutputSettings& settings = {}) {
        // The reader gets the address of the fixture's manager, so it must not be kept beyond the
        // test; several readers of one test share that manager.
        return std::make_unique<AudioTrackReader>(&manager_, tracks, settings);
    }
    // Filter 0 is the clip's volume and filter 1, when there is one, its fades; a clip without
    // fades gives an empty text here.
    static std::string FadeText(AudioTrackReader& reader, int track, int clip) {
        const auto filters = reader.GetClipFilters(track, clip);
        if (filters.size() < 2) return "";
        return filters[1]->GenFilterDesc();
    }

    vel::SourceManager manager_;
};

TEST_F(AudioTrackReaderTest, ClipFadesLieAtTheClipsOwnTimelineSpan) {
    // A fade-in of 500 ms on a clip that starts at timeline 2000 ms.
    auto gap = std::make_shared<vel::EmptyClip>(2000);
    // The gap pushes the clip to 2 s, so the fade must start at st=2: the filter works in track
    // time, not in time since the clip's start.
    auto reader = Reader({Track({gap, Audio(TestMedia::kH264, 0, 1500, 1.0, 500, 0)})});
    std::string text;
    CaptureLog([&] { text = FadeText(*reader, 0, 1); });
    EXPECT_EQ(text, "afade=t=in:st=2:d=0.5");
    EXPECT_EQ(reader->GetClipFilters(0, 1)[0]->GenFilterDesc(), "volume=volume=1");

    // 800 + 800 on 1000 ms: the fade-out gets what the fade-in leaves and ends at the clip's end
    // cut-scene; a clip without fades has the volume filter only.
    auto overlapped = Audio(TestMedia::kH264, 0, 1300, 0.5, 800, 800, 300);
    // The span is 1300 - 300 = 1000 ms; the fade-in takes 800, which leaves 200 of the 800 asked
    // for the fade-out.
    auto reader2 = Reader({Track({overlapped, Audio(TestMedia::kH264, 0, 1000)})});
    CaptureLog([&] { text = FadeText(*reader2, 0, 0); });
    EXPECT_EQ(text, "afade=t=in:st=0:d=0.8,afade=t=out:st=0.8:d=0.2");
    EXPECT_EQ(reader2->GetClipFilters(0, 0)[0]->GenFilterDesc(), "volume=volume=0.5");
    EXPECT_EQ(reader2->GetClipFilters(0, 1).size(), 1u);
}

TEST_F(AudioTrackReaderTest, OneClipGivesItsAudioAt48kStereoS16OnTheTimeline) {
    // A cut of 1000 ms from source time 500: the media time must start at 0 while the source time
    // in the meta starts near 500.
    auto track = Track({Audio(TestMedia::kMonoAudio, 500, 1500)});
    auto reader = Reader({track});
    const Mixed mixed = ReadAll(*reader);
    ASSERT_EQ(mixed.error, nullptr) << *mixed.error;
    ASSERT_FALSE(mixed.times.empty());
    EXPECT_EQ(mixed.times.front(), 0);
    EXPECT_NEAR(DurationMs(mixed), 1000, 30);
    for (size_t i = 1; i < mixed.times.size(); ++i) ASSERT_GT(mixed.times[i], mixed.times[i - 1]);
    const auto& metas = mixed.samples.front()->metas;
    ASSERT_EQ(metas.size(), 1u);
    EXPECT_EQ(metas[0]->trackName, track->GetName());
    EXPECT_EQ(metas[0]->clipIndex, 0);
    EXPECT_NEAR(static_cast<double>(metas[0]->sourceTimeMs), 500, 30);
    // Mono reaches both channels.
    bool sound = false;
    for (size_t i = 0; i + 1 < mixed.pcm.size(); i += 2) {
        ASSERT_EQ(mixed.pcm[i], mixed.pcm[i + 1]);
        sound = sound || mixed.pcm[i] != 0;
    }
    EXPECT_TRUE(sound);
}

TEST_F(AudioTrackReaderTest, SeekIntoAGapGivesSilenceUpToTheFileClipThenItsAudio) {
    auto track = Track({std::make_shared<vel::EmptyClip>(3000), Audio(TestMedia::kH264, 0, 2000)});
    auto reader = Reader({track});
    reader->Seek(1000);
    // The source manager already counts the file clip as the track's current clip.
    EXPECT_EQ(manager_.GetTrackClipIndex(track->GetName()), 1);
    const Mixed mixed = ReadAll(*reader);
    ASSERT_EQ(mixed.error, nullptr) << *mixed.error;
    EXPECT_EQ(mixed.times.front(), 1000);
    EXPECT_NEAR(DurationMs(mixed), 4000, 40);
    // The seek leaves 2000 of the gap's 3000 ms: 2000 * 48 * 2 = 192000 values. The silence check
    // stops 200 values, about 2 ms, before the clip's start, and the search for sound begins 4800
    // values, 50 ms, after it, so neither depends on the exact sample of the join.
    const size_t gapSamples = 2000 * 48 * 2;
    for (size_t i = 0; i < gapSamples - 200; ++i) ASSERT_EQ(mixed.pcm[i], 0) << "at " << i;
    bool sound = false;
    for (size_t i = gapSamples + 4800; i < mixed.pcm.size(); ++i) sound = sound || mixed.pcm[i] != 0;
    EXPECT_TRUE(sound);
    int32_t lastClip = -1;
    for (const auto& sample : mixed.samples) lastClip = sample->metas.at(0)->clipIndex;
    EXPECT_EQ(lastClip, 1);
}

TEST_F(AudioTrackReaderTest, TwoTracksOfDifferentLengthEndWithTheShorterOne) {
    auto longer = Track({Audio(TestMedia::kH264, 0, 3000)});
    auto shorter = Track({Audio(TestMedia::kMonoAudio, 0, 1500)});
    auto reader = Reader({longer, shorter});
    const Mixed mixed = ReadAll(*reader);
    ASSERT_EQ(mixed.error, nullptr) << *mixed.error;
    EXPECT_NEAR(DurationMs(mixed), 1500, 40);
    // While both play, each mixed sample names both tracks.
    const auto& metas = mixed.samples.front()->metas;
    ASSERT_EQ(metas.size(), 2u);
    // The metas come in the order in which the tracks were given to the reader.
    EXPECT_EQ(metas[0]->trackName, longer->GetName());
    EXPECT_EQ(metas[1]->trackName, shorter->GetName());
    // Seeking after reading starts a new mix.
    reader->Seek(500);
    const Mixed again = ReadAll(*reader);
    // From the decoded frame that holds 500 ms.
    EXPECT_NEAR(static_cast<double>(again.times.front()), 500, 22);
    EXPECT_NEAR(DurationMs(again), 1000, 40);
}

// Codec frames straddle clip edges; the audio of adjacent clips must neither overlap nor leave a
// gap, or the sound drifts from the picture at every cut.
TEST_F(AudioTrackReaderTest, AdjacentClipsJoinWithoutOverlapOrGap) {
    // Three cuts of 1000 ms each; after the seek to 15 ms, 3000 - 15 = 2985 ms must come out.
    auto reader = Reader({Track(
        {Audio(TestMedia::kH264, 10, 1010), Audio(TestMedia::kH264, 1500, 2500), Audio(TestMedia::kH264, 300, 1300)})});
    reader->Seek(15);
    const Mixed mixed = ReadAll(*reader);
    ASSERT_EQ(mixed.error, nullptr) << *mixed.error;
    EXPECT_EQ(mixed.times.front(), 15);
    // Within the whole-millisecond stamps the cuts are made from.
    EXPECT_NEAR(DurationMs(mixed), 2985, 2.0);
    // Every sample starts where the one before it ended.
    int64_t samples = 0;
    for (size_t i = 0; i < mixed.samples.size(); ++i) {
        // Each stamp is compared with the total of samples so far, not with the stamp before it,
        // so small overlaps or gaps of the same kind add up from cut to cut until they pass the 2
        // ms.
        EXPECT_NEAR(static_cast<double>(mixed.times[i]), 15 + samples / 48.0, 2.0) << "sample " << i;
        samples += mixed.samples[i]->sample->GetFrame()->nb_samples;
    }
}

TEST_F(AudioTrackReaderTest, SeekPastEveryTrackEndWarnsAndEnds) {
    // Both tracks end at 1000 ms, the second by way of a 500 ms gap after its clip, so the warning
    // is expected once for each.
    auto reader = Reader({Track({Audio(TestMedia::kH264, 0, 1000)}),
                          Track({Audio(TestMedia::kH264, 0, 500), std::make_shared<vel::EmptyClip>(500)})});
    Mixed mixed;
    const auto logged = CaptureLog([&] {
        reader->Seek(5000);
        mixed = ReadAll(*reader);
    });
    EXPECT_EQ(CountOf(logged.err, "seek time: 5000 greater than track end time: 1000"), 2u) << logged.err;
    EXPECT_EQ(mixed.error, nullptr);
    EXPECT_LT(DurationMs(mixed), 100);
}

TEST_F(AudioTrackReaderTest, DisabledRightChannelIsSilentAndMonoIsLeftAloneWithAWarning) {
    // Left 440 Hz, right 660 Hz.
    vel_testing::TempDir dir;
    const std::string stereo = dir.File("stereo.wav");
    ASSERT_TRUE(vel_testing::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-f", "lavfi", "-i",
                                        "sine=frequency=660:duration=1", "-filter_complex",
                                        "[0:a][1:a]join=inputs=2:channel_layout=stereo", "-ar", "48000", stereo}));
    vel::OutputSettings settings = {{vel::kDisableRightChannel, true}};
    Mixed mixed;
    // The temporary reader lives until the end of the full expression, which covers the whole of
    // ReadAll.
    CaptureLog([&] { mixed = ReadAll(*Reader({Track({Audio(stereo, 0, 1000)})}, settings)); });
    // 48000 values are 500 ms of stereo; without this check an empty mix would pass the silence
    // test on the right channel with nothing to look at.
    ASSERT_GT(mixed.pcm.size(), 48000u);
    int leftPeak = 0, rightPeak = 0;
    for (size_t i = 0; i + 1 < mixed.pcm.size(); i += 2) {
        leftPeak = std::max(leftPeak, std::abs(static_cast<int>(mixed.pcm[i])));
        rightPeak = std::max(rightPeak, std::abs(static_cast<int>(mixed.pcm[i + 1])));
    }
    EXPECT_GT(leftPeak, 1000);
    EXPECT_EQ(rightPeak, 0);

    vel_testing::Logged logged;
    Mixed mono;
    logged = CaptureLog([&] { mono = ReadAll(*Reader({Track({Audio(TestMedia::kMonoAudio, 0, 1000)})}, settings)); });
    EXPECT_TRUE(logged.Has("disable right channel? yes"));
    // The warning repeats during the reading, so it is held against a floor and not an exact
    // count.
    EXPECT_GT(CountOf(logged.err, "source has only one channel, can't disalbe any channel"), 10u);
    bool sound = false;
    // The right channel is the one the setting would mute; sound in it shows that the setting is
    // passed over for a source with one channel.
    for (size_t i = 0; i + 1 < mono.pcm.size(); i += 2) sound = sound || mono.pcm[i + 1] != 0;
    EXPECT_TRUE(sound);
}

// The mix of two tracks with clip volumes, fades and track weights, written to WAV, sounds like
// the ffmpeg command's volume, afade and amix of the same files.
TEST_F(AudioTrackReaderTest, MixMatchesTheFfmpegCommandsVolumeFadeAndAmix) {
    vel_testing::TempDir dir;
    const std::string a = dir.File("a.wav");
    const std::string b = dir.File("b.wav");
    ASSERT_TRUE(
        vel_testing::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3,aformat=channel_layouts=stereo",
                                "-ar", "48000", "-c:a", "pcm_s16le", a}));
    ASSERT_TRUE(vel_testing::RunFfmpeg({"-f", "lavfi", "-i",
                                        "sine=frequency=1000:duration=3,volume=0.7,aformat=channel_layouts=stereo",
                                        "-ar", "48000", "-c:a", "pcm_s16le", b}));
    // The first track lasts 3000 ms, the second 2000, and the mix ends with the shorter. The first
    // clip's fade-out, from 2.3 s, therefore lies beyond what is compared; its fade-in and the
    // second clip's fade-out are covered.
    auto reader =
        Reader({Track({Audio(a, 0, 3000, 0.8, 500, 700)}, 1.0), Track({Audio(b, 500, 2500, 0.9, 0, 300)}, 0.5)});
    const Mixed mixed = ReadAll(*reader);
    ASSERT_EQ(mixed.error, nullptr) << *mixed.error;

    // Written as a WAV file and read back through the ffmpeg command, as a listener would get it.
    std::vector<uint8_t> wav(44 + mixed.pcm.size() * 2);
    // Both helpers copy the value in the host's byte order, which fits the little-endian WAV
    // header only on a little-endian machine.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&wav[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&wav[at], &v, 2); };
    std::memcpy(&wav[0], "RIFF", 4);
    // The RIFF size leaves out its own tag and length field, hence the 8.
    put32(4, static_cast<uint32_t>(wav.size() - 8));
    std::memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 48000);
    // Two channels of 2 bytes make 4 bytes a frame, which gives the bytes per second here and the
    // block size in the next field.
    put32(28, 48000 * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(&wav[36], "data", 4);
    put32(40, static_cast<uint32_t>(mixed.pcm.size() * 2));
    std::memcpy(&wav[44], mixed.pcm.data(), mixed.pcm.size() * 2);
    const std::string ours = dir.File("ours.wav");
    vel_testing::WriteFileBytes(ours, wav);
    const std::string oursRaw = dir.File("ours.raw");
    ASSERT_TRUE(vel_testing::RunFfmpeg({"-i", ours, "-f", "s16le", oursRaw}));

    const std::string theirs = dir.File("theirs.raw");
    ASSERT_TRUE(
        vel_testing::RunFfmpeg({"-i", a, "-i", b, "-filter_complex",
                                "[0:a]atrim=0:3,asetpts=PTS-STARTPTS,volume=volume=0.8,afade=t=in:st=0:d=0.5,"
                                "afade=t=out:st=2.3:d=0.7[x];[1:a]atrim=0.5:2.5,asetpts=PTS-STARTPTS,volume=volume=0.9,"
                                "afade=t=out:st=1.7:d=0.3[y];[x][y]amix=inputs=2:duration=shortest:weights=1 0.5",
                                "-ar", "48000", "-ac", "2", "-f", "s16le", theirs}));
    const auto got = vel_testing::AsS16(vel_testing::ReadFileBytes(oursRaw));
    const auto want = vel_testing::AsS16(vel_testing::ReadFileBytes(theirs));
    // 96000 values are one second of stereo, so two short outputs can't agree by having little to
    // compare.
    ASSERT_GT(want.size(), 48000u * 2);
    // 48 * 2 * 25 = 2400 values, so the lengths may differ by 25 ms.
    EXPECT_NEAR(static_cast<double>(got.size()), static_cast<double>(want.size()), 48 * 2 * 25);

    // Aligned on the shift (in sample frames) that matches best.
    int best = 1 << 30, bestShift = 0;
    // Tries up to 48 frames, 1 ms, either way. A positive shift drops frames from the start of our
    // mix, a negative one from ffmpeg's: -3 skips the first 6 values of want. The factor 2 moves
    // by whole frames, so left is never compared with right.
    for (int shift = -48; shift <= 48; ++shift) {
        std::vector<int16_t> g, w;
        const size_t from = shift > 0 ? shift * 2 : 0;
        const size_t wantFrom = shift < 0 ? -shift * 2 : 0;
        // Both copies are cut to the length they share after the shift, so that they can be
        // compared value by value.
        const size_t n = std::min(got.size() - from, want.size() - wantFrom);
        g.assign(got.begin() + from, got.begin() + from + n);
        w.assign(want.begin() + wantFrom, want.begin() + wantFrom + n);
        const int diff = vel_testing::MaxAbsDiff(g, w);
        if (diff < best) {
            best = diff;
            bestShift = shift;
        }
    }
    // The largest single difference decides, so one click or one wrong stretch of a fade fails the
    // test even if the rest matches; 4 steps of the 16-bit range are allowed.
    EXPECT_LE(best, 4) << "shift " << bestShift;
}

}  // namespace
