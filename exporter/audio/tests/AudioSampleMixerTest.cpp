// The export's audio mix: its filter graph text, its PCM against ffmpeg's own amix and afade, and
// how an ended input finishes the mix.
#include "exporter/audio/audioSampleMixer.h"

#include <gtest/gtest.h>

#include "MixTestUtil.h"
#include "TempDir.h"

namespace {

using vel::AudioSampleMixer;
using vel_testing::kExportTimeBase;

// A fresh mixer for each case, because inputs and fade must be set before the single Init that
// builds the graph.
std::shared_ptr<AudioSampleMixer> ExportMixer() {
    return std::make_shared<AudioSampleMixer>(48000, AV_SAMPLE_FMT_FLTP, AV_CH_LAYOUT_STEREO, &kExportTimeBase);
}

// Declares the input in the export's own format. Samples may still differ from it, as the 44.1 kHz
// mono music below does, because the input's resampler converts them.
int AddExportInput(AudioSampleMixer& mixer, double weight) {
    return mixer.AddInput(48000, AV_SAMPLE_FMT_FLTP, AV_CH_LAYOUT_STEREO, &kExportTimeBase, weight);
}

// The filter text is built by a private method, so the test reads it from the log line that Init
// writes.
TEST(AudioSampleMixerTest, FilterDescriptions) {
    struct Case {
        std::vector<double> weights;
        int64_t fadeStart;  // -1: no fade
        const char* expected;
    };
    const Case cases[] = {
        {{1.0}, -1, "[input0]amix=inputs=1:duration=shortest:weights=1[out]"},
        {{0.3, 0.7},
         9,
         "[input0][input1]amix=inputs=2:duration=shortest:weights=0.3 0.7, afade=t=out:st=9:d=2:curve=tri[out]"},
        {{0.25, 0.75}, -1, "[input0][input1]amix=inputs=2:duration=shortest:weights=0.25 0.75[out]"},
    };
    for (const Case& c : cases) {
        auto mixer = ExportMixer();
        for (size_t i = 0; i < c.weights.size(); ++i) EXPECT_EQ(AddExportInput(*mixer, c.weights[i]), int(i));
        // Set before Init, which puts the text together.
        if (c.fadeStart >= 0) mixer->SetFadeOut(c.fadeStart, 2);
        std::shared_ptr<vel::Error> error;
        const std::string log = vel_testing::CaptureStdout([&] { error = mixer->Init(); });
        EXPECT_EQ(error, nullptr) << *error;
        EXPECT_EQ(vel_testing::FilterDesc(log), c.expected);
        EXPECT_NE(log.find("AudioMixer Output: srate:48000Hz fmt: fltp chlayout:stereo"), std::string::npos) << log;
        EXPECT_NE(log.find("AudioMixer graph dump: \n"), std::string::npos);
    }
}

// AV_SAMPLE_FMT_NB is the number of known sample formats, so a value above it names none and
// abuffer refuses it. Init stops at its first input, before any endpoint exists, and the mixer
// must still be destroyed without trouble.
TEST(AudioSampleMixerTest, RejectedInputFormatFailsInit) {
    auto mixer = ExportMixer();
    mixer->AddInput(48000, AV_SAMPLE_FMT_NB + 5, AV_CH_LAYOUT_STEREO, &kExportTimeBase, 1.0);
    const auto error = mixer->Init();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->domain, vel::kFFmpegErrorDomain);
    EXPECT_NE(error->desc.find("(AudioMixer create abuffer)"), std::string::npos) << error->desc;
}

// Feeds clip audio (and music, when given) in time order, the music never behind, then ends the
// clip audio and feeds the rest of the music; returns everything mixed.
std::vector<float> RunMix(AudioSampleMixer& mixer, int musicInput, int clipInput,
                          const std::vector<std::shared_ptr<vel::MediaSample>>& music,
                          const std::vector<std::shared_ptr<vel::MediaSample>>& clip) {
    std::vector<std::shared_ptr<vel::MediaSample>> mixed;
    size_t m = 0;
    for (const auto& sample : clip) {
        // Compares the raw stamps, so both lists must use the same time base. Without music the
        // loop never runs, and musicInput may then be -1.
        while (m < music.size() && music[m]->GetFrame()->pts <= sample->GetFrame()->pts) {
            EXPECT_EQ(mixer.AddFrame(musicInput, music[m++]), nullptr);
        }
        EXPECT_EQ(mixer.AddFrame(clipInput, sample), nullptr);
        mixer.TakeFrames(mixed);
    }
    // Flushes the clip's resampler, whose last frame is filled up to 1024, and ends the input.
    EXPECT_EQ(mixer.AddFrame(clipInput, nullptr), nullptr);
    // The music under the clip's tail is still in its resampler: what follows brings it out.
    while (m < music.size()) EXPECT_EQ(mixer.AddFrame(musicInput, music[m++]), nullptr);
    mixer.TakeFrames(mixed);
    // Only the last frame may be short. Writing i + 1 < size() keeps the loop from running on an
    // empty list, where size() - 1 would wrap around.
    for (size_t i = 0; i + 1 < mixed.size(); ++i) EXPECT_EQ(mixed[i]->GetFrame()->nb_samples, 1024) << i;
    return vel_testing::Pcm(mixed);
}

// Compares the mixer with a reference that ffmpeg makes from the same PCM, without the class under
// test or its resampler.
TEST(AudioSampleMixerTest, ClipAudioAloneMatchesFfmpeg) {
    const vel_testing::TempDir dir;
    const auto clipPcm = vel_testing::ClipPcm(3.0);
    vel_testing::WriteFileBytes(dir.File("clip.raw"), clipPcm);
    auto mixer = ExportMixer();
    const int clip = AddExportInput(*mixer, 1.0);
    // The fade runs from 1 s to 3 s and so reaches silence just where the clip ends.
    mixer->SetFadeOut(1, 2);
    ASSERT_EQ(mixer->Init(), nullptr);
    // Odd frame sizes: the input's resampler cuts them into frames of 1024.
    const auto mixed = RunMix(*mixer, -1, clip, {}, vel_testing::Samples(clipPcm, 48000, AV_CH_LAYOUT_STEREO, 1000));

    const auto reference = vel_testing::FfmpegMix(
        dir, {"-f", "f32le", "-ar", "48000", "-ac", "2", "-i", dir.File("clip.raw")},
        "[0:a]aformat=sample_fmts=fltp:channel_layouts=stereo,amix=inputs=1:duration=shortest:weights=1,"
        "afade=t=out:st=1:d=2:curve=tri");
    // The clip's every sample comes out.
    vel_testing::ExpectMatchesReference(reference, mixed, 3.0);
}

// The music lasts 4 s and the clip 3 s, so the clip's end decides the length of the mix. A music
// frame of 1024 samples at 44100 Hz is about 1114.6 samples at 48000 Hz, so the resampler's frames
// do not line up with those fed in.
TEST(AudioSampleMixerTest, ClipAudioWithMusicAt44kMatchesFfmpeg) {
    const vel_testing::TempDir dir;
    const auto clipPcm = vel_testing::ClipPcm(3.0);
    const auto musicPcm = vel_testing::MusicPcm(4.0);
    vel_testing::WriteFileBytes(dir.File("clip.raw"), clipPcm);
    vel_testing::WriteFileBytes(dir.File("music.raw"), musicPcm);
    auto mixer = ExportMixer();
    // The music goes first, as in BgmMixer, which makes it input 0 with the first weight.
    const int music = AddExportInput(*mixer, 0.3);
    const int clip = AddExportInput(*mixer, 0.7);
    mixer->SetFadeOut(1, 2);
    ASSERT_EQ(mixer->Init(), nullptr);
    const auto mixed = RunMix(*mixer, music, clip, vel_testing::Samples(musicPcm, 44100, AV_CH_LAYOUT_MONO, 1024),
                              vel_testing::Samples(clipPcm, 48000, AV_CH_LAYOUT_STEREO, 1024));

    // ffmpeg gets the clip as file 0 and the music as file 1; the labels [m][c] put the music
    // first again, so that the weights 0.3 and 0.7 fall on the same streams as in the mixer.
    const auto reference =
        vel_testing::FfmpegMix(dir,
                               {"-f", "f32le", "-ar", "48000", "-ac", "2", "-i", dir.File("clip.raw"), "-f", "f32le",
                                "-ar", "44100", "-ac", "1", "-i", dir.File("music.raw")},
                               "[1:a]aformat=sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo[m];"
                               "[0:a]aformat=sample_fmts=fltp:channel_layouts=stereo[c];"
                               "[m][c]amix=inputs=2:duration=shortest:weights=0.3 0.7,afade=t=out:st=1:d=2:curve=tri");
    vel_testing::ExpectMatchesReference(reference, mixed, 3.0);
}

TEST(AudioSampleMixerTest, AnInputEndedEarlyEndsTheMixWithItsLastPartialFrame) {
    // Input 1 ends after 10 frames and 300 samples while input 0 runs on.
    const auto longPcm = vel_testing::ClipPcm(1.0);
    // Other tones than plain silence, so that a missing or shifted part of the ended input would
    // show in the sum.
    auto shortPcm =
        vel_testing::Lavfi("aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1500*t):s=48000", 48000, 2, "f32le", 1.0);
    const int tailSamples = 10 * 1024 + 300;
    // Sizes are in bytes: 10540 samples of two floats each make 84320.
    shortPcm.resize(tailSamples * 2 * sizeof(float));
    const auto running = vel_testing::Samples(longPcm, 48000, AV_CH_LAYOUT_STEREO, 1024);
    const auto ending = vel_testing::Samples(shortPcm, 48000, AV_CH_LAYOUT_STEREO, 1024);
    // The rest of the test counts on this split: ten full frames and one of 300 samples, 11 in
    // all.
    ASSERT_EQ(ending.back()->GetFrame()->nb_samples, 300);

    auto mixer = ExportMixer();
    AddExportInput(*mixer, 1.0);
    AddExportInput(*mixer, 1.0);
    ASSERT_EQ(mixer->Init(), nullptr);
    std::vector<std::shared_ptr<vel::MediaSample>> mixed;
    // After this loop the last 300 samples of input 1 are still in its resampler, too few for a
    // frame.
    for (size_t i = 0; i < ending.size(); ++i) {
        ASSERT_EQ(mixer->AddFrame(0, running[i]), nullptr);
        ASSERT_EQ(mixer->AddFrame(1, ending[i]), nullptr);
    }
    // A twelfth frame puts input 0 past the 11264 samples that input 1 will have once its tail is
    // filled up, so the mix does not have to wait for it.
    ASSERT_EQ(mixer->AddFrame(0, running[ending.size()]), nullptr);
    ASSERT_EQ(mixer->AddFrame(1, nullptr), nullptr);
    mixer->TakeFrames(mixed);
    // Later calls succeed and collect nothing more.
    for (size_t i = ending.size() + 1; i < ending.size() + 10; ++i) {
        ASSERT_EQ(mixer->AddFrame(0, running[i]), nullptr);
        // Input 1 has ended, so AddFrame returns before it touches the sample; input 0 still
        // passes its frames to a graph whose mix is over.
        ASSERT_EQ(mixer->AddFrame(1, ending[0]), nullptr);
    }
    std::vector<std::shared_ptr<vel::MediaSample>> late;
    mixer->TakeFrames(late);
    EXPECT_TRUE(late.empty());

    // Everything of the ended input is there, its last frame filled up with silence to 1024.
    const auto out = vel_testing::Pcm(mixed);
    // Eleven frames of 1024 samples with two channels are 22528 floats, of which input 1 really
    // supplied the first 21080.
    ASSERT_EQ(out.size(), 11u * 1024 * 2);
    const auto a = vel_testing::AsFloats(longPcm);
    const auto b = vel_testing::AsFloats(shortPcm);
    double worst = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        // Equal weights: each input at half.
        const double expected = 0.5 * a[i] + (i < b.size() ? 0.5 * b[i] : 0.0);
        worst = std::max(worst, std::fabs(out[i] - expected));
    }
    // The tolerance leaves room for float rounding in the filter.
    EXPECT_LT(worst, 1e-5);
}

}  // namespace
