#include "ToolOutput.h"

#include <fcntl.h>
#include <unistd.h>

namespace vel_tools {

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
}

}  // namespace vel_tools
