// Upload + colour conversion of one decoded frame on the GPU (texture loader, pooled converter, a
// pass of the frame's size, finished), against swscale converting the same frame to RGBA on the
// CPU in the same run. Reported per frame: gpu_ms (upload_ms of it for the upload) and swscale_ms,
// and their ratio.
// Run: QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" ./render_gpu_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <memory>
#include <vector>

#include "ColorConvert/ColorConverterPool.h"
#include "Core/private/qt/qtPlatform.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gl/glLoader.h"
#include "Media/TextureLoader/Nv12TextureLoader.h"
#include "Media/TextureLoader/Yuv420pTextureLoader.h"
#include "editor2/MediaSample.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// The conversion goes through double, so fractions of a millisecond survive.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A picture with detail in every plane, video range, BT.709.
std::shared_ptr<AVFrame> MakeFrame(AVPixelFormat format, int width, int height) {
    // The deleter hands the frame to av_frame_free, which also drops its reference to the pixel
    // buffers.
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    // Format, width and height must be set before this call, which sizes the planes from them.
    // Alignment 0 lets libavutil choose, so a row can be longer than the picture is wide.
    av_frame_get_buffer(frame.get(), 0);
    // NV12 stops after two planes because its third pointer is null; YUV420P fills three. Chroma
    // planes have half the rows.
    for (int p = 0; p < 3 && frame->data[p]; ++p) {
        const int rows = p == 0 ? height : height / 2;
        for (int y = 0; y < rows; ++y) {
            // The row is filled to its full stride, padding included. The values stay in 16 to
            // 235: x=30, y=10, p=0 gives 240 % 220 = 20, stored as 36.
            for (int x = 0; x < frame->linesize[p]; ++x)
                frame->data[p][y * frame->linesize[p] + x] = uint8_t(16 + (x * 7 + y * 3 + p * 40) % 220);
        }
    }
    return frame;
}

// The first argument picks the format and the second the width. Textures, converter pool and
// swscale context are set up once, ahead of the loop, so their cost stays out of the figures.
void BM_UploadConvert(benchmark::State& state) {
    const AVPixelFormat format = state.range(0) == 0 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    const int width = int(state.range(1));
    const int height = width / 2;
    Oryol::OffscreenEnv env;
    if (!env.IsValid()) {
        state.SkipWithError("no offscreen environment");
        return;
    }
    Oryol::Gfx* gfx = env.gfx();
    std::shared_ptr<kelrender::TextureLoader> loader;
    if (format == AV_PIX_FMT_NV12) {
        loader = std::make_shared<kelrender::Nv12TextureLoader>(env.appContext);
    } else {
        loader = std::make_shared<kelrender::Yuv420pTextureLoader>(env.appContext);
    }
    auto sample = std::make_shared<vel::MediaSample>(MakeFrame(format, width, height));
    auto frame = loader->CreateTextureFrame(sample);
    kelrender::ColorConverterPool pool(env.appContext);
    const Oryol::Id pass =
        gfx->CreatePass(Oryol::PassSetup::From(gfx->CreateTexture(Oryol::TextureSetup::RenderTarget2D(width, height))));

    SwsContext* sws =
        sws_getContext(width, height, format, width, height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    // These settings must match what MakeFrame declares: BT.709 with limited range (0) in, full
    // range (1) out. Brightness is 0, and contrast and saturation are 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                             1 << 16, 1 << 16);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
    // RGBA is one packed plane, so only the first entry is used: 5760 pixels make a stride of
    // 23040 bytes.
    int dstStride[4] = {width * 4, 0, 0, 0};
    const AVFrame* picture = sample->GetFrame().get();

    double uploadTotal = 0;
    double gpuTotal = 0;
    double swsTotal = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        loader->LoadFrame(sample, frame);
        // No glFinish comes before this reading, so it is the time of the call itself. Transfer
        // work the driver puts off lands in the total below.
        const double upload = Ms(Clock::now() - start);
        auto converter = pool.Acquire(*frame);
        // The label groups the resources made while configuring the converter, so they can be
        // destroyed together without touching the texture frame or the pass.
        gfx->PushResourceLabel();
        frame->ConfigConverter(converter);
        const Oryol::ResourceLabel wrappers = gfx->PopResourceLabel();
        gfx->BeginPassById(pass);
        converter->Convert();
        gfx->EndPass();
        // GL only queues commands; without this wait the clock would stop before the GPU had
        // finished.
        glFinish();
        const double gpu = Ms(Clock::now() - start);
        gfx->DestroyResources(wrappers);
        // Clear runs while this converter is still checked out. Put then returns it for the next
        // Acquire; in the other order Clear would act on a pool already holding it.
        pool.Clear();
        pool.Put(converter);
        gfx->CommitFrameWithoutPresent();

        const Clock::time_point swsStart = Clock::now();
        sws_scale(sws, picture->data, picture->linesize, 0, height, dst, dstStride);
        const double cpu = Ms(Clock::now() - swsStart);
        benchmark::DoNotOptimize(rgba.data());

        uploadTotal += upload;
        gpuTotal += gpu;
        swsTotal += cpu;
        // The library expects seconds. Only GPU time is passed on, so swscale affects neither the
        // reported time nor the number of iterations.
        state.SetIterationTime(gpu / 1000.0);
    }
    sws_freeContext(sws);
    const double n = double(state.iterations());
    state.counters["gpu_ms"] = gpuTotal / n;
    state.counters["upload_ms"] = uploadTotal / n;
    state.counters["swscale_ms"] = swsTotal / n;
    // Above 1 the GPU is faster: 40 ms against 5 ms gives 8.
    state.counters["swscale_per_gpu"] = swsTotal / gpuTotal;
    state.SetLabel(std::string(format == AV_PIX_FMT_NV12 ? "NV12 " : "YUV420P ") + std::to_string(width) + "x" +
                   std::to_string(height));
}
BENCHMARK(BM_UploadConvert)
    ->Args({0, 3840})
    ->Args({1, 3840})
    ->Args({0, 5760})
    ->Args({1, 5760})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

// The platform hooks go on either side of the QApplication constructor, and the benchmarks, which
// create offscreen environments, run only after both.
int main(int argc, char** argv) {
    Oryol::PlatformPreSetup();
    QApplication app(argc, argv);
    Oryol::PlatformSetup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
