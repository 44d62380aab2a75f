/*
 * Runs the studio program as a child process and times one export through its windows. Export
 * builds an empty home, spawns the program, then finds the clip's window, pauses playback, opens
 * the export dialog and accepts it, each step waiting on what the X server shows. The child's pid
 * is the shared state: a failed step ends the child through End, and success reaps it in place for
 * its peak memory.
 */
#include "StudioProgram.h"

#include <signal.h>
#include <sys/stat.h>

#include <QImage>
#include <QSettings>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "../common/TimedRun.h"
#include "XServerWindow.h"

namespace bench_window {

namespace {

using Clock = std::chrono::steady_clock;

const QString kTitle = "Velmora Studio for ARC X";

// The condition is tested before the deadline, so it runs at least once even with a zero timeout,
// and a slow condition can overrun the limit by its own duration.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int everyMs = 10) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
    return true;
}

// Whether the window's picture changes within that time: the playhead moves while it plays.
bool Changes(const vel_testing::XServerWindow& window, int ms) {
    // A failed grab counts as a change, so a missing picture is never taken for a paused one.
    const QImage before = window.grab();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return before.isNull() || window.grab() != before;
}

}  // namespace

StudioProgram::StudioProgram(std::string program, std::string home, const cpu_set_t* cores)
    : program_(std::move(program)), home_(std::move(home)) {
    // The set is copied, so the caller's pointer need not outlive the constructor.
    CPU_ZERO(&cores_);
    if (cores) {
        cores_ = *cores;
        limited_ = true;
    }
}

StudioProgram::~StudioProgram() { End(); }

void StudioProgram::End() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        bench_run::Reap(pid_, Clock::now());
        // Clearing the pid makes a second call harmless and keeps a later kill from hitting a
        // reused pid.
        pid_ = -1;
    }
}

ProgramExport StudioProgram::Export(const std::string& clip, bool bottomLogo) {
    ProgramExport result;
    namespace fs = std::filesystem;
    // This also deletes the previous export, so a caller must finish with that file before
    // exporting again; an old file can't satisfy the wait below.
    fs::remove_all(home_);
    for (const char* sub : {"data", "config", "cache", "runtime", "Desktop"}) fs::create_directories(home_ + "/" + sub);
    chmod((home_ + "/runtime").c_str(), 0700);
    if (bottomLogo) {
        const QString settings = QString::fromStdString(home_) + "/data/Velmora/" + kTitle + "/startup.ini";
        // The temporary QSettings writes its file when destroyed at the end of this statement,
        // before the program starts and reads it.
        QSettings(settings, QSettings::IniFormat).setValue("logo/default_logo_enabled", true);
    }
    pid_ = bench_run::Spawn({program_, clip}, limited_ ? &cores_ : nullptr,
                            {"HOME=" + home_, "XDG_DATA_HOME=" + home_ + "/data",
                             "XDG_CONFIG_HOME=" + home_ + "/config", "XDG_CACHE_HOME=" + home_ + "/cache",
                             "XDG_RUNTIME_DIR=" + home_ + "/runtime", "QT_QPA_PLATFORM=xcb"});
    const auto fail = [&](const char* why) {
        End();
        result.error = why;
        return result;
    };
    if (pid_ < 0) return fail("the program did not start");

    vel_testing::XServerWindow window;
    if (!window.connected()) return fail("no X display");
    if (!window.find(QString::fromStdString(clip) + " - " + kTitle, pid_, 120000)) return fail("no window on the clip");
    // The clip plays once it is open; Space pauses it. A key that reaches the window before it is
    // active is dropped, and the frames in flight still show after the pause: press until the
    // picture holds still.
    if (!WaitUntil([&] { return Changes(window, 500); }, 120000, 0)) return fail("the clip never played");
    bool paused = false;
    for (int press = 0; press < 8 && !paused; ++press) {
        window.sendKeys("space");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // A second look is taken only if the first saw movement, which lets late frames drain
        // before Space is pressed again and resumes playback.
        paused = !Changes(window, 1500) || !Changes(window, 1500);
    }
    if (!paused) return fail("the clip did not pause");

    vel_testing::XServerWindow dialog;
    bool shown = false;
    for (int press = 0; press < 5 && !shown; ++press) {
        window.sendKeys("ctrl+b");
        shown = dialog.findBesides("Video Export Settings", pid_, window, 5000);
    }
    if (!shown) return fail("no export dialog");

    const std::string file = home_ + "/Desktop/" + fs::path(clip).stem().string() + ".mp4";
    auto start = Clock::now();
    bool accepted = false;
    for (int press = 0; press < 5 && !accepted; ++press) {
        // Restarted at each press, so a dropped Return adds nothing: if the second is accepted,
        // the first's 3 s wait is not counted.
        start = Clock::now();
        dialog.sendKeys("Return");
        accepted = WaitUntil([&] { return !dialog.exists(); }, 3000);
    }
    if (!accepted) return fail("the dialog did not take its OK");
    // The export writes a temporary and renames it when whole: the file appears finished.
    if (!WaitUntil([&] { return fs::exists(file); }, 1800000)) return fail("no exported file");
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    kill(pid_, SIGKILL);
    result.peakMb = bench_run::Reap(pid_, Clock::now()).peakMb;
    pid_ = -1;
    result.file = file;
    result.ok = true;
    return result;
}

}  // namespace bench_window
