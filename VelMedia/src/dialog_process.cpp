/*
 * Starts an external program with posix_spawn, waits for it up to a deadline and ends it when its
 * owner goes away; helpers find the folder it lives in and turn the media state into its
 * arguments. A run goes from Start, which stores the process id and, where the kernel offers one,
 * a process descriptor, to WaitForFinished or the destructor. Both learn of the end through Reap,
 * which also clears the id, so a positive pid_ means a child that is not yet collected.
 */
#include "dialog_process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace velmedia {

// A set but empty variable counts as unset. Otherwise dladdr looks up the module that contains
// this very function, so a library loaded from /opt/app/libx.so yields /opt/app.
std::string ProgramFolder() {
    const char* configured = std::getenv("VELMORA_INSTALL_LOCATION");
    if (configured != nullptr && configured[0] != '\0') return configured;
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&ProgramFolder), &self) == 0 || self.dli_fname == nullptr) return {};
    std::string file = self.dli_fname;
    const size_t slash = file.find_last_of('/');
    if (slash == std::string::npos) return {};
    return file.substr(0, slash);
}

std::vector<std::string> SettingsDialogArguments(const SourceInfo& info, const MediaOptions& options,
                                                 const std::string& path) {
    static const char* const kCases[] = {"normal", "water_proof", "dive_air", "dive_water"};
    // The order has to match the codes CameraCode assigns: 3 is "Velmora ARC" there and "arc"
    // here. Code 0 fails the range test below and ends up as "arcx", the same word as code 5.
    static const char* const kModels[] = {"arcx", "mica", "wisp", "arc", "micas", "arcx"};
    const int32_t mediaCase = options.mediaCase;
    const int32_t model = info.cameraModel;
    return {
        mediaCase >= 0 && mediaCase <= 3 ? kCases[mediaCase] : "",
        info.stabilizationAvailable ? "1" : "0",
        options.stabilizationOn != 0 ? "1" : "0",
        path,
        model >= 1 && model <= 5 ? kModels[model] : "arcx",
        info.isVideo ? "1" : "0",
    };
}

DialogProcess::~DialogProcess() {
    // Reap(false) comes first so that a program which has already ended is only collected and gets
    // no signal.
    if (pid_ > 0 && !Reap(false)) {
        // Through the descriptor the signal cannot reach a process that was given a reused id; the id
        // only where the kernel cannot signal through it (ESRCH: already ended).
        if (pidFd_ < 0 || (syscall(SYS_pidfd_send_signal, pidFd_, SIGKILL, nullptr, 0) != 0 && errno != ESRCH)) {
            kill(pid_, SIGKILL);
        }
        // SIGKILL cannot be ignored, so this blocking wait is short, and it keeps the killed child
        // from staying behind as a zombie.
        Reap(true);
    }
    if (pidFd_ >= 0) close(pidFd_);
}

bool DialogProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
    if (pid_ > 0 || program.empty()) return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn finds the end of the list by this null entry. The pointers before it lead into
    // program and arguments, which outlive the call.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // None of the host's descriptors, signal mask or ignored signals reach the dialog.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Without these flags the mask and the default-signal set stored above would have no effect.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself and does not report through errno.
    if (error != 0) return false;
    pid_ = pid;
    // A failed pidfd_open also gives -1, and WaitForFinished then falls back to short sleeps.
    pidFd_ = useDescriptor_ ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
    return true;
}

bool DialogProcess::Reap(bool block) {
    int status = 0;
    pid_t done;
    do {
        // With WNOHANG a child that still runs gives 0, which matches neither test below and
        // returns false.
        done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    // ECHILD: the host reaps its children itself (or ignores SIGCHLD); the program is gone either way.
    if (done == pid_ || (done < 0 && errno == ECHILD)) {
        pid_ = -1;
        return true;
    }
    return false;
}

bool DialogProcess::WaitForFinished(int timeoutMs) {
    if (pid_ <= 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Reap(false)) {
        // Measured afresh against the fixed deadline, so interrupted polls do not lengthen the
        // wait. Less than a whole millisecond left truncates to 0 and ends it.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (pidFd_ >= 0) {
            pollfd exited{pidFd_, POLLIN, 0};
            if (poll(&exited, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
        } else {
            // Kernels without process descriptors: look again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(10, left.count())));
        }
    }
    return true;
}

}  // namespace velmedia
