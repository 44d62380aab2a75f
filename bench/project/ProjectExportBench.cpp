// The project exporter against `ffmpeg -vf v360=dfisheye:e -c:v libx264` on the same 3840x1920
// camera file, same preset ("veryfast", the export's default) and bit rate; the same export with
// the bottom logo on beside it without; and the export render delegate's per-frame model update and
// camera pose in keyframe mode.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../common/CachedFootage.h"
#include "LargeAllocations.h"
#include "Core/private/qt/qtPlatform.h"
#include "Gfx/OffscreenEnv.h"
#include "Media/RenderFrameGroup.h"
#include "Renderer/OffscreenRender.h"
#include "Source/VideoAsset.h"
#include "editor2/MediaSample.h"
#include "exporter/util/ExporterInfo.h"
#include "footage/CameraTable.h"
#include "project/Project.h"
#include "project/model/KeyFrameAnimation.h"
#include "project/model/ProjectEditor.h"
#include "project/rendering/ExporterRenderDelegate.h"
#include "project/rendering/ProjectExporter.h"
#include "utilities/PersistentExportParam.h"
#include "utilities/metadata_cache.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 1920;
constexpr int kFps = 30;
const char kCamera[] = "Velmora 4K";

// Gives an empty path when the clip could not be made, so each benchmark tests it before use. The
// frame counts further down take kFps frames per run, which holds only while this clip lasts one
// second.
std::string Footage() {
    return bench_footage::CachedClip(std::string(VEL_BENCH_MEDIA_DIR) + "/3840", kCamera, kWidth, kHeight, kFps, 1);
}

// A tenth of a bit per pixel: 0.1 * 3840 * 1920 * 30 / 1000 is 22118.4, cut to 22118 kbit/s. The
// exporter and ffmpeg both take their rate from here, so changing it keeps the two sides
// comparable.
int BitrateKbps() { return static_cast<int>(0.1 * kWidth * kHeight * kFps / 1000); }

// Builds the export settings shared by the benchmarks. Each call returns new objects, so a caller
// may change its task without touching another run's. An empty out is accepted for a task that
// only feeds the render delegate and writes no file.
std::shared_ptr<PersistentExportParam> Task(const std::string& file, const std::string& out) {
    auto params = std::make_shared<PersistentExportParam>();
    params->sourceFile = QString::fromStdString(file);
    // The lens offset comes from the clip's own metadata, looked up by the path set just above, so
    // sourceFile has to be assigned first.
    params->offset =
        QString::fromStdString(studio::MetadataCache::instance()->resolveMetadata(params->sourceFile).offset);
    params->stabilization = true;
    auto info = std::make_shared<vel::ExporterInfo>();
    info->outputPath = out;
    info->width = kWidth;
    info->height = kHeight;
    // Scaled up from whole kilobits, so the exporter gets 22118000 bit/s, the same figure as the
    // "22118k" given to ffmpeg.
    info->videoBitrate = BitrateKbps() * 1000;
    info->sphericalMetadata = true;
    // Software on both ends, because the ffmpeg command asks for no hardware decoder and encodes
    // with libx264; a hardware codec here would make the ratio compare different things.
    info->softwareDecoding = true;
    info->softwareEncoding = true;
    // The rate as a fraction: 30000/1000 is 30 frames a second.
    info->frameRate = std::make_shared<AVRational>(AVRational{kFps * 1000, 1000});
    params->exporterInfo = info;
    return params;
}

// cpuStitches: where given, the pictures the CPU stitched.
double ExportSeconds(const std::string& file, const std::string& out, bool* ok,
                     const std::shared_ptr<PersistentExportParam>& task = nullptr, int64_t* cpuStitches = nullptr) {
    auto project = std::make_shared<studio::Project>();
    studio::ProjectEditor editor(project);
    editor.AddVideoClip({file}, 0, 0, -1);
    studio::ProjectExporter exporter(project, task ? task : Task(file, out));
    int state = -1;
    // A direct connection runs the lambda inside the emit, on the emitting thread, so the result
    // does not wait for an event loop to turn in this thread. The lambda writes to a local by
    // reference, so it must not fire after this function returns.
    QObject::connect(
        &exporter, &studio::ProjectExporter::exportFinished, &exporter,
        [&](vel::Exporter::State s, int, QString) { state = s; }, Qt::DirectConnection);
    // The clock covers Start alone: building the project and the exporter comes before it, Stop
    // after it. The figure is the export's length because Start is expected to return when the
    // export is over, which the check of state below also relies on.
    const auto start = std::chrono::steady_clock::now();
    exporter.Start();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Read before Stop, while the frame render can still be asked. Without a frame render the
    // count is 0, which the logo benchmark then treats as a failed run.
    if (cpuStitches) *cpuStitches = exporter.GetFrameRender() ? exporter.GetFrameRender()->GetCpuStitchCount() : 0;
    exporter.Stop();
    *ok = state == vel::Exporter::kFinished;
    return seconds;
}

// Runs the reference conversion to its end and returns its wall time, process start included. A
// program that cannot be started or that crashes gives a negative code, so ok turns false for
// these as for an ordinary error exit.
double FFmpegSeconds(const std::string& file, const std::string& out, bool* ok) {
    const QString kbps = QString::number(BitrateKbps());
    // One field of view from the camera table serves for both ih_fov and iv_fov, as the lens
    // circle is taken to be equally wide both ways.
    const QString fov = QString::number(vel_testing::CameraByName(kCamera).fov);
    const auto start = std::chrono::steady_clock::now();
    const int code =
        QProcess::execute("ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", QString::fromStdString(file), "-vf",
                                     "v360=dfisheye:e:ih_fov=" + fov + ":iv_fov=" + fov +
                                         ":w=" + QString::number(kWidth) + ":h=" + QString::number(kHeight),
                                     "-c:v", "libx264", "-preset", "veryfast", "-b:v", kbps + "k", "-c:a", "aac",
                                     QString::fromStdString(out)});
    *ok = code == 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the exporter and then ffmpeg in each iteration, so that both meet much the same load on the
// machine. They write to the same path in turn; ffmpeg's -y lets it replace the file the exporter
// has just left.
void BM_ProjectExportVersusFFmpegV360(benchmark::State& state) {
    const std::string file = Footage();
    if (file.empty()) {
        state.SkipWithError("footage could not be made");
        return;
    }
    const std::string out = std::string(VEL_BENCH_MEDIA_DIR) + "/out.mp4";
    double exportSeconds = 0, ffmpegSeconds = 0;
    for (auto _ : state) {
        bool exported = false, converted = false;
        exportSeconds += ExportSeconds(file, out, &exported);
        ffmpegSeconds += FFmpegSeconds(file, out, &converted);
        if (!exported || !converted) {
            state.SkipWithError("an export failed");
            return;
        }
    }
    std::filesystem::remove(out);
    // One second of footage per iteration: two iterations at 30 frames make 60 frames for each
    // side.
    const double frames = double(kFps) * double(state.iterations());
    state.counters["export_fps"] = frames / exportSeconds;
    state.counters["ffmpeg_fps"] = frames / ffmpegSeconds;
    // The frame count cancels out of export_fps / ffmpeg_fps, leaving the times the other way up.
    // With 2 s for the export and 4 s for ffmpeg the ratio is 2, so above 1 the exporter is the
    // faster.
    state.counters["fps_ratio"] = ffmpegSeconds / exportSeconds;
}
// Real time, because ffmpeg is a child process whose work would not show in this thread's
// processor time.
BENCHMARK(BM_ProjectExportVersusFFmpegV360)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

// The export with the bottom logo on (arg 1) beside the same export without it (arg 0): the logo
// is blended over the CPU's flat stitch, which GL would otherwise draw from the uploaded picture.
// Counts the allocations of four megabytes or more a frame.
void BM_ProjectExportBottomLogo(benchmark::State& state) {
    const std::string file = Footage();
    if (file.empty()) {
        state.SkipWithError("footage could not be made");
        return;
    }
    const std::string out = std::string(VEL_BENCH_MEDIA_DIR) + "/logo.mp4";
    const std::string logo = std::string(VEL_BENCH_MEDIA_DIR) + "/logo.png";
    // The logo is one opaque colour and is written once, before the loop, so making it adds
    // nothing to the time or to the allocation counts.
    QImage picture(256, 256, QImage::Format_ARGB32);
    picture.fill(QColor(200, 40, 40, 255));
    picture.save(QString::fromStdString(logo));
    // Allocations of four megabytes or more, on any thread: a picture's worth of rows.
    vel_testing::LargeAllocations::CountFrom(size_t(4) << 20, true);
    double seconds = 0;
    long allocations = 0;
    for (auto _ : state) {
        auto task = Task(file, out);
        // The path and size are set for both arguments, which leaves this flag as the only
        // difference between the two exports.
        task->logoEnabled = state.range(0) == 1;
        task->logoPath = QString::fromStdString(logo);
        task->logoSize = 0.25f * 1.5707964f;
        bool exported = false;
        int64_t cpuStitches = 0;
        // The counter is a running total, so each run takes the difference around its export. That
        // span covers all of ExportSeconds, project setup and Stop included, whereas the seconds
        // cover only Start.
        const long before = vel_testing::LargeAllocations::Count();
        seconds += ExportSeconds(file, out, &exported, task, &cpuStitches);
        allocations += vel_testing::LargeAllocations::Count() - before;
        if (!exported) {
            state.SkipWithError("the export failed");
            return;
        }
        // The offscreen render draws with GL where the CPU cannot stitch: then this is no figure of the CPU's.
        if (cpuStitches < kFps) {
            // The test applies to both arguments: 29 CPU stitches out of 30 frames already void
            // the run, with or without the logo.
            state.SkipWithError(
                ("the CPU stitched " + std::to_string(cpuStitches) + " of " + std::to_string(kFps) + " frames")
                    .c_str());
            return;
        }
    }
    std::filesystem::remove(out);
    const double frames = double(kFps) * double(state.iterations());
    state.counters["export_fps"] = frames / seconds;
    // Averaged over all iterations: 120 large allocations in 60 frames would give 2.
    state.counters["large_allocs_per_frame"] = double(allocations) / frames;
}
BENCHMARK(BM_ProjectExportBottomLogo)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

// One frame's update of the export delegate following keyframes: model check and update, pose.
void BM_KeyframeDelegateUpdate(benchmark::State& state) {
    const std::string file = Footage();
    // Declared ahead of the offscreen render and the delegate, so it is destroyed after them and
    // the GL context outlasts what uses it.
    Oryol::OffscreenEnv env;
    if (file.empty() || !env.IsValid()) {
        state.SkipWithError("no footage or GL");
        return;
    }
    auto project = std::make_shared<studio::Project>();
    studio::ProjectEditor editor(project);
    editor.AddVideoClip({file}, 0, 0, -1);
    auto from = std::make_shared<studio::KeyFrame>();
    from->renderType = 1;
    auto to = std::make_shared<studio::KeyFrame>();
    to->time = 1000;
    to->renderType = 1;
    // The end keyframe gets a field of view of its own, giving the transition a value to move
    // towards.
    to->info.fov = 2.0f;
    project->GetRender()->AddKeyFrame(from);
    project->GetRender()->AddKeyFrame(to);
    project->GetRender()->AddTransition(std::make_shared<studio::KeyFrameAnimation>(from, to, 3));
    // No output path: nothing is exported here, and the task only supplies the delegate's
    // settings.
    auto params = Task(file, "");
    params->captureMode = true;
    auto offscreen = std::make_shared<kelrender::OffscreenRender>(kWidth, kHeight, true);
    offscreen->Init(env.appContext, nullptr);
    {
        // The inner scope destroys the delegate and its samples while the offscreen render, the
        // project and the GL environment still exist.
        studio::ExporterRenderDelegate delegate(project, offscreen, params);
        delegate.panoMode = 0;
        delegate.SetUpdateEachFrame(true);
        // The sample has no picture behind it, and the group below has no render frames, so the
        // loop times the delegate's update and no decoding.
        auto sample = std::make_shared<vel::MediaSample>(std::shared_ptr<AVFrame>());
        auto meta = std::make_shared<vel::MediaSampleMeta>();
        meta->extras["asset"] = vel::any(project->GetSource()->GetAssetByIndex(0));
        sample->SetMeta(meta);
        auto samples = std::make_shared<vel::VideoSampleGroup>(std::vector<std::shared_ptr<vel::MediaSample>>{sample});
        auto group = std::make_shared<kelrender::RenderFrameGroup>(
            samples, std::vector<std::shared_ptr<kelrender::RenderFrame>>{});
        int64_t time = 0;
        for (auto _ : state) {
            // The time is changed through the meta object handed to the sample earlier, which lets
            // one group serve every iteration. This relies on the sample holding that same object.
            meta->mediaTimeMs = time;
            // Steps of about one frame at 30 frames a second, staying below the end keyframe's
            // 1000 ms: 0, 33, up to 990, then 1023 % 1000 = 23. The shifted start of each round
            // brings new times instead of repeating the same 31.
            time = (time + 33) % 1000;
            delegate.OnSourceUpdated(nullptr, nullptr, group);
        }
        // The offscreen render outlives the delegate, so its root model is cleared while both are
        // still there.
        offscreen->SetRootRenderModel(nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyframeDelegateUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN because the platform setup has to go around the
// QApplication: one part before it is built, the other after. Qt takes its own options out of argv
// first, then the benchmark library takes its flags from what is left.
int main(int argc, char** argv) {
    Oryol::PlatformPreSetup();
    QApplication app(argc, argv);
    Oryol::PlatformSetup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
