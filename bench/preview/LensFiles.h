// The dual-fisheye footage the preview benchmarks read (two 1920x1920 lens files of a 3840x1920
// camera, made once and kept in the build tree) and the timing of their reference commands.
#pragma once

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace preview_bench {

constexpr int kDurationS = 3;

// The two lens files in lens order; none when they cannot be made.
std::vector<std::string> LensFiles();
// Runs a reference command (no shell) and adds its wall time to *seconds; false when it failed.
bool RunTimed(const std::vector<std::string>& argv, double* seconds);
// FFmpeg and the log quiet, and the lens files; none (the run marked failed) when they cannot be made.
std::vector<std::string> SetUpLensFiles(benchmark::State& state);

}  // namespace preview_bench
