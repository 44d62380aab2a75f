// What the machine budget chooses with the process limited to 4, 8 and 16 cores (the affinity
// mask, as `taskset -c 0-N` sets it), and vel_export against
// `ffmpeg -vf v360=input=dfisheye:output=e:ih_fov=200:iv_fov=200 -c:v libx264 -preset veryfast
// -b:v <rate> -g 30 -c:a aac` on the same clip with both programs limited to the same cores,
// interleaved; the ratio is ffmpeg's time over the export's.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/CachedFootage.h"
#include "../common/MinMax.h"
#include "../common/TimedRun.h"
#include "knife/MachineBudget.h"

namespace {

constexpr int kFps = 30;
constexpr int kSeconds = 2;
const char kCamera[] = "Velmora Arc2";

using bench_run::FirstCores;

void BM_ChoiceOnCores(benchmark::State& state) {
    const int cores = int(state.range(0));
    cpu_set_t saved, limited;
    if (sched_getaffinity(0, sizeof saved, &saved) != 0 || !FirstCores(cores, &limited)) {
        state.SkipWithError("the process has fewer cores");
        return;
    }
    sched_setaffinity(0, sizeof limited, &limited);
    int seen = 0;
    for (auto _ : state) {
        const knife::MachineBudget machine = knife::MachineBudget::Current();
        seen = machine.Cores();
        benchmark::DoNotOptimize(seen);
    }
    const knife::MachineBudget machine = knife::MachineBudget::Current();
    sched_setaffinity(0, sizeof saved, &saved);
    state.counters["cores_seen"] = seen;
    state.counters["available_GB"] = double(machine.AvailableBytes()) / (1 << 30);
    state.counters["x264_threads_3840"] = machine.EncoderThreads(3840, 1920);
    state.counters["x264_threads_5760"] = machine.EncoderThreads(5760, 2880);
    state.counters["stitch_threads"] = machine.StitchThreads();
    state.counters["stitch_bands"] = machine.StitchBands();
    state.counters["preview_decode_threads"] = machine.PreviewDecodeThreads();
    state.counters["queue_3840"] = machine.ExportQueueLength(3840, 1920);
    state.counters["queue_5760"] = machine.ExportQueueLength(5760, 2880);
}
BENCHMARK(BM_ChoiceOnCores)->Arg(4)->Arg(8)->Arg(16);

using bench_run::RunResult;

RunResult Run(const std::vector<std::string>& argv, const cpu_set_t& cores) { return bench_run::Run(argv, &cores); }

// Arguments: the cores, the picture width (the clip and the export are width x width / 2).
void BM_ExportVersusFFmpegOnCores(benchmark::State& state) {
    const int cores = int(state.range(0));
    const int width = int(state.range(1));
    const int height = width / 2;
    cpu_set_t limited;
    if (!FirstCores(cores, &limited)) {
        state.SkipWithError("the process has fewer cores");
        return;
    }
    const std::string clip = bench_footage::CachedClip(std::string(VEL_BENCH_MEDIA_DIR) + "/" + std::to_string(width) +
                                                           "x" + std::to_string(height),
                                                       kCamera, width, height, kFps, kSeconds);
    if (clip.empty()) {
        state.SkipWithError("footage could not be made");
        return;
    }
    const std::string kbps = std::to_string(static_cast<int>(0.1 * width * height * kFps / 1000));
    const std::string out = std::string(VEL_BENCH_MEDIA_DIR) + "/out.mp4";
    const auto ffmpeg = [&] {
        return Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", clip, "-vf",
                    "v360=input=dfisheye:output=e:ih_fov=200:iv_fov=200:w=" + std::to_string(width) +
                        ":h=" + std::to_string(height),
                    "-c:v", "libx264", "-preset", "veryfast", "-b:v", kbps + "k", "-g", "30", "-c:a", "aac", out},
                   limited);
    };
    const auto exportClip = [&] {
        return Run({VEL_EXPORT_PATH, clip, "--out", out, "--size", std::to_string(width) + "x" + std::to_string(height),
                    "--bitrate", kbps},
                   limited);
    };
    // One pair before measuring, so that the file and the programs are in the page cache.
    if (!exportClip().ok || !ffmpeg().ok) {
        state.SkipWithError("an export failed");
        return;
    }
    double exportSeconds = 0, ffmpegSeconds = 0, exportPeak = 0, ffmpegPeak = 0;
    for (auto _ : state) {
        const RunResult e = exportClip();
        const RunResult f = ffmpeg();
        if (!e.ok || !f.ok) {
            state.SkipWithError("an export failed");
            return;
        }
        exportSeconds += e.seconds;
        ffmpegSeconds += f.seconds;
        exportPeak = std::max(exportPeak, e.peakMb);
        ffmpegPeak = std::max(ffmpegPeak, f.peakMb);
    }
    std::filesystem::remove(out);
    const double n = double(state.iterations());
    state.counters["export_fps"] = kFps * kSeconds * n / exportSeconds;
    state.counters["ffmpeg_fps"] = kFps * kSeconds * n / ffmpegSeconds;
    state.counters["fps_ratio"] = ffmpegSeconds / exportSeconds;
    state.counters["export_peak_MB"] = exportPeak;
    state.counters["ffmpeg_peak_MB"] = ffmpegPeak;
}
// Interleaved pairs, reported as the minimum, median and maximum of three.
BENCHMARK(BM_ExportVersusFFmpegOnCores)
    ->ArgsProduct({{4, 8, 16}, {3840, 5760}})
    ->Iterations(1)
    ->Repetitions(3)
    ->Apply(bench_stats::AddMinMax)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
