// The template maps built on the device against the CPU template blender's, and the kernels'
// lens table against the host's.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderProbe.h"
#include "OpenclFixtures.h"
#include "OpenclLaunch.h"
#include "TemplateBlender/BlenderBGR/OpenclTemplateBlenderBGR.h"
#include "TemplateBlender/BlenderBase/OpenclTemplateMaps.h"
#include "calibration/LensModel.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel {
namespace {

using namespace vel_testing;
using opencl::KernelArgument;

// Compares tables, maps and alphas computed by OpenCL kernels with the values the host code
// computes for the same lens parameters. This first test reads the kernels' lens coefficients out
// through a small extra kernel, and the later ones compare whole maps pixel by pixel. Where a zero
// position means that a pixel was not covered, the pixel is skipped, and a minimum count makes
// sure enough pixels were really compared. The probes give access to the maps that Configure has
// the two blenders build, while other tests call the map functions directly.
TEST(OpenclTemplateMaps, KernelLensTableEqualsTheHostTable) {
    VEL_REQUIRE_OPENCL();
    // The reader kernel is appended to the blender's own kernel source, so it calls the very
    // cl_getCoeff that the maps use. Work item x writes five floats from index 5 * x, which relies
    // on rows without gaps. Items past the table return at once, so a larger launch range writes
    // nothing outside it.
    const std::string text = opencl_template::lensMapSource() + R"CLC(
__kernel void read_table(__global float* out, int count) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= count || y >= 1) return;
    float c[5];
    cl_getCoeff(c, x);
    for (int k = 0; k < 5; ++k) out[x * 5 + k] = c[k];
}
)CLC";
    const int count = 300;  // beyond 255 the low byte chooses, as on the host
    cv::UMat out(count, 5, CV_32F, cv::Scalar::all(0));
    ASSERT_EQ(opencl::launchKernel(text, "read_table", {KernelArgument::write(out), KernelArgument::i(count)}, count, 1,
                                   VEL_OCL_SITE("test", "create", "args", "run")),
              0);
    const cv::Mat table = Host(out);
    std::vector<double> c;
    for (int type = 0; type < count; ++type) {
        // The host's coefficients are doubles; narrowing them to float first makes an exact
        // comparison with the kernel's floats possible.
        getDistortionCoeffs(c, type);
        for (int k = 0; k < 5; ++k)
            ASSERT_EQ(table.at<float>(type, k), static_cast<float>(c[k])) << "lens type " << type << ", c" << k;
    }
}

TEST(OpenclTemplateMaps, SphereMapAndEveryLensTypesFisheyeMapMatchTheHost) {
    VEL_REQUIRE_OPENCL();
    const int W = 96, H = 48;
    CpuProbe<TemplateBlenderBGR> cpu;
    cpu.setPanoramaSize(W, H);
    // The setup matters only for the direction map it builds, which serves as the reference for
    // the sphere map and as the input of the host's fisheye maps.
    ASSERT_EQ(cpu.setup(vel_testing::TwoLensOffset(400, 200, 4)), 0);
    cv::UMat sphere(H, W, CV_32FC3);
    ASSERT_EQ(opencl_template::getSphereMap(sphere), 0);
    EXPECT_LT(MaxDifference(Host(sphere), cpu.directionMap), 1e-5);

    float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatY(93.0f, r);
    rotateMatZ(2.0f, r);
    rotateMatX(-1.5f, r);
    // This header shares memory with r, which is fine here because the array lives until the test
    // ends.
    const cv::Mat rotation(3, 3, CV_32F, r);
    for (int type = 0; type <= 32; ++type) {
        SCOPED_TRACE(::testing::Message() << "lens type " << type);
        const int width = 400, height = 200;
        // Starting from zero makes (0, 0) the mark of a pixel that was not written, and the loop
        // below depends on it.
        cv::UMat map(H, W, CV_32FC2, cv::Scalar::all(0));
        ASSERT_EQ(
            opencl_template::ocl_getMap(map, sphere, 101.5f, 99.0f, 97.0f, type, width, height, W, H, Device(rotation)),
            0);
        cv::Mat host(H, W, CV_32FC2, cv::Scalar::all(0));
        buildDirectionToFisheyeMap(host, cpu.directionMap, 101.5f, 99.0f, 97.0f, type, width, height, W, H, rotation);
        const cv::Mat device = Host(map);
        int compared = 0;
        for (int i = 0; i < H; ++i) {
            for (int j = 0; j < W; ++j) {
                const cv::Vec2f a = device.at<cv::Vec2f>(i, j), b = host.at<cv::Vec2f>(i, j);
                // A pixel is skipped when either side left it at zero, so pixels at the edge of
                // coverage, where rounding may decide differently, do not fail the test.
                if (a == cv::Vec2f(0, 0) || b == cv::Vec2f(0, 0)) continue;
                ++compared;
                ASSERT_NEAR(a[0], b[0], 1e-4) << "pixel " << j << ", " << i;
                ASSERT_NEAR(a[1], b[1], 1e-4) << "pixel " << j << ", " << i;
            }
        }
        // More than 1152 of the 4608 pixels must have been compared; otherwise the skipping above
        // could hide an empty map.
        EXPECT_GT(compared, W * H / 4);
    }
}

TEST(OpenclTemplateMaps, LeftAlphaWithItsNadirNarrowingAlphaIndexAndVr180MaskMatchTheCpuBlender) {
    VEL_REQUIRE_OPENCL();
    for (const int type : {4, 13, 17, 19, 24, 27, 29}) {
        for (const int mode : {0, 7}) {
            SCOPED_TRACE(::testing::Message() << "lens type " << type << ", mode " << mode);
            const std::string offset = vel_testing::TwoLensOffset(400, 200, type);
            CpuProbe<TemplateBlenderBGR> cpu;
            GpuProbe<OpenclTemplateBlenderBGR> gpu;
            Configure(cpu, gpu, offset, 0, 2, 128, 64, mode);
            EXPECT_LT(MaxDifference(Host(gpu.alphaStack_), cpu.alphas), 1e-4);
            const cv::Mat index = Host(gpu.alphaIndex_);
            EXPECT_LE(cv::countNonZero(index != cpu.lensMask), 4) << "pixels on the alpha's edge may round either way";
            if (mode == 0) {
                // The separate left alpha is compared in mode 0 only, and the continue keeps the
                // side-by-side checks below away from that mode.
                EXPECT_LT(MaxDifference(Host(gpu.leftAlpha_), cpu.leftAlpha), 1e-4);
                continue;
            }
            // In the side-by-side mode both blocks hold the right alpha.
            const cv::Mat stack = Host(gpu.alphaStack_);
            // Rows 0 to 63 and 64 to 127 are the two lens blocks, and they must be identical.
            EXPECT_EQ(MaxDifference(stack.rowRange(0, 64), stack.rowRange(64, 128)), 0.0);
            EXPECT_LT(MaxDifference(Host(gpu.vr180Mask), cpu.stereoWeight), 1e-4);
        }
    }
}

TEST(OpenclTemplateMaps, FlipsTurnTheMapAsTheCpuDoes) {
    VEL_REQUIRE_OPENCL();
    cv::Mat map(9, 17, CV_32FC2);
    cv::randu(map, 0.0, 1.0);
    cv::UMat left = Device(map), topBottom = Device(map);
    ASSERT_EQ(opencl_template::flipLeftMap(left), 0);
    ASSERT_EQ(opencl_template::flipMapTopBottom(topBottom), 0);
    cv::Mat expectedLeft = map.clone(), expectedTopBottom = map.clone();
    // The left flip mirrors only the first coordinate about 0.25, without wrapping: 0.1 becomes
    // 0.4 and 0.7 becomes -0.2.
    for (int i = 0; i < map.rows; ++i)
        for (int j = 0; j < map.cols; ++j) expectedLeft.at<cv::Vec2f>(i, j)[0] = 0.5f - map.at<cv::Vec2f>(i, j)[0];
    invertSecondChannel(expectedTopBottom);
    EXPECT_EQ(MaxDifference(Host(left), expectedLeft), 0.0);
    EXPECT_EQ(MaxDifference(Host(topBottom), expectedTopBottom), 0.0);
    // Flipping a second time must bring back the original map; a small tolerance covers the
    // rounding of the two subtractions.
    ASSERT_EQ(opencl_template::flipMapTopBottom(topBottom), 0);
    EXPECT_LT(MaxDifference(Host(topBottom), map), 1e-6);
}

TEST(OpenclTemplateMaps, OffsetCodeFiveMirrorsLensZerosMapAndTheSideBySideModeTurnsLensOne) {
    VEL_REQUIRE_OPENCL();
    for (const int mode : {0, 7}) {
        for (const int code : {0, 5}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", offset code " << code);
            CpuProbe<TemplateBlenderBGR> cpu;
            GpuProbe<OpenclTemplateBlenderBGR> gpu;
            // The offset code goes into the offset string, so both blenders learn of the mirroring
            // from the same setup input and not from a separate call.
            Configure(cpu, gpu, vel_testing::TwoLensOffset(400, 200, 4, code), 0, 2, 96, 48, mode);
            const cv::Mat device = Host(gpu.fisheyeMap_);
            int compared = 0;
            for (int i = 0; i < device.rows; ++i) {
                for (int j = 0; j < device.cols; ++j) {
                    const cv::Vec2f a = device.at<cv::Vec2f>(i, j), b = cpu.fisheyeMap.at<cv::Vec2f>(i, j);
                    // As in the fisheye map test, a zero position on either side counts as not
                    // covered and is left out.
                    if (a == cv::Vec2f(0, 0) || b == cv::Vec2f(0, 0)) continue;
                    ++compared;
                    ASSERT_NEAR(a[0], b[0], 1e-4) << j << ", " << i;
                    ASSERT_NEAR(a[1], b[1], 1e-4) << j << ", " << i;
                }
            }
            // At least a third of the map must have been compared, so neither a mode nor an offset
            // code can pass with a mostly empty map.
            EXPECT_GT(compared, device.total() / 3);
        }
    }
}

}  // namespace
}  // namespace vel
