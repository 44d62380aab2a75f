// The seam geometry: alphas, strip maps, flow wrap-around and the warp of the fisheye map.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderBGR/SeamlessBlenderBGR.h"
#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderProbe.h"
#include "LogCapture.h"
#include "SeamlessFootage.h"
#include "SeamlessProbe.h"

namespace vel {
namespace {

using vel_testing::LogLevel;
using vel_testing::SeamlessProbe;

constexpr double kPi = 3.14159265358979323846;

// The azimuth picks the point on the circle around X: (90, 0) gives (0, 0, 1), and (90, 180) gives
// (0, 0, −1), the nadir of the test below.
cv::Vec3f fromX(double degrees, double azimuthDegrees) {
    // A direction `degrees` from +X, turned by `azimuthDegrees` about X from +Z.
    const double b = degrees * kPi / 180, a = azimuthDegrees * kPi / 180;
    return cv::Vec3f(static_cast<float>(std::cos(b)), static_cast<float>(std::sin(b) * std::sin(a)),
                     static_cast<float>(std::sin(b) * std::cos(a)));
}

// With a blend width of 16 the ramp runs from 82 to 98 degrees, so alpha is (98 − degrees) / 16:
// 86 gives 0.75 and 88.5 gives 0.59375. For types 13 and 17 the band at azimuth 180 is so narrow
// that 88.5 is already 1 and 91.5 already 0, while azimuth 0 keeps the full ramp.
TEST(SeamGeometry, LeftAlphaRampsAcrossTheBandAndNarrowsAtTheNadirForTypes13And17) {
    struct Case {
        int lensType;
        double degrees, azimuth;
        float alpha;
    };
    const Case cases[] = {
        {4, 81.9, 0, 1.0f},    {4, 82.0, 40, 1.0f},      {4, 90.0, 0, 0.5f},    {4, 90.0, 120, 0.5f},
        {4, 98.0, 200, 0.0f},  {4, 98.1, 300, 0.0f},     {4, 86.0, 0, 0.75f},   {4, 170.0, 60, 0.0f},
        {4, 10.0, 60, 1.0f},   {4, 88.5, 180, 0.59375f}, {13, 88.5, 180, 1.0f}, {13, 91.5, 180, 0.0f},
        {17, 88.5, 180, 1.0f}, {17, 91.5, 180, 0.0f},    {17, 90.0, 180, 0.5f}, {17, 86.0, 0, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << c.lensType << ", " << c.degrees << " degrees from +X, azimuth " << c.azimuth);
        // No init runs. The probe opens the protected fields, and a direction map of one pixel
        // reduces the alpha to a single known direction.
        SeamlessProbe<SeamlessBlenderImpl> blender;
        blender.setBlendWidth(16);
        blender.lensCount = 2;
        blender.lensTypes = {c.lensType, c.lensType};
        blender.directionMap = cv::Mat(1, 1, CV_32FC3, cv::Scalar::all(0));
        blender.directionMap.at<cv::Vec3f>(0, 0) = fromX(c.degrees, c.azimuth);
        cv::Mat alpha(1, 1, CV_32FC1, cv::Scalar::all(0));
        blender.computeLeftAlpha(alpha, 1, 8);
        EXPECT_NEAR(alpha.at<float>(0, 0), c.alpha, 2e-4);
    }
}

// The footage is made once for the suite and only read by the tests. setUp, with a small s, is not
// the framework's SetUp: each test that wants an initialised blender calls it itself.
class SeamMaps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        vel_testing::FootageOptions options;
        options.width = 640;
        options.parallaxDegrees = 2.0;
        footage_ = new vel_testing::SeamlessFootage(options);
    }
    static void TearDownTestSuite() { delete footage_; }
    // The setters come before init, which builds its maps for the output size it finds. A failed
    // assertion here ends this helper and fails the test, but does not leave the calling test's
    // body.
    static void setUp(SeamlessBlenderImpl& blender, int width = 256, int height = 128) {
        blender.setBlenderType(0);
        blender.setOutputSize(width, height);
        blender.setScaleMode(0);
        ASSERT_EQ(blender.init(footage_->OffsetText()), 0);
    }
    // A mask of 255 where alpha lies strictly between 0 and 1, and of 0 where one lens has the
    // pixel to itself.
    static cv::Mat band(const cv::Mat& alpha) { return (alpha > 0) & (alpha < 1); }

    static vel_testing::SeamlessFootage* footage_;
    LogLevel quiet_{"WARNING"};
};

vel_testing::SeamlessFootage* SeamMaps::footage_ = nullptr;

TEST_F(SeamMaps, BothStripsShowTheSameDirectionsWithTheSeamOnTheCentreColumn) {
    SeamlessProbe<SeamlessBlenderImpl> blender;
    blender.setBlendWidth(11);  // an odd strip width: 135 columns at full size, centre column 67
    blender.setScaleMode(2);
    blender.setOutputSize(256, 128);
    // Reading the offset is enough for the strip maps, so no template blender is made.
    blender.setOffset(footage_->OffsetText());
    ASSERT_EQ(blender.stripWidth, 135);
    const int L = blender.stripLength, W = 256, H = 128;
    // The clone gives the second strip its own pixels; a plain copy of the header would make both
    // fills write to one array and the comparison pass by itself.
    cv::Mat strip0(L, 135, CV_32FC2, cv::Scalar::all(0)), strip1 = strip0.clone();
    blender.fillStripMapLens0(strip0, 6);
    blender.fillStripMapLens1(strip1, 6);
    // Longitude is periodic: compare positions modulo the width.
    cv::Mat diff = strip0 - strip1;
    for (int i = 0; i < L; ++i)
        for (int j = 0; j < 135; ++j) {
            // A difference of 255.999 columns in a width of 256 becomes −0.001, as both positions
            // show nearly the same direction.
            cv::Vec2f& d = diff.at<cv::Vec2f>(i, j);
            d[0] = std::remainder(d[0], static_cast<float>(W));
        }
    EXPECT_LT(cv::norm(diff, cv::NORM_INF), 2e-3);
    // The strip's rows run from −200 to 200 degrees, 40 more than a full turn, with the first and
    // last row exactly on the ends.
    const float step = 400.0f / static_cast<float>(L - 1);
    for (const int i : {0, 100, L / 2, L - 1}) {
        const double phi = (i * step - 200.0) * kPi / 180;
        const double y = -std::sin(phi), z = std::cos(phi);
        // The added 4π keeps the argument of fmod positive. Row 0 has phi = −200 degrees, so y =
        // −0.342 and z = −0.940: the longitude is π/2, column 64 of 256, and the angle from +Z is
        // 160 degrees, row 112.9 of 0 to 127.
        const double lon = std::fmod(2 * kPi - std::atan2(y, 0.0) + 4 * kPi, 2 * kPi);
        const cv::Vec2f p = strip0.at<cv::Vec2f>(i, 67);
        EXPECT_NEAR(std::remainder(p[0] - lon * W / (2 * kPi), W), 0.0, 2e-3) << "row " << i;
        EXPECT_NEAR(p[1], std::acos(z) * (H - 1) / kPi, 2e-3) << "row " << i;
    }
}

TEST_F(SeamMaps, FlowWrapBlendsTheFirstFortyDegreesWithTheTurnAfter) {
    SeamlessProbe<SeamlessBlenderImpl> blender;
    blender.setBlendWidth(16);
    blender.setScaleMode(0);
    const int L = blender.stripLength, S = blender.stripWidth;
    // Each flow element holds its own row and column, so a sample shows where it was taken.
    cv::Mat flow(L, S, CV_32FC2);
    for (int i = 0; i < L; ++i)
        for (int j = 0; j < S; ++j) flow.at<cv::Vec2f>(i, j) = cv::Vec2f(static_cast<float>(j), static_cast<float>(i));
    const cv::Mat original = flow.clone();
    blender.wrapFlowEnds(flow);
    const float step = 400.0f / static_cast<float>(L - 1);
    // Rows below this one have phi under −160 degrees. Rounding up is right for whole quotients
    // too, because the row exactly at −160 has full weight on itself and stays unchanged.
    const int rowsChanged = static_cast<int>(std::ceil(40.0f / step));
    for (const int i : {0, rowsChanged / 4, rowsChanged / 2, rowsChanged - 1}) {
        const float phi = i * step - 200.0f;
        // The weight w of the row's own flow grows from 0 at −200 degrees to 1 at −160, and r is
        // the row 360 degrees further on. At phi = −180, w is 0.5, the own row is 20 / step and r
        // is 380 / step, so the expected value is 200 / step.
        const float w = (200.0f + phi) / 40.0f;
        const float r = (phi + 560.0f) / step;
        for (const int j : {0, S / 2, S - 1}) {
            const cv::Vec2f got = flow.at<cv::Vec2f>(i, j);
            // Both samples come from the same column, so the column held in the flow must survive
            // the blend.
            EXPECT_NEAR(got[0], static_cast<float>(j), 1e-3) << i;
            EXPECT_NEAR(got[1], w * i + (1 - w) * r, 2e-3) << i;
        }
    }
    EXPECT_NEAR(flow.at<cv::Vec2f>(0, 5)[1], 360.0f / step, 2e-3) << "row 0 is the turn after, wholly";
    // Rows past the overlap must be bit for bit as before, hence the comparison with exactly 0.
    EXPECT_EQ(cv::norm(flow.rowRange(rowsChanged, L), original.rowRange(rowsChanged, L), cv::NORM_INF), 0.0);
}

TEST_F(SeamMaps, ZeroFlowReproducesTheTemplateMapAndLeavesWholeAlphasAlone) {
    SeamlessProbe<SeamlessBlenderBGR> blender;
    setUp(blender);
    // Cloned because the warps write into the blender's map; a shared header would change along
    // with it.
    const cv::Mat built = blender.fisheyeMap.clone();
    cv::Mat leftAlpha;
    blender.getLeftAlpha(leftAlpha);
    // init must leave a zero flow, since the two warps below read the stored flow rather than
    // compute one.
    ASSERT_EQ(cv::norm(blender.flowLeftToRight, cv::NORM_INF), 0.0);
    blender.warpSphereMapLens0(6);
    blender.warpSphereMapLens1(6);
    const cv::Mat inBand = band(leftAlpha);
    const int W = 256, H = 128;
    for (int lens = 0; lens < 2; ++lens) {
        // The map stacks the lenses: lens 0 has rows 0 to 127 and lens 1 rows 128 to 255. One mask
        // serves both, as the band is where neither alpha is whole.
        const cv::Mat now = blender.fisheyeMap.rowRange(lens * H, lens * H + H);
        const cv::Mat was = built.rowRange(lens * H, lens * H + H);
        cv::Mat diff;
        cv::absdiff(now, was, diff);
        cv::Mat outside, inside;
        // A masked copy into an empty matrix leaves the unselected pixels 0, so each norm sees
        // only its own side of the mask.
        diff.copyTo(outside, ~inBand);
        diff.copyTo(inside, inBand);
        EXPECT_EQ(cv::norm(outside, cv::NORM_INF), 0.0) << "lens " << lens;
        // Normalised positions of a 640-pixel frame: within a tenth of a pixel.
        EXPECT_LT(cv::norm(inside, cv::NORM_INF), 0.1 / 640) << "lens " << lens;
        // Guards the checks above, which an empty band would pass without testing anything.
        EXPECT_GT(cv::countNonZero(inBand), W) << "the band is there";
    }

    // A real match moves the band only.
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(blender.setImage(footage_->Frame()), 0);
    ::testing::internal::GetCapturedStdout();
    cv::Mat diff;
    cv::absdiff(blender.fisheyeMap, built, diff);
    cv::Mat bothBands;
    cv::vconcat(inBand, inBand, bothBands);
    cv::Mat outside;
    diff.copyTo(outside, ~bothBands);
    EXPECT_EQ(cv::norm(outside, cv::NORM_INF), 0.0);
    // Some position must move by over half a pixel of the 640-pixel frame; otherwise a match that
    // did nothing would satisfy the check outside the band.
    EXPECT_GT(cv::norm(diff, cv::NORM_INF), 0.5 / 640);
}

// The plain template blender gets the same offset, type and size, with the blend width written
// out. An exact match shows that building the seam maps does not by itself disturb the blend.
TEST_F(SeamMaps, BeforeAnyMatchTheBlendIsTheTemplateBlend) {
    const cv::Mat& frame = footage_->Frame();
    SeamlessBlenderBGR blender;
    setUp(blender);
    cv::Mat ours(128, 256, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(blender.blendImageWithNotSetImage(frame, ours), 0);
    TemplateBlenderBGR plain;
    plain.setBlendType(0);
    plain.setBlendWidth(16);
    plain.setPanoramaSize(256, 128);
    ASSERT_EQ(plain.setup(footage_->OffsetText()), 0);
    cv::Mat theirs(128, 256, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(plain.blendImage(frame, theirs), 0);
    EXPECT_EQ(cv::norm(ours, theirs, cv::NORM_INF), 0.0);
}

// Each still match starts again from the strip sampling built at init, not from the map it rewrote
// last time, so repeated matches do not add up.
TEST_F(SeamMaps, BlendingAnImageTwiceLeavesTheMapAsOnce) {
    const cv::Mat& frame = footage_->Frame();
    SeamlessProbe<SeamlessBlenderBGR> blender;
    setUp(blender);
    cv::Mat out(128, 256, CV_8UC3, cv::Scalar::all(0));
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(blender.blendImage(frame, out), 0);
    const cv::Mat once = blender.fisheyeMap.clone();
    ASSERT_EQ(blender.blendImage(frame, out), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(cv::norm(blender.fisheyeMap, once, cv::NORM_INF), 0.0);
}

// No setter is called, so the sizes are the defaults: 800 x 400 for each lens and a map 800 rows
// high.
TEST_F(SeamMaps, LensBlocksAndMapsOfTheDefaultOutput) {
    SeamlessProbe<SeamlessBlenderImpl> blender;
    ASSERT_EQ(blender.init(footage_->OffsetText()), 0);
    ASSERT_EQ(blender.lensBlocks.size(), 2u);
    EXPECT_EQ(blender.lensBlocks[0], cv::Rect(0, 0, 800, 400));
    EXPECT_EQ(blender.lensBlocks[1], cv::Rect(0, 400, 800, 400));
    cv::Mat right, left, fisheye, directions;
    blender.getRightMap(right);
    blender.getLeftMap(left);
    EXPECT_EQ(right.size(), cv::Size(800, 400));
    // Lens 1's block begins at row 400, so the returned map must point there.
    EXPECT_EQ(right.ptr<float>(0), blender.fisheyeMap.ptr<float>(400)) << "shared, not copied";
    EXPECT_EQ(left.ptr<float>(0), blender.fisheyeMap.ptr<float>(0));
    blender.templateBlender->fisheye2SphereMap(fisheye);
    blender.templateBlender->spherePoints(directions);
    // Sharing this memory is what lets the template blender see a match without being given the
    // map again.
    EXPECT_EQ(fisheye.data, blender.fisheyeMap.data);
    EXPECT_EQ(directions.data, blender.directionMap.data);
    EXPECT_EQ(blender.stripWidth, 180);
    EXPECT_EQ(blender.stripLength, 3240);
}

TEST_F(SeamMaps, VideoFramesUseHistorySlotZeroAndStillsNone) {
    SeamlessProbe<SeamlessBlenderBGR> blender;
    setUp(blender);
    ASSERT_EQ(blender.opticalFlow.firstHistory.size(), 1u);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(blender.setImage(footage_->Frame()), 0);
    // init sets up one slot and the still leaves it empty, so a still cannot influence the frames
    // after it.
    EXPECT_TRUE(blender.opticalFlow.firstHistory[0].empty());
    ASSERT_EQ(blender.setFrame(footage_->Frame()), 0);
    ASSERT_EQ(blender.setFrame(footage_->Frame()), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(blender.opticalFlow.firstHistory.size(), 1u);
    EXPECT_EQ(blender.opticalFlow.firstHistory[0].size(), cv::Size(blender.stripWidth, blender.stripLength));
    EXPECT_EQ(blender.opticalFlow.secondHistory[0].size(), cv::Size(blender.stripWidth, blender.stripLength));
}

// Follows one buffer through three holders, the caller, the seamless blender and its template
// blender, by comparing data pointers.
TEST_F(SeamMaps, ANewFisheyeMapIsTakenOverAndRewrittenInPlace) {
    SeamlessProbe<SeamlessBlenderBGR> blender;
    setUp(blender);
    cv::Mat replacement = blender.fisheyeMap.clone();
    blender.setFisheye2SphereMap(replacement);
    EXPECT_EQ(blender.fisheyeMap.data, replacement.data);
    const cv::Mat before = replacement.clone();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(blender.setImage(footage_->Frame()), 0);
    ::testing::internal::GetCapturedStdout();
    // The caller's own matrix has changed, so whoever passes a map in and needs the original must
    // keep a copy.
    EXPECT_GT(cv::norm(replacement, before, cv::NORM_INF), 0.0);
    cv::Mat templateMap;
    blender.templateBlender->fisheye2SphereMap(templateMap);
    EXPECT_EQ(templateMap.data, replacement.data);
    // A map of the wrong size is refused and the old one kept.
    const auto logged = vel_testing::CaptureLog([&] { blender.setFisheye2SphereMap(cv::Mat(10, 10, CV_32FC2)); });
    // A fitting map would be 256 wide and 256 high, two lenses of 128 rows; the 10 x 10 one has
    // the right type and fails on size alone.
    EXPECT_EQ(blender.fisheyeMap.data, replacement.data);
}

}  // namespace
}  // namespace vel
