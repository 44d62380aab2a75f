#include "editor2/codec/AudioMixer.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "AudioFixtures.h"

namespace vel {
namespace {

using Frames = std::vector<std::shared_ptr<AVFrame>>;
using Mixed = std::vector<std::shared_ptr<MixedAudioSample>>;
constexpr AVRational kMs{1, 1000};

std::shared_ptr<MediaSample> Sample(const std::shared_ptr<AVFrame>& frame, int track, int clip) {
    auto sample = std::make_shared<MediaSample>(frame);
    sample->GetMeta()->trackName = "atrack_" + std::to_string(track);
    sample->GetMeta()->clipIndex = clip;
    sample->GetMeta()->sourceTimeMs = frame->pts + 1000;
    sample->GetMeta()->mediaTimeMs = frame->pts;
    return sample;
}

// The player's mixer: 48 kHz s16 stereo out; inputs declared 48 kHz planar float stereo.
std::shared_ptr<AudioMixer> PlayerMixer(const std::vector<double>& weights) {
    auto mixer = std::make_shared<AudioMixer>(48000, AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_STEREO);
    for (size_t i = 0; i < weights.size(); ++i)
        mixer->AddInput(static_cast<int>(i), kMs, 48000, AV_SAMPLE_FMT_FLTP, AV_CH_LAYOUT_STEREO, weights[i]);
    return mixer;
}

std::vector<int16_t> S16Of(const Mixed& mixed) {
    Frames frames;
    for (const auto& m : mixed) frames.push_back(m->sample->GetFrame());
    return vel_testing::AsS16(vel_testing::Interleave(frames));
}

TEST(AudioMixerTest, Descriptions) {
    EXPECT_EQ(PlayerMixer({1})->GenFilterDesc(), "[in0]amix=inputs=1:duration=shortest:weights=1[out]");
    EXPECT_EQ(PlayerMixer({1, 0.5})->GenFilterDesc(), "[in0][in1]amix=inputs=2:duration=shortest:weights=1 0.5[out]");
    EXPECT_EQ(PlayerMixer({0.8, 1.25, 1.0 / 3})->GenFilterDesc(),
              "[in0][in1][in2]amix=inputs=3:duration=shortest:weights=0.8 1.25 0.333333[out]");
    auto mixer = PlayerMixer({1, 2});
    mixer->SetDropoutTransition(2);
    mixer->SetDuration("longest");
    EXPECT_EQ(mixer->GenFilterDesc(), "[in0][in1]amix=inputs=2:dropout_transition=2:duration=longest:weights=1 2[out]");
    mixer->SetDuration("");
    EXPECT_EQ(mixer->GenFilterDesc(), "[in0][in1]amix=inputs=2:dropout_transition=2:weights=1 2[out]");
}

TEST(AudioMixerTest, OneInputPassesInTheOutputFormat) {
    const auto input = vel_testing::Lavfi("sine=frequency=500:sample_rate=48000", 48000, 2, "f32le", 0.5);
    const Frames in =
        vel_testing::MakeFrames(input, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 1024);
    auto mixer = PlayerMixer({1});
    testing::internal::CaptureStdout();
    for (size_t i = 0; i < in.size(); ++i) mixer->AddFrame(0, Sample(in[i], 0, 0));
    mixer->SendEOF(0);
    const std::string log = testing::internal::GetCapturedStdout();
    Mixed mixed;
    ASSERT_EQ(mixer->TakeMixedSamples(mixed), nullptr);
    ASSERT_FALSE(mixed.empty());
    for (const auto& m : mixed) {
        EXPECT_EQ(m->sample->GetFrame()->format, AV_SAMPLE_FMT_S16);
        EXPECT_EQ(m->sample->GetFrame()->sample_rate, 48000);
        EXPECT_EQ(m->sample->GetFrame()->ch_layout.u.mask, AV_CH_LAYOUT_STEREO);
    }
    const auto got = S16Of(mixed);
    std::vector<int16_t> want;
    for (float f : vel_testing::AsFloats(input)) want.push_back(static_cast<int16_t>(std::lrint(f * 32768)));
    ASSERT_EQ(got.size(), want.size());
    EXPECT_LE(vel_testing::MaxAbsDiff(got, want), 1);
    EXPECT_NE(log.find("filter desc: [in0]amix=inputs=1:duration=shortest:weights=1[out]"), std::string::npos) << log;
    EXPECT_NE(log.find("AudioMixer Output: srate:48000Hz fmt: s16 chlayout:stereo"), std::string::npos) << log;
    EXPECT_NE(log.find("send eof: 0"), std::string::npos) << log;
    // Taking moves the samples out.
    Mixed again;
    ASSERT_EQ(mixer->TakeMixedSamples(again), nullptr);
    EXPECT_TRUE(again.empty());
}

// Two tracks against ffmpeg's amix with the same weights; the second track can arrive in another
// format than its input declares, and is converted before mixing.
struct MixCase {
    const char* name;
    int rate2;
    int channels2;
    double weight2;
};

TEST(AudioMixerTest, MatchesFfmpegAmix) {
    for (const MixCase& c : {MixCase{"same format", 48000, 2, 0.5}, MixCase{"44.1 kHz mono", 44100, 1, 1.25}}) {
        SCOPED_TRACE(c.name);
        vel_testing::TempDir dir;
        const auto a = vel_testing::Lavfi("sine=frequency=440:sample_rate=48000", 48000, 2, "f32le", 1.0);
        // Longer, so that the shorter first track decides the end whatever the resampler holds back.
        const auto b = vel_testing::Lavfi("sine=frequency=660:sample_rate=" + std::to_string(c.rate2), c.rate2,
                                          c.channels2, "f32le", 1.2);
        vel_testing::WriteFileBytes(dir.File("a.raw"), a);
        vel_testing::WriteFileBytes(dir.File("b.raw"), b);
        std::ostringstream weight;
        weight << c.weight2;
        ASSERT_TRUE(vel_testing::RunFfmpeg(
            {"-f",
             "f32le",
             "-ar",
             "48000",
             "-ac",
             "2",
             "-i",
             dir.File("a.raw"),
             "-f",
             "f32le",
             "-ar",
             std::to_string(c.rate2),
             "-ac",
             std::to_string(c.channels2),
             "-i",
             dir.File("b.raw"),
             "-filter_complex",
             "[1:a]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo[b];"
             "[0:a]aformat=sample_fmts=fltp[a];[a][b]amix=inputs=2:duration=shortest:weights=1 " +
                 weight.str(),
             "-f",
             "s16le",
             dir.File("ref.raw")}));
        const auto want = vel_testing::AsS16(vel_testing::ReadFileBytes(dir.File("ref.raw")));

        const Frames fa =
            vel_testing::MakeFrames(a, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 1024);
        const uint64_t layout2 = c.channels2 == 1 ? AV_CH_LAYOUT_MONO : AV_CH_LAYOUT_STEREO;
        const Frames fb = vel_testing::MakeFrames(b, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, c.rate2, layout2, 1024);
        auto mixer = PlayerMixer({1, c.weight2});
        Mixed mixed;
        for (size_t i = 0; i < std::max(fa.size(), fb.size()); ++i) {
            if (i < fa.size()) mixer->AddFrame(0, Sample(fa[i], 0, 0));
            if (i < fb.size()) mixer->AddFrame(1, Sample(fb[i], 1, 0));
            ASSERT_EQ(mixer->TakeMixedSamples(mixed), nullptr);
        }
        mixer->SendEOF(0);
        mixer->SendEOF(1);
        ASSERT_EQ(mixer->TakeMixedSamples(mixed), nullptr);
        const auto got = S16Of(mixed);
        EXPECT_EQ(got.size(), want.size());
        EXPECT_LE(vel_testing::MaxAbsDiff(got, want), 1);
    }
}

TEST(AudioMixerTest, MetasFollowTheRunningTracks) {
    const auto a = vel_testing::Lavfi("sine=frequency=440:sample_rate=48000", 48000, 2, "f32le", 0.5);
    const auto b = vel_testing::Lavfi("sine=frequency=660:sample_rate=48000", 48000, 2, "f32le", 0.3);
    const Frames fa =
        vel_testing::MakeFrames(a, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 1024);
    const Frames fb =
        vel_testing::MakeFrames(b, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 1024);
    auto mixer = PlayerMixer({1, 1});
    mixer->SetDuration("longest");

    // Both running: one meta per track, re-stamped; the sample's own meta is the first track's.
    Mixed mixed;
    for (size_t i = 0; i < fb.size(); ++i) {
        mixer->AddFrame(0, Sample(fa[i], 0, 7));
        mixer->AddFrame(1, Sample(fb[i], 1, 9));
    }
    ASSERT_EQ(mixer->TakeMixedSamples(mixed), nullptr);
    ASSERT_FALSE(mixed.empty());
    for (const auto& m : mixed) {
        ASSERT_EQ(m->metas.size(), 2u);
        const int64_t pts = m->sample->GetFrame()->pts;
        EXPECT_EQ(m->metas[0]->trackName, "atrack_0");
        EXPECT_EQ(m->metas[0]->clipIndex, 7);
        EXPECT_EQ(m->metas[1]->trackName, "atrack_1");
        EXPECT_EQ(m->metas[0]->mediaTimeMs, pts);
        EXPECT_EQ(m->metas[1]->mediaTimeMs, pts);
        EXPECT_EQ(m->sample->GetMeta()->trackName, "atrack_0");
        EXPECT_EQ(m->sample->GetMeta()->mediaTimeMs, pts);
        EXPECT_NE(m->sample->GetMeta(), m->metas[0]);
    }

    // Track 1 ends: the rest of track 0 comes with its meta alone.
    mixer->SendEOF(1);
    for (size_t i = fb.size(); i < fa.size(); ++i) mixer->AddFrame(0, Sample(fa[i], 0, 7));
    Mixed rest;
    ASSERT_EQ(mixer->TakeMixedSamples(rest), nullptr);
    ASSERT_FALSE(rest.empty());
    for (const auto& m : rest) {
        ASSERT_EQ(m->metas.size(), 1u);
        EXPECT_EQ(m->metas[0]->trackName, "atrack_0");
        EXPECT_EQ(m->metas[0]->mediaTimeMs, m->sample->GetFrame()->pts);
    }
}

// amix times its output by track 0. When track 1 has ended with samples left over that track 0
// did not reach, they come out once track 0 ends too, in that last call: with every track ended,
// the metas hold the unchanged last meta of the track that call named.
TEST(AudioMixerTest, AfterEveryTrackEndedTheLastCallsMetaIsKept) {
    const auto a = vel_testing::Lavfi("sine=frequency=440:sample_rate=48000", 48000, 2, "f32le", 23900.0 / 48000);
    const auto b = vel_testing::Lavfi("sine=frequency=660:sample_rate=48000", 48000, 2, "f32le", 0.5);
    const Frames fa =
        vel_testing::MakeFrames(a, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 1000);
    const Frames fb =
        vel_testing::MakeFrames(b, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 1024);
    auto mixer = PlayerMixer({1, 1});
    mixer->SetDuration("longest");
    for (size_t i = 0; i < fa.size(); ++i) mixer->AddFrame(0, Sample(fa[i], 0, 3));
    for (size_t i = 0; i < fb.size(); ++i) mixer->AddFrame(1, Sample(fb[i], 1, 5));
    mixer->SendEOF(1);
    Mixed before;
    ASSERT_EQ(mixer->TakeMixedSamples(before), nullptr);
    mixer->SendEOF(0);
    Mixed tail;
    ASSERT_EQ(mixer->TakeMixedSamples(tail), nullptr);
    ASSERT_FALSE(tail.empty());
    const auto lastOfTrack0 = Sample(fa.back(), 0, 3)->GetMeta();
    int tailSamples = 0;
    for (const auto& m : tail) {
        ASSERT_EQ(m->metas.size(), 1u);
        EXPECT_EQ(m->metas[0]->trackName, "atrack_0");
        EXPECT_EQ(m->metas[0]->mediaTimeMs, lastOfTrack0->mediaTimeMs);  // not re-stamped
        EXPECT_EQ(m->metas[0]->sourceTimeMs, lastOfTrack0->sourceTimeMs);
        EXPECT_EQ(m->sample->GetMeta()->mediaTimeMs, lastOfTrack0->mediaTimeMs);
        tailSamples += m->sample->GetFrame()->nb_samples;
    }
    EXPECT_EQ(tailSamples, 100);
}

TEST(AudioMixerTest, FrameAfterTheEndIsAnErrorKeptForGood) {
    const auto a = vel_testing::Lavfi("sine", 48000, 2, "f32le", 0.1);
    const Frames fa =
        vel_testing::MakeFrames(a, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 1024);
    auto mixer = PlayerMixer({1, 1});
    mixer->SetDuration("longest");
    mixer->AddFrame(0, Sample(fa[0], 0, 0));
    mixer->AddFrame(1, Sample(fa[0], 1, 0));
    mixer->SendEOF(0);
    mixer->AddFrame(0, Sample(fa[1], 0, 0));
    Mixed mixed;
    const auto error = mixer->TakeMixedSamples(mixed);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->desc.find("AudioMixer add frame"), std::string::npos) << error->desc;
    EXPECT_TRUE(mixed.empty());
    mixer->AddFrame(1, Sample(fa[1], 1, 0));
    EXPECT_EQ(mixer->TakeMixedSamples(mixed), error);
}

TEST(AudioMixerDeathTest, UnknownTrackAndNoInputsEndTheProcess) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const auto a = vel_testing::Lavfi("sine", 48000, 2, "f32le", 0.05);
    const Frames fa =
        vel_testing::MakeFrames(a, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_STEREO, 1024);
    EXPECT_DEATH(PlayerMixer({1})->AddFrame(3, Sample(fa[0], 3, 0)), "Check failed \\(itr != inputs_.end\\(\\)\\)");
    EXPECT_DEATH(PlayerMixer({})->AddFrame(0, Sample(fa[0], 0, 0)), "Check failed \\(!inputs_.empty\\(\\)\\)");
}

}  // namespace
}  // namespace vel
