// The importer plug-in's work on a 3840x1920 clip, each beside its reference in the same run:
//   - a frame scaled to the host's half size (libyuv box filter, as the plug-in does for smaller
//     requests) against swscale's area filter on the same picture;
//   - ten full-size BGRA frames imported through the plug-in by the import tool, against the same
//     frames taken from the media library directly by its own host program (both processes
//     include start-up and the render worker's set-up): the ratio is the plug-in's overhead.
#include <benchmark/benchmark.h>
#include <libyuv/scale_argb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 3840;
constexpr int kHeight = 1920;

double Run(const std::string& command) {
    const auto start = Clock::now();
    if (FILE* pipe = popen((command + " >/dev/null 2>&1").c_str(), "r")) pclose(pipe);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A one-second 3840x1920 clip of the footage generator, made once per run.
const std::string& Folder() {
    static const std::string folder = [] {
        const std::string dir = (std::filesystem::temp_directory_path() / "importer_bench_clip").string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir + "/made");
        Run(std::string(VEL_MAKE_FOOTAGE) + " --out " + dir + "/made --size 3840x1920 --duration 1");
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/made")) {
            std::filesystem::rename(entry.path(), dir + "/clip.velv");
        }
        return dir;
    }();
    return folder;
}

std::vector<uint8_t> Picture() {
    std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < bgra.size(); ++i) bgra[i] = uint8_t((i * 2654435761u) >> 24);
    return bgra;
}

void BM_ScaleHalfLibyuv(benchmark::State& state) {
    const std::vector<uint8_t> src = Picture();
    std::vector<uint8_t> dst(size_t(kWidth / 2) * (kHeight / 2) * 4);
    for (auto _ : state) {
        libyuv::ARGBScale(src.data(), kWidth * 4, kWidth, kHeight, dst.data(), kWidth * 2, kWidth / 2, kHeight / 2,
                          libyuv::kFilterBox);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_ScaleHalfLibyuv)->Unit(benchmark::kMillisecond);

void BM_ScaleHalfSwscale(benchmark::State& state) {
    const std::vector<uint8_t> src = Picture();
    std::vector<uint8_t> dst(size_t(kWidth / 2) * (kHeight / 2) * 4);
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth / 2, kHeight / 2, AV_PIX_FMT_BGRA,
                                         SWS_AREA, nullptr, nullptr, nullptr);
    const uint8_t* srcPlanes[1] = {src.data()};
    const int srcStrides[1] = {kWidth * 4};
    uint8_t* dstPlanes[1] = {dst.data()};
    const int dstStrides[1] = {kWidth * 2};
    for (auto _ : state) {
        sws_scale(context, srcPlanes, srcStrides, 0, kHeight, dstPlanes, dstStrides);
        benchmark::DoNotOptimize(dst.data());
    }
    sws_freeContext(context);
}
BENCHMARK(BM_ScaleHalfSwscale)->Unit(benchmark::kMillisecond);

const char* kTimes = "0,100,200,300,400,500,600,700,800,900";

// Whole runs of a host process, timed by hand.
void TimeRuns(benchmark::State& state, const std::string& command) {
    double total = 0;
    for (auto _ : state) {
        const double seconds = Run(command);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["s_per_run"] = total / double(state.iterations());
}

void BM_TenFramesThroughThePlugin(benchmark::State& state) {
    TimeRuns(state, std::string(VEL_IMPORT_HOST) + " " + VELMORA_IMPORTER + " " + Folder() + " --frames " + kTimes +
                        " --audio 0:1");
}
BENCHMARK(BM_TenFramesThroughThePlugin)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TenFramesFromTheLibrary(benchmark::State& state) {
    std::string command = std::string(VELMEDIA_HOST) + " " + VELMEDIA_LIBRARY + " open=" + Folder() + "/clip.velv";
    for (int ms = 0; ms < 1000; ms += 100) command += " bgra=" + std::to_string(ms) + "=/dev/null";
    TimeRuns(state, command);
}
BENCHMARK(BM_TenFramesFromTheLibrary)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
