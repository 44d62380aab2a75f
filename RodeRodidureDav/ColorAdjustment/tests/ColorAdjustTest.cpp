// Housing gains and lens weights of protective-case lenses, and the seam-strip measurement.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "LogCapture.h"
#include "color_adjustment/ColorAdjust.h"

namespace vel {
namespace {

// Checks ColorAdjust on tiny hand-made inputs whose results can be worked out on paper. Each
// adjuster gets an offset text, then a direction map, in some cases lens maps, and then compute(),
// after which Probe's using declarations let the tests read the inherited results and overwrite
// weights and gains. The first test covers the gains and weights that depend on the angle from a
// lens axis, the second the strip size and the blend of weight and measured gain, the third the
// gains measured from a frame.
struct Probe : ColorAdjust {
    using ColorAdjust::housingGains;
    using ColorAdjust::lensWeights;
    using ColorAdjust::measuredGain0;
    using ColorAdjust::measuredGain1;
    using ColorAdjust::stripHeight;
    using ColorAdjust::stripMaps;
};

// Two lenses side by side in a 200 x 100 frame with the given lens type.
std::string OffsetText(int lensType) {
    // The last field is a sum, 1051 for type 27, so a type below 256 stays readable in its low
    // eight bits.
    return "2_49_50_50_0_0_0_49_150_50_0_0_0_200_100_" + std::to_string(1024 + lensType);
}

// A 1-row direction map holding the given directions.
cv::Mat Directions(std::initializer_list<cv::Vec3f> list) {
    // Both rows get the same directions, so reading row 0 is enough; four directions give a 4 x 2
    // map per lens.
    cv::Mat m(2, static_cast<int>(list.size()), CV_32FC3);
    int j = 0;
    for (const cv::Vec3f& d : list) m.at<cv::Vec3f>(0, j) = m.at<cv::Vec3f>(1, j) = d, ++j;
    return m;
}

TEST(ColorAdjust, HousingGainsAndLensWeights) {
    // On lens 0's axis, on the seam, and at t = 0.8 and 0.7 for lens 0.
    const float c08 = std::cos(0.8f * 3.14159265f / 2), c07 = std::cos(0.7f * 3.14159265f / 2);
    // Here t is the angle from the lens axis over 90 degrees, so 0.8 is 72 degrees; the second
    // component keeps each vector at unit length.
    const cv::Mat directions =
        Directions({{1, 0, 0}, {0, 1, 0}, {c08, std::sqrt(1 - c08 * c08), 0}, {c07, std::sqrt(1 - c07 * c07), 0}});
    std::vector<cv::Mat> maps[2];
    for (const int type : {27, 17}) {
        SCOPED_TRACE(type);
        Probe a;
        a.setOffset(OffsetText(type));
        a.setSpherePoints(directions);
        a.compute();
        ASSERT_EQ(a.housingGains.size(), 2u);
        const auto g0 = [&](int j) { return a.housingGains[0].at<cv::Vec3f>(0, j)[0]; };
        const auto g1 = [&](int j) { return a.housingGains[1].at<cv::Vec3f>(0, j)[0]; };
        const auto w0 = [&](int j) { return a.lensWeights[0].at<cv::Vec3f>(0, j)[0]; };
        const auto w1 = [&](int j) { return a.lensWeights[1].at<cv::Vec3f>(0, j)[0]; };
        EXPECT_FLOAT_EQ(g0(0), 1.0f);
        // Lens 0's axis lies at t = 2 for lens 1. This value and the seam's 1.08 at t = 1 both fit
        // 1 + 2 (t − 0.8)²: 1 + 2 × 1.44 and 1 + 2 × 0.04.
        EXPECT_NEAR(g1(0), 3.88f, 1e-5);
        EXPECT_FLOAT_EQ(w0(0), 0.0f);
        EXPECT_FLOAT_EQ(w1(0), 1.0f);
        EXPECT_NEAR(g0(1), 1.08f, 1e-5);
        EXPECT_NEAR(g1(1), 1.08f, 1e-5);
        EXPECT_FLOAT_EQ(w0(1), 1.0f);
        EXPECT_NEAR(g0(2), 1.0f, 1e-4);
        // t = 0.7 is midway between 0.5, where the weight is still 0, and 0.9, where it has
        // reached 1.
        EXPECT_NEAR(w0(3), 0.5f, 1e-4);
        cv::Mat map;
        a.getColorAdjustMap(map);
        ASSERT_EQ(map.size(), cv::Size(4, 4));
        EXPECT_EQ(map.type(), CV_32FC3);
        maps[type == 17].push_back(map);
    }
    EXPECT_EQ(cv::norm(maps[0][0], maps[1][0], cv::NORM_INF), 0.0);
    // Exactly 0.8 keeps 1; other lens types get no housing gains.
    EXPECT_FLOAT_EQ(ColorAdjust::housingGain(0.8f), 1.0f);
    EXPECT_FLOAT_EQ(ColorAdjust::lensWeight(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(ColorAdjust::lensWeight(0.9f), 1.0f);
    Probe plain;
    plain.setOffset(OffsetText(4));
    plain.setSpherePoints(directions);
    plain.compute();
    cv::Mat none;
    plain.getColorAdjustMap(none);
    EXPECT_TRUE(none.empty());
}

TEST(ColorAdjust, StripHeightsAndGainMaps) {
    for (const auto& c : {std::pair<int, int>{100, 2}, std::pair<int, int>{35, 0}}) {
        Probe a;
        a.setOffset(OffsetText(27));
        // A 35-wide map yields a strip height of 0, and compute() must still leave two strip maps,
        // each without rows.
        a.setSpherePoints(cv::Mat(c.first / 2, c.first, CV_32FC3, cv::Scalar(0, 0, 1)));
        const cv::Mat map(c.first / 2, c.first, CV_32FC2, cv::Scalar(0.25f, 0.5f));
        a.setMaps({map, map});
        a.compute();
        EXPECT_EQ(a.stripHeight, c.second);
        ASSERT_EQ(a.stripMaps.size(), 2u);
        EXPECT_EQ(a.stripMaps[0].rows, c.second);
    }

    Probe a;
    a.setOffset(OffsetText(27));
    a.setSpherePoints(Directions({{0, 1, 0}, {1, 0, 0}}));
    a.compute();
    // Before any measurement both gains are 0: every value is 1 − weight.
    std::vector<cv::Mat> out(3);
    a.getGainMaps(out);
    // The list went in with three entries and must come back with one per lens.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].at<cv::Vec3f>(0, 0)[0], 0.0f);
    EXPECT_FLOAT_EQ(out[0].at<cv::Vec3f>(0, 1)[0], 1.0f);
    // A lens-0 pixel of weight 0.5 gets (1.05, 1.0, 0.95); lens 1 stays 1.
    a.lensWeights[0].at<cv::Vec3f>(0, 0) = cv::Vec3f::all(0.5f);
    // Each value is 1 − weight + weight × gain, for blue 0.5 + 0.5 × 1.1 = 1.05.
    a.measuredGain0[0] = 1.1f, a.measuredGain0[1] = 1.0f, a.measuredGain0[2] = 0.9f;
    for (float& v : a.measuredGain1) v = 1.0f;
    // This second reference keeps the old buffer alive, so a differing data pointer proves that
    // the next call allocated anew instead of writing into maps a caller may still hold.
    const cv::Mat keep = out[0];
    a.getGainMaps(out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_NE(out[0].data, keep.data);
    const cv::Vec3f g = out[0].at<cv::Vec3f>(0, 0);
    EXPECT_NEAR(g[0], 1.05f, 1e-6);
    EXPECT_NEAR(g[1], 1.0f, 1e-6);
    EXPECT_NEAR(g[2], 0.95f, 1e-6);
    EXPECT_EQ(cv::countNonZero(out[1].reshape(1) != 1.0f), 0);
    cv::Mat stacked;
    a.getGainMap(stacked);
    // Two lenses of two rows each, one above the other.
    EXPECT_EQ(stacked.rows, 4);
}

TEST(ColorAdjust, StripGainsBringLensZeroToLensOneAndSkipBlackChannels) {
    // A 200 x 100 frame: lens 0 on the left, lens 1 on the right; lens maps that point into each
    // half's centre.
    constexpr int W = 72, H = 36;
    Probe a;
    a.setOffset(OffsetText(27));
    a.setSpherePoints(cv::Mat(H, W, CV_32FC3, cv::Scalar(0, 0, 1)));
    a.setMaps({cv::Mat(H, W, CV_32FC2, cv::Scalar(0.25f, 0.5f)), cv::Mat(H, W, CV_32FC2, cv::Scalar(0.75f, 0.5f))});
    a.compute();
    cv::Mat frame(100, 200, CV_8UC3, cv::Scalar(100, 0, 50));
    frame.colRange(100, 200).setTo(cv::Scalar(120, 30, 25));
    a.computeStripGains(frame);
    // The gain is lens 1's value over lens 0's: 120 / 100 = 1.2 for blue and 25 / 50 = 0.5 for
    // red.
    EXPECT_NEAR(a.measuredGain0[0], 1.2f, 1e-4);
    EXPECT_FLOAT_EQ(a.measuredGain0[1], 1.0f);  // black in lens 0: no ratio
    EXPECT_NEAR(a.measuredGain0[2], 0.5f, 1e-4);
    const std::string log = vel_testing::CaptureAll([&] { a.computeStripGains(cv::Mat(100, 200, CV_8UC1)); });
    EXPECT_NE(log.find("needs an 8-bit BGR frame"), std::string::npos);
    // The refused one-channel frame must leave the earlier measurement in place.
    EXPECT_NEAR(a.measuredGain0[0], 1.2f, 1e-4);
}

}  // namespace
}  // namespace vel
