// Colour matching in the CPU template blender: per-frame gains or tone tables that even out two
// lenses of different brightness and tint, and the fixed gains of protective-case lenses.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderProbe.h"
#include "BlenderRaw/TemplateBlenderRaw.h"
#include "LogCapture.h"
#include "TintedLensFixture.h"
#include "remap/PixelSampler.h"

namespace vel {
namespace {

using vel_testing::MakeTintedLensFrame;
using vel_testing::TemplateBlenderProbe;
using vel_testing::TintedLensFrame;
using vel_testing::TwoLensOffset;

constexpr int kW = 800, kH = 400;

// Each lens's mean over the template pixels where both alphas are above 0 (the blend band),
// every sample multiplied by its lens's gain (when given) or looked up in its table.
struct LensMeans {
    // Frames with one channel fill element 0 and leave the other two at 0.
    cv::Vec3d lens[2];
    double largestGap() const {
        double d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(lens[0][c] - lens[1][c]));
        return d;
    }
    // Channel differences keep their sign until they are summed, so opposite ones cancel: 30, −30
    // and 0 give a mean gap of 0 but a largest gap of 30.
    double meanGap() const { return std::abs(cv::sum(lens[0] - lens[1])[0]) / 3; }
};

// The alphas, maps and gains hold lens 0 in the upper kH rows and lens 1 in the lower ones. T and
// C must match the frame's type, and tables need 8-bit samples because the sample is the index.
template <class T, int C>
LensMeans bandMeans(const cv::Mat& frame, const cv::Mat& alphas, const cv::Mat& maps, const cv::Mat& gains,
                    const std::vector<cv::Vec3b>* tables = nullptr) {
    LensMeans m{};
    double count = 0;
    for (int i = 0; i < kH; ++i)
        for (int j = 0; j < kW; ++j) {
            if (!(alphas.at<float>(i, j) > 0 && alphas.at<float>(kH + i, j) > 0)) continue;
            for (int k = 0; k < 2; ++k) {
                cv::Vec<T, C> v;
                // Map entries are fractions of the frame's sides, so they are scaled to pixels
                // before sampling.
                const cv::Vec2f q = maps.at<cv::Vec2f>(k * kH + i, j);
                detail::sampleBilinear<T, C, false, false, false>(
                    frame, cv::Vec2f(q[0] * static_cast<float>(frame.cols), q[1] * static_cast<float>(frame.rows)), v,
                    C);
                for (int c = 0; c < C; ++c) {
                    double x = v[c];
                    if (!gains.empty()) x *= gains.at<cv::Vec3f>(k * kH + i, j)[c];
                    if (tables != nullptr) x = tables[k][v[c]][c];
                    m.lens[k][c] += x;
                }
            }
            ++count;
        }
    // Without a single band pixel this divides 0 by 0, and the resulting NaN fails the comparisons
    // in the tests.
    for (auto& l : m.lens) l /= count;
    return m;
}

// The frame is built once and shared by the tests of this suite, so a test must not write to its
// images.
class ColorMatching : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixture_ = new TintedLensFrame(MakeTintedLensFrame()); }
    static void TearDownTestSuite() { delete fixture_; }
    static TintedLensFrame* fixture_;
};
TintedLensFrame* ColorMatching::fixture_ = nullptr;

// Returns void because the ASSERT macros require it. A failed ASSERT leaves this function but not
// the calling test. The settings are made before setup, which is expected to create the adjuster.
template <class Blender>
void setUpColour(TemplateBlenderProbe<Blender>& b, int blendType, const std::string& offset) {
    b.setBlendType(blendType);
    b.setPanoramaSize(kW, kH);
    b.setColorAdjustment(true);
    ASSERT_EQ(b.setup(offset), 0);
    ASSERT_NE(b.colorAdjuster, nullptr);
}

TEST_F(ColorMatching, GainMapsEvenOutDarkerTintedLensInBgrAndSixteenBitPlanes) {
    TemplateBlenderProbe<TemplateBlenderBGR> bgr;
    setUpColour(bgr, 0, fixture_->offsetText);
    cv::Mat out(kH, kW, CV_8UC3, cv::Scalar::all(0));
    EXPECT_EQ(bgr.blendImage(fixture_->tinted, out), 0);
    cv::Mat gains;
    // Read after blendImage, because the gains come from the frame just blended.
    bgr.colorAdjuster->getGainMap(gains);
    const LensMeans before = bandMeans<uint8_t, 3>(fixture_->tinted, bgr.alphas, bgr.fisheyeMap, cv::Mat());
    const LensMeans after = bandMeans<uint8_t, 3>(fixture_->tinted, bgr.alphas, bgr.fisheyeMap, gains);
    for (int c = 0; c < 3; ++c) {
        // The first check proves that the raw gap is large enough for the second to mean
        // something.
        EXPECT_GT(std::abs(before.lens[0][c] - before.lens[1][c]), 20.0) << c;
        EXPECT_LT(std::abs(after.lens[0][c] - after.lens[1][c]), 2.0) << c;
    }
    // The green plane of a mosaic of that frame, 12-bit samples.
    cv::Mat green;
    cv::extractChannel(fixture_->tinted, green, 1);
    // Scales by 16 and adds 8, so 255 becomes 4088 and stays within 12 bits. The limits below are
    // scaled by 16 to match.
    green.convertTo(green, CV_16UC1, 16, 8);
    TemplateBlenderProbe<TemplateBlenderRaw> raw;
    setUpColour(raw, 13, fixture_->offsetText);
    cv::Mat out16(kH, kW, CV_16UC1, cv::Scalar::all(0));
    // Calls blendPlane directly, since this frame is a plane already and has its lenses side by
    // side, as blendImage would arrange them.
    EXPECT_EQ(raw.blendPlane(green, out16, 0), 0);
    raw.colorAdjuster->getGainMap(gains);
    const LensMeans before16 = bandMeans<uint16_t, 1>(green, raw.alphas, raw.fisheyeMap, cv::Mat());
    const LensMeans after16 = bandMeans<uint16_t, 1>(green, raw.alphas, raw.fisheyeMap, gains);
    EXPECT_GT(std::abs(before16.lens[0][0] - before16.lens[1][0]), 20.0 * 16);
    EXPECT_LT(std::abs(after16.lens[0][0] - after16.lens[1][0]), 2.0 * 16);
}

TEST_F(ColorMatching, EqualLensesKeepGainOne) {
    TemplateBlenderProbe<TemplateBlenderBGR> b;
    setUpColour(b, 0, fixture_->offsetText);
    // Both lenses see the same flat grey, so there is nothing to even out.
    const cv::Mat grey(fixture_->even.size(), CV_8UC3, cv::Scalar::all(128));
    cv::Mat out(kH, kW, CV_8UC3, cv::Scalar::all(0));
    b.blendImage(grey, out);
    cv::Mat gains;
    b.colorAdjuster->getGainMap(gains);
    ASSERT_EQ(gains.size(), cv::Size(kW, 2 * kH));
    // One gain map per lens, stacked, hence twice the panorama's height.
    EXPECT_LT(cv::norm(gains, cv::Mat(gains.size(), CV_32FC3, cv::Scalar::all(1.0)), cv::NORM_INF), 1e-6);
    // For integer samples this allows a deviation of 1. As out started at 0, a pixel left
    // unpainted would be off by 128.
    EXPECT_LT(cv::norm(out, cv::Mat(out.size(), CV_8UC3, cv::Scalar::all(128)), cv::NORM_INF), 1.5);
}

// Drives a ColorAdjustment by hand. The blender runs without colour matching and just supplies the
// direction map, alphas and fisheye maps, so its setup has to come first.
TEST_F(ColorMatching, ToneTablesHalveTheGapAndOtherModesChangeNothing) {
    TemplateBlenderProbe<TemplateBlenderBGR> b;
    b.setBlendType(0);
    b.setPanoramaSize(kW, kH);
    ASSERT_EQ(b.setup(fixture_->offsetText), 0);
    ColorAdjustment adjust;
    LensOffset offset;
    offset.setOffset(fixture_->offsetText);
    adjust.setLensGeometry(offset);
    adjust.setSpherePoints(b.directionMap);
    // The second alpha is the complement of the first, so the weights add up to 1 at each pixel.
    adjust.setAlphas({b.leftAlpha, 1.0 - b.leftAlpha});
    adjust.setMaps({b.fisheyeMap.rowRange(0, kH), b.fisheyeMap.rowRange(kH, 2 * kH)});
    adjust.setMode(2);
    // Both lenses lie in one frame, so it is passed twice and the two maps pick out each lens's
    // half.
    std::vector<cv::Mat> frames{fixture_->tinted, fixture_->tinted};
    vel_testing::CaptureAll([&] { adjust.update(frames); });
    std::vector<cv::Vec3b> tables[2];
    adjust.getTables(tables[0], tables[1]);
    ASSERT_EQ(tables[0].size(), 256u);
    ASSERT_EQ(tables[1].size(), 256u);
    const LensMeans before = bandMeans<uint8_t, 3>(fixture_->tinted, b.alphas, b.fisheyeMap, cv::Mat());
    const LensMeans after = bandMeans<uint8_t, 3>(fixture_->tinted, b.alphas, b.fisheyeMap, cv::Mat(), tables);
    EXPECT_LT(after.meanGap(), before.meanGap() / 2);

    // A 16-bit frame keeps the tables; mode 3 changes nothing at all.
    std::vector<cv::Mat> deep{cv::Mat(fixture_->even.size(), CV_16UC1, cv::Scalar(1000)),
                              cv::Mat(fixture_->even.size(), CV_16UC1, cv::Scalar(3000))};
    // The two flat frames differ by a factor of three, so tables measured from them would show up
    // as a change.
    adjust.update(deep);
    std::vector<cv::Vec3b> again[2];
    adjust.getTables(again[0], again[1]);
    EXPECT_EQ(again[0], tables[0]);
    adjust.setMode(3);
    cv::Mat gains;
    adjust.getGainMap(gains);
    const cv::Mat gainsBefore = gains.clone();
    adjust.update(frames);
    adjust.getTables(again[0], again[1]);
    EXPECT_EQ(again[1], tables[1]);
    EXPECT_EQ(cv::norm(gains, gainsBefore, cv::NORM_INF), 0.0);
}

// Runs the same geometry with two lens types and compares what reaches the output. Colour
// adjustment is left off, so a brightness change cannot come from measured gains.
TEST(CaseLensGains, TypeTwentySevenAppliesHousingGainsAndLogoWithColourOff) {
    constexpr int FW = 400, FH = 200;
    const cv::Mat grey(FH, FW, CV_8UC3, cv::Scalar::all(100));
    cv::Mat maps[2];
    for (const int type : {27, 17}) {
        SCOPED_TRACE(type);
        TemplateBlenderProbe<TemplateBlenderBGR> b;
        b.setBlendType(0);
        b.setPanoramaSize(kW, kH);
        ASSERT_EQ(b.setup(TwoLensOffset(FW, FH, type)), 0);
        // The comparison serves as the index: type 27 fills maps[0] and type 17 fills maps[1].
        b.getColorGainMap(maps[type == 17]);
        ASSERT_EQ(maps[type == 17].size(), cv::Size(kW, 2 * kH));
        cv::Mat left, right;
        b.getLeftColorGainMap(left);
        b.getRightColorGainMap(right);
        // Equal data pointers show that the left map is a view of the upper half of the stacked
        // map, not a copy.
        EXPECT_EQ(left.data, maps[type == 17].data);
        EXPECT_EQ(right.rows, kH);
        // A white logo stands out from the grey of 100, so the bottom row tells whether it was
        // painted.
        b.setLogoImage(cv::Mat(4, 64, CV_8UC3, cv::Scalar::all(255)));
        cv::Mat out(kH, kW, CV_8UC3, cv::Scalar::all(0));
        b.blendImage(grey, out);
        // On the seam (a quarter of the width, on the equator) both lenses carry 1.08; on lens 0's
        // axis (column 0) the gain is 1. Only type 27 applies them, and paints the logo.
        const cv::Vec3b seam = out.at<cv::Vec3b>(kH / 2, kW / 4), axis = out.at<cv::Vec3b>(kH / 2, 0);
        const cv::Vec3b nadir = out.at<cv::Vec3b>(kH - 1, kW / 2);
        if (type == 27) {
            // 100 x 1.08 = 108, with one level of slack for rounding.
            EXPECT_NEAR(seam[1], 108, 1);
            EXPECT_EQ(nadir[1], 255);
        } else {
            EXPECT_NEAR(seam[1], 100, 1);
            EXPECT_EQ(nadir[1], 100);
        }
        EXPECT_NEAR(axis[1], 100, 1);
    }
    // Both types report identical gain maps, so the difference seen above lies in whether they are
    // applied.
    EXPECT_EQ(cv::norm(maps[0], maps[1], cv::NORM_INF), 0.0);
}

TEST(ColorMatchingSetup, OneLensBlendsWithoutColourObjectsAndTenDegreeAlphasGoToTheAdjustment) {
    TemplateBlenderProbe<TemplateBlenderBGR> one;
    one.setBlendType(0);
    one.setPanoramaSize(kW, kH);
    one.setColorAdjustment(true);
    // One circle of radius 98 centred in a 200 x 200 frame, with type 27. Even that type gets no
    // gain map when there is a single lens.
    const std::string log = vel_testing::CaptureAll([&] { EXPECT_EQ(one.setup("1_98_100_100_0_0_0_200_200_27"), 0); });
    EXPECT_NE(log.find("one lens"), std::string::npos);
    EXPECT_EQ(one.colorAdjuster, nullptr);
    EXPECT_TRUE(one.colorGainMap.empty());
    cv::Mat out(kH, kW, CV_8UC3, cv::Scalar::all(0));
    EXPECT_EQ(one.blendImage(cv::Mat(200, 200, CV_8UC3, cv::Scalar::all(90)), out), 0);
    // Asks for some painted pixels rather than a full panorama. countNonZero takes one channel,
    // hence the reshape.
    EXPECT_GT(cv::countNonZero(out.reshape(1)), 0);

    // With a 16-degree blend the adjustment still measures in the 10-degree band.
    struct Seen : ColorAdjustment {
        using ColorAdjustment::overlapMask;
    };
    cv::Mat overlap[2];
    int bandPixels[2];
    for (const float width : {10.0f, 16.0f}) {
        TemplateBlenderProbe<TemplateBlenderBGR> b;
        b.setBlendType(0);
        b.setBlendWidth(width);
        b.setPanoramaSize(kW, kH);
        b.setColorAdjustment(true);
        ASSERT_EQ(b.setup(TwoLensOffset(400, 200, 4)), 0);
        // Index 0 holds the 10-degree run and index 1 the 16-degree run.
        overlap[width > 10] = static_cast<Seen*>(b.colorAdjuster.get())->overlapMask;
        bandPixels[width > 10] = cv::countNonZero((b.leftAlpha > 0) & (b.rightAlpha > 0));
    }
    EXPECT_EQ(cv::countNonZero(overlap[0] != overlap[1]), 0);
    // Shows that the blend band itself did widen, without which the equal masks would prove
    // nothing. The widths have a ratio of 1.6, and 1.4 leaves some slack.
    EXPECT_GT(bandPixels[1], bandPixels[0] * 1.4);
}

}  // namespace
}  // namespace vel
