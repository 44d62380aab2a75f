// The developer tools' own output: the product's log lines (console) go to /dev/null so that a
// tool prints only its results and its one line of error.
#pragma once

#include <cstdio>

namespace vel_testing {

// The tool's standard output and error; the real ones until QuietProductLog ran.
extern FILE* g_out;
extern FILE* g_err;

// Keeps copies of stdout and stderr for the tool and points both at /dev/null; the sanitizers'
// reports go to the kept stderr.
void QuietProductLog();

// Why Qt could not open its X display for the tool's GL, or null: without one Qt aborts with its
// message on the quieted standard error.
const char* MissingDisplay();

// Whether the command line asks for the usage: --help or -h among the arguments.
bool AsksForHelp(int argc, char** argv);

// Prints the usage on standard output; the exit code of a tool asked for it.
int PrintUsage(const char* usage);

// Sends the sanitizers' reports to `fd` (a kept standard error); nothing in a normal build.
void KeepSanitizerReports(int fd);

}  // namespace vel_testing
