// Linked into every fuzz target: millions of runs at the default level would log every frame
// lookup and fill the disk, so only errors are written.
#include "llog/llog.h"

namespace {
[[maybe_unused]] const bool kQuiet = llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "ERROR");
}  // namespace
