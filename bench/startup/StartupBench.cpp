// Time from process start to the main window's first frame under the X server: VelmoraStudio
// against a bare Qt main window (the reference), each on a fresh home, run in turn.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "QtTestEnvironment.h"
#include "Core/private/qt/qtPlatform.h"
#include "XServerWindow.h"

namespace {

// Both programs are found by this one title, so the reference must set exactly the same text.
const QString kTitle = "Velmora Studio for ARC X";

// Milliseconds until the window shows its dark menu bar; -1 when it never does.
double startToFirstFrame(const QString& program) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    // The window is looked up on the X server, so Qt is made to use its X11 platform whatever the
    // environment says.
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // Started before the process, so that process creation is part of the time.
    clock.start();
    process.start(program, QStringList());
    vel_testing::XServerWindow window;
    double ms = -1;
    if (window.find(kTitle, 0, 30000)) {
        const bool shown = vel_testing::PumpUntil(
            [&] {
                const QImage grab = window.grab();
                // The mask drops alpha; 0x0c0c0c is rgb(12, 12, 12), the colour the reference
                // gives its menu bar.
                return !grab.isNull() && (grab.pixel(2, 2) & 0xffffff) == 0x0c0c0c;
            },
            30000);
        if (shown) ms = double(clock.nsecsElapsed()) / 1e6;
        window.sendKeys("ctrl+q");
    }
    // A program that ignores the shortcut or never showed its window is killed after 20 seconds;
    // the second wait collects it.
    if (!process.waitForFinished(20000)) process.kill();
    process.waitForFinished(5000);
    return ms;
}

void run(benchmark::State& state, const QString& program, const char* label) {
    for (auto _ : state) {
        const double studio = startToFirstFrame(program);
        const double reference = startToFirstFrame(STARTUP_REFERENCE);
        if (studio < 0 || reference < 0) {
            state.SkipWithError("the window did not show");
            return;
        }
        // Manual time is in seconds, so 1200 ms is passed as 1.2. The reference's launch and the
        // shutdown waits stay out of it.
        state.SetIterationTime(studio / 1000.0);
        state.counters["studio_ms"] = studio;
        state.counters["reference_ms"] = reference;
        state.counters["ratio"] = studio / reference;
    }
    state.SetLabel(label);
}

void BM_StartToFirstFrame(benchmark::State& state) { run(state, STARTUP_PROGRAM, "VelmoraStudio vs bare Qt window"); }
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Runs before the QApplication is constructed; keep that order.
    Oryol::PlatformPreSetup();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
