#include "editor2/codec/AudioResampler.h"

#include <gtest/gtest.h>

#include <numeric>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "AudioFixtures.h"

namespace vel {
namespace {

using vel_testing::AsFloats;
using vel_testing::Interleave;
using vel_testing::MakeFrames;
using Frames = std::vector<std::shared_ptr<AVFrame>>;

// A 440 Hz tone as interleaved packed samples of the given format (by ffmpeg).
std::vector<uint8_t> Tone(int rate, int channels, const std::string& raw, double seconds) {
    return vel_testing::Lavfi("sine=frequency=440:sample_rate=" + std::to_string(rate), rate, channels, raw, seconds);
}

uint64_t Mask(const AVFrame* frame) { return frame->ch_layout.u.mask; }

TEST(AudioResamplerTest, UnsetOutputTakesTheFirstFrameFormat) {
    struct Case {
        AVSampleFormat packed, format;
        const char* raw;
        int rate;
        uint64_t layout;
    };
    for (const Case& c : {Case{AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16, "s16le", 44100, AV_CH_LAYOUT_MONO},
                          Case{AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, "f32le", 48000, AV_CH_LAYOUT_STEREO}}) {
        SCOPED_TRACE(c.raw);
        const int channels = av_popcount64(c.layout);
        const auto input = Tone(c.rate, channels, c.raw, 0.1);
        Frames in = MakeFrames(input, c.packed, c.format, c.rate, c.layout, 1024);
        AudioResampler resampler(0);
        Frames out;
        for (const auto& frame : in) ASSERT_EQ(resampler.Convert(frame.get(), out), 0);
        ASSERT_EQ(out.size(), in.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i]->format, c.format);
            EXPECT_EQ(out[i]->sample_rate, c.rate);
            EXPECT_EQ(Mask(out[i].get()), c.layout);
            EXPECT_EQ(out[i]->nb_samples, in[i]->nb_samples);
            EXPECT_EQ(out[i]->pts, in[i]->pts);
        }
        EXPECT_EQ(Interleave(out), input);
        EXPECT_EQ(resampler.GetDelayMs(), 0);
    }
}

// The converter holds a few output samples (well under a millisecond for 48000 -> 44100 Hz), so
// this runs on the microsecond clock.
TEST(AudioResamplerTest, TimestampsAccountForTheConverterDelay) {
    const auto input = Tone(48000, 2, "f32le", 0.5);
    Frames in = MakeFrames(input, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, 48000, AV_CH_LAYOUT_STEREO, 1024);
    for (size_t i = 0; i < in.size(); ++i) in[i]->pts = static_cast<int64_t>(i) * 1024 * 1000000 / 48000;
    AudioResampler resampler(1);
    resampler.SetOutputSampleRate(44100);
    Frames out;
    ASSERT_EQ(resampler.Convert(in[0].get(), out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->pts, in[0]->pts);
    int64_t produced = out[0]->nb_samples;
    for (size_t i = 1; i < in.size(); ++i) {
        Frames got;
        ASSERT_EQ(resampler.Convert(in[i].get(), got), 0);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]->sample_rate, 44100);
        // Samples still inside the converter before this frame, at the output rate.
        const int64_t inside = (static_cast<int64_t>(i) * 1024 * 44100 + 47999) / 48000 - produced;
        EXPECT_GT(inside, 0);
        EXPECT_LT(got[0]->pts, in[i]->pts);
        EXPECT_NEAR(in[i]->pts - got[0]->pts, inside * 1000000 / 44100, 1000000 / 44100 + 1);
        produced += got[0]->nb_samples;
    }
}

// Output of the resampler with the given frame size (and the frame sizes / pts it produced),
// fed with same-rate frames of `inputSize` samples that only change the sample format.
struct Reframed {
    std::vector<int> deliveredPerCall;
    Frames frames;
};

Reframed Reframe(const Frames& in, AVSampleFormat format, int frameSize, bool drain) {
    AudioResampler resampler(0);
    resampler.SetOutputSampleFormat(format);
    resampler.SetOutputFrameSize(frameSize);
    Reframed result;
    for (const auto& frame : in) {
        Frames got;
        EXPECT_EQ(resampler.Convert(frame.get(), got), 0);
        result.deliveredPerCall.push_back(static_cast<int>(got.size()));
        result.frames.insert(result.frames.end(), got.begin(), got.end());
    }
    if (drain) {
        Frames got;
        EXPECT_EQ(resampler.Drain(got), 0);
        result.deliveredPerCall.push_back(static_cast<int>(got.size()));
        result.frames.insert(result.frames.end(), got.begin(), got.end());
    }
    return result;
}

TEST(AudioResamplerTest, ReframingFollowsThePendingCount) {
    const auto input = Tone(48000, 2, "f32le", 4500.0 / 48000);
    Frames in = MakeFrames(input, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, 48000, AV_CH_LAYOUT_STEREO, 1500);
    ASSERT_EQ(in.size(), 3u);
    // 1500 -> 1 out, 476 left; 1976 -> 1, 952 left; 2452 -> 2, 404 left.
    Reframed r = Reframe(in, AV_SAMPLE_FMT_FLTP, 1024, false);
    EXPECT_EQ(r.deliveredPerCall, (std::vector<int>{1, 1, 2}));
    ASSERT_EQ(r.frames.size(), 4u);
    // The second frame starts 1024 samples into the first input frame (21 ms, truncated); the
    // third spans the second and third input frames and starts 548 samples into the second.
    EXPECT_EQ(r.frames[0]->pts, in[0]->pts);
    EXPECT_EQ(r.frames[1]->pts, in[0]->pts + 1024 * 1000 / 48000);
    EXPECT_EQ(r.frames[2]->pts, in[1]->pts + 548 * 1000 / 48000);
    EXPECT_EQ(r.frames[3]->pts, in[2]->pts + 72 * 1000 / 48000);
    for (const auto& f : r.frames) EXPECT_EQ(f->nb_samples, 1024);
    const auto out = Interleave(r.frames);
    ASSERT_EQ(out.size(), 4096u * 2 * sizeof(float));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), input.begin()));
}

TEST(AudioResamplerTest, ExactlyOneFrameSizePendingWaits) {
    const auto input = Tone(48000, 2, "f32le", 1536.0 / 48000);
    Frames in = MakeFrames(input, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, 48000, AV_CH_LAYOUT_STEREO, 512);
    Reframed r = Reframe(in, AV_SAMPLE_FMT_FLT, 1024, false);
    EXPECT_EQ(r.deliveredPerCall, (std::vector<int>{0, 0, 1}));
}

// Every planar format copies every plane; packed formats copy the one plane.
TEST(AudioResamplerTest, ReframingKeepsEveryPlaneOfEveryFormat) {
    const auto input = Tone(48000, 6, "f32le", 3000.0 / 48000);
    Frames in = MakeFrames(input, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, 48000, AV_CH_LAYOUT_5POINT1, 700);
    for (AVSampleFormat format : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_DBLP,
                                  AV_SAMPLE_FMT_U8P, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_FLT}) {
        SCOPED_TRACE(av_get_sample_fmt_name(format));
        // Reference: the same conversion without re-framing.
        Frames plain;
        AudioResampler direct(0);
        direct.SetOutputSampleFormat(format);
        for (const auto& frame : in) ASSERT_EQ(direct.Convert(frame.get(), plain), 0);
        Reframed r = Reframe(in, format, 1024, false);
        ASSERT_EQ(r.frames.size(), 2u);
        const auto want = Interleave(plain);
        const auto got = Interleave(r.frames);
        ASSERT_EQ(got.size(), 2048u * 6 * av_get_bytes_per_sample(format));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
    }
}

TEST(AudioResamplerTest, DrainPadsTheLastFrameWithSilence) {
    const auto input = Tone(48000, 2, "f32le", 3000.0 / 48000);
    Frames in = MakeFrames(input, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, 48000, AV_CH_LAYOUT_STEREO, 1000);
    Reframed r = Reframe(in, AV_SAMPLE_FMT_FLTP, 1024, true);
    // 3000 samples: two full frames during the stream, the 952 left over come out padded.
    EXPECT_EQ(r.deliveredPerCall, (std::vector<int>{0, 1, 1, 1}));
    ASSERT_EQ(r.frames.size(), 3u);
    EXPECT_EQ(r.frames[2]->nb_samples, 1024);
    EXPECT_EQ(r.frames[2]->pts, in[2]->pts + 48 * 1000 / 48000);
    const auto out = AsFloats(Interleave(r.frames));
    const auto want = AsFloats(input);
    ASSERT_EQ(out.size(), 3072u * 2);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
    for (size_t i = want.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
    // Drain on a resampler that never saw a frame gives nothing.
    AudioResampler idle(0);
    Frames none;
    EXPECT_EQ(idle.Drain(none), 0);
    EXPECT_TRUE(none.empty());
}

// The whole chain against ffmpeg's aresample: 44100 Hz mono s16 to 48000 Hz stereo float,
// drained at the end like ffmpeg does.
TEST(AudioResamplerTest, MatchesFfmpegAresample) {
    vel_testing::TempDir dir;
    const auto input = Tone(44100, 1, "s16le", 1.0);
    vel_testing::WriteFileBytes(dir.File("in.raw"), input);
    ASSERT_TRUE(vel_testing::RunFfmpeg({"-f", "s16le", "-ar", "44100", "-ac", "1", "-i", dir.File("in.raw"), "-af",
                                        "aresample=48000,aformat=sample_fmts=flt:channel_layouts=stereo", "-f", "f32le",
                                        dir.File("ref.raw")}));
    const auto want = AsFloats(vel_testing::ReadFileBytes(dir.File("ref.raw")));

    Frames in = MakeFrames(input, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16, 44100, AV_CH_LAYOUT_MONO, 1024);
    AudioResampler resampler(0);
    resampler.SetOutputSampleFormat(AV_SAMPLE_FMT_FLTP);
    resampler.SetOutputChannels(2, AV_CH_LAYOUT_STEREO);
    resampler.SetOutputSampleRate(48000);
    Frames out;
    for (const auto& frame : in) ASSERT_EQ(resampler.Convert(frame.get(), out), 0);
    ASSERT_EQ(resampler.Drain(out), 0);
    const auto got = AsFloats(Interleave(out));
    EXPECT_EQ(got.size(), want.size());
    EXPECT_LT(vel_testing::MaxAbsDiff(got, want), 1e-5);
    for (const auto& frame : out) EXPECT_EQ(frame->sample_rate, 48000);
}

TEST(AudioResamplerTest, RateChangeRecreatesTheConverter) {
    const auto first = Tone(48000, 2, "f32le", 0.25);
    const auto second = Tone(44100, 2, "f32le", 0.25);
    AudioResampler resampler(0);
    resampler.SetOutputSampleRate(48000);
    Frames out;
    for (const auto& f : MakeFrames(first, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, 48000, AV_CH_LAYOUT_STEREO, 1024))
        ASSERT_EQ(resampler.Convert(f.get(), out), 0);
    Frames tail;
    for (const auto& f : MakeFrames(second, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, 44100, AV_CH_LAYOUT_STEREO, 1024))
        ASSERT_EQ(resampler.Convert(f.get(), tail), 0);
    ASSERT_EQ(resampler.Drain(tail), 0);
    int samples = 0;
    for (const auto& f : tail) {
        EXPECT_EQ(f->sample_rate, 48000);
        samples += f->nb_samples;
    }
    // 0.25 s at 44100 Hz resampled to 48000 Hz.
    EXPECT_NEAR(samples, 12000, 2);
}

TEST(AudioResamplerTest, FailedConverterSetUpIsReported) {
    const auto input = Tone(48000, 2, "f32le", 0.05);
    Frames in = MakeFrames(input, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, 48000, AV_CH_LAYOUT_STEREO, 1024);
    AudioResampler resampler(0);
    resampler.SetOutputSampleFormat(AV_SAMPLE_FMT_NB + 7);  // no such format: swr_init refuses it
    Frames out;
    testing::internal::CaptureStderr();
    const int first = resampler.Convert(in[0].get(), out);
    const int second = resampler.Convert(in[1].get(), out);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_LT(first, 0);
    EXPECT_LT(second, 0);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(log.find(" E "), std::string::npos) << log;
    EXPECT_NE(log.find("swr_init failed"), std::string::npos) << log;
}

}  // namespace
}  // namespace vel
