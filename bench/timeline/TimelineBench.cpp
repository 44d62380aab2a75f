/*
 * Measures keyframe editing, write-back and replay on a synthetic project of 1000 keyframes, and
 * reports the mean cost as a share of one 60 Hz frame. The fixture publishes a new project through
 * the global application object and loads the keyframe model from it, so the application must
 * exist before a benchmark body runs. Most bodies hand a set-up and an operation to one timing
 * helper; the pose lookup times its whole loop instead. Both ways end in the same budget report.
 */
#include <benchmark/benchmark.h>

#include <QString>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/StudioApplication.h"
#include "models/KeyframeModel.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"
#include "models/RecordingModel.h"
#include "project/Project.h"
#include "utilities/helpers.h"

namespace {

constexpr int kKeyframes = 1000;
constexpr int64_t kStepMs = 1000;
constexpr double kFrameBudgetMs = 1000.0 / 60;
const QString kFile = "/bench/timeline.mp4";

// The cast is unchecked: it holds because main constructs a StudioApplication before it runs the
// benchmarks.
studio::StudioApplication* app() { return static_cast<studio::StudioApplication*>(qApp); }

// A fresh project with 1000 keyframes one second apart and the transitions between them.
std::shared_ptr<studio::ProjectSettings> makeProject() {
    auto project = std::make_shared<studio::ProjectSettings>();
    auto& recording = project->timeline().recording();
    for (int i = 0; i < kKeyframes; ++i) {
        auto frame = std::make_shared<studio::KeyFrame>();
        frame->time = i * kStepMs;
        frame->renderType = 1;
        frame->info.pan = 0.001f * i;
        recording.addKeyframe(studio::TransitionKeyFrame(QString("point%1").arg(i), frame));
        // Keyframe 0 has no predecessor, so 1000 keyframes get 999 transitions, from
        // "point0-point1" to "point998-point999". The second argument cycles through 0 to 5.
        if (i > 0) recording.addTransition(studio::Transition(QString("point%1-point%2").arg(i - 1).arg(i), i % 6));
    }
    // The last keyframe lies at 999000 ms, so the trim end of 1000000 ms is one step past it.
    project->timeline().setTrimEnd(kKeyframes * kStepMs);
    app()->projectManager()->setProject(kFile, project);
    app()->setCurrentFile(kFile);
    return project;
}

// The mean time of one operation beside the goal of one 60 Hz frame; a share below 1 meets it.
void reportBudget(benchmark::State& state, double totalSeconds) {
    // A run skipped before its first iteration reports 0 instead of dividing by zero. For example,
    // 1000 iterations in 2 s give a mean of 2 ms and a share of 0.12.
    const double meanMs = state.iterations() ? totalSeconds * 1000 / double(state.iterations()) : 0;
    state.counters["goal_ms"] = kFrameBudgetMs;
    state.counters["mean_ms"] = meanMs;
    state.counters["frame_share"] = meanMs / kFrameBudgetMs;
}

// Times `op` by hand so that the untimed set-up between runs stays out of the figure.
template <typename Setup, typename Op>
void timed(benchmark::State& state, Setup setup, Op op) {
    double total = 0;
    for (auto _ : state) {
        setup();
        const auto start = std::chrono::steady_clock::now();
        op();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        total += elapsed.count();
    }
    reportBudget(state, total);
}

// Member order matters: makeProject publishes the project before the model is constructed, and the
// body then loads the model.
struct Fixture {
    std::shared_ptr<studio::ProjectSettings> project = makeProject();
    studio::KeyframeModel model;
    Fixture() { model.restoreFromProject(); }
};

void BM_AddKeyframe(benchmark::State& state) {
    Fixture f;
    int64_t t = 500;
    timed(
        state,
        [&] {
            if (f.model.rowCount() > 2 * kKeyframes + 101) f.model.restoreFromProject();
        },
        [&] { f.model.addKeyframe(t += 1); });
}

void BM_RemoveKeyframe(benchmark::State& state) {
    Fixture f;
    QString name;
    timed(
        state,
        [&] {
            // Puts a new keyframe at 500001 ms, 1 ms after point500, so that each timed removal
            // has one to take. Its name is read back from the application's selection, which
            // relies on the add selecting what it added.
            f.model.addKeyframe(kKeyframes * kStepMs / 2 + 1);
            name = app()->selectedKeyframe();
        },
        [&] { f.model.removeKeyframe(name); });
}

void BM_DragKeyframe(benchmark::State& state) {
    Fixture f;
    bool flip = false;
    // The target alternates between 500200 and 500400 ms, so every call moves the keyframe. Both
    // lie between its original 500000 ms and point501 at 501000 ms, so the order of keyframes
    // stays the same.
    timed(
        state, [] {}, [&] { f.model.onKeyframeDraged("point500", (flip = !flip) ? 500200 : 500400); });
}

void BM_RestoreFromProject(benchmark::State& state) {
    Fixture f;
    timed(
        state, [] {}, [&] { f.model.restoreFromProject(); });
}

void BM_WriteBack(benchmark::State& state) {
    Fixture f;
    timed(
        state, [] {}, [&] { f.model.syncToProject(); });
}

void BM_ReplayRecording(benchmark::State& state) {
    Fixture f;
    auto recording = std::make_shared<studio::RecordingModel>(f.project->timeline().recording());
    std::shared_ptr<studio::Project> preview;
    timed(
        state, [&] { preview = std::make_shared<studio::Project>(); },
        [&] { studio::util::Helpers::applyRecording(preview, recording); });
}

void BM_PoseAt(benchmark::State& state) {
    Fixture f;
    auto preview = std::make_shared<studio::Project>();
    studio::util::Helpers::applyRecording(preview,
                                          std::make_shared<studio::RecordingModel>(f.project->timeline().recording()));
    int64_t t = 0;
    // One clock pair spans the whole loop, as reading the clock around each short lookup would
    // distort the result.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(preview->GetRender()->PoseAt(t));
        // The stride shares no factor with 1000000, so the lookups jump about 8 s at a time and
        // reach every millisecond before repeating; after 997794 comes 5713.
        t = (t + 7919) % (kKeyframes * kStepMs);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    reportBudget(state, elapsed.count());
}

// A user's edit as the program runs it: the add with its write-back, then the previewer's replay.
void BM_EditWriteBackAndReplay(benchmark::State& state) {
    Fixture f;
    int64_t t = 500;
    timed(
        state,
        [&] {
            if (f.model.rowCount() > 2 * kKeyframes + 101) f.model.restoreFromProject();
        },
        [&] {
            f.model.addKeyframe(t += 1);
            // Unlike in BM_ReplayRecording, building the preview and the recording model counts
            // towards the time.
            auto preview = std::make_shared<studio::Project>();
            studio::util::Helpers::applyRecording(
                preview, std::make_shared<studio::RecordingModel>(f.project->timeline().recording()));
        });
}

BENCHMARK(BM_AddKeyframe)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveKeyframe)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragKeyframe)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreFromProject)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBack)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayRecording)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoseAt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditWriteBackAndReplay)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The last argument of setenv keeps a platform the caller has already chosen. It has to run before
// the application is constructed, because Qt loads its platform plugin then.
int main(int argc, char** argv) {
    // The models need the application object, not a screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    studio::StudioApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
