// Opening 20 camera clips one after another through the player widget: the time from
// onPreviewFile to the first frame of the clip that the render host takes up, beside
// `ffmpeg -ss 0 -i FILE -frames:v 1 -f null -` on each clip in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "Core/private/qt/qtPlatform.h"
#include "Media/RenderFrameGroup.h"
#include "Renderer/HybridRender.h"
#include "Source/Asset.h"
#include "Source/Source.h"
#include "app/StudioApplication.h"
#include "editor2/MediaSample.h"
#include "footage/FootageGenerator.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/RenderDelegateSupport.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerWidget.h"

namespace {

// Clips() returns either this many paths or none, and the benchmark skips itself on any other
// count.
constexpr int kClips = 20;
using Clock = std::chrono::steady_clock;

// Takes a .velv file from each clip folder and generates footage just for the folders that have
// none, so a later run reuses the media of an earlier one. If a folder holds several, the last one
// the directory iterator yields wins. A failed generation returns an empty list, dropping the
// clips already collected.
QStringList Clips() {
    QStringList clips;
    for (int i = 0; i < kClips; ++i) {
        const std::string folder = std::string(VEL_BENCH_MEDIA_DIR) + "/clip" + std::to_string(i);
        std::string found;
        if (std::filesystem::exists(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().extension() == ".velv") found = entry.path().string();
        }
        if (found.empty()) {
            std::filesystem::create_directories(folder);
            vel_testing::FootageConfig config;
            config.camera = "Velmora 4K";
            config.width = 1536;
            config.height = 768;
            config.fps = 30;
            // Half a second at 30 fps is about 15 frames, enough because the benchmark waits for a
            // clip's first frame alone.
            config.duration = 0.5;
            config.audio = false;
            vel_testing::FootageResult result;
            std::string error;
            if (!vel_testing::FootageGenerator(config).MakeVideo(folder, &result, &error) || result.files.empty())
                return {};
            found = result.files.front();
        }
        clips << QString::fromStdString(found);
    }
    return clips;
}

// The file of the frame group the render host holds now; empty before the first.
std::string ShownFile(studio::ProjectPreviewer& previewer) {
    // The task below captures these locals by reference, so the function must not return before
    // the task has run.
    std::atomic<bool> done{false};
    std::string shown;
    previewer.render->PostTask([&] {
        const std::shared_ptr<kelrender::Source> source = previewer.render->GetSource();
        const std::shared_ptr<kelrender::RenderFrameGroup> group = source ? source->GetRenderFrameGroup() : nullptr;
        // Source, frame group and sample group can each be missing before a clip is up; all three
        // cases end as an empty list and so as an empty name.
        const auto samples = group && group->GetSampleGroup() ? group->GetSampleGroup()->GetSamples()
                                                              : std::vector<std::shared_ptr<vel::MediaSample>>{};
        std::shared_ptr<kelrender::Asset> asset;
        if (!samples.empty() && samples.front() && samples.front()->GetMeta() &&
            studio::FrameAsset(*samples.front()->GetMeta(), asset) && asset)
            shown = asset->GetUri();
        // Stored last: the waiting thread reads the name as soon as it sees this flag.
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return shown;
}

void BM_PlayerOpenVersusFFmpegFirstFrame(benchmark::State& state) {
    const QStringList clips = Clips();
    if (clips.size() != kClips) {
        state.SkipWithError("the clips could not be made");
        return;
    }
    auto* app = qobject_cast<studio::StudioApplication*>(qApp);
    studio::PlayerWidget player;
    player.resize(800, 500);
    player.show();
    double previewSeconds = 0;
    double ffmpegSeconds = 0;
    int opened = 0;
    for (auto _ : state) {
        for (const QString& clip : clips) {
            // Done before the clock starts, so it is not part of the measured opening.
            app->setCurrentFile(clip);
            const auto start = Clock::now();
            player.onPreviewFile(clip);
            const std::string wanted = clip.toStdString();
            // The body is empty because ShownFile itself waits and pumps Qt events. A frame left
            // from the clip before does not end the wait, as its path differs: the second
            // iteration starts with clip0 while clip19 is still held.
            while (ShownFile(*player.canvas()->previewer()) != wanted) {
            }
            previewSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            ++opened;
        }
        for (const QString& clip : clips) {
            const auto start = Clock::now();
            // Blocks until ffmpeg exits, so the figure includes starting the process.
            QProcess::execute("ffmpeg", {"-v", "error", "-ss", "0", "-i", clip, "-frames:v", "1", "-f", "null", "-"});
            ffmpegSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    player.onFootageCleared();
    // Both sides handle the same clips equally often, so one divisor serves both: 2 iterations of
    // 20 clips make 40. A ratio below 1 means that the player was quicker.
    state.counters["open_ms"] = 1000.0 * previewSeconds / opened;
    state.counters["ffmpeg_ms"] = 1000.0 * ffmpegSeconds / opened;
    state.counters["ratio"] = previewSeconds / ffmpegSeconds;
}

BENCHMARK(BM_PlayerOpenVersusFFmpegFirstFrame)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The benchmark casts qApp to StudioApplication and creates widgets, so the application has to
// exist before the benchmarks run.
int main(int argc, char** argv) {
    Oryol::PlatformPreSetup();
    studio::StudioApplication app(argc, argv);
    Oryol::PlatformSetup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
