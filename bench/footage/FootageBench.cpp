// How long the footage generator takes for the clips the tests and the first run use.
// Target: a 5-second 3840x1920 H.264 clip with its trailer in under a minute.
#include <string>

#include <benchmark/benchmark.h>

#include "TempDir.h"
#include "footage/FootageGenerator.h"

namespace {

using namespace vel_testing;

void GenerateClip(benchmark::State& state, int width, int height, double seconds, VideoCodec codec) {
    FootageConfig config;
    config.width = width;
    config.height = height;
    config.duration = seconds;
    config.codec = codec;
    for (auto _ : state) {
        vel_testing::TempDir dir;
        const FootageGenerator generator(config);
        FootageResult result;
        std::string error;
        if (!generator.MakeVideo(dir.File("clip"), &result, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(result.files.data());
    }
    state.counters["frames"] = double(int(seconds * 30));
}

// The first-run clip: five seconds, 3840x1920, H.264.
void BM_Clip3840x1920For5Seconds(benchmark::State& state) { GenerateClip(state, 3840, 1920, 5.0, VideoCodec::kH264); }
BENCHMARK(BM_Clip3840x1920For5Seconds)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The per-frame cost at the largest size, HEVC.
void BM_Clip5760x2880HevcOneSecond(benchmark::State& state) { GenerateClip(state, 5760, 2880, 1.0, VideoCodec::kHevc); }
BENCHMARK(BM_Clip5760x2880HevcOneSecond)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// What a unit test pays for a small clip.
void BM_SmallClipOneSecond(benchmark::State& state) { GenerateClip(state, 640, 320, 1.0, VideoCodec::kH264); }
BENCHMARK(BM_SmallClipOneSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
