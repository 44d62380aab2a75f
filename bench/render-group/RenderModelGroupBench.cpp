// A 3840x1920 picture composed of two views: a 1920x960 picture filling it and another 1920x960
// picture shown at 1280x640 in its top right corner. The render model group draws both children
// into passes of their own and then itself through the offscreen render, which reads the RGBA
// picture back. Beside it, in the same run, OpenCV composes the same output on the CPU (linear
// resize of each picture into its rectangle), and the offscreen render draws the large view alone.
// Reported: gpu_fps, opencv_fps, single_view_fps and the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <QApplication>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Core/AppContext.h"
#include "Core/private/qt/qtPlatform.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "Media/TextureFrame.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "RenderModel/PlaneRenderModel.h"
#include "RenderModel/RenderModelGroup.h"
#include "Renderer/OffscreenRender.h"
#include "editor2/MediaSample.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 3840;
constexpr int kHeight = 1920;
const cv::Rect kInset(2560, 0, 1280, 640);  // top right, rows from the top

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// 1920x960 RGBA noise, different for every seed.
cv::Mat SourcePicture(int seed) {
    cv::Mat picture(960, 1920, CV_8UC4);
    cv::theRNG().state = uint64_t(seed);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
    return picture;
}

std::shared_ptr<kelrender::PlaneRenderModel> PictureModel(Oryol::Gfx* gfx, const cv::Mat& picture) {
    Oryol::TextureSetup ts =
        Oryol::TextureSetup::FromPixelData2D(picture.cols, picture.rows, 1, Oryol::PixelFormat::RGBA8);
    ts.Sampler.MinFilter = Oryol::TextureFilterMode::Linear;
    ts.Sampler.MagFilter = Oryol::TextureFilterMode::Linear;
    ts.ImageData.Offsets[0][0] = 0;
    ts.ImageData.Sizes[0][0] = int(picture.total() * picture.elemSize());
    const Oryol::Id texture = gfx->CreateTexture(ts, picture.data, ts.ImageData.Sizes[0][0]);
    kelrender::RenderModelType type(kelrender::RenderModelType::PLANE);
    // Fill the rectangle instead of letterboxing.
    type.SetViewportMode(kelrender::RenderModel::kKindSphere);
    auto model = std::make_shared<kelrender::PlaneRenderModel>(type);
    model->UpdateFrame({std::make_shared<kelrender::OryolRgbTextureFrame>(texture, picture.cols, picture.rows, true)},
                       0.0);
    return model;
}

double OpenCvFps(const cv::Mat& main, const cv::Mat& inset, int rounds) {
    cv::Mat out(kHeight, kWidth, CV_8UC4);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        cv::resize(main, out, out.size(), 0, 0, cv::INTER_LINEAR);
        cv::Mat roi = out(kInset);
        cv::resize(inset, roi, kInset.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
    return rounds / Seconds(Clock::now() - start);
}

void BM_GroupInsetToRgba(benchmark::State& state) {
    Oryol::OffscreenEnv env;
    if (!env.IsValid()) {
        state.SkipWithError("no offscreen environment");
        return;
    }
    const cv::Mat mainPicture = SourcePicture(1);
    const cv::Mat insetPicture = SourcePicture(2);
    auto group = std::make_shared<kelrender::RenderModelGroup>();
    group->AddRenderModel(PictureModel(env.gfx(), mainPicture), "main");
    const auto inset = PictureModel(env.gfx(), insetPicture);
    group->AddRenderModel(inset, "inset");
    // The group's rectangles count rows from the bottom.
    inset->SetViewport(glm::vec4(kInset.x, kHeight - kInset.y - kInset.height, kInset.width, kInset.height));
    kelrender::OffscreenRender offscreen(kWidth, kHeight, true);
    offscreen.SetRootRenderModel(group);
    offscreen.Init(env.appContext, nullptr);
    auto rgba = std::make_shared<vel::MediaSample>(kelrender::AllocVideoFrame(AV_PIX_FMT_RGBA, kWidth, kHeight, 0));

    double gpuSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!offscreen.RenderToSample(rgba)) {
            state.SkipWithError("read-back failed");
            break;
        }
        const double seconds = Seconds(Clock::now() - start);
        benchmark::DoNotOptimize(rgba->GetFrame()->data[0]);
        gpuSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double opencvFps = OpenCvFps(mainPicture, insetPicture, 20);
    // The large view alone through the same offscreen path: what the group's composition adds.
    kelrender::OffscreenRender single(kWidth, kHeight, true);
    single.SetRootRenderModel(PictureModel(env.gfx(), mainPicture));
    single.Init(env.appContext, nullptr);
    const int singleRounds = 4;
    const Clock::time_point singleStart = Clock::now();
    for (int i = 0; i < singleRounds; ++i) single.RenderToSample(rgba);
    const double singleFps = singleRounds / Seconds(Clock::now() - singleStart);
    const double n = double(state.iterations());
    if (n > 0 && gpuSeconds > 0) {
        const double gpuFps = n / gpuSeconds;
        state.counters["gpu_fps"] = gpuFps;
        state.counters["opencv_fps"] = opencvFps;
        state.counters["gpu_per_opencv"] = opencvFps > 0 ? gpuFps / opencvFps : 0;
        state.counters["single_view_fps"] = singleFps;
        state.counters["gpu_per_single_view"] = singleFps > 0 ? gpuFps / singleFps : 0;
    }
    state.SetLabel("two views in 3840x1920, read back as RGBA");
}
BENCHMARK(BM_GroupInsetToRgba)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    Oryol::PlatformPreSetup();
    QApplication app(argc, argv);
    Oryol::PlatformSetup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
