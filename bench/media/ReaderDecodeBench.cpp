// Decoding a 3840x1920 H.264 file through the media asset reader and its frame output, against
// `ffmpeg -threads 0 -i FILE -f null -` on the same file in the same run. Reports both frame rates
// and reader/ffmpeg; the goal is a ratio of at least 0.9.
#include <benchmark/benchmark.h>

#include <chrono>

#include "TestMedia.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/MediaAsset.h"
#include "editor2/reader/MediaAssetReader.h"
#include "editor2/reader/MediaAssetReaderOutput.h"
#include "llog/llog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Frames decoded through the reader; -1 on failure.
int64_t DecodeWithReader(const std::string& path) {
    auto asset = std::make_shared<vel::MediaAsset>(path);
    if (asset->Open()) return -1;
    auto reader = std::make_shared<vel::MediaAssetReader>(asset);
    auto track = asset->GetTracksOfType(AVMEDIA_TYPE_VIDEO).front();
    // Frame threads chosen by FFmpeg, as -threads 0 does; software, as ffmpeg does here.
    vel::OutputSettings settings{{vel::OutputSettingKey::kDecodeThreads, 0},
                                 {vel::OutputSettingKey::kEnableVideoHwaccel, false}};
    auto output = std::make_shared<vel::MediaAssetReaderFrameOutput>(track, settings);
    reader->AddOutput(output);
    if (reader->StartReading()) return -1;
    int64_t frames = 0;
    for (;;) {
        std::shared_ptr<vel::MediaSample> sample;
        if (output->NextSample(sample)) return -1;
        if (!sample) return frames;
        ++frames;
    }
}

void BM_ReaderVersusFFmpeg(benchmark::State& state) {
    vel::InitFFmpeg();
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    const std::string path = vel_testing::TestMediaPath(vel_testing::TestMedia::kUhdH264);
    const int64_t expected = std::stoll(vel_testing::Probe(path, "stream", "nb_frames", "v:0").at(0).at("nb_frames"));
    double readerSeconds = 0;
    double ffmpegSeconds = 0;
    int64_t readerFrames = 0;
    int64_t ffmpegFrames = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const int64_t frames = DecodeWithReader(path);
        readerSeconds += Seconds(start);
        if (frames < 0) {
            state.SkipWithError("reader failed");
            return;
        }
        readerFrames += frames;

        start = Clock::now();
        int code = 0;
        vel_testing::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-threads", "0", "-i", path, "-f", "null", "-"},
                                &code);
        ffmpegSeconds += Seconds(start);
        if (code != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        ffmpegFrames += expected;
    }
    const double readerFps = readerFrames / readerSeconds;
    const double ffmpegFps = ffmpegFrames / ffmpegSeconds;
    state.counters["reader_fps"] = readerFps;
    state.counters["ffmpeg_fps"] = ffmpegFps;
    state.counters["reader_over_ffmpeg"] = readerFps / ffmpegFps;
    state.counters["frames"] = double(readerFrames) / double(state.iterations());
}
BENCHMARK(BM_ReaderVersusFFmpeg)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
