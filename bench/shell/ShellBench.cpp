// Metadata resolution of 50 camera files with a cold cache, and the snapshot of a two-stream
// 5760x2880 recording, each beside the ffprobe or ffmpeg command doing the same on the same files.
#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TempDir.h"
#include "TestMedia.h"
#include "footage/FootageGenerator.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Generates one clip in the subfolder sub of dir and returns the paths of its files. With perLens
// the picture layout is kPerLens and callers may index more than the first path; otherwise the
// generator's default layout stands. The files live only as long as dir does.
std::vector<std::string> Make(const vel_testing::TempDir& dir, const std::string& sub, const std::string& camera,
                              int width, int height, bool perLens, double duration) {
    vel_testing::FootageConfig config;
    config.camera = camera;
    config.width = width;
    config.height = height;
    config.duration = duration;
    config.audio = true;
    if (perLens) config.layout = vel_testing::PictureLayout::kPerLens;
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    // Without its input a benchmark has nothing to time, so a failed generation ends the whole
    // process.
    if (!generator.MakeVideo(dir.File(sub), &result, &error)) std::abort();
    return result.files;
}

// Fifty files: ten copies of each of five cameras' 1920x960 clips, under names of their own.
struct FiftyFiles {
    vel_testing::TempDir dir;
    std::vector<std::string> sources;
    FiftyFiles() {
        for (const char* camera : {"Velmora 4K", "Velmora ARC", "Velmora Arc2", "Velmora KITE", "Velmora Mica S"}) {
            // The camera name serves as the subfolder too, which keeps the five clips apart; only
            // the first file of each is used.
            sources.push_back(Make(dir, camera, camera, 1920, 960, false, 1.0)[0]);
        }
    }
    // A fresh set of copies, so that nothing of an earlier round is cached by path.
    std::vector<std::string> Copies(int round) const {
        std::vector<std::string> out;
        for (int i = 0; i < 50; ++i) {
            // 10 + i runs from 10 to 59, so the number keeps two digits, and round keeps one digit
            // up to 9.
            const std::string path =
                dir.File("VID_2026010" + std::to_string(round) + "_1200" + std::to_string(10 + i) + "_00_001.mp4");
            // Sources are taken in turn: with five of them, copy 7 comes from source 2.
            // QFile::copy does not overwrite, so a name that already exists keeps its file.
            QFile::copy(QString::fromStdString(sources[i % sources.size()]), QString::fromStdString(path));
            out.push_back(path);
        }
        return out;
    }
};

void BM_ResolveFiftyFilesColdVsFfprobe(benchmark::State& state) {
    // Static, so the clips are generated once even if the benchmark function is entered again.
    static FiftyFiles files;
    double resolveSeconds = 0, probeSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        const std::vector<std::string> paths = files.Copies(round++);
        // Copying and clearing both come before t0, so neither counts in resolve_ms.
        studio::MetadataCache::instance()->clear();
        const auto t0 = Clock::now();
        for (const std::string& path : paths) {
            benchmark::DoNotOptimize(studio::MetadataCache::instance()->resolveMetadata(QString::fromStdString(path)));
        }
        // t1 closes the first measurement and opens the second, so the two sums share no time.
        const auto t1 = Clock::now();
        for (const std::string& path : paths) {
            benchmark::DoNotOptimize(
                vel_testing::RunProgram({"ffprobe", "-v", "error", "-show_format", "-show_streams", path}));
        }
        const auto t2 = Clock::now();
        resolveSeconds += Seconds(t1 - t0);
        probeSeconds += Seconds(t2 - t1);
    }
    const double n = double(state.iterations());
    // Each figure is for a round of all fifty files, not for one file.
    state.counters["resolve_ms"] = resolveSeconds / n * 1000;
    state.counters["ffprobe_ms"] = probeSeconds / n * 1000;
    // Below 1 the resolver is faster: 200 ms against 1000 ms gives 0.2.
    state.counters["resolve_over_ffprobe"] = resolveSeconds / probeSeconds;
}
// The benchmark's own time column spans the whole loop body, copies and ffprobe included; the
// counters hold the separate figures.
BENCHMARK(BM_ResolveFiftyFilesColdVsFfprobe)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SnapshotOfA5760PairVsFfmpeg(benchmark::State& state) {
    static vel_testing::TempDir dir;
    static const std::vector<std::string> pair = Make(dir, "pair", "Velmora ARC", 5760, 2880, true, 2.0);
    const int64_t timeMs = 1000;
    double snapshotSeconds = 0, ffmpegSeconds = 0;
    for (auto _ : state) {
        cv::Mat image;
        const auto t0 = Clock::now();
        // Only the second path of the pair is passed, yet the picture must come out at the full
        // 5760x2880, which the check below enforces.
        studio::util::Helpers::getSnapshot(QString::fromStdString(pair[1]), image, timeMs);
        const auto t1 = Clock::now();
        if (image.cols != 5760 || image.rows != 2880) std::abort();
        // ffmpeg runs once per file, so ffmpeg_ms is the sum of two processes. Its -ss 1 is the
        // same moment as timeMs, and -y lets the second run overwrite the first one's output.
        for (const std::string& file : pair) {
            benchmark::DoNotOptimize(
                vel_testing::RunProgram({"ffmpeg", "-v", "error", "-ss", "1", "-i", file, "-frames:v", "1", "-pix_fmt",
                                         "bgr24", "-f", "rawvideo", "-y", dir.File("frame.raw")}));
        }
        const auto t2 = Clock::now();
        snapshotSeconds += Seconds(t1 - t0);
        ffmpegSeconds += Seconds(t2 - t1);
    }
    const double n = double(state.iterations());
    state.counters["snapshot_ms"] = snapshotSeconds / n * 1000;
    state.counters["ffmpeg_ms"] = ffmpegSeconds / n * 1000;
    state.counters["snapshot_over_ffmpeg"] = snapshotSeconds / ffmpegSeconds;
}
BENCHMARK(BM_SnapshotOfA5760PairVsFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

// A main of its own, so that a Qt application object exists while the benchmarks run.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
