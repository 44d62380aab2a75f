// The main window as a user starts it, for window_bench: a program of its own, linked as the
// studio is, so that its start, its CPU and its peak are the studio's.
// Usage: window_bench_child cpu <clip> paused|playing <seconds> | first <clip>
// Prints one "RESULT key value ..." line.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "Core/private/qt/qtPlatform.h"
#include "Renderer/HybridRender.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "project/rendering/ProjectPreviewer.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerWidget.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(const Clock::time_point& start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double CpuSeconds() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop, asleep between events as the program's own loop is, until the condition
// holds (checked every 10 ms) or the time is up.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    if (condition()) return true;
    const auto start = Clock::now();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition() || Since(start) * 1000 > timeoutMs) loop.quit();
    });
    check.start(10);
    loop.exec();
    return condition();
}

// Runs the event loop for that long, as the program's own loop runs: asleep between events.
void Pump(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

struct Window {
    studio::VelmoraStudio window;
    studio::PlayerCanvas* canvas = nullptr;

    // Opens the clip and waits until it plays.
    bool Open(const QString& clip) {
        window.resize(1600, 900);
        window.show();
        canvas = window.findChild<studio::PlayerWidget*>()->canvas();
        bool prepared = false;
        QObject::connect(canvas, &studio::PlayerCanvas::playerPrepareFinished, [&] { prepared = true; });
        window.openFiles(clip);
        return PumpUntil([&] { return prepared; }, 120000);
    }
    kelrender::HybridRender& Host() { return *canvas->previewer()->render; }
    void Pause() {
        if (canvas->isPlaying()) canvas->onPlayClicked();
        // Until 15 ticks in a row drew nothing: the frames in flight at the pause are shown.
        for (int i = 0; i < 100; ++i) {
            const uint64_t draws = Host().GetDrawCount();
            const uint64_t ticks = Host().GetTickCount();
            PumpUntil([&] { return Host().GetTickCount() >= ticks + 15; }, 5000);
            if (Host().GetDrawCount() == draws) return;
        }
    }
};

// The figures are out: the tear-down is not measured and cannot fail the run.
[[noreturn]] void Finish() {
    std::fflush(stdout);
    _exit(0);
}

int ChildCpu(const QString& clip, bool paused, double seconds) {
    Window w;
    if (!w.Open(clip)) return 2;
    if (paused) w.Pause();
    kelrender::HybridRender& host = w.Host();
    const uint64_t pictures = host.GetPictureCount();
    const uint64_t frames = host.GetSourceFrameCount();
    const uint64_t draws = host.GetDrawCount();
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    Pump(seconds);
    const double wall = Since(start);
    std::printf("RESULT cores %.4f pictures_per_s %.2f frames_per_s %.2f draws %llu\n", (CpuSeconds() - cpu) / wall,
                (host.GetPictureCount() - pictures) / wall, (host.GetSourceFrameCount() - frames) / wall,
                static_cast<unsigned long long>(host.GetDrawCount() - draws));
    Finish();
}

// Stage times from the program's start (its first line of main) to the first stitched picture.
int ChildFirstPicture(const QString& clip, const Clock::time_point& mainStart) {
    studio::VelmoraStudio window;
    window.resize(1600, 900);
    window.show();
    const double shown = Since(mainStart);
    window.openFiles(clip);
    const double opened = Since(mainStart);
    studio::PlayerCanvas* canvas = window.findChild<studio::PlayerWidget*>()->canvas();
    const bool ok =
        PumpUntil([&] { return canvas->previewer() && canvas->previewer()->render->GetPictureCount() > 0; }, 120000);
    if (!ok) return 2;
    const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    std::printf("RESULT picture_at %.6f window %.4f open_call %.4f main %.4f\n", now, shown, opened,
                std::chrono::duration<double>(mainStart.time_since_epoch()).count());
    Finish();
}

int Child(int argc, char** argv, const Clock::time_point& mainStart) {
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
    Oryol::PlatformPreSetup();
    studio::StudioApplication app(argc, argv);
    Oryol::PlatformSetup();
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Velmora Studio for ARC X");
    const std::string mode = argv[1];
    const QString clip = QString::fromLocal8Bit(argv[2]);
    int code = 1;
    if (mode == "cpu" && argc >= 5) code = ChildCpu(clip, std::strcmp(argv[3], "paused") == 0, std::atof(argv[4]));
    if (mode == "first") code = ChildFirstPicture(clip, mainStart);
    // The figures are out; the tear-down is not measured.
    std::fflush(stdout);
    _exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    const auto mainStart = Clock::now();
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_bench_child cpu|first <clip> ...\n");
        return 1;
    }
    return Child(argc, argv, mainStart);
}
