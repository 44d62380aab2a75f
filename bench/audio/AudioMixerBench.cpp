// Real-time factor of the preview mixer (48 kHz s16 stereo out, 48 kHz planar float stereo
// inputs): seconds of mixed audio per second of wall time, for 1, 4 and 8 tracks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "AudioFixtures.h"
#include "editor2/codec/AudioMixer.h"

namespace {

// Each track holds 10 s at 48 kHz, which is 480000 samples per channel.
constexpr int kRate = 48000;
constexpr int kFrameSize = 1024;
constexpr double kSeconds = 10.0;

std::vector<std::shared_ptr<vel::MediaSample>> TrackSamples(int track) {
    const int total = static_cast<int>(kRate * kSeconds);
    std::vector<float> pcm(static_cast<size_t>(total) * 2);
    const double frequency = 220.0 * (track + 1);
    for (int i = 0; i < total; ++i) {
        const float v = static_cast<float>(0.1 * std::sin(2 * M_PI * frequency * i / kRate));
        pcm[2 * i] = v;
        pcm[2 * i + 1] = v;
    }
    std::vector<uint8_t> bytes(pcm.size() * sizeof(float));
    std::memcpy(bytes.data(), pcm.data(), bytes.size());
    std::vector<std::shared_ptr<vel::MediaSample>> samples;
    for (const auto& frame : vel_testing::MakeFrames(bytes, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, kRate,
                                                     AV_CH_LAYOUT_STEREO, kFrameSize)) {
        auto sample = std::make_shared<vel::MediaSample>(frame);
        sample->GetMeta()->trackName = "atrack_" + std::to_string(track);
        // The frame's pts is taken over as milliseconds, matching the 1/1000 time base given to
        // AddInput.
        sample->GetMeta()->mediaTimeMs = frame->pts;
        samples.push_back(sample);
    }
    return samples;
}

void BM_MixerRealTimeFactor(benchmark::State& state) {
    const int tracks = static_cast<int>(state.range(0));
    std::vector<std::vector<std::shared_ptr<vel::MediaSample>>> input;
    for (int t = 0; t < tracks; ++t) input.push_back(TrackSamples(t));
    int64_t mixedSamples = 0;
    for (auto _ : state) {
        // A mixer is fed to its end in each iteration, so the next one needs a new mixer. Its
        // set-up is part of the measured time, the making of the input is not.
        auto mixer = std::make_shared<vel::AudioMixer>(kRate, AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_STEREO);
        for (int t = 0; t < tracks; ++t)
            mixer->AddInput(t, AVRational{1, 1000}, kRate, AV_SAMPLE_FMT_FLTP, AV_CH_LAYOUT_STEREO, 1.0);
        std::vector<std::shared_ptr<vel::MixedAudioSample>> mixed;
        // All tracks have the same length, so the frame count of track 0 bounds the others too.
        // Draining after each round keeps the output from piling up inside the mixer.
        for (size_t i = 0; i < input[0].size(); ++i) {
            for (int t = 0; t < tracks; ++t) mixer->AddFrame(t, input[t][i]);
            if (mixer->TakeMixedSamples(mixed)) {
                state.SkipWithError("mixer failed");
                return;
            }
        }
        // Ending every input first lets the last call collect the remaining samples.
        for (int t = 0; t < tracks; ++t) mixer->SendEOF(t);
        mixer->TakeMixedSamples(mixed);
        for (const auto& m : mixed) mixedSamples += m->sample->GetFrame()->nb_samples;
    }
    // Seconds of mixed audio per second of wall time.
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(mixedSamples) / kRate, benchmark::Counter::kIsRate);
}

}  // namespace

// UseRealTime makes the rate counter divide by wall time: 200 s of mixed audio in 4 s gives a
// factor of 50.
BENCHMARK(BM_MixerRealTimeFactor)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
