// Shared pieces of the export audio tests: test tones, the ffmpeg reference mix and comparing PCM.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "AudioFixtures.h"
#include "editor2/MediaSample.h"

namespace vel_testing {

constexpr AVRational kExportTimeBase{1, 48000};

// Clip audio: two different tones on the two channels, 48 kHz.
inline std::vector<uint8_t> ClipPcm(double seconds) {
    return vel_testing::Lavfi("aevalsrc=0.6*sin(2*PI*440*t)|0.4*sin(2*PI*620*t+1):s=48000", 48000, 2, "f32le", seconds);
}
// Music: one 330 Hz tone, 44.1 kHz mono.
inline std::vector<uint8_t> MusicPcm(double seconds) {
    return vel_testing::Lavfi("aevalsrc=0.8*sin(2*PI*330*t):s=44100", 44100, 1, "f32le", seconds);
}

// Frames of `frameSize` samples, stamped in 1/48000 from 0 (the last may be short).
inline std::vector<std::shared_ptr<vel::MediaSample>> Samples(const std::vector<uint8_t>& pcm, int rate,
                                                              uint64_t layout, int frameSize) {
    std::vector<std::shared_ptr<vel::MediaSample>> samples;
    int64_t position = 0;
    for (auto& frame : vel_testing::MakeFrames(pcm, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, rate, layout, frameSize)) {
        frame->pts = av_rescale_q(position, AVRational{1, rate}, kExportTimeBase);
        frame->time_base = kExportTimeBase;
        position += frame->nb_samples;
        samples.push_back(std::make_shared<vel::MediaSample>(frame));
    }
    return samples;
}

inline std::vector<float> Pcm(const std::vector<std::shared_ptr<vel::MediaSample>>& samples) {
    std::vector<std::shared_ptr<AVFrame>> frames;
    for (const auto& sample : samples) frames.push_back(sample->GetFrame());
    return vel_testing::AsFloats(vel_testing::Interleave(frames));
}

// Interleaved stereo float PCM of `ffmpeg <inputs> -filter_complex <graph>` at 48 kHz.
inline std::vector<float> FfmpegMix(const vel_testing::TempDir& dir, const std::vector<std::string>& inputs,
                                    const std::string& graph) {
    const std::string out = dir.File("reference.raw");
    std::vector<std::string> args = inputs;
    args.insert(args.end(), {"-filter_complex", graph, "-f", "f32le", "-ac", "2", "-ar", "48000", out});
    EXPECT_TRUE(vel_testing::RunFfmpeg(args)) << ::testing::PrintToString(args);
    return vel_testing::AsFloats(vel_testing::ReadFileBytes(out));
}

// How far below the reference's level the difference lies, in dB, over the reference's length.
inline double DifferenceDb(const std::vector<float>& reference, const std::vector<float>& actual) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const double a = i < actual.size() ? actual[i] : 0.0;
        signal += double(reference[i]) * reference[i];
        noise += (a - reference[i]) * (a - reference[i]);
    }
    if (noise == 0) return 1000;
    return 10 * std::log10(signal / noise);
}

// The mix holds all of the reference's `seconds` of stereo audio (its last frame filled up with
// silence) and lies at least 60 dB from it, from sample `skip` on.
inline void ExpectMatchesReference(const std::vector<float>& reference, const std::vector<float>& mixed, double seconds,
                                   size_t skip = 0) {
    ASSERT_EQ(reference.size(), static_cast<size_t>(seconds * 48000) * 2);
    EXPECT_GE(mixed.size(), reference.size());
    EXPECT_LT(mixed.size(), reference.size() + 1024 * 2);
    ASSERT_GE(mixed.size(), skip * 2);
    EXPECT_GE(DifferenceDb(std::vector<float>(reference.begin() + skip * 2, reference.end()),
                           std::vector<float>(mixed.begin() + skip * 2, mixed.end())),
              60.0);
}

inline std::string CaptureStdout(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

// The text after "filter desc: " up to the end of its line.
inline std::string FilterDesc(const std::string& log) {
    const std::string mark = "filter desc: ";
    const size_t at = log.find(mark);
    if (at == std::string::npos) return "";
    return log.substr(at + mark.size(), log.find('\n', at) - at - mark.size());
}

}  // namespace vel_testing
