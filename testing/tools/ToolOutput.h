// The developer tools' own output: the product's log lines (console) go to /dev/null so that a
// tool prints only its results and its one line of error.
#pragma once

#include <cstdio>

namespace vel_tools {

// The tool's standard output and error; the real ones until QuietProductLog ran.
extern FILE* g_out;
extern FILE* g_err;

// Keeps copies of stdout and stderr for the tool and points both at /dev/null.
void QuietProductLog();

}  // namespace vel_tools
