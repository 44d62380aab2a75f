// Compiled into the programs on real GL (developer tools, the studio) of an address-sanitizer
// build. Mesa unloads its driver when the display closes, before the leak check runs; the blocks
// the driver keeps then have no module to be suppressed by (the suppression list names
// swrast_dri.so). Loaded here once and never unloaded, the driver stays known until the check.
#include <dlfcn.h>

namespace {

struct KeepGlDriverLoaded {
    KeepGlDriverLoaded() { dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE); }
};
const KeepGlDriverLoaded keep;

}  // namespace
