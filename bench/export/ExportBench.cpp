// vel_export against `ffmpeg -vf v360=dfisheye:e -c:v libx264` on the same camera file (5760x2880,
// and 3840x1920), same preset ("veryfast", the export's default) and bit rate; each run's peak resident memory
// from wait4, and the speed and peak of an export six times longer.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/CachedFootage.h"
#include "../common/MinMax.h"
#include "../common/TimedRun.h"
#include "footage/CameraTable.h"

namespace {

constexpr int kFps = 30;
constexpr int kShortSeconds = 1;
constexpr int kLongSeconds = 6 * kShortSeconds;
const char kCamera[] = "Velmora 4K";

using bench_run::Run;
using bench_run::RunResult;

// The merged camera file of the given length and size, made once and kept in the build tree.
std::string Footage(int seconds, int width, int height) {
    return bench_footage::CachedClip(std::string(VEL_BENCH_MEDIA_DIR) + "/" + std::to_string(width) + "x" +
                                         std::to_string(height) + "-" + std::to_string(seconds) + "s",
                                     kCamera, width, height, kFps, seconds);
}

// Argument: the picture width (5760 or 3840); source and export are width x width / 2.
void BM_ExportVersusFFmpegV360(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = width / 2;
    const std::string shortFile = Footage(kShortSeconds, width, height);
    const std::string longFile = Footage(kLongSeconds, width, height);
    if (shortFile.empty() || longFile.empty()) {
        state.SkipWithError("footage could not be made");
        return;
    }
    const std::string kbps = std::to_string(static_cast<int>(0.1 * width * height * kFps / 1000));
    const std::string out = std::string(VEL_BENCH_MEDIA_DIR) + "/out.mp4";
    const std::string fov = std::to_string(vel_testing::CameraByName(kCamera).fov);
    const auto ffmpeg = [&](const std::string& file) {
        return Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file, "-vf",
                    "v360=dfisheye:e:ih_fov=" + fov + ":iv_fov=" + fov + ":w=" + std::to_string(width) +
                        ":h=" + std::to_string(height),
                    "-c:v", "libx264", "-preset", "veryfast", "-b:v", kbps + "k", "-c:a", "aac", out});
    };
    const auto exportFile = [&](const std::string& file) {
        return Run({VEL_EXPORT_PATH, file, "--out", out, "--bitrate", kbps});
    };
    double exportSeconds = 0, ffmpegSeconds = 0, longSeconds = 0, longFfmpegSeconds = 0;
    double exportPeak = 0, ffmpegPeak = 0, longPeak = 0;
    for (auto _ : state) {
        // Each program right after the other, so that both see the same load.
        const RunResult e = exportFile(shortFile);
        const RunResult f = ffmpeg(shortFile);
        const RunResult l = exportFile(longFile);
        const RunResult lf = ffmpeg(longFile);
        if (!e.ok || !f.ok || !l.ok || !lf.ok) {
            state.SkipWithError("an export failed");
            return;
        }
        exportSeconds += e.seconds;
        ffmpegSeconds += f.seconds;
        longSeconds += l.seconds;
        longFfmpegSeconds += lf.seconds;
        exportPeak = std::max(exportPeak, e.peakMb);
        ffmpegPeak = std::max(ffmpegPeak, f.peakMb);
        longPeak = std::max(longPeak, l.peakMb);
    }
    std::filesystem::remove(out);
    const double n = double(state.iterations());
    state.counters["export_fps"] = kFps * kShortSeconds * n / exportSeconds;
    state.counters["ffmpeg_fps"] = kFps * kShortSeconds * n / ffmpegSeconds;
    state.counters["fps_ratio"] = ffmpegSeconds / exportSeconds;
    state.counters["long_fps_ratio"] = longFfmpegSeconds / longSeconds;
    state.counters["export_peak_MB"] = exportPeak;
    state.counters["ffmpeg_peak_MB"] = ffmpegPeak;
    state.counters["long_export_peak_MB"] = longPeak;
    state.counters["long_vs_short_peak"] = longPeak / exportPeak;
}
// Repeated, so that the figures come as the minimum, median and maximum of interleaved runs.
BENCHMARK(BM_ExportVersusFFmpegV360)
    ->Arg(5760)
    ->Arg(3840)
    ->Iterations(1)
    ->Repetitions(3)
    ->Apply(bench_stats::AddMinMax)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
