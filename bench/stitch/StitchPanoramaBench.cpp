// The equirectangular export of one frame group at 5760x2880: dual-fisheye frames (NV12 and
// YUV420P, as decoders deliver them) queued on a sequence source, stitched by the flat stitching
// model into an offscreen render and read back as RGBA. Beside it, in the same run, the ffmpeg
// command turns the same raw frames into a panorama (-vf v360=dfisheye:e). Reported: gpu_fps,
// ffmpeg_fps and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CameraModel/FisheyeModel.h"
#include "../common/RawVideoFrames.h"
#include "StitchBenchSupport.h"
#include "Gfx/OffscreenEnv.h"
#include "Media/RenderFrameGroup.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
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

using bench_stitch::kHeight;
using bench_stitch::kOffset;
using bench_stitch::kWidth;
constexpr int kFrames = 4;
constexpr int kFfmpegLoops = 4;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::vector<std::shared_ptr<AVFrame>> ReadFrames(const std::string& path, AVPixelFormat format) {
    return bench_raw::ReadRawFrames(path, format, kWidth, kHeight, kFrames);
}

// Frames per second of the ffmpeg command stitching the raw frames to an RGBA panorama.
double FfmpegFps(const std::string& path, AVPixelFormat format) {
    return bench_raw::FfmpegFps(path, format, kWidth, kHeight, kFrames, kFfmpegLoops,
                                "v360=dfisheye:e:ih_fov=190:iv_fov=190,format=rgba");
}

void BM_StitchPanorama(benchmark::State& state) {
    const AVPixelFormat format = state.range(0) == 0 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    const std::string raw = bench_stitch::MakeDualFisheyeFrames("stitch-bench", format, kFrames);
    const std::vector<std::shared_ptr<AVFrame>> frames = raw.empty() ? decltype(frames)() : ReadFrames(raw, format);
    if (int(frames.size()) != kFrames) {
        state.SkipWithError("the ffmpeg command made no frames");
        return;
    }
    auto model = kelrender::FisheyeModel::CreateFromOffset(kOffset);
    if (!model) {
        state.SkipWithError("the lens offset does not parse");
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
    offscreen.SetRootRenderModel(std::make_shared<kelrender::PlaneStitchingRenderModel>(
        kelrender::RenderModelType::PlaneStitching(model, false, kelrender::ImageLayout::HORIZONTAL_MERGED, 0)));
    auto rgba = std::make_shared<vel::MediaSample>(kelrender::AllocVideoFrame(AV_PIX_FMT_RGBA, kWidth, kHeight, 0));

    double gpuSeconds = 0;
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
        if (!bench_stitch::DrawLoadedGroup(state, source, offscreen, rgba)) break;
        const double seconds = Seconds(Clock::now() - start);
        gpuSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    source.ReleaseResources();
    const double ffmpegFps = FfmpegFps(raw, format);
    std::filesystem::remove(raw);
    bench_stitch::ReportRates(state, gpuSeconds, ffmpegFps);
    state.SetLabel(std::string(av_get_pix_fmt_name(format)) + " dual fisheye " + std::to_string(kWidth) + "x" +
                   std::to_string(kHeight) + " to a panorama");
}
BENCHMARK(BM_StitchPanorama)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) { return bench_stitch::RunBenchmarks(argc, argv); }
