// Sequential stitched frames of a 3840x1920 camera file at the host's size (a 3840x1920 panorama),
// three ways in one run:
//   - through the media library's exported interface, in a host process that loads it as the
//     editing host does (BGRA and YUV420P): frames per second and the first frame's latency (the
//     worker's GL set-up included);
//   - the render core's offscreen render alone on the same frames, model and stabiliser, decoding
//     included: the library's overhead is the ratio of the two;
//   - `ffmpeg -vf v360=dfisheye:e` decoding and remapping the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include "Gfx/OffscreenEnv.h"
#include "ReferenceRender.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "Source/SequenceSource.h"
#include "Source/VideoAsset.h"
#include "av_toolbox/frame_util.h"
#include "editor2/MediaAsset.h"
#include "editor2/MediaSample.h"
#include "editor2/reader/MediaAssetReader.h"
#include "editor2/reader/MediaAssetReaderOutput.h"
#include "stabilizer_factory.h"
#include "velmedia_util.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 30;
constexpr int kFps = 30;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// A one-second 3840x1920 recording of the footage generator, made once per run.
const std::string& CameraFile() {
    static const std::string path = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velmedia-bench";
        std::filesystem::remove_all(dir);
        const std::string command = std::string(VEL_MAKE_FOOTAGE) + " --out '" + dir.string() +
                                    "' --size 3840x1920 --duration 1 --fps 30 > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return std::string();
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() == ".velv") return entry.path().string();
        }
        return std::string();
    }();
    return path;
}

struct HostTimes {
    double firstMs = 0;
    double fps = 0;  // over the frames after the first
    int failures = 0;
};

// The library in a host process: kFrames sequential requests in the format.
HostTimes ThroughLibrary(const std::string& file, const char* op) {
    std::string command = std::string(VELMEDIA_HOST) + " " + VELMEDIA_LIBRARY + " 'open=" + file + "'";
    for (int k = 0; k < kFrames; ++k)
        command += std::string(" ") + op + "=" + std::to_string(k * 1000 / kFps) + "=/dev/null";
    std::istringstream lines(Run(command + " 2>/dev/null"));
    std::string line;
    HostTimes times;
    std::vector<double> us;
    while (std::getline(lines, line)) {
        char name[16] = {};
        long long ms = 0, micros = 0;
        int result = 0;
        if (std::sscanf(line.c_str(), "%15s %lld result=%d %*s %*s %*s us=%lld", name, &ms, &result, &micros) == 4) {
            if (result != 0) times.failures++;
            us.push_back(double(micros));
        }
    }
    if (us.size() < 2) {
        times.failures = kFrames;
        return times;
    }
    times.firstMs = us[0] / 1000.0;
    double rest = 0;
    for (size_t i = 1; i < us.size(); ++i) rest += us[i];
    times.fps = double(us.size() - 1) / (rest / 1e6);
    return times;
}

// The render core alone: decode the frames in order, queue each on a sequence source, stitch with
// the same model and stabiliser and read back RGBA; frames per second after the first.
double RenderCoreAlone(const std::string& file, int pixelFormat) {
    auto asset = std::make_shared<kelrender::VideoAsset>(file);
    if (!asset->Load(0x1021D)) return 0;
    const std::string offset = velmedia::ResolveRenderOffset(asset->GetOffset(), asset);
    const kelrender::RenderModelType type = vel_testing::StitchingModelType(*asset, offset, false);
    const auto stabilizer = velmedia::GetStabilizer(asset);

    auto media = std::make_shared<vel::MediaAsset>(file);
    if (media->Open() != nullptr) return 0;
    const auto tracks = media->GetTracksOfType(AVMEDIA_TYPE_VIDEO);
    if (tracks.empty()) return 0;
    const int height = tracks.front()->height;
    const int width = 2 * height;
    auto reader = std::make_shared<vel::MediaAssetReader>(media);
    auto output = std::make_shared<vel::MediaAssetReaderFrameOutput>(tracks.front(), vel::OutputSettings{});
    reader->AddOutput(output);
    if (reader->StartReading() != nullptr) return 0;

    Oryol::OffscreenEnv env(nullptr, Oryol::GfxSetup::GlfwDisplay);
    if (!env.IsValid()) return 0;
    double fps = 0;
    {
        kelrender::OffscreenRender renderer(width, height, true);
        renderer.Init(env.appContext, nullptr);
        auto model = std::make_shared<kelrender::PlaneStitchingRenderModel>(type);
        if (stabilizer) {
            model->SetStabilizer(stabilizer);
            model->SetStabilizationEnabled(true);
        }
        renderer.SetRootRenderModel(model);
        kelrender::SequenceSource source(0);
        source.appContext = env.appContext;
        source.Prepare();
        Clock::time_point start;
        int rendered = 0;
        for (int k = 0; k < kFrames; ++k) {
            if (k == 1) start = Clock::now();
            std::shared_ptr<vel::MediaSample> sample;
            if (output->NextSample(sample) != nullptr || !sample || !sample->GetFrame()) break;
            const AVFrame& frame = *sample->GetFrame();
            sample->GetMeta()->sourceTimeMs = av_rescale_q(frame.pts, tracks.front()->timeBase, AVRational{1, 1000});
            sample->GetMeta()->mediaTimeMs = sample->GetMeta()->sourceTimeMs;
            source.QueueSampleGroup(
                std::make_shared<vel::VideoSampleGroup>(std::vector<std::shared_ptr<vel::MediaSample>>{sample}));
            if (source.CheckUpdate()) source.Update();
            renderer.UpdateFrameGroup(source.GetRenderFrameGroup());
            auto target = vel::NewVideoAVFrame(width, height, pixelFormat, 32);
            if (!renderer.RenderToSample(std::make_shared<vel::MediaSample>(target))) break;
            rendered++;
        }
        if (rendered > 1) fps = double(rendered - 1) / Seconds(Clock::now() - start);
        source.ReleaseResources();
    }
    reader->RemoveOutput(output);
    return fps;
}

// ffmpeg decoding the file and remapping both lenses to a 3840x1920 panorama.
double FfmpegV360(const std::string& file) {
    const std::string command = "ffmpeg -v error -nostdin -i '" + file + "' -frames:v " + std::to_string(kFrames) +
                                " -vf v360=dfisheye:e:ih_fov=190:iv_fov=190:w=3840:h=1920 -f null - 2>/dev/null";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return 0;
    return kFrames / Seconds(Clock::now() - start);
}

void Run(benchmark::State& state, const char* op, int pixelFormat) {
    const std::string& file = CameraFile();
    if (file.empty()) {
        state.SkipWithError("no camera file");
        return;
    }
    HostTimes library;
    double core = 0, ffmpeg = 0;
    for (auto _ : state) {
        library = ThroughLibrary(file, op);
        core = RenderCoreAlone(file, pixelFormat);
        ffmpeg = FfmpegV360(file);
    }
    if (library.failures > 0) state.SkipWithError("the library failed frames");
    state.counters["library_fps"] = library.fps;
    state.counters["first_frame_ms"] = library.firstMs;
    state.counters["render_core_fps"] = core;
    state.counters["library_vs_core"] = core > 0 ? library.fps / core : 0;
    state.counters["ffmpeg_v360_fps"] = ffmpeg;
    state.counters["library_vs_ffmpeg"] = ffmpeg > 0 ? library.fps / ffmpeg : 0;
}

void BM_MediaSource3840BGRA(benchmark::State& state) { Run(state, "bgra", AV_PIX_FMT_RGBA); }
void BM_MediaSource3840YUV420P(benchmark::State& state) { Run(state, "yuv", AV_PIX_FMT_YUV420P); }

BENCHMARK(BM_MediaSource3840BGRA)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MediaSource3840YUV420P)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
