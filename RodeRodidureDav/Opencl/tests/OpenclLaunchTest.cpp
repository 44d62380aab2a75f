// The launch helper's result codes and lines, with program texts and launches made for the test.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "Dewarp/OpenclDewarp.h"
#include "LogCapture.h"
#include "OpenclFixtures.h"
#include "OpenclLaunch.h"

namespace vel {
namespace {

using opencl::KernelArgument;
using opencl::launchKernel;
using vel_testing::CaptureAll;

// Both kernels return early outside width x height, because a launch may round its work items up
// past the image. The second differs only in demanding 8 x 8 work groups, so a launch with another
// local size fails when it is enqueued.
const char* const kFillText = R"CLC(
__kernel void fill_ones(__global float* out, int width, int height) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width || y >= height) return;
    out[y * width + x] = 1.0f;
}
__kernel __attribute__((reqd_work_group_size(8, 8, 1))) void fill_small_groups(__global float* out, int width,
                                                                                int height) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= width || y >= height) return;
    out[y * width + x] = 1.0f;
}
)CLC";

opencl::LaunchSite Site() {
    // The three lines belong to the result codes in order: -2 for creating the kernel, -3 for
    // setting arguments, -4 for running it.
    return VEL_OCL_SITE("vel::test::fill", "Opencl Kernel Error:fill  Create Kernel  error!",
                        "Opencl Kernel Error:fill  set arg  error!", "Opencl Kernel Error :fill run error\n");
}

TEST(OpenclLaunch, WritesA17By9ImageExactlyWithinItsBounds) {
    VEL_REQUIRE_OPENCL();
    // One buffer with room beyond the image: the rounded-up work items must not reach it.
    cv::UMat buffer(1, 17 * 9 + 64, CV_32F, cv::Scalar::all(-5));
    // The size goes in twice: as kernel arguments it bounds the writes, as the launch size it sets
    // how many work items run.
    ASSERT_EQ(launchKernel(kFillText, "fill_ones",
                           {KernelArgument::write(buffer), KernelArgument::i(17), KernelArgument::i(9)}, 17, 9, Site()),
              0);
    const cv::Mat host = vel_testing::Host(buffer);
    // Elements 0 to 152 are the image (17 * 9 = 153) and must be 1; the 64 behind them must keep
    // -5.
    for (int i = 0; i < host.cols; ++i) ASSERT_EQ(host.at<float>(0, i), i < 17 * 9 ? 1.0f : -5.0f) << "element " << i;
}

TEST(OpenclLaunch, FailuresReturnTheirCodesWithTheirLinesAndTouchNothing) {
    VEL_REQUIRE_OPENCL();
    cv::UMat out(9, 17, CV_32F, cv::Scalar::all(-5));
    cv::UMat big(20, 20, CV_32F, cv::Scalar::all(-5));
    // The view starts at (1, 1) and its rows are 20 elements apart, while the kernel computes y *
    // width + x with a width of 17. Such an argument has to be refused, or the ones would land on
    // the wrong elements.
    const cv::UMat view = big(cv::Rect(1, 1, 17, 9));
    struct Case {
        const char* what;
        std::string text, kernel;
        std::vector<KernelArgument> args;
        int code;
        const char* line;
    };
    // Each launch step that can fail is covered. A missing kernel and a text that does not compile
    // share -2 and its line, and a surplus argument and a view share -3.
    const Case cases[] = {
        {"kernel missing from the text",
         kFillText,
         "no_such_kernel",
         {KernelArgument::write(out), KernelArgument::i(17), KernelArgument::i(9)},
         -2,
         "Opencl Kernel Error:fill  Create Kernel  error!"},
        {"text that does not compile",
         "__kernel void broken(__global float* out) { out[0] = ; }",
         "broken",
         {KernelArgument::write(out)},
         -2,
         "Opencl Kernel Error:fill  Create Kernel  error!"},
        {"more arguments than parameters",
         kFillText,
         "fill_ones",
         {KernelArgument::write(out), KernelArgument::i(17), KernelArgument::i(9), KernelArgument::i(1)},
         -3,
         "Opencl Kernel Error:fill  set arg  error!"},
        {"a view into a larger image",
         kFillText,
         "fill_ones",
         {KernelArgument::write(view), KernelArgument::i(17), KernelArgument::i(9)},
         -3,
         "Opencl Kernel Error:fill  set arg  error!"},
        {"work groups the kernel refuses",
         kFillText,
         "fill_small_groups",
         {KernelArgument::write(out), KernelArgument::i(17), KernelArgument::i(9)},
         -4,
         "Opencl Kernel Error :fill run error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int code = 0;
        const std::string log = CaptureAll([&] { code = launchKernel(c.text, c.kernel, c.args, 17, 9, Site()); });
        EXPECT_EQ(code, c.code);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        // Both buffers are reused by all cases and checked after each one, so a stray write is
        // reported under the case that made it.
        EXPECT_EQ(cv::countNonZero(vel_testing::Host(out) != -5.0f), 0);
        EXPECT_EQ(cv::countNonZero(vel_testing::Host(big) != -5.0f), 0);
    }
}

TEST(OpenclLaunch, RefusedPixelTypeReturnsMinusFiveBeforeAnyKernel) {
    VEL_REQUIRE_OPENCL();
    cv::UMat in(8, 8, CV_8UC1, cv::Scalar::all(9)), out(8, 8, CV_8UC1, cv::Scalar::all(3));
    // The mask is set everywhere and the input value 9 differs from the output's 3, so a remap
    // that did run would be seen in the output.
    cv::UMat map(8, 8, CV_32FC2, cv::Scalar::all(0.5)), mask(8, 8, CV_8UC1, cv::Scalar::all(255));
    int code = 0;
    const std::string log = CaptureAll([&] { code = opencl_vel::mapMaskImageNorm(in, out, map, mask, 0); });
    EXPECT_EQ(code, -5);
    // The number in the line is the OpenCV type of the input; CV_8UC1 is 0.
    EXPECT_NE(log.find("not supported mapImageNorm type :0"), std::string::npos) << log;
    EXPECT_EQ(cv::countNonZero(vel_testing::Host(out) != 3), 0);
}

}  // namespace
}  // namespace vel
