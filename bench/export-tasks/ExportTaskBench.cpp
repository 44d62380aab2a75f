// Still export tasks end to end on their own thread: a 5760 x 2880 JPEG beside ffmpeg's
// dual-fisheye to equirectangular filter on the same photo, and a raw DNG stitched on the CPU.
#include <QApplication>
#include <QString>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "Core/private/qt/qtPlatform.h"
#include "ProcessStatus.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "footage/FootageGenerator.h"
#include "footage/RawDng.h"
#include "models/RunnableExporter.h"
#include "utilities/PersistentExportParam.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The process's peak resident set in kB, and resetting it to the current one.
long PeakKb() { return long(std::max<int64_t>(0, vel_testing::ProcessStatusKb("VmHWM"))); }
// A negative reading counts as 0 here, as it does for the peak.
long CurrentKb() { return long(std::max<int64_t>(0, vel_testing::ProcessStatusKb("VmRSS"))); }
// Writing 5 makes the Linux kernel set VmHWM back to the current resident size. The temporary
// stream is closed at the end of the statement, so the write has gone out before the function
// returns.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Runs one task on its thread and returns whether it finished.
bool RunTask(const std::shared_ptr<PersistentExportParam>& params) {
    studio::RunnableExporter task(params);
    // Stays -1 if the task ends without emitting its signal, which then counts as not finished.
    int state = -1;
    // The direct connection runs the lambda in the thread that emits the signal. A queued one
    // would need this thread's event loop, which doesn't run while wait() blocks.
    QObject::connect(
        &task, &studio::RunnableExporter::exportFinished, &task,
        [&](QString, vel::Exporter::State s, int, QString) { state = s; }, Qt::DirectConnection);
    task.start();
    // The task's thread has ended once this returns, so state can be a plain int.
    task.wait();
    return state == vel::Exporter::kFinished;
}

// In this file kind 0 goes with a .jpg destination and kind 2 with a .dng one. The output size is
// fixed at 5760 x 2880 whatever the source's size.
std::shared_ptr<PersistentExportParam> Task(const std::string& source, const std::string& dest, int kind) {
    auto params = std::make_shared<PersistentExportParam>();
    params->kind = kind;
    params->sourceFile = QString::fromStdString(source);
    params->destFile = QString::fromStdString(dest);
    params->width = 5760;
    params->height = 2880;
    params->stabilization = true;
    return params;
}

vel_testing::FootageConfig Camera(int width, int height) {
    vel_testing::FootageConfig config;
    config.camera = "Velmora Arc2";
    config.width = width;
    config.height = height;
    config.names = vel_testing::NameStyle::kPlain;
    return config;
}

void BM_Jpeg5760x2880VsFfmpegV360(benchmark::State& state) {
    // Directory and photo are static, so they are made once, outside the timed loop, and reused if
    // the function is called again for repetitions.
    static vel_testing::TempDir dir;
    static const std::string photo = [] {
        vel_testing::FootageGenerator generator(Camera(5760, 2880));
        vel_testing::FootageResult result;
        std::string error;
        if (!generator.MakePhoto(dir.File("photo"), &result, &error)) std::abort();
        return result.files.front();
    }();
    double ours = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!RunTask(Task(photo, dir.File("still.jpg"), 0))) std::abort();
        const auto t1 = Clock::now();
        int exitCode = 0;
        // The -y flag is needed from the second iteration on, when ffmpeg.jpg already exists. The
        // time measured includes starting the ffmpeg process.
        vel_testing::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", photo, "-vf", "v360=dfisheye:e", "-frames:v", "1",
                                 "-q:v", "1", dir.File("ffmpeg.jpg")},
                                &exitCode);
        const auto t2 = Clock::now();
        if (exitCode != 0) std::abort();
        ours += Seconds(t1 - t0);
        reference += Seconds(t2 - t1);
    }
    // The benchmark's own time covers the task and ffmpeg together, so the two are reported apart
    // as means per iteration. The ratio is above 1 when the task is slower: 900 ms against 600 ms
    // gives 1.5.
    const double n = double(state.iterations());
    state.counters["task_ms"] = ours / n * 1000;
    state.counters["ffmpeg_v360_ms"] = reference / n * 1000;
    state.counters["task_over_ffmpeg"] = ours / reference;
}
BENCHMARK(BM_Jpeg5760x2880VsFfmpegV360)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Dng6000x3000Into5760x2880(benchmark::State& state) {
    static vel_testing::TempDir dir;
    static const std::string dng = [] {
        vel_testing::FootageGenerator generator(Camera(6000, 3000));
        vel_testing::RawDngResult result;
        std::string error;
        if (!vel_testing::MakeRawDngPhoto(generator, dir.File("raw"), vel_testing::RawDngOptions(), &result, &error))
            std::abort();
        return result.dng;
    }();
    double seconds = 0;
    long addedKb = 0;
    for (auto _ : state) {
        // The peak is reset before the baseline is read. Without that, an earlier and higher peak,
        // such as one from generating the DNG, would be counted as the task's.
        ResetPeak();
        const long before = CurrentKb();
        const auto t0 = Clock::now();
        if (!RunTask(Task(dng, dir.File("stitched.dng"), 2))) std::abort();
        seconds += Seconds(Clock::now() - t0);
        // Keeps the largest growth of the iterations, not their sum. A baseline of 200000 kB and a
        // peak of 712000 kB add 512000 kB, reported as 500 MiB.
        addedKb = std::max(addedKb, PeakKb() - before);
    }
    state.counters["task_s"] = seconds / double(state.iterations());
    state.counters["peak_added_MiB"] = double(addedKb) / 1024.0;
}
BENCHMARK(BM_Dng6000x3000Into5760x2880)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Applies only when the variable is unset or empty, so a caller's choice stands. It has to
    // come before the QApplication is constructed, which picks its platform plugin then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    Oryol::PlatformPreSetup();
    QApplication app(argc, argv);
    Oryol::PlatformSetup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
