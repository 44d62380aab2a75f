// The raw mosaic kernels against the host's split and merge, and the OpenCL raw template blender
// against the CPU one.
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BlenderRaw/RawMosaic.h"
#include "BlenderRaw/TemplateBlenderRaw.h"
#include "LogCapture.h"
#include "OpenclFixtures.h"
#include "TemplateBlender/BlenderRaw/OpenclTemplateBlenderRaw.h"
#include "TemplateBlender/BlenderRaw/OpenclTemplateBlenderRawUtils.h"

namespace vel {
namespace {

using namespace vel_testing;
using vel_testing::CaptureAll;

// A 12-bit mosaic with scattered hot samples, some at the borders.
cv::Mat HotMosaic(int rows, int cols, int seed) {
    cv::Mat raw(rows, cols, CV_16UC1);
    cv::RNG rng(seed);
    // The ordinary samples lie from 500 to 699, far below the hot ones, which start at 2000.
    rng.fill(raw, cv::RNG::UNIFORM, 500, 700);
    // One sample in twenty is made hot, 3 of 64 for an 8 x 8 mosaic; positions may repeat, so
    // there can be fewer.
    for (int k = 0; k < rows * cols / 20; ++k)
        raw.at<uint16_t>(rng.uniform(0, rows), rng.uniform(0, cols)) = static_cast<uint16_t>(rng.uniform(2000, 4096));
    // Three corners are always hot, so the repair also has to work where a sample lacks neighbours
    // on two sides.
    raw.at<uint16_t>(0, 0) = raw.at<uint16_t>(rows - 1, cols - 1) = raw.at<uint16_t>(0, cols - 1) = 4000;
    return raw;
}

TEST(OpenclRaw, SplitAndMergeEqualTheHostsForEveryPatternCode) {
    VEL_REQUIRE_OPENCL();
    // cv::Size is width by height: the last mosaic has 27 rows, an odd count, while all the widths
    // are even.
    for (const cv::Size size : {cv::Size(8, 8), cv::Size(38, 26), cv::Size(40, 27)}) {
        const cv::Mat raw = HotMosaic(size.height, size.width, size.area());
        // 7 lies outside 0 to 3; the device must treat it just as the host does.
        for (const int code : {0, 1, 2, 3, 7}) {
            SCOPED_TRACE(::testing::Message() << size << ", code " << code);
            cv::Mat a, g, b;
            ASSERT_TRUE(splitRawWithFixBadPixels(raw, a, g, b, code, 1.6f));
            cv::UMat da, dg, db;
            ASSERT_EQ(opencl_vel_raw::opencl_splitRawWithFixBadPixels(Device(raw), da, dg, db, code, 1.6f), 0);
            EXPECT_EQ(MaxDifference(Host(da), a), 0.0);
            EXPECT_EQ(MaxDifference(Host(dg), g), 0.0);
            EXPECT_EQ(MaxDifference(Host(db), b), 0.0);
            // Merge into a mosaic of even sides.
            const int rows = size.height / 2 * 2, cols = size.width / 2 * 2;
            // Both mosaics start at 1, so a sample written by one side alone shows up as a
            // difference. For 27 rows the height here is 27 / 2 * 2 = 26.
            cv::Mat merged(rows, cols, CV_16UC1, cv::Scalar::all(1));
            ASSERT_TRUE(mergeRaw(a, g, b, merged, code));
            cv::UMat deviceMerged(rows, cols, CV_16UC1, cv::Scalar::all(1));
            ASSERT_EQ(opencl_vel_raw::opencl_mergeRaw(da, dg, db, deviceMerged, code), 0);
            EXPECT_EQ(MaxDifference(Host(deviceMerged), merged), 0.0);
        }
    }
}

TEST(OpenclRaw, FixedPatternSplitEqualsTheHostsAndWritesIntoGivenOutputs) {
    VEL_REQUIRE_OPENCL();
    for (const cv::Size size : {cv::Size(8, 8), cv::Size(30, 22), cv::Size(31, 21)}) {
        SCOPED_TRACE(::testing::Message() << size);
        const cv::Mat raw = HotMosaic(size.height, size.width, 7 + size.area());
        cv::Mat g, r, b;
        // The planes come in the order green, red, blue here. The host is given pattern 3, while
        // the device function takes no pattern.
        ASSERT_TRUE(splitRaw(raw, g, r, b, 3));
        cv::UMat dg(g.size(), CV_16UC1, cv::Scalar::all(0)), dr, db;
        // This second header shares dg's buffer and keeps it alive, so a replacement could not get
        // the same address and pass the comparison below.
        const cv::UMat given = dg;
        ASSERT_EQ(opencl_vel_raw::opencl_splitRaw(Device(raw), dg, dr, db), 0);
        EXPECT_EQ(dg.u, given.u) << "an output of the right size is written in place";
        EXPECT_EQ(MaxDifference(Host(dg), g), 0.0);
        EXPECT_EQ(MaxDifference(Host(dr), r), 0.0);
        EXPECT_EQ(MaxDifference(Host(db), b), 0.0);
    }
}

TEST(OpenclRaw, MissingFillKernelGivesMinusTwoWithTheColourPlanesFilled) {
    VEL_REQUIRE_OPENCL();
    const cv::Mat raw = HotMosaic(16, 20, 11);
    cv::Mat a, g, b;
    ASSERT_TRUE(splitRawWithFixBadPixels(raw, a, g, b, 1, 1.6f));
    cv::UMat da, db;
    // The green plane is given at full size and filled with 9, so that sites left unfilled can be
    // told apart afterwards.
    cv::UMat dg(16, 20, CV_16UC1, cv::Scalar::all(9));
    int code = 0;
    const std::string log = CaptureAll([&] {
        // The last argument names the fill kernel. An unknown name makes just that step fail,
        // after the kernels before it have written their planes.
        code = opencl_vel_raw::detail::splitRawWithFixBadPixels(Device(raw), da, dg, db, 1, 1.6f, "kernel_noFill");
    });
    EXPECT_EQ(code, -2);
    EXPECT_NE(log.find("Opencl Kernel Error:kernel_fillG  Create Kernel  error!"), std::string::npos) << log;
    EXPECT_EQ(MaxDifference(Host(da), a), 0.0);
    EXPECT_EQ(MaxDifference(Host(db), b), 0.0);
    const cv::Mat green = Host(dg);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Green sits at odd x in even rows and even x in odd rows, for example (1, 0) and (0,
            // 1). These sites must hold the host's values already, and the others must still be 9.
            const bool greenSite = x % 2 == (y % 2 == 0 ? 1 : 0);  // code 1: g = 1
            if (greenSite)
                EXPECT_EQ(green.at<uint16_t>(y, x), g.at<uint16_t>(y, x)) << x << ", " << y;
            else
                EXPECT_EQ(green.at<uint16_t>(y, x), 9) << "colour site " << x << ", " << y << " was filled";
        }
    }
}

TEST(OpenclRaw, UnaddressableMosaicsAreRefusedBeforeAnyKernel) {
    VEL_REQUIRE_OPENCL();
    // The cases are an odd width of 9, a width of 2 and a height of 3.
    for (const cv::Size size : {cv::Size(9, 8), cv::Size(2, 8), cv::Size(8, 3)}) {
        SCOPED_TRACE(::testing::Message() << size);
        cv::UMat a(4, 4, CV_16UC1, cv::Scalar::all(5)), g(4, 4, CV_16UC1, cv::Scalar::all(5)), b = a.clone();
        int code = 0;
        const std::string log = CaptureAll([&] {
            code = opencl_vel_raw::opencl_splitRawWithFixBadPixels(Device(HotMosaic(size.height, size.width, 1)), a, g,
                                                                   b, 1, 1.6f);
        });
        EXPECT_EQ(code, -5);
        EXPECT_NE(log.find("refused"), std::string::npos) << log;
        EXPECT_EQ(cv::countNonZero(Host(g) != 5), 0);
    }
    GpuProbe<OpenclTemplateBlenderRaw> blender;
    blender.setBlendType(15);
    blender.setPanoramaSize(64, 32);
    ASSERT_EQ(blender.setup(Frame().offset), 0);
    cv::UMat out(32, 64, CV_16UC1, cv::Scalar::all(5));
    int code = 0;
    // The frame's two 192 x 192 lens pictures stacked would be 384 rows by 192 columns; 191 makes
    // the width odd, and the blender passes on the same -5.
    CaptureAll([&] { code = blender.blendImage(HotMosaic(384, 191, 2), out); });
    EXPECT_EQ(code, -5);
    EXPECT_EQ(cv::countNonZero(Host(out) != 5), 0);
}

TEST(OpenclRaw, RawTemplateBlenderMosaicMatchesTheCpuOne) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    // The side-by-side frame restacked (left lens on top) as a 12-bit RGGB mosaic.
    cv::Mat stacked;
    cv::vconcat(frame.bgr.colRange(0, frame.bgr.cols / 2), frame.bgr.colRange(frame.bgr.cols / 2, frame.bgr.cols),
                stacked);
    cv::Mat raw(stacked.rows, stacked.cols, CV_16UC1);
    for (int i = 0; i < raw.rows; ++i)
        for (int j = 0; j < raw.cols; ++j) {
            // The frame is BGR, so channel 2 is red for even row and column, 0 is blue for odd row
            // and column, and 1 is green elsewhere.
            const int channel = (i % 2 == 0 && j % 2 == 0) ? 2 : (i % 2 == 1 && j % 2 == 1 ? 0 : 1);
            // Eight bits become twelve: 0 gives 8, 200 gives 3208 and 255 gives 4088, still below
            // 4096.
            raw.at<uint16_t>(i, j) = static_cast<uint16_t>(stacked.at<cv::Vec3b>(i, j)[channel] * 16 + 8);
        }
    // Both blenders read the same mosaic under the same code, so the comparison holds whichever
    // code suits the mosaic.
    for (const int code : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << "code " << code);
        TemplateBlenderRaw cpu;
        OpenclTemplateBlenderRaw gpu;
        cpu.setCfaPattern(code);
        gpu.setCfaPattern(code);
        Configure(cpu, gpu, frame.offset, 13, 15);
        // The 192 x 96 output differs from the 128 x 64 panorama that Configure sets by default,
        // so the blenders must also agree when the two sizes differ.
        cv::Mat expected(96, 192, CV_16UC1, cv::Scalar::all(0));
        // The copy is taken while expected is still zero; after the CPU blend it would already
        // hold the answer.
        cv::UMat out = Device(expected);
        CaptureAll([&] {
            ASSERT_EQ(cpu.blendImage(raw, expected), 0);
            ASSERT_EQ(gpu.blendImage(Device(raw), out), 0);
        });
        EXPECT_LE(MaxDifference(Host(out), expected), 1.0);
    }
}

}  // namespace
}  // namespace vel
