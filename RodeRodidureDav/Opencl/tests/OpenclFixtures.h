// Shared pieces of the OpenCL tests: the device check, a small generated dual-fisheye frame, and
// test access to the blenders' templates.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>

#include "BlenderBase/TemplateBlenderImpl.h"
#include "TemplateBlender/BlenderBase/OpenclTemplateBlenderImpl.h"
#include "footage/CameraTable.h"
#include "footage/CvFrames.h"
#include "footage/LensRig.h"

namespace vel_testing {

// OpenCL tests need a device: without one they fail, they are never skipped.
#define VEL_REQUIRE_OPENCL() \
    ASSERT_TRUE(cv::ocl::haveOpenCL() && cv::ocl::useOpenCL()) \
        << "no OpenCL device (the test command sets OPENCV_OPENCL_DEVICE=:CPU: for PoCL)"

// Runs `run` in a child process whose OpenCL is switched off (OPENCV_OPENCL_DEVICE=disabled, which
// OpenCV reads once per process) and expects it to exit with 0.
#define VEL_EXPECT_ZERO_WITHOUT_DEVICE(run) \
    do { \
        GTEST_FLAG_SET(death_test_style, "threadsafe"); \
        const char* previous = std::getenv("OPENCV_OPENCL_DEVICE"); \
        const std::string saved = previous != nullptr ? previous : ""; \
        setenv("OPENCV_OPENCL_DEVICE", "disabled", 1); \
        EXPECT_EXIT(std::_Exit(run()), ::testing::ExitedWithCode(0), ""); \
        if (previous != nullptr) \
            setenv("OPENCV_OPENCL_DEVICE", saved.c_str(), 1); \
        else \
            unsetenv("OPENCV_OPENCL_DEVICE"); \
    } while (false)

struct GeneratedFrame {
    std::string offset;
    cv::Mat bgr;  // both lenses side by side
    int lensType = 0;
};

// A 384 x 192 frame of the generator's scene through a camera's two lenses, cached per camera.
inline const GeneratedFrame& Frame(const std::string& cameraName = "Velmora 4K") {
    static std::map<std::string, GeneratedFrame> frames;
    auto it = frames.find(cameraName);
    if (it != frames.end()) return it->second;
    const int width = 384, height = 192;
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName(cameraName);
    vel_testing::LensOffset offset = vel_testing::LensOffset::Centred(camera, width, height);
    offset.lenses[0].yaw = 0.8;
    offset.lenses[1].roll = -0.7;
    offset = offset.Rounded();
    GeneratedFrame f;
    f.offset = offset.ToText();
    f.bgr = vel_testing::StillSideBySideFrame(camera, offset);
    f.lensType = camera.LensCode() & 0xFF;
    return frames.emplace(cameraName, std::move(f)).first->second;
}

template <class Blender>
struct CpuProbe : Blender {
    using Blender::alphas;
    using Blender::directionMap;
    using Blender::fisheyeMap;
    using Blender::leftAlpha;
    using Blender::lensMask;
    using Blender::stereoWeight;
};

template <class Blender>
struct GpuProbe : Blender {
    using Blender::alphaIndex_;
    using Blender::alphaStack_;
    using Blender::colorAdjustment;
    using Blender::fisheyeMap_;
    using Blender::leftAlpha_;
    using Blender::logoAlphas;
    using Blender::logoImages;
    using Blender::rightAlpha_;
    using Blender::sphereMap_;
    using Blender::vr180Mask;
};

// Both blenders configured alike (panorama W x H) and set up with the offset.
template <class Cpu, class Gpu>
void Configure(Cpu& cpu, Gpu& gpu, const std::string& offset, int cpuType, int gpuType, int W = 128, int H = 64,
               int mode = 0, int layout = 0) {
    cpu.setBlendType(cpuType);
    gpu.setBlendType(gpuType);
    for (vel::TemplateBlenderBase* b :
         {static_cast<vel::TemplateBlenderBase*>(&cpu), static_cast<vel::TemplateBlenderBase*>(&gpu)}) {
        b->setBlendMode(mode);
        b->setLayout(layout);
        b->setPanoramaSize(W, H);
    }
    ASSERT_EQ(cpu.setup(offset), 0);
    ASSERT_EQ(gpu.setup(offset), 0);
}

inline cv::Mat Host(const cv::UMat& u) {
    cv::Mat m;
    u.copyTo(m);
    return m;
}

inline cv::UMat Device(const cv::Mat& m) {
    cv::UMat u;
    m.copyTo(u);
    return u;
}

inline double MaxDifference(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

}  // namespace vel_testing
