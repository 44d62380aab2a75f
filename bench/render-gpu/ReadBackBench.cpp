// Export read-back by the engine texture reader at 5760 x 2880: a rendered pass into an RGBA, NV12
// or YUV420P frame (flip blit, GL read, libyuv conversion), against swscale converting the same
// RGBA picture into that format on the CPU in the same run. Reported per frame: readback_ms,
// gl_read_ms (the blit and GL read alone, measured as an in-place RGBA read in the same
// iteration), swscale_ms, and readback_per_swscale.
// Run: QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" ./render_gpu_bench
//        --benchmark_filter=BM_ReadBack
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gl/glLoader.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "editor2/MediaSample.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kWidth = 5760;
constexpr int kHeight = 2880;

std::shared_ptr<vel::MediaSample> SampleOf(AVPixelFormat format) {
    return std::make_shared<vel::MediaSample>(kelrender::AllocVideoFrame(format, kWidth, kHeight, 0));
}

void BM_ReadBack(benchmark::State& state) {
    const AVPixelFormat formats[] = {AV_PIX_FMT_RGBA, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P};
    const AVPixelFormat format = formats[state.range(0)];
    Oryol::OffscreenEnv env;
    if (!env.IsValid()) {
        state.SkipWithError("no offscreen environment");
        return;
    }
    Oryol::Gfx* gfx = env.gfx();
    // A rendered picture with detail everywhere.
    const Oryol::Id colour = gfx->CreateTexture(Oryol::TextureSetup::RenderTarget2D(kWidth, kHeight));
    const Oryol::Id source = gfx->CreatePass(Oryol::PassSetup::From(colour));
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t((i * 7 + i / 4096 * 3) & 255);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, gfx->QueryResourceNativeInfo(colour).Texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    gfx->ResetStateCache();

    kelrender::OryolTextureReader reader;
    reader.Init(env.appContext, kWidth, kHeight);
    auto sample = SampleOf(format);
    auto rgba = SampleOf(AV_PIX_FMT_RGBA);
    auto converted = kelrender::AllocVideoFrame(format, kWidth, kHeight, 0);

    SwsContext* sws =
        sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGBA, kWidth, kHeight, format, SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* src[4] = {picture.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {kWidth * 4, 0, 0, 0};

    double readTotal = 0;
    double glTotal = 0;
    double swsTotal = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!reader.ReadFrame(sample, source)) {
            state.SkipWithError("read failed");
            break;
        }
        const double read = Ms(Clock::now() - start);

        const Clock::time_point glStart = Clock::now();
        reader.ReadFrame(rgba, source);
        const double gl = Ms(Clock::now() - glStart);

        const Clock::time_point swsStart = Clock::now();
        if (format == AV_PIX_FMT_RGBA) {
            av_frame_copy(converted.get(), rgba->GetFrame().get());
        } else {
            sws_scale(sws, src, srcStride, 0, kHeight, converted->data, converted->linesize);
        }
        const double cpu = Ms(Clock::now() - swsStart);
        benchmark::DoNotOptimize(converted->data[0]);
        gfx->CommitFrameWithoutPresent();

        readTotal += read;
        glTotal += gl;
        swsTotal += cpu;
        state.SetIterationTime(read / 1000.0);
    }
    sws_freeContext(sws);
    const double n = double(state.iterations());
    if (n > 0) {
        state.counters["readback_ms"] = readTotal / n;
        state.counters["gl_read_ms"] = glTotal / n;
        state.counters["swscale_ms"] = swsTotal / n;
        state.counters["readback_per_swscale"] = readTotal / swsTotal;
    }
    const char* names[] = {"RGBA", "NV12", "YUV420P"};
    state.SetLabel(std::string(names[state.range(0)]) + " " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                   (format == AV_PIX_FMT_RGBA ? " (reference: av_frame_copy)" : ""));
}
BENCHMARK(BM_ReadBack)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
