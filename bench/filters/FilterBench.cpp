// Colour filters on a 3840x1920 frame: milliseconds per frame for skin smoothing at level 5, one
// look (Amaro: three look-up images) and sharpening, each drawn into an offscreen pass and
// finished on the GPU. Beside them, in the same run, the ffmpeg command sharpens the same frame
// with the same kernel (convolution); reported: gpu_ms, ffmpeg_sharpen_ms and their ratio.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../common/RawVideoFrames.h"
#include "Core/private/qt/qtPlatform.h"
#include "Filters/FilterAssetMaker.h"
#include "Filters/FilterObjectFactory.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gl/glLoader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 3840;
constexpr int kHeight = 1920;
constexpr int kFfmpegLoops = 8;
// Picked by the benchmark's argument: 0, 1 and 2 in the registration below follow this order. The
// names go to the factory as they stand.
const char* const kFilters[] = {"Beautify5", "Amaro", "Sharpen"};

std::string Temp(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

// One frame of ffmpeg's test picture, raw RGBA.
std::string MakeRawFrame() {
    const std::string path = Temp("filter-bench.rgba");
    // -y overwrites the picture left by an earlier call, since the path is fixed. An exit status
    // other than zero gives an empty path, which BM_Filter reports as an error.
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=" + std::to_string(kWidth) + "x" +
                                std::to_string(kHeight) + ":r=30 -frames:v 1 -pix_fmt rgba -f rawvideo '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// Milliseconds per frame of the ffmpeg command's sharpen (the filter's kernel at sharpness 1).
double FfmpegSharpenMs(const std::string& raw) {
    // The weights add up to 1 (5 - 4), so a flat area keeps its value: 5 * 100 - 4 * 100 = 100.
    // gbrp holds each colour in a plane of its own, hence the same kernel for planes 0, 1 and 2.
    const std::string k = "'0 -1 0 -1 5 -1 0 -1 0'";
    const double fps = bench_raw::FfmpegFps(raw, AV_PIX_FMT_RGBA, kWidth, kHeight, 1, kFfmpegLoops,
                                            "\"format=gbrp,convolution=0m=" + k + ":1m=" + k + ":2m=" + k + "\"");
    // 25 fps gives 40 ms. A rate of zero or less gives 0, which then shows as a ratio of 0.
    return fps > 0 ? 1000.0 / fps : 0.0;
}

void BM_Filter(benchmark::State& state) {
    const char* name = kFilters[state.range(0)];
    const std::string raw = MakeRawFrame();
    const auto frames = raw.empty() ? std::vector<std::shared_ptr<AVFrame>>()
                                    : bench_raw::ReadRawFrames(raw, AV_PIX_FMT_RGBA, kWidth, kHeight, 1);
    // Guards frames[0] below; an empty raw path also ends up here, as an empty vector.
    if (frames.size() != 1) {
        state.SkipWithError("the ffmpeg command made no frame");
        return;
    }
    const std::string assets = Temp("filter-bench-assets");
    if (!kelrender::FilterAssetMaker::WriteAll(assets, false)) {
        state.SkipWithError("no filter images");
        return;
    }
    // The asset root is set before the factory creates the filter.
    kelrender::FilterObject::SetAssetRoot(assets);
    // Declared before the filter, so that at the end of the function this reference to the filter
    // goes first, with the environment still there.
    Oryol::OffscreenEnv env;
    if (!env.IsValid()) {
        state.SkipWithError("no offscreen environment");
        return;
    }
    Oryol::Gfx* gfx = env.gfx();
    Oryol::TextureSetup ts = Oryol::TextureSetup::FromPixelData2D(kWidth, kHeight, 1, Oryol::PixelFormat::RGBA8);
    ts.Sampler.MinFilter = Oryol::TextureFilterMode::Linear;
    ts.Sampler.MagFilter = Oryol::TextureFilterMode::Linear;
    ts.Sampler.WrapU = Oryol::TextureWrapMode::ClampToEdge;
    ts.Sampler.WrapV = Oryol::TextureWrapMode::ClampToEdge;
    ts.ImageData.Sizes[0][0] = kWidth * kHeight * 4;
    // The upload is one block of 3840 * 1920 * 4 = 29,491,200 bytes, so the frame's rows must
    // follow each other without padding.
    const Oryol::Id input = gfx->CreateTexture(ts, frames[0]->data[0], kWidth * kHeight * 4);
    const Oryol::Id target = gfx->CreateTexture(Oryol::TextureSetup::RenderTarget2D(kWidth, kHeight));
    const Oryol::Id pass = gfx->CreatePass(Oryol::PassSetup::From(target));

    const std::shared_ptr<kelrender::FilterObject> filter = kelrender::FilterObjectFactory::Create(name);
    filter->SetAppContext(env.appContext);
    filter->SetInputTextures({input});
    const glm::vec4 viewport(0, 0, kWidth, kHeight);
    filter->Render(viewport, {pass});  // warm-up: programs compiled, textures resident
    glFinish();

    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        filter->Render(viewport, {pass});
        // Waits until the GPU is done; without it the clock would mostly measure how long it takes
        // to submit the commands.
        glFinish();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Comes after the clock is read, so the frame's bookkeeping isn't part of the result.
        gfx->CommitFrameWithoutPresent();
        total += seconds;
        // UseManualTime takes the iteration's time from here, in seconds.
        state.SetIterationTime(seconds);
    }
    const double gpuMs = total * 1000.0 / double(state.iterations());
    // Runs once after the loop, outside the measured time. It sharpens whichever filter was
    // chosen, so only the "Sharpen" row compares like with like.
    const double ffmpegMs = FfmpegSharpenMs(raw);
    state.counters["gpu_ms"] = gpuMs;
    state.counters["ffmpeg_sharpen_ms"] = ffmpegMs;
    // Above 1 the GPU is faster: 40 ms against 5 ms gives 8.
    state.counters["ffmpeg_per_gpu"] = gpuMs > 0 ? ffmpegMs / gpuMs : 0;
    state.SetLabel(std::string(name) + " " + std::to_string(kWidth) + "x" + std::to_string(kHeight));
}
// MinTime counts the manual times, so iterations are added until about two seconds of drawing have
// been measured.
BENCHMARK(BM_Filter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

// The benchmarks need a living QGuiApplication, so this main replaces BENCHMARK_MAIN. The platform
// calls stand on either side of its construction, and Qt takes its own arguments out of argv
// before the benchmark library reads the rest.
int main(int argc, char** argv) {
    Oryol::PlatformPreSetup();
    QGuiApplication app(argc, argv);
    Oryol::PlatformSetup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
