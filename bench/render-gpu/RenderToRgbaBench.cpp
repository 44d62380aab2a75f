// The export path of one frame group at 5760x2880: queued on a sequence source, uploaded, converted
// to RGB on the GPU, drawn through a plane model into an offscreen render and read back as RGBA.
// Beside it, in the same run, the ffmpeg command converts the same raw frames to RGBA
// (-vf format=rgba). Reported: gpu_fps, ffmpeg_fps and their ratio, and the GPU path's stages.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Gfx/Gfx.h"
#include "../common/RawVideoFrames.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gl/glLoader.h"
#include "Media/RenderFrameGroup.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "RenderModel/PlaneRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "Source/SequenceSource.h"
#include "editor2/MediaSample.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 5760;
constexpr int kHeight = 2880;
constexpr int kFrames = 4;
constexpr int kFfmpegLoops = 8;  // the command converts kFrames x kFfmpegLoops frames

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// kFrames frames of ffmpeg's test picture in the format, raw, in a file of the temporary folder.
std::string MakeRawFrames(AVPixelFormat format) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("render-gpu-bench-" + std::string(av_get_pix_fmt_name(format)) + ".yuv"))
                                 .string();
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=" + std::to_string(kWidth) + "x" +
                                std::to_string(kHeight) + ":r=30 -frames:v " + std::to_string(kFrames) + " -pix_fmt " +
                                av_get_pix_fmt_name(format) + " -f rawvideo '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

std::vector<std::shared_ptr<AVFrame>> ReadRawFrames(const std::string& path, AVPixelFormat format) {
    return bench_raw::ReadRawFrames(path, format, kWidth, kHeight, kFrames);
}

// Frames per second of the ffmpeg command converting the raw frames to RGBA.
double FfmpegFps(const std::string& path, AVPixelFormat format) {
    return bench_raw::FfmpegFps(path, format, kWidth, kHeight, kFrames, kFfmpegLoops, "format=rgba");
}

void BM_RenderToRgba(benchmark::State& state) {
    const AVPixelFormat format = state.range(0) == 0 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    const std::string raw = MakeRawFrames(format);
    const std::vector<std::shared_ptr<AVFrame>> frames = raw.empty() ? decltype(frames)() : ReadRawFrames(raw, format);
    if (int(frames.size()) != kFrames) {
        state.SkipWithError("the ffmpeg command made no frames");
        return;
    }
    Oryol::OffscreenEnv env;
    if (!env.IsValid()) {
        state.SkipWithError("no offscreen environment");
        return;
    }
    kelrender::SequenceSource source(0);
    source.appContext = env.appContext;
    source.Prepare();
    kelrender::OffscreenRender offscreen(kWidth, kHeight, true);
    offscreen.Init(env.appContext, nullptr);
    offscreen.SetRootRenderModel(
        std::make_shared<kelrender::PlaneRenderModel>(kelrender::RenderModelType(kelrender::RenderModelType::PLANE)));
    auto rgba = std::make_shared<vel::MediaSample>(kelrender::AllocVideoFrame(AV_PIX_FMT_RGBA, kWidth, kHeight, 0));

    double gpuSeconds = 0;
    double uploadSeconds = 0;
    double convertSeconds = 0;
    size_t next = 0;
    for (auto _ : state) {
        auto group = std::make_shared<vel::VideoSampleGroup>(
            std::vector<std::shared_ptr<vel::MediaSample>>{std::make_shared<vel::MediaSample>(frames[next])});
        next = (next + 1) % frames.size();
        const Clock::time_point start = Clock::now();
        source.QueueSampleGroup(group);
        if (!source.CheckUpdate()) {
            state.SkipWithError("the group did not load");
            break;
        }
        source.Update();
        const Clock::time_point uploaded = Clock::now();
        offscreen.UpdateFrameGroup(source.GetRenderFrameGroup());
        glFinish();
        const Clock::time_point converted = Clock::now();
        if (!offscreen.RenderToSample(rgba)) {
            state.SkipWithError("read-back failed");
            break;
        }
        const double seconds = Seconds(Clock::now() - start);
        benchmark::DoNotOptimize(rgba->GetFrame()->data[0]);
        gpuSeconds += seconds;
        uploadSeconds += Seconds(uploaded - start);
        convertSeconds += Seconds(converted - uploaded);
        state.SetIterationTime(seconds);
    }
    source.ReleaseResources();
    const double ffmpegFps = FfmpegFps(raw, format);
    std::filesystem::remove(raw);
    const double n = double(state.iterations());
    if (n > 0 && gpuSeconds > 0) {
        const double gpuFps = n / gpuSeconds;
        state.counters["gpu_fps"] = gpuFps;
        state.counters["ffmpeg_fps"] = ffmpegFps;
        state.counters["gpu_per_ffmpeg"] = ffmpegFps > 0 ? gpuFps / ffmpegFps : 0;
        // Where a frame's time goes: upload, GPU conversion, then draw and read-back.
        state.counters["upload_ms"] = uploadSeconds * 1000.0 / n;
        state.counters["convert_ms"] = convertSeconds * 1000.0 / n;
        state.counters["draw_read_ms"] = (gpuSeconds - uploadSeconds - convertSeconds) * 1000.0 / n;
    }
    state.SetLabel(std::string(av_get_pix_fmt_name(format)) + " " + std::to_string(kWidth) + "x" +
                   std::to_string(kHeight) + " to RGBA");
}
BENCHMARK(BM_RenderToRgba)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace
