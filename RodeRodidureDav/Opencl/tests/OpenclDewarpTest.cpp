// Device remaps against the host's parallel remaps, the alpha index, and the windowed fisheye map.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Dewarp/OpenclDewarp.h"
#include "LogCapture.h"
#include "OpenclFixtures.h"
#include "calibration/Geometry.h"
#include "calibration/LensModel.h"
#include "remap/ParallelRemap.h"

namespace vel {
namespace {

using namespace vel_testing;

// A smooth picture and a normalised map with no (0, 0) entry (the host remaps skip those).
cv::Mat Picture(int type, int rows, int cols) {
    cv::Mat m(rows, cols, type);
    // randu leaves out its upper bound, so 16-bit pictures hold 0 to 4095 and 8-bit ones 0 to 255.
    cv::randu(m, 0, type == CV_16UC1 ? 4096 : 256);
    cv::Mat smooth;
    // The blur keeps neighbouring pixels close in value, so a tiny difference in sampling position
    // between device and host stays within the one level the tests allow.
    cv::blur(m, smooth, cv::Size(5, 5));
    return smooth;
}

cv::Mat NormalisedMap(int rows, int cols, int seed) {
    cv::Mat map(rows, cols, CV_32FC2);
    cv::RNG rng(seed);
    // The fixed seed makes a map repeatable, and 0.02 to 0.98 keeps each entry off zero and inside
    // the picture.
    rng.fill(map, cv::RNG::UNIFORM, 0.02, 0.98);
    return map;
}

TEST(OpenclDewarp, MapImageNormMatchesTheHostRemapWithinOneLevel) {
    VEL_REQUIRE_OPENCL();
    const cv::Mat input = Picture(CV_8UC1, 40, 60);
    // The first map has one entry per output pixel. The second is about half as fine (17 x 11 for
    // a 33 x 21 output), so both sides must also agree on a map coarser than the output.
    for (const cv::Size mapSize : {cv::Size(33, 21), cv::Size(17, 11)}) {
        SCOPED_TRACE(::testing::Message() << "map " << mapSize);
        const cv::Mat map = NormalisedMap(mapSize.height, mapSize.width, 3);
        cv::UMat out(21, 33, CV_8UC1, cv::Scalar::all(0));
        ASSERT_EQ(opencl_vel::mapImageNorm(Device(input), out, Device(map)), 0);
        cv::Mat expected(21, 33, CV_8UC1, cv::Scalar::all(0));
        // The fifth argument is 1 with normalised maps and 0 in the pixel position test below.
        remapParallel8U(input, expected, map, 0, 1, 4);
        EXPECT_LE(MaxDifference(Host(out), expected), 1.0);
    }
    cv::UMat three(21, 33, CV_8UC3, cv::Scalar::all(7));
    int code = 0;
    const std::string log = vel_testing::CaptureAll([&] {
        code = opencl_vel::mapImageNorm(Device(Picture(CV_8UC3, 40, 60)), three, Device(NormalisedMap(21, 33, 1)));
    });
    EXPECT_EQ(code, -5);
    EXPECT_NE(log.find("not supported mapImageNorm type"), std::string::npos) << log;
    // countNonZero takes one channel, so reshape(1) lays the three side by side. The fill of 7
    // would show a write by the refused call.
    EXPECT_EQ(cv::countNonZero(Host(three).reshape(1) != 7), 0);
}

TEST(OpenclDewarp, MapImageThroughPixelPositionsMatchesTheHostRemap) {
    VEL_REQUIRE_OPENCL();
    for (const int type : {CV_8UC1, CV_8UC3}) {
        SCOPED_TRACE(::testing::Message() << "type " << type);
        const cv::Mat input = Picture(type, 40, 60);
        cv::Mat map(21, 33, CV_32FC2);
        cv::RNG(9).fill(map, cv::RNG::UNIFORM, 0.5, 58.5);
        // fill draws both coordinates from 0.5 to 58.5, which suits x on 60 columns but not y on
        // 40 rows. The fold brings y to 0.5 to 38.5; for example 50 becomes 12 + 0.5 = 12.5.
        map.forEach<cv::Vec2f>([](cv::Vec2f& p, const int*) { p[1] = std::fmod(p[1], 38.0f) + 0.5f; });
        cv::UMat out(21, 33, type, cv::Scalar::all(0));
        int code = -1;
        const std::string printed =
            vel_testing::CaptureAll([&] { code = opencl_vel::mapImage(Device(input), out, Device(map)); });
        ASSERT_EQ(code, 0);
        EXPECT_NE(printed.find("channels :" + std::to_string(CV_MAT_CN(type))), std::string::npos);
        cv::Mat expected(21, 33, type, cv::Scalar::all(0));
        if (type == CV_8UC1)
            remapParallel8U(input, expected, map, 0, 0, 4);
        else
            remapParallel8UC3(input, expected, map, 0, 0, 4);
        EXPECT_LE(MaxDifference(Host(out), expected), 1.0);
    }
}

TEST(OpenclDewarp, MaskedRemapsMatchTheHostAndLeaveMaskedOutPixelsUntouched) {
    VEL_REQUIRE_OPENCL();
    const int rows = 24, cols = 36;
    cv::Mat mask(rows, cols, CV_8UC1);
    cv::randu(mask, 0, 2);
    // randu gave 0 or 1 here, since 2 is left out; the product turns the ones into 255.
    mask *= 255;
    // Two stacked blocks; block 1 is read.
    const cv::Mat block0 = NormalisedMap(rows, cols, 5), block1 = NormalisedMap(rows, cols, 6);
    cv::Mat stacked;
    // Block k starts at row k * 24 of the 48-row stack. The device gets the stack and an index,
    // the host just the one block.
    cv::vconcat(block0, block1, stacked);
    for (const int type : {CV_8UC3, CV_16UC1}) {
        SCOPED_TRACE(::testing::Message() << "type " << type);
        const cv::Mat input = Picture(type, 50, 70);
        const cv::Mat before(rows, cols, type, cv::Scalar::all(9));
        for (const int block : {0, 1}) {
            cv::UMat out = Device(before);
            ASSERT_EQ(opencl_vel::mapMaskImageNorm(Device(input), out, Device(stacked), Device(mask), block), 0);
            cv::Mat expected = before.clone();
            const cv::Mat& map = block == 0 ? block0 : block1;
            if (type == CV_8UC3)
                remapParallelMasked8UC3(input, expected, map, mask, 0, 1, 4);
            else
                remapParallelMasked16UC1(input, expected, map, mask, 0, 1, 4);
            const cv::Mat result = Host(out);
            EXPECT_LE(MaxDifference(result, expected), 1.0);
            cv::Mat changed;
            cv::absdiff(result, before, changed);
            // Clearing the differences where the mask is set leaves those at mask 0, which must
            // all be zero.
            changed.setTo(cv::Scalar::all(0), mask != 0);
            EXPECT_EQ(cv::norm(changed, cv::NORM_INF), 0.0) << "a pixel of mask 0 was written";
        }
        // Without a block index: block 0.
        cv::UMat first = Device(before), second = Device(before);
        ASSERT_EQ(opencl_vel::mapMaskImageNorm(Device(input), first, Device(stacked), Device(mask), 0), 0);
        ASSERT_EQ(opencl_vel::mapMaskImageNorm(Device(input), second, Device(stacked), Device(mask)), 0);
        // Both results come from the device, so they must be equal and not merely within one
        // level.
        EXPECT_EQ(MaxDifference(Host(first), Host(second)), 0.0);
    }
}

TEST(OpenclDewarp, AlphaIndexSetsOneBitPerPlaneAboveZero) {
    VEL_REQUIRE_OPENCL();
    // The two 9-row planes lie one above the other, so row y of lens 1 is row 9 + y here.
    cv::Mat planes(2 * 9, 17, CV_32F, cv::Scalar::all(0));
    planes.at<float>(1, 1) = 0.5f;                               // lens 0 only
    planes.at<float>(9 + 2, 2) = 0.5f;                           // lens 1 only
    planes.at<float>(3, 3) = planes.at<float>(9 + 3, 3) = 1.0f;  // both
    planes.at<float>(4, 4) = -1.0f;                              // below 0
    cv::UMat index;
    ASSERT_EQ(opencl_vel::getAlphaIndex(Device(planes), index, 17, 9, 2), 0);
    cv::Mat expected(9, 17, CV_8UC1, cv::Scalar::all(0));
    // Plane k sets bit k: lens 0 gives 1, lens 1 gives 2, both give 3. The negative value at (4,
    // 4) and the zeros leave 0.
    expected.at<uint8_t>(1, 1) = 1;
    expected.at<uint8_t>(2, 2) = 2;
    expected.at<uint8_t>(3, 3) = 3;
    EXPECT_EQ(MaxDifference(Host(index), expected), 0.0);
}

TEST(OpenclDewarp, MapNormCoversThePanoramaForAZeroWindowAndTheLensFieldOfViewForZero) {
    VEL_REQUIRE_OPENCL();
    const int W = 64, H = 32, type = 4;
    float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatY(90.0f, r);
    // The Mat only wraps r and Device copies it, so r stays available for the host calculation
    // below.
    const cv::UMat rotation = Device(cv::Mat(3, 3, CV_32F, r));
    const float fov = static_cast<float>(getLensFov(type));
    cv::UMat whole, zeroWindow, window;
    ASSERT_EQ(opencl_vel::getMapNorm(whole, 100, 100, 95, 200, 200, W, H, type, rotation, 0, 0, W, H, fov), 0);
    // A window width of 0 selects the whole panorama, whatever the origin 5, 3 and height 7 say,
    // and a last argument of 0 stands for the lens's own field of view.
    ASSERT_EQ(opencl_vel::getMapNorm(zeroWindow, 100, 100, 95, 200, 200, W, H, type, rotation, 5, 3, 0, 7, 0), 0);
    ASSERT_EQ(zeroWindow.size(), cv::Size(W, H));
    EXPECT_EQ(MaxDifference(Host(whole), Host(zeroWindow)), 0.0);
    ASSERT_EQ(opencl_vel::getMapNorm(window, 100, 100, 95, 200, 200, W, H, type, rotation, 10, 4, 20, 12, 0), 0);
    // A windowed map must equal the same rectangle cut from the whole one, so its pixels count
    // from the window's origin.
    EXPECT_EQ(MaxDifference(Host(window), Host(whole)(cv::Rect(10, 4, 20, 12))), 0.0);

    // Against the host's lens polynomial at a few panorama pixels.
    const cv::Mat map = Host(whole);
    // The scale puts half the field of view at a radius of 95 pixels.
    const float ratio = 95.0f / lensPolynomialF(fov * 0.5f, type);
    int checked = 0;
    for (int Y = 0; Y < H; Y += 5) {
        for (int X = 0; X < W; X += 7) {
            // Y runs from pole to pole and X runs backwards round the circle: Y = 16 gives pi / 2,
            // X = 16 gives 2 pi - pi / 2.
            const double t1 = Y * M_PI / H, p1 = 2 * M_PI - X * 2 * M_PI / W;
            const double s[3] = {std::sin(t1) * std::cos(p1), std::sin(t1) * std::sin(p1), std::cos(t1)};
            double p[3];
            for (int k = 0; k < 3; ++k) p[k] = r[3 * k] * s[0] + r[3 * k + 1] * s[1] + r[3 * k + 2] * s[2];
            // After the rotation p[2] is the cosine of the angle to the lens axis; the polynomial
            // takes that angle in degrees.
            const double theta = std::acos(p[2]) * 180 / M_PI;
            // Directions outside the lens, or within 0.1 degree of its edge, are not compared.
            if (theta > fov * 0.5 - 0.1) continue;
            const double radius = ratio * lensPolynomialF(static_cast<float>(theta), type);
            const double phi = std::atan2(p[1], p[0]);
            const cv::Vec2f v = map.at<cv::Vec2f>(Y, X);
            // The centre is 100 in a 200-pixel lens picture, so the axis maps to 0.5 and radius 95
            // along x to 0.975. The tolerance of 1e-4 is 0.02 pixel.
            EXPECT_NEAR(v[0], (radius * std::cos(phi) + 100) / 200, 1e-4) << X << ", " << Y;
            EXPECT_NEAR(v[1], (radius * std::sin(phi) + 100) / 200, 1e-4) << X << ", " << Y;
            ++checked;
        }
    }
    // The grid has 7 x 10 = 70 points; without this check the test would pass even if the loop
    // skipped all of them.
    EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace vel
