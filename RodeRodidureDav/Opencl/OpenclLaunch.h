#pragma once

#include <vector>
#include <string>

#include <opencv2/core.hpp>

#include "llog/llog.h"

namespace vel {
namespace opencl {

// Results of a kernel launch.
enum LaunchCode {
    kLaunched = 0,
    kKernelNotCreated = -2,
    kArgumentsNotSet = -3,
    kRunFailed = -4,
    kTypeNotSupported = -5,
};

// One kernel argument: a device image handed over as a bare buffer pointer (no step, offset or
// size, so it must be non-empty, continuous and start its buffer), or a 4-byte scalar.
struct KernelArgument {
    enum Kind { kImage, kInt, kFloat };
    static KernelArgument read(const cv::UMat& m) { return {&m, cv::ACCESS_READ, 0, 0, kImage}; }
    static KernelArgument write(const cv::UMat& m) { return {&m, cv::ACCESS_WRITE, 0, 0, kImage}; }
    static KernelArgument readWrite(const cv::UMat& m) { return {&m, cv::ACCESS_RW, 0, 0, kImage}; }
    static KernelArgument i(int v) { return {nullptr, cv::ACCESS_READ, v, 0, kInt}; }
    static KernelArgument f(float v) { return {nullptr, cv::ACCESS_READ, 0, v, kFloat}; }

    const cv::UMat* image;
    cv::AccessFlag access;
    int intValue;
    float floatValue;
    Kind kind;
};

// Where a launch logs its failures: the calling function's file, qualified name and line, and the
// whole text of each message (empty: that failure passes without a line).
struct LaunchSite {
    const char* file;
    const char* function;
    int line;
    std::string created;
    std::string argumentsSet;
    std::string ran;
};

// Compiles `source` (OpenCV's program cache spares later calls the build), creates `kernel`,
// sets the arguments in order and runs it synchronously on the default queue over a global size
// of width × height rounded up to work groups of 16 × 16, so every kernel tests its bounds.
// Returns kLaunched, or kKernelNotCreated / kArgumentsNotSet / kRunFailed after one ERROR line.
// Nothing runs once an argument could not be set.
int launchKernel(const std::string& source, const std::string& kernel, const std::vector<KernelArgument>& args,
                 size_t width, size_t height, const LaunchSite& site);

// One ERROR line at the site (for the callers' own refusals, such as an unsupported pixel type).
void logLaunchError(const LaunchSite& site, const std::string& text);

// A device image's OpenCV type code as the launch messages print it.
inline int typeCode(const cv::UMat& m) { return m.flags & 0xFFF; }

// A row-major 3 × 3 float matrix as a device image, for the kernels' rotation arguments.
inline cv::UMat deviceMatrix(const float* m) {
    cv::UMat u;
    cv::Mat(3, 3, CV_32F, const_cast<float*>(m)).copyTo(u);
    return u;
}

// Keeps the first failing code of a sequence of launches: `f << launch(...)`.
struct FirstFailure {
    int code = 0;
    void operator<<(int c) {
        if (code == 0) code = c;
    }
};

}  // namespace opencl
}  // namespace vel

// The calling function's site with its three messages.
#define VEL_OCL_SITE(function, created, argumentsSet, ran) \
    ::vel::opencl::LaunchSite { ::llog::PastLastSlash(__FILE__), function, __LINE__, created, argumentsSet, ran }
