// The OpenCL seamless blender's seam geometry against the CPU seamless blender's: alphas, the maps
// between panorama and line image, their turn by pano mode, the map composition, the flow wrap,
// and the shared fisheye map.
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderBGR/SeamlessBlenderBGR.h"
#include "BlenderProbe.h"
#include "LogCapture.h"
#include "OpenclFixtures.h"
#include "SeamlessBlender/BlenderBGR/OpenclSeamlessBlenderBGR.h"
#include "SeamlessBlender/BlenderBase/OpenclSeamlessBlenderUtils.h"
#include "SeamlessProbe.h"

namespace vel {
namespace {

using namespace vel_testing;
namespace ocs = opencl_seamless;

// Builds the same seam geometry twice, on the CPU and on the OpenCL device, and asserts that the
// two agree within small tolerances. Most checks set up a blender, bring the device maps to the
// host, and reduce two position maps to one worst distance with MaxWrappedDistance. LineMap
// produces the line image's maps straight from the device functions, without a blender object. The
// tests share the small panorama size declared here, which MaxWrappedDistance also uses to find
// the pole rows. Settings have to be in place before init, and init has to succeed before maps or
// alphas are read.
constexpr int kW = 256, kH = 128;

// The using-declarations republish inherited members as public, so a test can read the blender's
// internal maps and sizes without a change to the blender.
struct SeamProbe : OpenclSeamlessBlenderBGR {
    using OpenclSeamlessBlenderBGR::fisheyeMap;
    using OpenclSeamlessBlenderBGR::lineToSphereMap;
    using OpenclSeamlessBlenderBGR::stripLength;
    using OpenclSeamlessBlenderBGR::stripWidth;
    using OpenclSeamlessBlenderBGR::templateBlender;
};

// Largest distance between two position maps over the mask, columns compared around the width.
// Panorama positions within two rows of a pole are left out: there the column is the longitude
// of a point the size of a pixel, and any column is right.
double MaxWrappedDistance(const cv::Mat& a, const cv::Mat& b, int width, const cv::Mat& mask = cv::Mat()) {
    double d = 0;
    for (int i = 0; i < a.rows; ++i)
        for (int j = 0; j < a.cols; ++j) {
            if (!mask.empty() && mask.at<uint8_t>(i, j) == 0) continue;
            const cv::Vec2f p = a.at<cv::Vec2f>(i, j), q = b.at<cv::Vec2f>(i, j);
            // A width above 0 says the maps hold panorama positions, so the pole rows are skipped,
            // judged by the second map's row alone. A width of 0 means plain distances with no
            // wrap and no rows skipped.
            if (width > 0 && (q[1] < 2 || q[1] > kH - 3)) continue;
            double dx = std::fabs(p[0] - q[0]);
            // Columns 255.8 and 0.3 at width 256 differ by 255.5 directly but by 0.5 around the
            // seam, and the smaller value counts.
            if (width > 0) dx = std::min(dx, std::fabs(dx - width));
            d = std::max({d, dx, static_cast<double>(std::fabs(p[1] - q[1]))});
        }
    return d;
}

cv::Mat LineMap(bool left, int w, int h, int mode) {
    // The map starts at zero, so its content is defined even when the call below fails.
    cv::UMat m(h, w, CV_32FC2, cv::Scalar::all(0));
    const int code = left ? ocs::getLeftSphere2LineMap(m, kW, kH, w, h, -200, 200, 0, 2, mode)
                          : ocs::getRightSphere2LineMap(m, kW, kH, w, h, -200, 200, 1, 2, mode);
    // EXPECT is needed here because the ASSERT macros return without a value and do not compile in
    // a function that returns a cv::Mat.
    EXPECT_EQ(code, 0);
    return Host(m);
}

TEST(OpenclSeamGeometry, AlphasAndLineMapsFollowTheCpuSeamlessBlender) {
    VEL_REQUIRE_OPENCL();
    for (const int lensType : {4, 17}) {
        SCOPED_TRACE(lensType);
        const std::string offset = vel_testing::TwoLensOffset(400, 200, lensType);
        vel_testing::SeamlessProbe<SeamlessBlenderBGR> cpu;
        SeamProbe gpu;
        // The casts give both list entries one pointer type; without them the loop could not
        // deduce the list's element type.
        for (SeamlessBlenderBase* b :
             {static_cast<SeamlessBlenderBase*>(&cpu), static_cast<SeamlessBlenderBase*>(&gpu)}) {
            b->setOutputSize(kW, kH);
            b->setScaleMode(0);
        }
        // The two blenders use different type codes for the same job, so this setting stays
        // outside the shared loop.
        cpu.setBlenderType(0);
        gpu.setBlenderType(2);
        ASSERT_EQ(cpu.init(offset), 0);
        ASSERT_EQ(gpu.init(offset), 0);
        const int w = gpu.stripWidth, h = gpu.stripLength;
        // The sizes must agree before going on, since the comparisons below index both blenders'
        // maps with one set of rows and columns.
        ASSERT_EQ(w, cpu.stripWidth);
        ASSERT_EQ(h, cpu.stripLength);

        cv::Mat cpuAlpha, cpuRight;
        cv::UMat gpuAlpha, gpuRight;
        cpu.getLeftAlpha(cpuAlpha);
        cpu.getRightAlpha(cpuRight);
        gpu.getLeftAlpha(gpuAlpha);
        gpu.getRightAlpha(gpuRight);
        EXPECT_LT(MaxDifference(Host(gpuAlpha), cpuAlpha), 1e-3);
        EXPECT_LT(MaxDifference(Host(gpuRight), cpuRight), 1e-3);

        cv::Mat strip0(h, w, CV_32FC2), strip1(h, w, CV_32FC2);
        cpu.fillStripMapLens0(strip0, 2);
        cpu.fillStripMapLens1(strip1, 2);
        const cv::Mat left = LineMap(true, w, h, 0), right = LineMap(false, w, h, 0);
        EXPECT_LT(MaxWrappedDistance(left, strip0, kW), 1e-3);
        EXPECT_LT(MaxWrappedDistance(right, strip1, kW), 1e-3);
        // Both lenses put a line pixel on the same place.
        EXPECT_LT(MaxWrappedDistance(left, right, kW), 1e-3);

        // The seam band's line positions, where both blenders see the band.
        const cv::Mat band = (cpuAlpha > 0) & (cpuAlpha < 1) & (Host(gpuAlpha) > 0) & (Host(gpuAlpha) < 1);
        // More than 1024 pixels, four per column on average, must lie in the common band. With an
        // empty mask the distance below would stay 0 and the check would pass without comparing
        // anything.
        ASSERT_GT(cv::countNonZero(band), kW * 4);
        // These are positions in the line image, which has no wrap around the panorama's width,
        // hence the 0.
        EXPECT_LT(MaxWrappedDistance(Host(gpu.lineToSphereMap), cpu.stripCoordinates, 0, band), 1e-3);
    }
}

TEST(OpenclSeamGeometry, PanoModesTurnBothLineMapsAQuarterAboutThePole) {
    VEL_REQUIRE_OPENCL();
    const int w = 20, h = 120;
    for (const bool left : {true, false}) {
        const cv::Mat plain = LineMap(left, w, h, 0);
        for (const int mode : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << (left ? "left " : "right ") << mode);
            const cv::Mat turned = LineMap(left, w, h, mode);
            // The expected map keeps the rows and moves only the columns: by 64 in mode 1 and by
            // 192 in mode 2. Column 200 in mode 1 becomes 264, which fmod brings back to 8.
            cv::Mat shifted = plain.clone();
            for (auto it = shifted.begin<cv::Vec2f>(); it != shifted.end<cv::Vec2f>(); ++it)
                (*it)[0] = std::fmod((*it)[0] + (mode == 1 ? 1 : 3) * kW / 4.0f, static_cast<float>(kW));
            EXPECT_LT(MaxWrappedDistance(turned, shifted, kW), 1e-2);
        }
    }
}

TEST(OpenclSeamGeometry, MapMergeClampsToTheSecondMapsGrid) {
    VEL_REQUIRE_OPENCL();
    // Each entry encodes its own place as (10 * column, 100 * row), so an interpolated result
    // shows directly where the map was sampled.
    cv::Mat map1(2, 3, CV_32FC2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) map1.at<cv::Vec2f>(i, j) = cv::Vec2f(10.0f * j, 100.0f * i);
    cv::Mat map0(1, 4, CV_32FC2);
    // Column -5 clamps to 0 and row 0.5 lies halfway between 0 and 100, which gives (0, 50).
    map0.at<cv::Vec2f>(0, 0) = cv::Vec2f(-5, 0.5f);
    // Both coordinates lie past the 3 by 2 grid and clamp to its last column and row, giving (20,
    // 100).
    map0.at<cv::Vec2f>(0, 1) = cv::Vec2f(9, 9);
    map0.at<cv::Vec2f>(0, 2) = cv::Vec2f(1.5f, 0.25f);
    // For a not-a-number column the test asks only that the result's column is finite, not for a
    // particular value.
    map0.at<cv::Vec2f>(0, 3) = cv::Vec2f(std::nanf(""), 1);
    cv::UMat out(1, 4, CV_32FC2, cv::Scalar::all(-1));
    ASSERT_EQ(ocs::mapMerge(Device(map0), Device(map1), out, 4, 1, 3, 2), 0);
    const cv::Mat o = Host(out);
    EXPECT_EQ(o.at<cv::Vec2f>(0, 0), cv::Vec2f(0, 50));
    EXPECT_EQ(o.at<cv::Vec2f>(0, 1), cv::Vec2f(20, 100));
    EXPECT_NEAR(o.at<cv::Vec2f>(0, 2)[0], 15.0f, 1e-5);
    EXPECT_NEAR(o.at<cv::Vec2f>(0, 2)[1], 25.0f, 1e-5);
    EXPECT_TRUE(std::isfinite(o.at<cv::Vec2f>(0, 3)[0]));
}

TEST(OpenclSeamGeometry, FlowWrapBlendsTheFirstFortyDegreesOfRows) {
    const OpenclSeamlessBlenderBGR blender;
    // The expected number of blended rows is a tenth of the flow's height.
    for (const auto& [h, rows] : {std::pair<int, int>{3240, 324}, {1620, 162}, {1080, 108}}) {
        SCOPED_TRACE(h);
        cv::Mat flow(h, 6, CV_32FC2);
        // Each row holds a value of its own, so mixing in another row shows up as a change.
        for (int i = 0; i < h; ++i) flow.row(i).setTo(cv::Scalar(i, -i));
        const cv::Mat before = flow.clone();
        blender.wrapFlowRows(flow);
        int changed = 0, last = -1;
        for (int i = 0; i < h; ++i)
            if (cv::norm(flow.row(i), before.row(i), cv::NORM_INF) > 0) ++changed, last = i;
        // The count and the last index together prove that the changed rows are exactly the
        // leading ones: 324 changed rows with none past index 323 leave no gap.
        EXPECT_EQ(changed, rows);
        EXPECT_EQ(last, rows - 1);
    }
}

TEST(OpenclSeamGeometry, MatchingRewritesOnlyTheBandAndSharesTheCallersMap) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    SeamProbe b;
    b.setBlenderType(2);
    b.setOutputSize(kW, kH);
    b.setScaleMode(0);
    ASSERT_EQ(b.init(frame.offset), 0);
    const cv::Mat before = Host(b.fisheyeMap);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(b.setImage(Device(frame.bgr)), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("vel::OpenclSeamlessBlenderBGR::setImage time:"),
              std::string::npos);
    cv::UMat leftAlpha, rightAlpha;
    b.getLeftAlpha(leftAlpha);
    b.getRightAlpha(rightAlpha);
    const cv::Mat after = Host(b.fisheyeMap);
    const cv::Mat alphas[2] = {Host(leftAlpha), Host(rightAlpha)};
    int bandChanged = 0;
    for (int lens = 0; lens < 2; ++lens) {
        // The map stacks the lenses: rows 0 to 127 belong to lens 0 and rows 128 to 255 to lens 1.
        const cv::Rect block(0, lens * kH, kW, kH);
        const cv::Mat fixed = (alphas[lens] <= 0) | (alphas[lens] >= 1);
        cv::Mat changed(kH, kW, CV_8UC1);
        for (int i = 0; i < kH; ++i)
            for (int j = 0; j < kW; ++j)
                changed.at<uint8_t>(i, j) =
                    after(block).at<cv::Vec2f>(i, j) != before(block).at<cv::Vec2f>(i, j) ? 255 : 0;
        EXPECT_EQ(cv::countNonZero(changed & fixed), 0) << lens;
        bandChanged += cv::countNonZero(changed);
    }
    // Without this, a matching step that changed nothing would satisfy the check on the fixed
    // pixels.
    EXPECT_GT(bandChanged, 0);

    // The caller's map becomes the one both blenders read and write.
    cv::UMat mine = b.fisheyeMap.clone();
    b.setFisheye2SphereMap(mine);
    cv::UMat left, right, templateLeft;
    b.getLeftMap(left);
    b.getRightMap(right);
    b.templateBlender->getLeftMap(templateLeft);
    // UMat's u points to the underlying buffer's record, so equal pointers mean the same memory
    // and not merely equal content.
    EXPECT_EQ(left.u, mine.u);
    EXPECT_EQ(right.u, mine.u);
    EXPECT_EQ(templateLeft.u, mine.u);
    // The right map is a view that starts after 128 rows of 256 pixels at 8 bytes each, which is
    // 262144 bytes into the buffer.
    EXPECT_EQ(right.offset, static_cast<size_t>(kW * kH * 8));
    // A view or a host image is refused.
    const std::string log = vel_testing::CaptureAll([&] { b.setFisheye2SphereMap(mine.rowRange(0, kH)); });
    EXPECT_NE(log.find("kept the old one"), std::string::npos);
}

}  // namespace
}  // namespace vel
