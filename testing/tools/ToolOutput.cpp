#include "ToolOutput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// Present in sanitizer builds only: where the sanitizers write their reports.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace vel_testing {

FILE* g_out = stdout;
FILE* g_err = stderr;

void QuietProductLog() {
    const int out = dup(STDOUT_FILENO);
    const int err = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (out < 0 || err < 0 || null < 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    g_out = fdopen(out, "w");
    g_err = fdopen(err, "w");
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
    KeepSanitizerReports(err);
}

const char* MissingDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Another platform the user chose speaks for itself.
    if (platform != nullptr && *platform != 0 && std::strncmp(platform, "xcb", 3) != 0) return nullptr;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) return "no X display to draw with (run under one, e.g. xvfb-run -a)";
    return nullptr;
}

bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

int PrintUsage(const char* usage) {
    std::fputs(usage, g_out);
    std::fflush(g_out);
    return 0;
}

void KeepSanitizerReports(int fd) {
    // A sanitizer's report (a leak found at exit, a race) belongs with the tool's error line.
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
}

}  // namespace vel_testing
