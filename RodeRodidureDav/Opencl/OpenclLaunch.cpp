#include "OpenclLaunch.h"

#include <opencv2/core/ocl.hpp>

#include "llog/llog.h"

namespace vel {
namespace opencl {

void logLaunchError(const LaunchSite& site, const std::string& text) {
    if (text.empty() || llog::LogConfig::Instance().MinLevel() > llog::LEVEL_ERROR) return;
    llog::LogLine(site.file, site.function, site.line, llog::LEVEL_ERROR).stream() << text;
}

int launchKernel(const std::string& source, const std::string& kernelName, const std::vector<KernelArgument>& args,
                 size_t width, size_t height, const LaunchSite& site) {
    cv::ocl::Kernel kernel;
    if (cv::ocl::useOpenCL()) {
        const cv::ocl::ProgramSource program(source);
        kernel.create(kernelName.c_str(), program, cv::String(), nullptr);
    }
    if (kernel.empty()) {
        logLaunchError(site, site.created);
        return kKernelNotCreated;
    }
    // The kernel sees only the buffer: a view into a larger image would be addressed from the
    // wrong origin, and an empty image has none to read. Refused before any argument is set, as an
    // image set on a kernel that never runs stays referenced (see below).
    for (const KernelArgument& a : args) {
        if (a.kind != KernelArgument::kImage) continue;
        const cv::UMat& m = *a.image;
        if (m.empty() || m.offset != 0 || !m.isContinuous()) {
            logLaunchError(site, site.argumentsSet);
            return kArgumentsNotSet;
        }
    }
    int index = 0;
    for (const KernelArgument& a : args) {
        switch (a.kind) {
            case KernelArgument::kImage: {
                const cv::UMat& image = *a.image;
                if (a.access == cv::ACCESS_READ)
                    index = kernel.set(index, cv::ocl::KernelArg::PtrReadOnly(image));
                else if (a.access == cv::ACCESS_WRITE)
                    index = kernel.set(index, cv::ocl::KernelArg::PtrWriteOnly(image));
                else
                    index = kernel.set(index, cv::ocl::KernelArg::PtrReadWrite(image));
                break;
            }
            case KernelArgument::kInt: index = kernel.set(index, &a.intValue, sizeof(int)); break;
            case KernelArgument::kFloat: index = kernel.set(index, &a.floatValue, sizeof(float)); break;
        }
        if (index < 0) break;
    }
    // OpenCV's kernel holds a reference to every image set on it until it runs, and keeps it when
    // destroyed without running: setting argument 0 again is what makes it drop them.
    const auto dropImages = [&kernel] {
        const int none = 0;
        kernel.set(0, &none, sizeof none);
    };
    if (index < 0) {
        dropImages();
        logLaunchError(site, site.argumentsSet);
        return kArgumentsNotSet;
    }
    size_t global[2] = {width, height};
    size_t local[2] = {16, 16};
    if (width == 0 || height == 0) {  // nothing to run over
        dropImages();
        return kLaunched;
    }
    if (!kernel.run(2, global, local, true, cv::ocl::Queue())) {
        logLaunchError(site, site.ran);
        return kRunFailed;
    }
    return kLaunched;
}

}  // namespace opencl
}  // namespace vel
