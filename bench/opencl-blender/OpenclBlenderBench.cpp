// The OpenCL template blend of one dual-fisheye frame into an equirectangular panorama of the
// frame's size (3840 x 1920 and 5760 x 2880), BGR and NV12, with the 800 x 400 template, beside
// the CPU template blend and `ffmpeg -vf v360=dfisheye:e` on the same frame in the same run. Every
// timed frame goes from host memory to a panorama in host memory (upload, blend, read back).
// The first OpenCL frame, which builds the blend program, is reported apart; the slowest later
// frame shows that no later frame builds it again. Run with OPENCV_OPENCL_DEVICE=:CPU: for PoCL;
// OPENCV_OPENCL_CACHE_ENABLE=false and POCL_KERNEL_CACHE=0 keep the on-disk program caches of
// OpenCV and PoCL out, so that the first frame shows the build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/imgproc.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderNV12/TemplateBlenderNV12.h"
#include "DualFisheyeFrame.h"
#include "PanoramaBuffers.h"
#include "RawVideoFrames.h"
#include "TempDir.h"
#include "TemplateBlender/BlenderBGR/OpenclTemplateBlenderBGR.h"
#include "TemplateBlender/BlenderNV12/OpenclTemplateBlenderNV12.h"
#include "llog/llog.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFfmpegFrames = 30;

using Frame = bench_frames::DualFisheyeFrame;
using bench_frames::FrameOfWidth;

// ffmpeg's v360 frames per second over the raw frame, looped.
double FfmpegFps(const Frame& f, bool nv12) {
    vel_testing::TempDir dir;
    const std::string path = dir.File("frame.raw");
    bench_frames::WriteRawFrame(f, nv12, path);
    const std::string filter = bench_frames::V360Filter(f);
    return bench_raw::FfmpegFps(path, nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGR24, f.bgr.cols, f.bgr.rows, 1,
                                kFfmpegFrames, filter);
}

// The CPU template blend's frames per second on the same frame.
double CpuFps(const Frame& f, bool nv12, int frames) {
    std::unique_ptr<vel::TemplateBlenderImpl> blender;
    if (nv12) {
        blender = std::make_unique<vel::TemplateBlenderNV12>();
    } else {
        blender = std::make_unique<vel::TemplateBlenderBGR>();
        blender->setBlendType(0);
    }
    if (blender->setup(f.offset) != 0) return 0;
    bench_frames::PanoramaBuffers buffers(f, nv12);
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) buffers.blendOnHost(*blender);
    return frames / std::chrono::duration<double>(Clock::now() - start).count();
}

// Arguments: output width, NV12 (1) or BGR (0).
void BM_OpenclTemplateBlend(benchmark::State& state) {
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    if (!cv::ocl::useOpenCL()) {
        state.SkipWithError("no OpenCL device (set OPENCV_OPENCL_DEVICE=:CPU:)");
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const bool nv12 = state.range(1) != 0;
    const Frame& f = FrameOfWidth(width);
    std::unique_ptr<vel::OpenclTemplateBlenderImpl> blender;
    if (nv12) {
        blender = std::make_unique<vel::OpenclTemplateBlenderNV12>();
        blender->setBlendType(7);
    } else {
        blender = std::make_unique<vel::OpenclTemplateBlenderBGR>();
        blender->setBlendType(2);
    }
    const auto setupStart = Clock::now();
    if (blender->setup(f.offset) != 0) {
        state.SkipWithError("setup failed");
        return;
    }
    const double setupMs = std::chrono::duration<double, std::milli>(Clock::now() - setupStart).count();
    // One frame from host memory to a panorama in host memory.
    bench_frames::PanoramaBuffers buffers(f, nv12);
    const auto blendOnce = [&] { return buffers.blendOnDevice(*blender); };
    const auto firstStart = Clock::now();
    if (!blendOnce()) {
        state.SkipWithError("blend failed");
        return;
    }
    const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - firstStart).count();
    double seconds = 0, slowestMs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        blendOnce();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += s;
        slowestMs = std::max(slowestMs, s * 1000);
        ++frames;
    }
    const double ours = frames / seconds;
    const double cpu = CpuFps(f, nv12, std::max<int64_t>(frames, 5));
    const double ffmpeg = FfmpegFps(f, nv12);
    // Google Benchmark calls this function more than once; the first call of each configuration
    // is the one that met the programs unbuilt (setup builds the map kernels, the first frame the
    // blend program), so its figures are the ones kept.
    static std::map<std::pair<int, bool>, std::pair<double, double>> firstCalls;
    const auto& first = firstCalls.emplace(std::make_pair(width, nv12), std::make_pair(setupMs, firstMs)).first->second;
    state.counters["setup_ms"] = first.first;
    state.counters["first_frame_ms"] = first.second;
    state.counters["later_slowest_ms"] = slowestMs;
    state.counters["ocl_fps"] = ours;
    state.counters["cpu_fps"] = cpu;
    state.counters["ffmpeg_fps"] = ffmpeg;
    state.counters["ocl_over_cpu"] = cpu > 0 ? ours / cpu : 0;
    state.counters["ocl_over_ffmpeg"] = ffmpeg > 0 ? ours / ffmpeg : 0;
    if (ffmpeg == 0) state.SkipWithError("ffmpeg v360 failed");
}

BENCHMARK(BM_OpenclTemplateBlend)
    ->ArgNames({"width", "nv12"})
    ->ArgsProduct({{3840, 5760}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
