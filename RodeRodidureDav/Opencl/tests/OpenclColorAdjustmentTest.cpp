// The OpenCL colour adjustment: its kernels against the CPU colour twin and against worked
// cases, and the OpenCL template blender evening out a darker, tinted lens; the housing gains of
// lens type 27.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderProbe.h"
#include "ColorAdjustment/OpenclColorAdjustment.h"
#include "ColorAdjustment/OpenclColorAdjustmentImpl.h"
#include "ColorAdjustmentProbe.h"
#include "LogCapture.h"
#include "OpenclFixtures.h"
#include "TemplateBlender/BlenderBGR/OpenclTemplateBlenderBGR.h"
#include "TintedLensFixture.h"
#include "calibration/Geometry.h"
#include "remap/PixelSampler.h"

namespace vel {
namespace {

using namespace vel_testing;
namespace oca = opencl_color_adjustment;

// The using-declarations make these inherited members public here, so the tests can compare the
// derived maps, masks and weights directly.
struct AdjustmentProbe : OpenclColorAdjustment {
    using OpenclColorAdjustment::gainMapStack;
    using OpenclColorAdjustment::panoHeight;
    using OpenclColorAdjustment::panoWidth;
    using OpenclColorAdjustment::radialWeighting;
    using OpenclColorAdjustment::radialWeights;
    using OpenclColorAdjustment::rotatedAlphas;
    using OpenclColorAdjustment::rotatedMasks;
    using OpenclColorAdjustment::rotateMapMinus90;
    using OpenclColorAdjustment::rotateMapPlus90;
};

template <class Blender>
struct ColourProbe : GpuProbe<Blender> {
    using Blender::colorAdjuster;
    using Blender::colorAdjustGains;
};

// Largest distance between two position maps, columns compared around the width.
double MaxWrappedDistance(const cv::Mat& a, const cv::Mat& b, int width) {
    double d = 0;
    for (int i = 0; i < a.rows; ++i)
        for (int j = 0; j < a.cols; ++j) {
            const cv::Vec2f p = a.at<cv::Vec2f>(i, j), q = b.at<cv::Vec2f>(i, j);
            double dx = std::fabs(p[0] - q[0]);
            // Across the seam, columns 159.9 and 0.1 at width 160 are 159.8 apart directly but 0.2
            // around the width.
            dx = std::min(dx, std::fabs(dx - width));
            d = std::max({d, dx, static_cast<double>(std::fabs(p[1] - q[1]))});
        }
    return d;
}

// Drives the CPU and the OpenCL adjustment with the same directions and alphas, then compares what
// each derived. The sphere points are set before the alphas, because the alphas are turned through
// the maps made from them.
TEST(OpenclColorKernels, TurnMapsMasksAndRemapsFollowTheCpuColourAdjustment) {
    VEL_REQUIRE_OPENCL();
    constexpr int W = 160, H = 80;
    vel_testing::ColorAdjustmentProbe cpu;
    const cv::Mat directions = vel_testing::DirectionMap(W, H);
    cpu.setSpherePoints(directions);
    AdjustmentProbe gpu;
    ASSERT_EQ(gpu.setSpherePoints(Device(directions)), 0);
    EXPECT_LT(MaxWrappedDistance(Host(gpu.rotateMapPlus90), cpu.rotateMapPlus90, W), 1e-3);
    EXPECT_LT(MaxWrappedDistance(Host(gpu.rotateMapMinus90), cpu.rotateMapMinus90, W), 1e-3);

    // Alphas turned into the grid (float remap) and their masks.
    cv::Mat alpha(H, W, CV_32FC1);
    // A cosine over the width, cut at 0: the first alpha is 1 at column 0 and 0 from about column
    // 40 to 120, so the turned masks have real edges.
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) alpha.at<float>(i, j) = std::max(0.0f, std::cos(j * 6.2831853f / W));
    const cv::Mat other = 1.0 - alpha;
    cpu.setAlphas({alpha, other});
    ASSERT_EQ(gpu.setAlphas({Device(alpha), Device(other)}), 0);
    for (int k = 0; k < 2; ++k) {
        EXPECT_LT(MaxDifference(Host(gpu.rotatedAlphas[k]), cpu.rotatedAlphas[k]), 1e-4) << k;
        cv::Mat expectedMask = cpu.rotatedAlphas[k] > 0;
        // The device mask has to agree exactly with the device's own alpha, being nothing but its
        // test against 0.
        EXPECT_EQ(cv::countNonZero(Host(gpu.rotatedMasks[k]) != (Host(gpu.rotatedAlphas[k]) > 0)), 0) << k;
        // Against the CPU up to 39 pixels may differ, since an alpha within the 1e-4 tolerance of
        // 0 can fall on either side of the test.
        EXPECT_LT(cv::countNonZero(Host(gpu.rotatedMasks[k]) != expectedMask), W / 4) << k;
    }

    // A map of half the output's size is sampled at half the coordinates.
    cv::Mat small = Host(gpu.rotateMapPlus90);
    // Nearest-neighbour keeps the map entries unmixed; averaging positions from both sides of the
    // seam would point to the middle of the image.
    cv::resize(small, small, cv::Size(W / 2, H / 2), 0, 0, cv::INTER_NEAREST);
    cv::UMat stretched(H, W, CV_32FC1, cv::Scalar::all(0));
    ASSERT_EQ(oca::openclGetImage(Device(alpha), stretched, Device(small)), 0);
    const cv::Mat s = Host(stretched);
    float expected;
    // Output row 20, column 40 falls on row 10, column 20 of the half-size map, and the CPU
    // sampler supplies the value expected there.
    detail::sampleBilinear<float, 1, true, false, false>(alpha, small.at<cv::Vec2f>(10, 20),
                                                         *reinterpret_cast<cv::Vec<float, 1>*>(&expected), 1);
    EXPECT_NEAR(s.at<float>(20, 40), expected, 1e-4);

    // The masked 8-bit remap through a normalised map writes only under the mask, rounded.
    cv::Mat gradient(40, 80, CV_8UC1);
    // The values are linear in both directions, so bilinear sampling gives them exactly between
    // pixels too, and the largest, 2 * 79 + 39 = 197, fits 8 bits.
    for (int i = 0; i < gradient.rows; ++i)
        for (int j = 0; j < gradient.cols; ++j) gradient.at<uint8_t>(i, j) = static_cast<uint8_t>(2 * j + i);
    cv::Mat map(20, 30, CV_32FC2), mask(20, 30, CV_8UC1, cv::Scalar::all(0));
    for (int i = 0; i < map.rows; ++i)
        for (int j = 0; j < map.cols; ++j) map.at<cv::Vec2f>(i, j) = cv::Vec2f((j + 10.25f) / 80, (i + 5.5f) / 40);
    mask.colRange(0, 15).setTo(255);
    cv::UMat out(20, 30, CV_8UC1, cv::Scalar::all(9));
    ASSERT_EQ(oca::openclGetImage(Device(gradient), out, Device(map), Device(mask)), 0);
    const cv::Mat o = Host(out);
    // Row 3, column 4 maps to x 14.25 and y 8.5, which gives 28.5 + 8.5 = 37.
    EXPECT_EQ(o.at<uint8_t>(3, 4), static_cast<uint8_t>(std::lround(2 * 14.25 + 8.5)));
    EXPECT_EQ(o.at<uint8_t>(3, 20), 9);
}

// Left and right 8-bit images of `rows` rows and 4 columns, all under the mask.
struct MeanCase {
    cv::Mat left, right, mask;
    cv::Mat meanL, meanR;
    // The means start at -1, so a row the kernel skips shows up. A failed assertion here leaves
    // only run(), and the calling test goes on.
    void run() {
        cv::UMat l(left.rows, 1, CV_32FC3, cv::Scalar::all(-1)), r(left.rows, 1, CV_32FC3, cv::Scalar::all(-1));
        ASSERT_EQ(oca::getMean(Device(left), Device(right), Device(mask), l, r, 0, 0), 0);
        meanL = Host(l);
        meanR = Host(r);
    }
};

// Each row has one colour, so a mean over rows can be worked out from the row numbers alone.
MeanCase RowValues(int rows, const std::function<cv::Vec3b(int)>& left, const std::function<cv::Vec3b(int)>& right) {
    MeanCase c;
    c.left.create(rows, 4, CV_8UC3);
    c.right.create(rows, 4, CV_8UC3);
    c.mask = cv::Mat(rows, 4, CV_8UC1, cv::Scalar::all(255));
    for (int i = 0; i < rows; ++i) {
        c.left.row(i).setTo(cv::Scalar(left(i)[0], left(i)[1], left(i)[2]));
        c.right.row(i).setTo(cv::Scalar(right(i)[0], right(i)[1], right(i)[2]));
    }
    return c;
}

// Checks which rows and pairs enter a row's mean: the window is cut at the image edges, and the
// sum is divided by the pixels counted, not by the full window's size.
TEST(OpenclColorKernels, MeanWindowsStopAtTheEdgesAndLeaveOutDisagreeingPairs) {
    VEL_REQUIRE_OPENCL();
    // Height 39: windows of no rows, all means 0.
    MeanCase empty = RowValues(
        39, [](int) { return cv::Vec3b(50, 60, 70); }, [](int) { return cv::Vec3b(5, 6, 7); });
    empty.run();
    EXPECT_EQ(cv::countNonZero(empty.meanL.reshape(1) != 0) + cv::countNonZero(empty.meanR.reshape(1) != 0), 0);

    // Height 100: row 0 averages rows 0 and 1, row 50 rows 48 to 51.
    MeanCase windows = RowValues(
        100, [](int i) { return cv::Vec3b(i, 2 * i, 100); }, [](int i) { return cv::Vec3b(i + 1, i, 90); });
    windows.run();
    EXPECT_FLOAT_EQ(windows.meanL.at<cv::Vec3f>(0)[0], 0.5f);
    // Twice the mean of 48, 49, 50 and 51, which is 2 * 49.5; the right image's first channel is
    // the row number plus 1, hence 50.5 below.
    EXPECT_FLOAT_EQ(windows.meanL.at<cv::Vec3f>(50)[1], 99.0f);
    EXPECT_FLOAT_EQ(windows.meanR.at<cv::Vec3f>(50)[0], 50.5f);
    EXPECT_FLOAT_EQ(windows.meanR.at<cv::Vec3f>(99)[2], 90.0f);

    // A pair 255 apart is left out of the first pass; the second counts it only when the first
    // pass's gap lifts its threshold above 255.
    for (const int other : {10, 250}) {
        MeanCase extreme = RowValues(
            100, [&](int i) { return i == 50 ? cv::Vec3b(255, 0, 0) : cv::Vec3b(other, 10, 10); },
            [](int i) { return i == 50 ? cv::Vec3b(0, 0, 0) : cv::Vec3b(10, 10, 10); });
        extreme.run();
        // With 10 the bright row 50 drops out and leaves 10. With 250 the first-pass gap is 240,
        // the row counts, and the means are (3 * 250 + 255) / 4 = 251.25 on the left and 30 / 4 =
        // 7.5 on the right.
        EXPECT_FLOAT_EQ(extreme.meanL.at<cv::Vec3f>(50)[0], other == 10 ? 10.0f : (3 * 250 + 255) / 4.0f);
        EXPECT_FLOAT_EQ(extreme.meanR.at<cv::Vec3f>(50)[0], other == 10 ? 10.0f : 7.5f);
    }

    // Pixels outside the mask are not counted; 16-bit means carry one channel.
    cv::Mat l16(100, 4, CV_16UC1, cv::Scalar::all(4000)), r16(100, 4, CV_16UC1, cv::Scalar::all(3000));
    cv::Mat mask(100, 4, CV_8UC1, cv::Scalar::all(255));
    // If the mask were ignored, the left mean would be (60000 + 3 * 4000) / 4 = 18000 instead of
    // 4000.
    l16.col(0).setTo(60000);
    mask.col(0).setTo(0);
    cv::UMat ml(100, 1, CV_32FC3, cv::Scalar::all(-1)), mr(100, 1, CV_32FC3, cv::Scalar::all(-1));
    ASSERT_EQ(oca::getMean(Device(l16), Device(r16), Device(mask), ml, mr, 0, 0), 0);
    // The two unused channels must be written as 0, not left at the starting -1.
    EXPECT_EQ(Host(ml).at<cv::Vec3f>(40), cv::Vec3f(4000, 0, 0));
    EXPECT_EQ(Host(mr).at<cv::Vec3f>(40), cv::Vec3f(3000, 0, 0));

    // Another pixel type is refused with its line.
    const cv::UMat grey(100, 4, CV_8UC1, cv::Scalar::all(1));
    int code = 0;
    const std::string log =
        vel_testing::CaptureAll([&] { code = oca::getMean(grey, grey, Device(mask), ml, mr, 0, 0); });
    EXPECT_EQ(code, -5);
    // One 8-bit channel is OpenCV type 0, the number the line is expected to end with.
    EXPECT_NE(log.find("Not Support getMean type :0"), std::string::npos) << log;
    EXPECT_EQ(oca::openclGetMean(Device(l16), Device(r16), Device(mask), ml, mr), 0);
}

// Builds the gain stack from one mean per column, the left lens in the upper half and the right
// one in the lower. It uses EXPECT because a GoogleTest ASSERT cannot stand in a function that
// returns a value.
cv::Mat Ramps(const cv::Vec3f& left, const cv::Vec3f& right, int width, int height) {
    cv::UMat stack(2 * height, width, CV_32FC3, cv::Scalar::all(-1));
    const cv::UMat l(width, 1, CV_32FC3, cv::Scalar(left[0], left[1], left[2]));
    const cv::UMat r(width, 1, CV_32FC3, cv::Scalar(right[0], right[1], right[2]));
    EXPECT_EQ(oca::getBGRAlpha(l, r, stack, 0, 1, width, height), 0);
    return Host(stack);
}

TEST(OpenclColorKernels, GainRampsStartAQuarterInAndFollowTheMeans) {
    VEL_REQUIRE_OPENCL();
    const cv::Mat equal = Ramps({80, 90, 100}, {80, 90, 100}, 24, 16);
    EXPECT_EQ(cv::norm(equal, cv::Mat(equal.size(), CV_32FC3, cv::Scalar::all(1)), cv::NORM_INF), 0.0);

    // Height 8: the top band is 1 in rows 0 to 2 and changes from row 3; the bottom band is 1 in
    // rows 5 to 7 and changes from row 4 up.
    const cv::Mat eight = Ramps({60, 60, 60}, {100, 100, 100}, 24, 8);
    // The shared mean is 80, so the slopes per row are 4 * 0.25 / 8 = 0.125 and -0.125. The darker
    // left lens reaches 1 + 5 * 0.125 = 1.625 in row 7, the brighter right one 0.375 in row 0.
    const float g0 = 4 * (1 - 60.0f / 80) / 8, g1 = 4 * (1 - 100.0f / 80) / 8;
    for (int y = 0; y < 8; ++y) {
        const int top = std::max(0, y - 2), bottom = std::max(0, 8 - 1 - y - 2);
        EXPECT_NEAR(eight.at<cv::Vec3f>(y, 5)[0], 1 + top * g0, 1e-6) << y;
        EXPECT_NEAR(eight.at<cv::Vec3f>(8 + y, 5)[1], std::max(0.0f, 1 + bottom * g1), 1e-6) << y;
    }
    // A left mean of 0 with a right mean above 0: slope 4 / height up to the last row.
    const cv::Mat zero = Ramps({0, 50, 50}, {40, 50, 50}, 24, 16);
    // Works out to 1 + 4 * 11 / 16 = 3.75; the second channel has equal means and stays at 1.
    EXPECT_NEAR(zero.at<cv::Vec3f>(15, 0)[0], 1 + 4.0f * (16 - 1 - 4) / 16, 1e-5);
    EXPECT_NEAR(zero.at<cv::Vec3f>(15, 0)[1], 1.0f, 1e-6);

    // The multiply, per pixel.
    cv::UMat gains(3, 2, CV_32FC3, cv::Scalar(1, 2, 3));
    cv::Mat w = (cv::Mat_<float>(3, 2) << 0.5f, 1, 2, 3, 4, 0);
    ASSERT_EQ(oca::openclMulCompensate(gains, Device(w)), 0);
    EXPECT_EQ(Host(gains).at<cv::Vec3f>(1, 1), cv::Vec3f(3, 6, 9));
    EXPECT_EQ(Host(gains).at<cv::Vec3f>(2, 1), cv::Vec3f(0, 0, 0));
}

TEST(OpenclColorKernels, RadialWeightsRiseBeyondNineTenthsOfTheRadius) {
    VEL_REQUIRE_OPENCL();
    // Lens circles of radius 100 around (200, 100) and (600, 100) in an 800 x 200 frame; one
    // panorama pixel at 0.9 of the radius, one at 1.2, per lens.
    cv::Mat map(2 * 1, 2, CV_32FC2);
    // The map holds fractions of the frame, so this entry is the pixel (290, 100), 90 from the
    // left centre along x. The next lies 120 from it along y; using both axes checks that each is
    // scaled by its own side of the frame.
    map.at<cv::Vec2f>(0, 0) = cv::Vec2f(290 / 800.0f, 100 / 200.0f);
    map.at<cv::Vec2f>(0, 1) = cv::Vec2f(200 / 800.0f, 220 / 200.0f);
    map.at<cv::Vec2f>(1, 0) = cv::Vec2f(600 / 800.0f, 10 / 200.0f);
    map.at<cv::Vec2f>(1, 1) = cv::Vec2f(480 / 800.0f, 100 / 200.0f);
    cv::UMat left(1, 2, CV_32FC1, cv::Scalar::all(1)), right(1, 2, CV_32FC1, cv::Scalar::all(1));
    ASSERT_EQ(oca::openclBGRAlphaCompensate(Device(map), left, right, 800, 200, 200, 100, 100, 600, 100, 100, 0.9f), 0);
    EXPECT_NEAR(Host(left).at<float>(0, 0), 1.0f, 1e-5);
    // Beyond 0.9 the weight grows by the excess: 1 + (1.2 - 0.9) = 1.3.
    EXPECT_NEAR(Host(left).at<float>(0, 1), 1.3f, 1e-5);
    EXPECT_NEAR(Host(right).at<float>(0, 0), 1.0f, 1e-5);
    EXPECT_NEAR(Host(right).at<float>(0, 1), 1.3f, 1e-5);
}

// Each lens's mean over the panorama pixels where both alphas are above 0, times its gains.
cv::Vec3d BandGap(const cv::Mat& frame, const cv::Mat& alphas, const cv::Mat& maps, const cv::Mat& gains, int W, int H,
                  double* largest) {
    cv::Vec3d sum[2];
    double count = 0;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            // Only pixels that both lenses cover can be compared. At least one is needed, or the
            // division by count below gives no usable result.
            if (!(alphas.at<float>(i, j) > 0 && alphas.at<float>(H + i, j) > 0)) continue;
            for (int k = 0; k < 2; ++k) {
                cv::Vec3b v;
                const cv::Vec2f q = maps.at<cv::Vec2f>(k * H + i, j);
                // The maps hold fractions of the frame, while the sampler takes pixel positions.
                detail::sampleBilinear<uint8_t, 3, false, false, false>(
                    frame, cv::Vec2f(q[0] * static_cast<float>(frame.cols), q[1] * static_cast<float>(frame.rows)), v,
                    3);
                // An empty gain map counts as 1, which gives the gap before the adjustment.
                for (int c = 0; c < 3; ++c)
                    sum[k][c] += v[c] * (gains.empty() ? 1.0 : gains.at<cv::Vec3f>(k * H + i, j)[c]);
            }
            ++count;
        }
    const cv::Vec3d gap = (sum[0] - sum[1]) / count;
    *largest = std::max({std::fabs(gap[0]), std::fabs(gap[1]), std::fabs(gap[2])});
    return gap;
}

// Measures the gap between the lenses in their overlap with and without the gains, then reuses the
// blender for an even frame and a refused one. The blend code is set before the switch, which
// answers with that code, and setup follows both.
TEST(OpenclColourAdjustment, CodeTwoBlenderEvensOutTheTintedLens) {
    VEL_REQUIRE_OPENCL();
    constexpr int W = 400, H = 200;
    const vel_testing::TintedLensFrame f = vel_testing::MakeTintedLensFrame();
    ColourProbe<OpenclTemplateBlenderBGR> b;
    b.setBlendType(2);
    b.setPanoramaSize(W, H);
    EXPECT_EQ(b.setColorAdjustment(true), 2);
    ASSERT_EQ(b.setup(f.offsetText), 0);
    ASSERT_NE(b.colorAdjuster, nullptr);
    cv::UMat out(H, W, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(b.blendImage(Device(f.tinted), out), 0);
    cv::UMat gains;
    b.colorAdjuster->getGainMap(gains);
    ASSERT_EQ(gains.size(), cv::Size(W, 2 * H));
    double before = 0, after = 0;
    // This call passes no gains and so gives the plain gap of the tinted frame, which must exceed
    // 20 levels for the limit of 2 below to prove anything.
    BandGap(f.tinted, Host(b.alphaStack_), Host(b.fisheyeMap_), cv::Mat(), W, H, &before);
    const cv::Vec3d gap = BandGap(f.tinted, Host(b.alphaStack_), Host(b.fisheyeMap_), Host(gains), W, H, &after);
    EXPECT_GT(before, 20.0);
    EXPECT_LT(after, 2.0) << gap;

    // Identical lenses: every gain is 1 (up to the device's interpolation).
    const cv::UMat grey(f.even.size(), CV_8UC3, cv::Scalar::all(128));
    ASSERT_EQ(b.blendImage(grey, out), 0);
    b.colorAdjuster->getGainMap(gains);
    EXPECT_LT(cv::norm(Host(gains), cv::Mat(gains.size(), CV_32FC3, cv::Scalar::all(1)), cv::NORM_INF), 1e-3);

    // A frame it cannot measure blends without gains and hands the code back.
    const cv::UMat bgra(f.even.size(), CV_8UC4, cv::Scalar::all(128));
    cv::UMat out4(H, W, CV_8UC4, cv::Scalar::all(0));
    int code = 0;
    vel_testing::CaptureAll([&] { code = b.blendImage(bgra, out4); });
    // The refusal comes back as -5, yet the output is still blended: it began at 0 and must hold
    // non-zero samples. The gains have to be exactly 1, so none measured on an earlier frame
    // remain.
    EXPECT_EQ(code, -5);
    b.colorAdjuster->getGainMap(gains);
    EXPECT_EQ(cv::norm(Host(gains), cv::Mat(gains.size(), CV_32FC3, cv::Scalar::all(1)), cv::NORM_INF), 0.0);
    EXPECT_GT(cv::countNonZero(Host(out4).reshape(1)), 0);

    // A CPU code keeps the switch off.
    OpenclTemplateBlenderBGR cpuCode;
    cpuCode.setBlendType(4);
    EXPECT_EQ(cpuCode.setColorAdjustment(true), 4);
}

// The offset's circle centres are continuous coordinates (pixel x's centre at x + 0.5) while the
// lens maps hold pixel indices: two map positions equally far either side of the pixel a circle is
// centred on weigh the same.
TEST(OpenclColourAdjustment, RadialWeightsAreEvenAboutTheCircleCentre) {
    VEL_REQUIRE_OPENCL();
    AdjustmentProbe a;
    LensOffset offset;
    offset.setOffset("2_100_200.5_100.5_0_0_0_100_600.5_100.5_0_0_0_800_200_4");
    a.setLensGeometry(offset);
    ASSERT_EQ(a.setSpherePoints(cv::UMat(1, 2, CV_32FC3, cv::Scalar(0, 0, 1))), 0);
    cv::Mat maps(2, 2, CV_32FC2);
    for (int lens = 0; lens < 2; ++lens) {
        // 200 and 600 are the circle centres 200.5 and 600.5 less half a pixel, that is, as pixel
        // indices.
        const float centre = 200.0f + 400.0f * static_cast<float>(lens);
        maps.at<cv::Vec2f>(lens, 0) = cv::Vec2f((centre - 95) / 800.0f, 100 / 200.0f);
        maps.at<cv::Vec2f>(lens, 1) = cv::Vec2f((centre + 95) / 800.0f, 100 / 200.0f);
    }
    ASSERT_EQ(a.setMaps(Device(maps)), 0);
    ASSERT_EQ(a.setLensFlag(true), 0);
    const cv::Mat weights = Host(a.radialWeights);
    ASSERT_EQ(weights.size(), cv::Size(2, 2));
    for (int lens = 0; lens < 2; ++lens) {
        SCOPED_TRACE(lens);
        // At 95 of radius 100 the weight is 1 + (0.95 - 0.9) = 1.05 on both sides. Without the
        // half-pixel shift the distances would be about 95.5 and 94.5 and the weights 1.055 and
        // 1.045, well outside the tolerance.
        EXPECT_NEAR(weights.at<float>(lens, 0), 1.05f, 1e-4);
        EXPECT_NEAR(weights.at<float>(lens, 1), 1.05f, 1e-4);
    }
}

TEST(OpenclColourAdjustment, RadialWeightsTakeTheirSizeFromTheSphereMap) {
    VEL_REQUIRE_OPENCL();
    AdjustmentProbe a;
    EXPECT_EQ(a.panoWidth, 1024);
    EXPECT_EQ(a.panoHeight, 512);
    EXPECT_FALSE(a.radialWeighting);
    LensOffset offset;
    offset.setOffset(vel_testing::TwoLensOffset(400, 200, 15));
    a.setLensGeometry(offset);
    ASSERT_EQ(a.setSpherePoints(cv::UMat(60, 120, CV_32FC3, cv::Scalar(0, 0, 1))), 0);
    ASSERT_EQ(a.setMaps(cv::UMat(120, 120, CV_32FC2, cv::Scalar(0.25, 0.5))), 0);
    ASSERT_EQ(a.setLensFlag(true), 0);
    // The sphere map of 60 rows and 120 columns has replaced the default 1024 x 512, and the
    // weights are 120 rows high, 60 for each lens.
    EXPECT_EQ(a.radialWeights.size(), cv::Size(120, 120));
    a.setLensFlag(false);
    EXPECT_EQ(a.radialWeights.size(), cv::Size(120, 120));

    // A code-15 blender of lens type 15 weights its gains.
    ColourProbe<OpenclTemplateBlenderImpl> b;
    b.setBlendType(15);
    b.setPanoramaSize(160, 80);
    b.setColorAdjustment(true);
    ASSERT_EQ(b.setup(vel_testing::TwoLensOffset(400, 200, 15)), 0);
    // Both lenses see the same 2000, so the means alone would give gains of 1; a gain above 1.05
    // has to come from the radial weights.
    const cv::UMat plane(200, 400, CV_16UC1, cv::Scalar::all(2000));
    cv::UMat out(80, 160, CV_16UC1, cv::Scalar::all(0));
    ASSERT_EQ(b.blendImage(plane, out), 0);
    cv::UMat gains;
    b.colorAdjuster->getGainMap(gains);
    double low, high;
    cv::minMaxLoc(Host(gains).reshape(1), &low, &high);
    EXPECT_GE(low, 1.0 - 1e-3);
    EXPECT_GT(high, 1.05);
}

TEST(OpenclCaseLensGains, TypeTwentySevenBlendsWithTheHousingGainsOfTheCpuTwin) {
    VEL_REQUIRE_OPENCL();
    constexpr int FW = 400, FH = 200, W = 160, H = 80;
    // On a uniform grey, sampling and seams do not change the level, so what the output shows is
    // the gains.
    const cv::Mat grey(FH, FW, CV_8UC3, cv::Scalar::all(100));
    vel_testing::TemplateBlenderProbe<TemplateBlenderBGR> cpu;
    ColourProbe<OpenclTemplateBlenderBGR> gpu;
    Configure(cpu, gpu, vel_testing::TwoLensOffset(FW, FH, 27), 0, 2, W, H);
    ASSERT_FALSE(gpu.colorAdjustGains.empty());
    EXPECT_LT(MaxDifference(Host(gpu.colorAdjustGains), cpu.colorGainMap), 1e-5);
    cv::Mat expected(H, W, CV_8UC3, cv::Scalar::all(0));
    cv::UMat out(H, W, CV_8UC3, cv::Scalar::all(0));
    cpu.blendImage(grey, expected);
    ASSERT_EQ(gpu.blendImage(Device(grey), out), 0);
    const cv::Mat o = Host(out);
    // A grey of 100 becoming 108 means a gain of about 1.08 a quarter of the way across the
    // panorama, while column 0 keeps about 1.
    EXPECT_NEAR(o.at<cv::Vec3b>(H / 2, W / 4)[1], 108, 1);
    EXPECT_NEAR(o.at<cv::Vec3b>(H / 2, 0)[1], 100, 1);
    EXPECT_LE(MaxDifference(o, expected), 1.0);
}

}  // namespace
}  // namespace vel
