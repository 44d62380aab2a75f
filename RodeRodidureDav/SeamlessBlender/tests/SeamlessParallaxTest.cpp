// Lenses that disagree along the seam: generated frames whose lenses see the seam band with a
// known parallax, matched and blended, against the template blender alone and the scene.
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BlenderBGR/SeamlessBlenderBGR.h"
#include "BlenderBGR/TemplateBlenderBGR.h"
#include "SeamlessFootage.h"
#include "llog/llog.h"

namespace vel {
namespace {

using vel_testing::FootageOptions;
using vel_testing::Grey;
using vel_testing::MaskedMad;
using vel_testing::SeamlessFootage;

constexpr int kOutW = 512, kOutH = 256;

// Shares one generated frame with 2 degrees of parallax among the tests, which only read it. Each
// test makes its own blender, so no maps or flow history pass from one to the next.
class SeamlessParallax : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FootageOptions options;
        options.width = 1280;
        options.parallaxDegrees = 2.0;
        footage_ = new SeamlessFootage(options);
        llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    }
    static void TearDownTestSuite() { delete footage_; }

    // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper, not
    // the test that called it.
    static void setUp(SeamlessBlenderBGR& blender) {
        blender.setBlenderType(0);
        blender.setOutputSize(kOutW, kOutH);
        blender.setScaleMode(0);
        ASSERT_EQ(blender.init(footage_->OffsetText()), 0);
    }

    // Fetches the maps anew at each call, so calls before and after a blend show what the blend
    // did to them.
    static double lensDisagreement(SeamlessBlenderBGR& blender, const cv::Mat& grey) {
        cv::Mat leftMap, rightMap, leftAlpha;
        blender.getLeftMap(leftMap);
        blender.getRightMap(rightMap);
        blender.getLeftAlpha(leftAlpha);
        return vel_testing::LensDisagreement(grey, leftMap, rightMap, leftAlpha, kOutW, kOutH);
    }

    static cv::Mat bandOf(const cv::Mat& leftAlpha) { return (leftAlpha > 0) & (leftAlpha < 1); }

    static SeamlessFootage* footage_;
};

SeamlessFootage* SeamlessParallax::footage_ = nullptr;

TEST_F(SeamlessParallax, MatchingHalvesTheLensesDisagreementAndBeatsTheTemplateBlend) {
    const cv::Mat& frame = footage_->Frame();
    const cv::Mat grey = Grey(frame);
    SeamlessBlenderBGR blender;
    setUp(blender);
    cv::Mat leftAlpha, rightAlpha;
    blender.getLeftAlpha(leftAlpha);
    blender.getRightAlpha(rightAlpha);
    cv::Mat sum = leftAlpha + rightAlpha;
    // The infinity norm is the largest deviation, so a single pixel whose two weights don't add up
    // to 1 fails the check.
    EXPECT_LT(cv::norm(sum - 1.0f, cv::NORM_INF), 1e-6);

    // Measured ahead of blendImage, since the test expects that call to change the maps.
    const double before = lensDisagreement(blender, grey);
    cv::Mat seamless(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(blender.blendImage(frame, seamless), 0);
    const double after = lensDisagreement(blender, grey);
    // Guards the next check: halving a disagreement that was near 0 to begin with would prove
    // nothing. From 6, the match must reach 3 or less.
    EXPECT_GT(before, 4.0) << "the parallax should show before the match";
    EXPECT_LE(after, 0.5 * before) << "before " << before << ", after " << after;

    // The baseline gets the same frame, offset text and output size, so the two results can be
    // compared pixel by pixel.
    TemplateBlenderBGR plain;
    plain.setBlendType(0);
    plain.setBlendWidth(16);
    plain.setPanoramaSize(kOutW, kOutH);
    ASSERT_EQ(plain.setup(footage_->OffsetText()), 0);
    cv::Mat templated(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(plain.blendImage(frame, templated), 0);

    cv::Mat truth, outside;
    footage_->Truth(kOutW, kOutH, 8.0, truth, outside);
    // Both errors are taken over the same pixels, those where the two lenses mix; elsewhere the
    // comparison would be diluted.
    const cv::Mat band = bandOf(leftAlpha);
    const double seamlessError = MaskedMad(seamless, truth, band);
    const double templateError = MaskedMad(templated, truth, band);
    EXPECT_LT(seamlessError, templateError) << "seamless " << seamlessError << ", template " << templateError;
}

// Every frame is held to the one baseline taken before the first blend, so a match that drifts as
// history builds up fails at the frame where it happens.
TEST_F(SeamlessParallax, VideoFramesKeepTheLensesTogetherWithFlowHistory) {
    const cv::Mat& frame = footage_->Frame();
    const cv::Mat grey = Grey(frame);
    SeamlessBlenderBGR blender;
    setUp(blender);
    const double before = lensDisagreement(blender, grey);
    cv::Mat out(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
    cv::Mat noisy;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(::testing::Message() << "frame " << n);
        // Sensor noise differs from frame to frame.
        cv::Mat noise(frame.size(), CV_16SC3);
        // Signed 16-bit values hold the negative noise and sums above 255; the conversion back to
        // bytes saturates, so 254 + 3 becomes 255. Each round starts from the clean frame, so
        // noise doesn't pile up.
        cv::randn(noise, 0, 2);
        frame.convertTo(noisy, CV_16SC3);
        noisy += noise;
        noisy.convertTo(noisy, CV_8UC3);
        ASSERT_EQ(blender.blendFrame(noisy, out), 0);
        EXPECT_LE(lensDisagreement(blender, grey), 0.5 * before);
    }
}

}  // namespace
}  // namespace vel
