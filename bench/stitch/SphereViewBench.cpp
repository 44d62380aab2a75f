// The sphere preview at full camera size: 5760x2880 dual-fisheye frames (YUV420P, as software
// decoders deliver them) queued by a producer thread on a sequence source whose video texture
// uploads them on its own loader thread, stitched and drawn by the sphere model from their planes
// into a 1280x720 view from the sphere's centre, and read back as RGBA; plain, and with per-vertex
// stabilisation from the gyroscope of a generated clip; plain also from 3840x1920 frames. Beside
// it, in the same run, the ffmpeg command turns the same raw frames into the same view
// (-vf v360=dfisheye:flat). Reported: gpu_fps, ffmpeg_fps and their ratio.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../common/RawVideoFrames.h"
#include "CameraModel/FisheyeModel.h"
#include "StitchBenchSupport.h"
#include "Gfx/OffscreenEnv.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "RenderModel/SphereRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "Source/SequenceSource.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "editor2/MediaSample.h"
#include "footage/FootageGenerator.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench_stitch::kWidth;

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;
constexpr int kFrames = 8;
constexpr int kFfmpegLoops = 4;
constexpr double kFrameMs = 1000.0 / 30.0;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The sequence stabiliser of a small generated clip with hand shake: real gyroscope records for the
// per-vertex rotations, whatever the pictures.
std::shared_ptr<kelrender::Stabilizer> GeneratedStabilizer(const std::string& folder) {
    vel_testing::FootageConfig config;
    config.width = 256;
    config.height = 128;
    config.duration = 2.0;
    config.audio = false;
    vel_testing::FootageResult result;
    std::string error;
    std::filesystem::create_directories(folder);
    if (!vel_testing::FootageGenerator(config).MakeVideo(folder, &result, &error) || result.files.empty()) {
        return nullptr;
    }
    kelrender::VideoAsset asset(result.files[0]);
    asset.Load(kelrender::Asset::kMetadata | kelrender::Asset::kGyroSample);
    return kelrender::Source::CreateSequenceStabilizer(asset, false);
}

void BM_SphereView(benchmark::State& state) {
    const bool stabilised = state.range(0) != 0;
    const int width = int(state.range(1));
    const int height = width / 2;
    const AVPixelFormat format = AV_PIX_FMT_YUV420P;
    const std::string raw = bench_stitch::MakeDualFisheyeFrames("sphere-bench", format, kFrames, width, height);
    const auto frames = raw.empty() ? std::vector<std::shared_ptr<AVFrame>>()
                                    : bench_raw::ReadRawFrames(raw, format, width, height, kFrames);
    if (int(frames.size()) != kFrames) {
        state.SkipWithError("the ffmpeg command made no frames");
        return;
    }
    auto lenses = kelrender::FisheyeModel::CreateFromOffset(bench_stitch::LensOffset(width, height));
    if (!lenses) {
        state.SkipWithError("the lens offset does not parse");
        return;
    }
    const std::string clipFolder = (std::filesystem::temp_directory_path() / "sphere-bench-gyro").string();
    std::shared_ptr<kelrender::Stabilizer> stabilizer;
    if (stabilised) {
        stabilizer = GeneratedStabilizer(clipFolder);
        std::filesystem::remove_all(clipFolder);
        if (!stabilizer) {
            state.SkipWithError("no stabiliser from the generated clip");
            return;
        }
    }
    Oryol::OffscreenEnv env;
    if (!env.IsValid()) {
        state.SkipWithError("no offscreen environment");
        return;
    }
    auto model = std::make_shared<kelrender::SphereRenderModel>(
        kelrender::RenderModelType::SphereStitching(lenses, true, kelrender::ImageLayout::HORIZONTAL_MERGED, 0),
        kelrender::CameraControllerFactory::GetDefault());
    {
        kelrender::ICameraController& controller = *model->GetCameraController();
        controller.Lock();
        controller.SetViewMode(kelrender::SphereViewMode::Center(false));
        controller.Unlock();
    }
    if (stabilizer) {
        model->SetStabilizer(stabilizer);
        model->SetStabilizationEnabled(true);
    }

    kelrender::SequenceSource source(1);
    source.appContext = env.appContext;
    source.Prepare();
    source.SetPushMode(1);
    kelrender::OffscreenRender offscreen(kViewWidth, kViewHeight, true);
    offscreen.Init(env.appContext, nullptr);
    offscreen.SetRootRenderModel(model);
    auto rgba =
        std::make_shared<vel::MediaSample>(kelrender::AllocVideoFrame(AV_PIX_FMT_RGBA, kViewWidth, kViewHeight, 0));

    // The producer queues the frames in a loop with their times; a full queue holds it back.
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (int64_t k = 0; !stop; ++k) {
            auto sample = std::make_shared<vel::MediaSample>(frames[size_t(k % kFrames)]);
            auto meta = std::make_shared<vel::MediaSampleMeta>();
            meta->sourceTimeMs = int64_t(double(k % 50) * kFrameMs) + 100;
            meta->mediaTimeMs = meta->sourceTimeMs;
            sample->SetMeta(meta);
            source.QueueSampleGroup(
                std::make_shared<vel::VideoSampleGroup>(std::vector<std::shared_ptr<vel::MediaSample>>{sample}));
        }
    });

    double gpuSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point deadline = start + std::chrono::seconds(10);
        while (!source.CheckUpdate()) {
            if (Clock::now() > deadline) break;
            std::this_thread::yield();
        }
        if (Clock::now() > deadline) {
            state.SkipWithError("no frame group arrived");
            break;
        }
        if (!bench_stitch::DrawLoadedGroup(state, source, offscreen, rgba)) break;
        const double seconds = Seconds(Clock::now() - start);
        gpuSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    stop = true;
    source.ReleaseResources();  // wakes a producer waiting for room
    producer.join();

    const double h = 2.0 * std::atan(double(kViewWidth) / kViewHeight) * 180.0 / M_PI;  // at a 90-degree v_fov
    const double ffmpegFps =
        bench_raw::FfmpegFps(raw, format, width, height, kFrames, kFfmpegLoops,
                             "v360=dfisheye:flat:ih_fov=190:iv_fov=190:v_fov=90:h_fov=" + std::to_string(h) + ":w=" +
                                 std::to_string(kViewWidth) + ":h=" + std::to_string(kViewHeight) + ",format=rgba");
    std::filesystem::remove(raw);
    bench_stitch::ReportRates(state, gpuSeconds, ffmpegFps);
    state.SetLabel(std::string(stabilised ? "per-vertex stabilised" : "plain") + " dual fisheye " +
                   std::to_string(width) + "x" + std::to_string(height) + " to a " + std::to_string(kViewWidth) + "x" +
                   std::to_string(kViewHeight) + " sphere view");
}
BENCHMARK(BM_SphereView)
    ->Args({0, kWidth})
    ->Args({1, kWidth})
    ->Args({0, 3840})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) { return bench_stitch::RunBenchmarks(argc, argv); }
