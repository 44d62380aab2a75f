// Without an OpenCL device (OPENCV_OPENCL_DEVICE=disabled, in a child process of its own, since
// OpenCV reads it once) set-up and blends return their failure codes and write nothing.
#include <cstdlib>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>

#include "BlenderProbe.h"
#include "OpenclFixtures.h"
#include "TemplateBlender/BlenderBGR/OpenclTemplateBlenderBGR.h"
#include "TemplateBlender/BlenderBase/OpenclTemplateMaps.h"
#include "TemplateBlender/BlenderRaw/OpenclTemplateBlenderRawUtils.h"

namespace vel {
namespace {

using namespace vel_testing;

// Exit code: 0 when every failure was reported and nothing was written, else the failed step.
int RunWithoutDevice() {
    if (cv::ocl::useOpenCL()) return 1;
    OpenclTemplateBlenderBGR blender;
    blender.setBlendType(2);
    blender.setPanoramaSize(64, 32);
    if (blender.setup(vel_testing::TwoLensOffset(200, 100, 4)) == 0) return 2;
    const cv::Mat frame(100, 200, CV_8UC3, cv::Scalar::all(40));
    cv::UMat in = Device(frame), out(32, 64, CV_8UC3, cv::Scalar::all(77));
    if (blender.blendImage(in, out) != -1) return 3;
    if (cv::countNonZero(Host(out).reshape(1) != 77) != 0) return 4;
    cv::UMat sphere(32, 64, CV_32FC3, cv::Scalar::all(7));
    if (opencl_template::getSphereMap(sphere) != -2) return 5;
    if (cv::countNonZero(Host(sphere).reshape(1) != 7) != 0) return 6;
    cv::UMat a, g(8, 8, CV_16UC1, cv::Scalar::all(3)), b;
    if (opencl_vel_raw::opencl_splitRawWithFixBadPixels(Device(cv::Mat(8, 8, CV_16UC1, cv::Scalar::all(600))), a, g, b,
                                                        1, 1.6f) != -2)
        return 7;
    if (cv::countNonZero(Host(g) != 3) != 0) return 8;
    return 0;
}

TEST(OpenclWithoutDevice, SetupAndBlendsReturnTheirFailureCodesAndWriteNothing) {
    VEL_EXPECT_ZERO_WITHOUT_DEVICE(RunWithoutDevice);
}

}  // namespace
}  // namespace vel
