// The OpenCL seamless blend (match and blend) of one dual-fisheye frame into a panorama of the
// frame's size (3840 x 1920 and 5760 x 2880), BGR and NV12, and the OpenCL colour adjustment's
// per-frame measurement (update) on the tinted fixture, each beside its CPU twin on the same
// input in the same run. OpenCL frames go from host memory to host memory (upload, work, read
// back). Run with OPENCV_OPENCL_DEVICE=:CPU: for PoCL.
#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>

#include "BlenderBGR/SeamlessBlenderBGR.h"
#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderNV12/SeamlessBlenderNV12.h"
#include "DualFisheyeFrame.h"
#include "PanoramaBuffers.h"
#include "SeamlessBlender/BlenderBGR/OpenclSeamlessBlenderBGR.h"
#include "SeamlessBlender/BlenderNV12/OpenclSeamlessBlenderNV12.h"
#include "TemplateBlender/BlenderBGR/OpenclTemplateBlenderBGR.h"
#include "TintedLensFixture.h"
#include "ColorAdjustment/OpenclColorAdjustment.h"
#include "color_adjustment/ColorAdjustment.h"
#include "llog/llog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Seconds per call of `once` over the benchmark's iterations; `frames` gets their count.
template <class F>
double SecondsPerCall(benchmark::State& state, F&& once, int64_t& frames) {
    double seconds = 0;
    frames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        once();
        seconds += Since(start);
        ++frames;
    }
    return seconds / static_cast<double>(frames);
}

// The BGR blenders print each match's time; the report keeps them out.
struct QuietStdout {
    std::ostringstream sink;
    std::streambuf* const console = std::cout.rdbuf(sink.rdbuf());
    ~QuietStdout() { std::cout.rdbuf(console); }
};

// The CPU twin's seconds per frame (match and blend) on the same frame.
double CpuSeconds(const bench_frames::DualFisheyeFrame& f, bool nv12, int frames) {
    std::unique_ptr<vel::SeamlessBlenderImpl> blender;
    if (nv12)
        blender = std::make_unique<vel::SeamlessBlenderNV12>();
    else
        blender = std::make_unique<vel::SeamlessBlenderBGR>();
    const int width = f.bgr.cols;
    blender->setBlenderType(nv12 ? 4 : 0);
    blender->setOutputSize(width, width / 2);
    if (blender->init(f.offset) != 0) return 0;
    bench_frames::PanoramaBuffers buffers(f, nv12);
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) buffers.blendOnHost(*blender);
    return Since(start) / frames;
}

// Arguments: output width, NV12 (1) or BGR (0).
void BM_OpenclSeamlessBlend(benchmark::State& state) {
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    if (!cv::ocl::useOpenCL()) {
        state.SkipWithError("no OpenCL device (set OPENCV_OPENCL_DEVICE=:CPU:)");
        return;
    }
    const QuietStdout quiet;
    const int width = static_cast<int>(state.range(0));
    const bool nv12 = state.range(1) != 0;
    const bench_frames::DualFisheyeFrame& f = bench_frames::FrameOfWidth(width);
    std::unique_ptr<vel::OpenclSeamlessBlenderImpl> blender;
    if (nv12)
        blender = std::make_unique<vel::OpenclSeamlessBlenderNV12>();
    else
        blender = std::make_unique<vel::OpenclSeamlessBlenderBGR>();
    blender->setBlenderType(nv12 ? 7 : 2);
    blender->setOutputSize(width, width / 2);
    if (blender->init(f.offset) != 0) {
        state.SkipWithError("init failed");
        return;
    }
    bench_frames::PanoramaBuffers buffers(f, nv12);
    const auto blendOnce = [&] { return buffers.blendOnDevice(*blender); };
    if (!blendOnce()) {  // builds the programs
        state.SkipWithError("blend failed");
        return;
    }
    int64_t frames = 0;
    const double ours = SecondsPerCall(state, blendOnce, frames);
    const double cpu = CpuSeconds(f, nv12, static_cast<int>(std::max<int64_t>(frames, 3)));
    state.counters["ocl_ms"] = ours * 1e3;
    state.counters["cpu_ms"] = cpu * 1e3;
    state.counters["cpu_over_ocl"] = cpu / ours;
}

template <class Blender>
struct ColourProbe : Blender {
    using Blender::colorAdjuster;
};

// Argument: template width. The OpenCL code-2 blender's colour measurement of the tinted frame
// beside the CPU code-0 blender's (gain maps) on the same frame.
void BM_OpenclCompensate(benchmark::State& state) {
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    if (!cv::ocl::useOpenCL()) {
        state.SkipWithError("no OpenCL device (set OPENCV_OPENCL_DEVICE=:CPU:)");
        return;
    }
    static const vel_testing::TintedLensFrame fixture = vel_testing::MakeTintedLensFrame();
    const int width = static_cast<int>(state.range(0));
    ColourProbe<vel::OpenclTemplateBlenderBGR> gpu;
    gpu.setBlendType(2);
    gpu.setPanoramaSize(width, width / 2);
    gpu.setColorAdjustment(true);
    ColourProbe<vel::TemplateBlenderBGR> cpu;
    cpu.setBlendType(0);
    cpu.setPanoramaSize(width, width / 2);
    cpu.setColorAdjustment(true);
    if (gpu.setup(fixture.offsetText) != 0 || cpu.setup(fixture.offsetText) != 0 || !gpu.colorAdjuster ||
        !cpu.colorAdjuster) {
        state.SkipWithError("setup failed");
        return;
    }
    cv::UMat device;
    cv::Mat gains;
    const auto once = [&] {
        fixture.tinted.copyTo(device);
        const int code = gpu.colorAdjuster->update({device, device});
        cv::UMat stack;
        gpu.colorAdjuster->getGainMap(stack);
        stack.copyTo(gains);
        return code == 0;
    };
    if (!once()) {
        state.SkipWithError("update failed");
        return;
    }
    int64_t frames = 0;
    const double ours = SecondsPerCall(state, once, frames);
    std::vector<cv::Mat> frameList{fixture.tinted, fixture.tinted};
    const int cpuFrames = static_cast<int>(std::max<int64_t>(frames, 5));
    const auto start = Clock::now();
    for (int i = 0; i < cpuFrames; ++i) cpu.colorAdjuster->update(frameList);
    const double cpuSeconds = Since(start) / cpuFrames;
    state.counters["ocl_ms"] = ours * 1e3;
    state.counters["cpu_ms"] = cpuSeconds * 1e3;
    state.counters["cpu_over_ocl"] = cpuSeconds / ours;
}

BENCHMARK(BM_OpenclSeamlessBlend)
    ->ArgNames({"width", "nv12"})
    ->ArgsProduct({{3840, 5760}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OpenclCompensate)
    ->ArgName("template_width")
    ->Arg(800)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
