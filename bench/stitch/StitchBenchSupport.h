// What the stitching benchmarks share: full-size dual-fisheye input (raw frames of ffmpeg's moving
// test picture turned into two 190-degree lenses side by side, and the lens offset that describes
// them), the timed step of one loaded group drawn and read back, and the reported rates.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QGuiApplication>

#include "Core/GLTurn.h"
#include "Core/private/qt/qtPlatform.h"
#include "Renderer/OffscreenRender.h"
#include "Source/SequenceSource.h"
#include "editor2/MediaSample.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace bench_stitch {

constexpr int kWidth = 5760;
constexpr int kHeight = 2880;
// Two 190-degree lenses side by side, each circle filling its half.
constexpr char kOffset[] =
    "2_1440.000_1440.000_1440.000_0.000_0.000_0.000_1440.000_4320.000_1440.000_0.000_0.000_0.000_5760_2880_1028";

// The same two lenses in a picture of width x height (twice as wide as high).
inline std::string LensOffset(int width, int height) {
    const std::string r = std::to_string(height / 2) + ".000";
    const std::string right = std::to_string(width - height / 2) + ".000";
    return "2_" + r + "_" + r + "_" + r + "_0.000_0.000_0.000_" + r + "_" + right + "_" + r + "_0.000_0.000_0.000_" +
           std::to_string(width) + "_" + std::to_string(height) + "_1028";
}

// `count` pictures of width x height, raw in the format, in a temporary file named after `tag`;
// empty on failure.
inline std::string MakeDualFisheyeFrames(const std::string& tag, AVPixelFormat format, int count, int width = kWidth,
                                         int height = kHeight) {
    const std::string path =
        (std::filesystem::temp_directory_path() / (tag + "-" + std::string(av_get_pix_fmt_name(format)) + ".yuv"))
            .string();
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=" + std::to_string(width) + "x" +
                                std::to_string(height) + ":r=30 -frames:v " + std::to_string(count) +
                                " -vf v360=e:dfisheye:h_fov=190:v_fov=190,format=" + av_get_pix_fmt_name(format) +
                                " -f rawvideo '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// The source's loaded group drawn offscreen and read back into `rgba`; false (and the state's error)
// when the read-back fails.
inline bool DrawLoadedGroup(benchmark::State& state, kelrender::SequenceSource& source,
                            kelrender::OffscreenRender& offscreen, const std::shared_ptr<vel::MediaSample>& rgba) {
    // In the GL turn, as a render thread's frame: the loader's uploads wait for it.
    const Oryol::GLTurn turn;
    source.Update();
    offscreen.UpdateFrameGroup(source.GetRenderFrameGroup());
    if (!offscreen.RenderToSample(rgba)) {
        state.SkipWithError("read-back failed");
        return false;
    }
    benchmark::DoNotOptimize(rgba->GetFrame()->data[0]);
    return true;
}

// gpu_fps over the timed iterations, ffmpeg_fps and their ratio.
inline void ReportRates(benchmark::State& state, double gpuSeconds, double ffmpegFps) {
    const double n = double(state.iterations());
    if (n <= 0 || gpuSeconds <= 0) return;
    const double gpuFps = n / gpuSeconds;
    state.counters["gpu_fps"] = gpuFps;
    state.counters["ffmpeg_fps"] = ffmpegFps;
    state.counters["gpu_per_ffmpeg"] = ffmpegFps > 0 ? gpuFps / ffmpegFps : 0;
}

// The benchmarks' main: offscreen GL needs the Qt GUI application.
inline int RunBenchmarks(int argc, char** argv) {
    Oryol::PlatformPreSetup();
    QGuiApplication app(argc, argv);
    Oryol::PlatformSetup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_stitch
