// The template blend of one dual-fisheye frame into an equirectangular panorama of the frame's
// size (3840 x 1920 and 5760 x 2880), BGR and NV12, with the 800 x 400 template and with the
// template at output size, against `ffmpeg -vf v360=dfisheye:e` (the lens field of view, same
// output size) on the same uncompressed frame, repeated, in the same run. Reports both frame
// rates and ours over ffmpeg's; the goal is at least 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderNV12/TemplateBlenderNV12.h"
#include "DualFisheyeFrame.h"
#include "PanoramaBuffers.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "calibration/LensModel.h"
#include "footage/CameraTable.h"
#include "footage/FisheyeRenderer.h"
#include "footage/LensRig.h"
#include "footage/Scene.h"
#include "llog/llog.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFfmpegFrames = 30;

using Frame = bench_frames::DualFisheyeFrame;
using bench_frames::FrameOfWidth;

// ffmpeg's frames per second over kFfmpegFrames copies of the raw frame, with its own filter
// thread count (0) or the given one; 0 when it fails.
double FfmpegFps(const Frame& f, bool nv12, int filterThreads) {
    vel_testing::TempDir dir;
    const std::string path = dir.File("frame.raw");
    bench_frames::WriteRawFrame(f, nv12, path);
    const std::string size = std::to_string(f.bgr.cols) + "x" + std::to_string(f.bgr.rows);
    const std::string filter = bench_frames::V360Filter(f);
    const auto start = Clock::now();
    int code = 0;
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error"};
    if (filterThreads > 0) argv.insert(argv.end(), {"-filter_threads", std::to_string(filterThreads)});
    argv.insert(argv.end(), {"-stream_loop", std::to_string(kFfmpegFrames - 1), "-f", "rawvideo", "-pix_fmt",
                             nv12 ? "nv12" : "bgr24", "-s", size, "-i", path, "-vf", filter, "-f", "null", "-"});
    vel_testing::RunProgram(argv, &code);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return code == 0 ? kFfmpegFrames / seconds : 0.0;
}

// Arguments: output width, NV12 (1) or BGR (0), template at output size (1) or 800 x 400 (0).
void BM_TemplateBlend(benchmark::State& state) {
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    const int width = static_cast<int>(state.range(0));
    const bool nv12 = state.range(1) != 0;
    const bool fullTemplate = state.range(2) != 0;
    const Frame& f = FrameOfWidth(width);
    std::unique_ptr<vel::TemplateBlenderImpl> blender;
    if (nv12) {
        blender = std::make_unique<vel::TemplateBlenderNV12>();
    } else {
        blender = std::make_unique<vel::TemplateBlenderBGR>();
        blender->setBlendType(0);
    }
    if (fullTemplate) blender->setPanoramaSize(width, width / 2);
    if (blender->setup(f.offset) != 0) {
        state.SkipWithError("setup failed");
        return;
    }
    bench_frames::PanoramaBuffers buffers(f, nv12);
    double seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        buffers.blendOnHost(*blender);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++frames;
    }
    const double ours = frames / seconds;
    const double theirs = FfmpegFps(f, nv12, 0);
    // The blend runs 8 threads; ffmpeg's filter as many as the machine has, and 8 beside it.
    const double theirs8 = FfmpegFps(f, nv12, 8);
    state.counters["fps"] = ours;
    state.counters["ffmpeg_fps"] = theirs;
    state.counters["ours_over_ffmpeg"] = theirs > 0 ? ours / theirs : 0;
    state.counters["ffmpeg8_fps"] = theirs8;
    state.counters["ours_over_ffmpeg8"] = theirs8 > 0 ? ours / theirs8 : 0;
    if (theirs == 0) state.SkipWithError("ffmpeg v360 failed");
}

BENCHMARK(BM_TemplateBlend)
    ->ArgNames({"width", "nv12", "full_template"})
    ->ArgsProduct({{3840, 5760}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
