// Where a frame's time goes on the export and preview paths: 5760x2880 dual-fisheye YUV420P frames
// through the flat stitch into a 5760x2880 panorama read back as YUV420P (the export), and through
// the sphere model into a 1280x720 view read back as RGBA (the preview), the latter also from
// 3840x1920 frames. Each stage is timed up to glFinish, so the software renderer's work lands in
// the stage that caused it:
//   upload_ms   the group uploaded by the sequence source
//   convert_ms  the renderer's frame-group preparation (YUV to RGB where the model needs it)
//   draw_ms     the model drawn into the offscreen render's own target, resolve included
//   read_ms     the read-back into the sample, conversion included
// The flat stitch runs four times: converted by the GPU's pass; converted on the CPU during the
// upload (software rasterizer only); with the stabiliser's per-frame grid, so converted and drawn
// by GL; and that grid as the exports have it, drawn on the CPU from the decoded picture, whose
// upload waits for a draw that never needs it (draw_ms 0, the stitch in read_ms). The exports' grid
// with the bottom logo on runs twice more: blended over the CPU's stitch, and drawn by GL with the
// picture uploaded (what an export with the logo cost before the CPU took the logo).
// The CPU's variants run once with the body the process takes and once with each SIMD body of the
// CPU stitch and conversion forced (portable, sse, avx2; those the processor lacks are skipped).
// Beside them, total_ms of the whole frame and, in the same run, ffmpeg's v360 on the same frames.
// Run: QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" ./stitch_passes_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../common/RawVideoFrames.h"
#include "CameraModel/CameraController.h"
#include "CameraModel/FisheyeModel.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gl/glLoader.h"
#include "Media/RenderFrameGroup.h"
#include "Media/TextureLoader/OpenGLRgbTextureFrame.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "RenderModel/SphereRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "Source/ImageAsset.h"
#include "Source/SequenceSource.h"
#include "Stabilization/SequenceStabilizer.h"
#include "StitchBenchSupport.h"
#include "editor2/MediaSample.h"
#include "knife/SimdDispatch.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench_stitch::kWidth;

constexpr int kFrames = 4;
constexpr int kFfmpegLoops = 2;
constexpr int kBodyOfTheProcess = -1;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A camera held at a slight tilt, so that the per-frame grid is the stabilised one.
class TiltedStabilizer : public kelrender::SequenceStabilizer {
public:
    TiltedStabilizer() : kelrender::SequenceStabilizer(nullptr, nullptr, nullptr, 0, 8) {}
    glm::quat GetRotation(double) override { return glm::quat(glm::vec3(0.05f, 0.2f, -0.1f)); }
    glm::mat4 GetRotationMatrix(double time) override { return glm::mat4_cast(GetRotation(time)); }
    double MapTime(double frameTimeMs) override { return frameTimeMs; }
};

// An opaque 256x256 logo as a PPM file's bytes.
std::shared_ptr<kelrender::ImageAsset> Logo() {
    const std::string header = "P6\n256 256\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (int i = 0; i < 256 * 256; ++i) bytes.insert(bytes.end(), {uint8_t(200), uint8_t(40 + i % 97), uint8_t(40)});
    return std::make_shared<kelrender::ImageAsset>(bytes);
}

struct Stages {
    double upload = 0, convert = 0, draw = 0, read = 0, total = 0;
};

void BM_StitchPasses(benchmark::State& state) {
    const bool sphere = state.range(0) != 0;
    const int width = int(state.range(1));
    // 0 GPU conversion, 1 CPU conversion, 2 the per-frame grid drawn by GL, 3 that grid drawn on the CPU,
    // 4 that grid with the logo drawn on the CPU, 5 the grid with the logo drawn by GL.
    const int variant = int(state.range(2));
    // The SIMD body of the CPU's work: kBodyOfTheProcess or a body forced.
    const int body = int(state.range(3));
    if (body != kBodyOfTheProcess &&
        knife::SimdDispatch::ForceForTesting(knife::SimdBody(body)) != knife::SimdBody(body)) {
        knife::SimdDispatch::ClearForTesting();
        state.SkipWithError("the processor lacks the body");
        return;
    }
    struct Unforce {
        ~Unforce() { knife::SimdDispatch::ClearForTesting(); }
    } unforce;
    const bool cpuConversion = variant != 0;
    const bool perFrameGrid = variant >= 2;
    const bool deferred = variant == 3 || variant == 4;
    const int height = width / 2;
    const int outWidth = sphere ? 1280 : width;
    const int outHeight = sphere ? 720 : height;
    const AVPixelFormat format = AV_PIX_FMT_YUV420P;
    const std::string raw = bench_stitch::MakeDualFisheyeFrames("passes-bench", format, kFrames, width, height);
    const auto frames = raw.empty() ? std::vector<std::shared_ptr<AVFrame>>()
                                    : bench_raw::ReadRawFrames(raw, format, width, height, kFrames);
    auto lenses = kelrender::FisheyeModel::CreateFromOffset(bench_stitch::LensOffset(width, height));
    if (int(frames.size()) != kFrames || !lenses) {
        state.SkipWithError("no input frames or lens model");
        return;
    }
    Oryol::OffscreenEnv env;
    if (!env.IsValid()) {
        state.SkipWithError("no offscreen environment");
        return;
    }
    std::shared_ptr<kelrender::RenderModel> model;
    if (sphere) {
        auto view = std::make_shared<kelrender::SphereRenderModel>(
            kelrender::RenderModelType::SphereStitching(lenses, true, kelrender::ImageLayout::HORIZONTAL_MERGED, 0),
            kelrender::CameraControllerFactory::GetDefault());
        kelrender::ICameraController& controller = *view->GetCameraController();
        controller.Lock();
        controller.SetViewMode(kelrender::SphereViewMode::Center(false));
        controller.Unlock();
        model = view;
    } else {
        auto flat = std::make_shared<kelrender::PlaneStitchingRenderModel>(kelrender::RenderModelType::PlaneStitching(
            lenses, perFrameGrid, kelrender::ImageLayout::HORIZONTAL_MERGED, 0));
        if (perFrameGrid) {
            flat->SetStabilizer(std::make_shared<TiltedStabilizer>());
            flat->SetStabilizationEnabled(true);
        }
        if (variant >= 4) {
            flat->SetLogoImage(Logo());
            flat->SetLogoSize(0.25f * 1.5707964f);
            flat->SetLogoPosition(glm::vec3(0.0f, -1.0f, 0.0f));
            flat->SetLogoEnabled(true);
        }
        model = flat;
    }
    kelrender::SequenceSource source(0);
    source.appContext = env.appContext;
    source.SetCpuConversion(cpuConversion);
    source.SetDeferredUpload(deferred);
    source.Prepare();
    kelrender::OffscreenRender offscreen(outWidth, outHeight, true);
    offscreen.Init(env.appContext, nullptr);
    offscreen.SetRootRenderModel(model);
    auto sample = std::make_shared<vel::MediaSample>(
        kelrender::AllocVideoFrame(sphere ? AV_PIX_FMT_RGBA : AV_PIX_FMT_YUV420P, outWidth, outHeight, 0));

    Stages sum;
    size_t next = 0;
    int64_t cpuConverted = 0;
    const double cpuBefore = bench_raw::CpuMs(RUSAGE_SELF);
    for (auto _ : state) {
        auto group = std::make_shared<vel::VideoSampleGroup>(
            std::vector<std::shared_ptr<vel::MediaSample>>{std::make_shared<vel::MediaSample>(frames[next])});
        next = (next + 1) % frames.size();
        const Clock::time_point t0 = Clock::now();
        source.QueueSampleGroup(group);
        if (!source.CheckUpdate()) {
            state.SkipWithError("the group did not load");
            break;
        }
        source.Update();
        glFinish();
        const Clock::time_point t1 = Clock::now();
        // A picture converted on the CPU is loaded as RGBA.
        const std::shared_ptr<kelrender::RenderFrameGroup> loaded = source.GetRenderFrameGroup();
        cpuConverted += loaded && !loaded->GetFrames().empty() &&
                        std::dynamic_pointer_cast<kelrender::OpenGLRgbTextureFrame>(
                            loaded->GetFrames()[0]->GetTextureFrame()) != nullptr;
        offscreen.UpdateFrameGroup(source.GetRenderFrameGroup());
        glFinish();
        const Clock::time_point t2 = Clock::now();
        offscreen.Draw();
        glFinish();
        const Clock::time_point t3 = Clock::now();
        if (!offscreen.ReadBack(sample)) {
            state.SkipWithError("read-back failed");
            break;
        }
        const Clock::time_point t4 = Clock::now();
        benchmark::DoNotOptimize(sample->GetFrame()->data[0]);
        sum.upload += Ms(t1 - t0);
        sum.convert += Ms(t2 - t1);
        sum.draw += Ms(t3 - t2);
        sum.read += Ms(t4 - t3);
        sum.total += Ms(t4 - t0);
        state.SetIterationTime(Ms(t4 - t0) / 1000.0);
    }
    const double cpuMs = bench_raw::CpuMs(RUSAGE_SELF) - cpuBefore;
    source.ReleaseResources();
    // The offscreen render draws with GL where the CPU cannot stitch: each frame went the way its
    // label says, or the run is no figure.
    const int64_t cpuStitches = deferred ? int64_t(state.iterations()) : 0;
    if (!state.error_occurred() && cpuConverted != (cpuConversion ? int64_t(state.iterations()) : 0)) {
        state.SkipWithError(("the CPU converted " + std::to_string(cpuConverted) + " of " +
                             std::to_string(state.iterations()) + " frames")
                                .c_str());
        return;
    }
    if (!state.error_occurred() && offscreen.GetCpuStitchCount() != cpuStitches) {
        state.SkipWithError(("the CPU stitched " + std::to_string(offscreen.GetCpuStitchCount()) + " of " +
                             std::to_string(state.iterations()) + " frames, " + std::to_string(cpuStitches) +
                             " expected")
                                .c_str());
        return;
    }
    std::string filter;
    if (sphere) {
        const double h = 2.0 * std::atan(double(outWidth) / outHeight) * 180.0 / M_PI;
        filter = "v360=dfisheye:flat:ih_fov=190:iv_fov=190:v_fov=90:h_fov=" + std::to_string(h) +
                 ":w=" + std::to_string(outWidth) + ":h=" + std::to_string(outHeight) + ",format=rgba";
    } else {
        filter = "v360=dfisheye:e:ih_fov=190:iv_fov=190,format=yuv420p";
    }
    double ffmpegCpuMs = 0;
    const double ffmpegFps =
        bench_raw::FfmpegFps(raw, format, width, height, kFrames, kFfmpegLoops, filter, &ffmpegCpuMs);
    std::filesystem::remove(raw);
    const double n = double(state.iterations());
    if (n > 0) {
        state.counters["upload_ms"] = sum.upload / n;
        state.counters["convert_ms"] = sum.convert / n;
        state.counters["draw_ms"] = sum.draw / n;
        state.counters["read_ms"] = sum.read / n;
        state.counters["total_ms"] = sum.total / n;
        state.counters["fps"] = 1000.0 * n / sum.total;
        state.counters["ffmpeg_fps"] = ffmpegFps;
        // CPU per frame of all threads, the rasterizer's too: what the stitch takes from an export's encoder.
        state.counters["cpu_ms"] = cpuMs / n;
        state.counters["ffmpeg_cpu_ms"] = ffmpegCpuMs;
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    static const char* const kVariants[] = {"", ", converted on the CPU", ", per-frame grid drawn by GL",
                                            ", per-frame grid drawn on the CPU",
                                            ", per-frame grid and logo drawn on the CPU",
                                            ", per-frame grid and logo drawn by GL"};
    const std::string simd = variant == 1 || variant == 3 || variant == 4
                                 ? std::string(", ") + knife::SimdDispatch::Name(knife::SimdDispatch::Body())
                                 : std::string();
    state.SetLabel(sphere ? size + " to a sphere view 1280x720 RGBA"
                          : "flat stitch " + size + " YUV420P" + kVariants[variant] + simd);
}
// The CPU's variants with each body forced after the one the process takes.
void StitchPassesArgs(benchmark::internal::Benchmark* b) {
    const auto cpu = [b](int width, int variant) {
        for (const int body : {kBodyOfTheProcess, 0, 1, 2}) b->Args({0, width, variant, body});
    };
    b->Args({0, kWidth, 0, kBodyOfTheProcess});
    cpu(kWidth, 1);
    b->Args({0, kWidth, 2, kBodyOfTheProcess});
    cpu(kWidth, 3);
    b->Args({0, 3840, 2, kBodyOfTheProcess});
    cpu(3840, 3);
    cpu(3840, 4);
    b->Args({0, 3840, 5, kBodyOfTheProcess});
    b->Args({1, kWidth, 0, kBodyOfTheProcess});
    b->Args({1, 3840, 0, kBodyOfTheProcess});
}
BENCHMARK(BM_StitchPasses)
    ->Apply(StitchPassesArgs)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) { return bench_stitch::RunBenchmarks(argc, argv); }
