// Background music under the clip audio: reading a music clip, the endless music stream with its
// own timestamps, and the job's one mix, end to end against ffmpeg.
#include "exporter/audio/BgmMixer.h"

#include <gtest/gtest.h>

#include "MixTestUtil.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "exporter/audio/BgmReader.h"
#include "exporter/audio/audioReader.h"

namespace {

using vel::AudioReader;
using vel::BgmMixer;
using vel::BgmReader;
using vel::ExporterFileClip;
using vel_testing::kExportTimeBase;
using vel_testing::TestMedia;

// The times are in milliseconds of the source file, and the empty list gives the clip no speed
// segments.
std::shared_ptr<ExporterFileClip> Music(const std::string& path, int64_t start, int64_t end) {
    return std::make_shared<ExporterFileClip>(path, start, end, std::vector<vel::SpeedSegment>{});
}

std::shared_ptr<BgmMixer> ExportBgmMixer() {
    return std::make_shared<BgmMixer>(AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, &kExportTimeBase);
}

// Reads until the reader hands back a null unit without an error, which is how it signals the end.
// An error is recorded as a failure and also ends the loop, so a broken reader cannot keep the
// test spinning.
std::vector<int64_t> ReadTimes(AudioReader& reader) {
    std::vector<int64_t> times;
    for (;;) {
        std::shared_ptr<vel::MediaUnit> unit;
        auto error = reader.Read(unit);
        EXPECT_EQ(error, nullptr);
        if (error || !unit) return times;
        EXPECT_EQ(unit->type, vel::MediaUnit::kAudio);
        EXPECT_EQ(unit->samples.size(), 1u);
        times.push_back(unit->time);
    }
}

TEST(AudioReaderTest, ASampleAtTheClipsEndIsUsedAndTheNextClosesIt) {
    const std::string path = vel_testing::TestMediaPath(TestMedia::kMonoAudio);
    AudioReader whole(Music(path, 0, 100000));
    ASSERT_EQ(whole.Init(), nullptr);
    const auto all = ReadTimes(whole);
    // The indices up to 31 below rely on this count, so the test stops here if the file yields
    // fewer units.
    ASSERT_GT(all.size(), 40u);

    AudioReader cut(Music(path, all[5], all[30]));
    ASSERT_EQ(cut.Init(), nullptr);
    // Both bounds are inclusive: units 5 to 30 are expected, 26 in all, and the iterator pair ends
    // at 31 because its end is exclusive.
    EXPECT_EQ(ReadTimes(cut), std::vector<int64_t>(all.begin() + 5, all.begin() + 31));
    // One ms before a sample's time: that sample is the first one past the end.
    AudioReader shorter(Music(path, 0, all[30] - 1));
    ASSERT_EQ(shorter.Init(), nullptr);
    // Units 0 to 29 remain, which makes 30.
    EXPECT_EQ(ReadTimes(shorter).size(), 30u);
}

TEST(AudioReaderTest, MusicThatCannotBeReadFails) {
    struct Case {
        std::vector<std::string> files;
        int code;
        const char* domain;
        const char* desc;
        const char* logLine;
    };
    // A code of 0 or a null desc means that the field is not compared, as for the error that comes
    // from FFmpeg itself.
    const Case cases[] = {
        {{vel_testing::TestMediaPath(TestMedia::kCoded100)},
         222,
         vel::kAudioReaderErrorDomain,
         "no audio tracks",
         " I audioReader.cpp"},
        {{}, 222, vel::kAudioReaderErrorDomain, "no audio file", " E audioReader.cpp"},
        {{"/nonexistent/music.m4a"}, 0, vel::kFFmpegErrorDomain, nullptr, " E audioReader.cpp"},
    };
    for (const Case& c : cases) {
        // Through the whole chain: the mixer's Init hands the reader's error on unchanged.
        auto mixer = ExportBgmMixer();
        std::shared_ptr<vel::Error> error;
        // Both streams are captured and joined, so the check finds the log line whichever of the
        // two it was written to.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        error =
            mixer->Init({std::make_shared<ExporterFileClip>(c.files, 0, 1000, std::vector<vel::SpeedSegment>{})}, 0.5);
        const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error->domain, c.domain);
        if (c.code) {
            EXPECT_EQ(error->code, c.code);
        }
        if (c.desc) {
            EXPECT_EQ(error->desc, c.desc);
        }
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    }
    // The INFO line names the missing track.
    AudioReader reader(Music(vel_testing::TestMediaPath(TestMedia::kCoded100), 0, 1000));
    const std::string log = vel_testing::CaptureStdout([&] { reader.Init(); });
    EXPECT_NE(log.find("asset can not find audio track ~~~~"), std::string::npos) << log;
}

struct Unit {
    int64_t time;
    int64_t pts;
    int samples;
    bool silent;
};

// Reads a fixed number of units, because the music stream goes on in silence and gives no end to
// wait for. A null unit therefore counts as a failure here, unlike in ReadTimes.
std::vector<Unit> ReadUnits(BgmReader& reader, int count) {
    std::vector<Unit> units;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<vel::MediaUnit> unit;
        EXPECT_EQ(reader.Read(unit), nullptr);
        EXPECT_NE(unit, nullptr);
        if (!unit) break;
        const AVFrame* frame = unit->samples.at(0)->GetFrame().get();
        bool silent = true;
        // Planar formats keep one plane per channel, packed ones a single plane with the channels
        // interleaved. Stereo float with 1024 samples is 2 planes of 4096 bytes when planar and 1
        // plane of 8192 bytes when packed.
        const int planes = av_sample_fmt_is_planar(AVSampleFormat(frame->format)) ? frame->ch_layout.nb_channels : 1;
        const int bytes = frame->nb_samples * av_get_bytes_per_sample(AVSampleFormat(frame->format)) *
                          (planes == 1 ? frame->ch_layout.nb_channels : 1);
        for (int p = 0; p < planes; ++p) {
            // Silence means that every byte is zero; one nonzero byte in any plane clears the flag
            // for good.
            for (int b = 0; b < bytes; ++b) silent &= frame->extended_data[p][b] == 0;
        }
        units.push_back(Unit{unit->time, frame->pts, frame->nb_samples, silent});
    }
    return units;
}

TEST(BgmReaderTest, AShortListGoesOnInSilenceWithContinuousTimestamps) {
    const std::string path = vel_testing::TestMediaPath(TestMedia::kMonoAudio);
    // The clips leave a gap from 300 to 500 ms in the source, which must not show up in the output
    // timestamps.
    BgmReader reader({Music(path, 0, 300), Music(path, 500, 700)});
    ASSERT_EQ(reader.Init(), nullptr);
    // With a time base of 1/44100 one tick is one sample, so the pts can be compared with a
    // running sample count.
    EXPECT_EQ(reader.GetTimeBase().den, 44100);
    const auto units = ReadUnits(reader, 60);
    ASSERT_EQ(units.size(), 60u);
    int64_t position = 0;
    int silentFrom = -1;
    for (size_t i = 0; i < units.size(); ++i) {
        // Every unit starts where the one before ended, whatever the file stamped.
        EXPECT_EQ(units[i].pts, position) << i;
        // The millisecond time is derived from the total position, not summed up from rounded
        // steps: position 1024 gives 23 ms and 2048 gives 46 ms.
        EXPECT_EQ(units[i].time, av_rescale_q(position, AVRational{1, 44100}, AVRational{1, 1000})) << i;
        EXPECT_EQ(units[i].samples, 1024) << i;
        position += units[i].samples;
        // Remembers the first silent unit; from there on each unit has to be silent, so music that
        // comes back after a gap fails the test.
        if (units[i].silent && silentFrom < 0) silentFrom = static_cast<int>(i);
        if (silentFrom >= 0) {
            EXPECT_TRUE(units[i].silent) << i;
        }
    }
    // Two clips of about 300 and 200 ms: about 22 frames of music, then silence.
    EXPECT_GE(silentFrom, 20);
    // 500 ms at 44100 Hz are 22050 samples, or about 21.5 frames of 1024. The range leaves room
    // for frames that straddle a clip's edges.
    EXPECT_LE(silentFrom, 25);
}

TEST(BgmReaderTest, MusicInAMillisecondTimeBaseKeepsItsPace) {
    // Matroska stamps in ms: the music still advances by its own samples, not by one time-base
    // tick per sample.
    const vel_testing::TempDir dir;
    const std::string mka = dir.File("music.mka");
    // Copying the stream keeps the encoded audio as it is and changes only the container, and with
    // it the timestamps.
    ASSERT_TRUE(vel_testing::RunFfmpeg({"-i", vel_testing::TestMediaPath(TestMedia::kMonoAudio), "-c", "copy", mka}));
    BgmReader reader({Music(mka, 0, 1000)});
    ASSERT_EQ(reader.Init(), nullptr);
    const auto units = ReadUnits(reader, 20);
    ASSERT_EQ(units.size(), 20u);
    // Unit 19 starts after 19 * 1024 = 19456 samples, which is 441 ms. One tick per sample would
    // give 19456 ms, and adding up rounded steps of 23 ms would give 437.
    EXPECT_EQ(units[19].time, av_rescale(19 * 1024, 1000, 44100));
}

TEST(BgmMixerTest, FilterDescriptionsOfExportsWithAndWithoutMusic) {
    struct Case {
        int64_t totalMs;
        bool music;
        const char* expected;
    };
    // In the rows with a fade it starts at the whole seconds of the total less one: 2500 ms gives
    // 1 and 10000 ms gives 9. With music the first weight is the volume given to Init, and the
    // clip audio gets the rest, 1 - 0.3 = 0.7.
    const Case cases[] = {
        {1500, false, "[input0]amix=inputs=1:duration=shortest:weights=1[out]"},
        {2000, false, "[input0]amix=inputs=1:duration=shortest:weights=1[out]"},
        {2500, false, "[input0]amix=inputs=1:duration=shortest:weights=1, afade=t=out:st=1:d=2:curve=tri[out]"},
        {10000, false, "[input0]amix=inputs=1:duration=shortest:weights=1, afade=t=out:st=9:d=2:curve=tri[out]"},
        {10000, true,
         "[input0][input1]amix=inputs=2:duration=shortest:weights=0.3 0.7, afade=t=out:st=9:d=2:curve=tri[out]"},
    };
    for (const Case& c : cases) {
        auto mixer = ExportBgmMixer();
        // Has to come before Init, because the filter description that Init logs already contains
        // the fade.
        mixer->SetExportFadeOut(c.totalMs);
        std::vector<std::shared_ptr<ExporterFileClip>> music;
        if (c.music) music.push_back(Music(vel_testing::TestMediaPath(TestMedia::kMonoAudio), 0, 2000));
        std::shared_ptr<vel::Error> error;
        const std::string log = vel_testing::CaptureStdout([&] { error = mixer->Init(music, 0.3); });
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(vel_testing::FilterDesc(log), c.expected) << c.totalMs;
    }
}

TEST(BgmMixerTest, SilenceForAClipWithoutAudio) {
    auto mixer = ExportBgmMixer();
    ASSERT_EQ(mixer->Init({}, 0.0), nullptr);
    std::vector<std::shared_ptr<vel::MediaSample>> mixed;
    for (int i = 0; i < 10; ++i) {
        // The argument is the frame's start in whole milliseconds: frame 1 starts at 1024 * 1000 /
        // 48000 = 21.
        ASSERT_EQ(mixer->MixSilence(i * 1024 * 1000 / 48000), nullptr);
        mixer->TakeFrames(mixed);
    }
    // A null sample ends the input, so that the last TakeFrames can collect what the mixer still
    // holds. The vector is not cleared between calls, so the count below covers all of them.
    ASSERT_EQ(mixer->Mix(10 * 1024 * 1000 / 48000, nullptr), nullptr);
    mixer->TakeFrames(mixed);
    const auto pcm = vel_testing::Pcm(mixed);
    // Ten frames of 1024 samples on two channels are 20480 floats, with nothing lost or added at
    // the end.
    EXPECT_EQ(pcm.size(), 10u * 1024 * 2);
    for (float v : pcm) ASSERT_EQ(v, 0.0f);
    for (size_t i = 0; i < mixed.size(); ++i) EXPECT_EQ(mixed[i]->GetFrame()->pts, int64_t(i) * 1024);
}

TEST(BgmMixerTest, MusicUnderClipAudioMatchesFfmpegAndStaysOneFrameAhead) {
    const vel_testing::TempDir dir;
    const std::string musicPath = vel_testing::TestMediaPath(TestMedia::kMonoAudio);  // 2 s, 44.1 kHz
    const auto clipPcm = vel_testing::ClipPcm(3.0);
    vel_testing::WriteFileBytes(dir.File("clip.raw"), clipPcm);

    auto mixer = ExportBgmMixer();
    mixer->SetExportFadeOut(3000);
    // The clip's end at 5000 ms lies beyond the 2 s file, so the last second of the mix has to be
    // filled with silence.
    ASSERT_EQ(mixer->Init({Music(musicPath, 0, 5000)}, 0.4), nullptr);
    // The length of one music frame rounded up to whole milliseconds: 1024 samples at 44100 Hz
    // last 23.2 ms, which gives 24.
    const int64_t musicFrameMs = (1024 * 1000 + 44099) / 44100;
    std::vector<std::shared_ptr<vel::MediaSample>> mixed;
    int64_t timeMs = 0;
    for (const auto& sample : vel_testing::Samples(clipPcm, 48000, AV_CH_LAYOUT_STEREO, 1024)) {
        timeMs = av_rescale_q(sample->GetFrame()->pts, kExportTimeBase, AVRational{1, 1000});
        ASSERT_EQ(mixer->Mix(timeMs, sample), nullptr);
        // After each mix the music has been read past the clip's position, but by no more than one
        // frame. Less would starve the mix, more would buffer music needlessly.
        EXPECT_GT(mixer->NextMusicTime(), timeMs);
        EXPECT_LE(mixer->NextMusicTime(), timeMs + musicFrameMs);
        mixer->TakeFrames(mixed);
    }
    ASSERT_EQ(mixer->Mix(timeMs, nullptr), nullptr);
    mixer->TakeFrames(mixed);
    const auto out = vel_testing::Pcm(mixed);

    // The music file is shorter than the clip: it goes on in silence (apad).
    const auto reference = vel_testing::FfmpegMix(
        dir, {"-f", "f32le", "-ar", "48000", "-ac", "2", "-i", dir.File("clip.raw"), "-i", musicPath},
        "[1:a]apad,aformat=sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo[m];"
        "[0:a]aformat=sample_fmts=fltp:channel_layouts=stereo[c];"
        "[m][c]amix=inputs=2:duration=shortest:weights=0.4 0.6,afade=t=out:st=2:d=2:curve=tri");
    // The reader seeks to the clip's start, past the file's priming frame, so the music's first
    // frame decodes without it; from the second music frame on both decode alike.
    vel_testing::ExpectMatchesReference(reference, out, 3.0, 2048);
}

}  // namespace
