// Pair statistics, the gain solve, the rim gain and the clamp.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "color_adjustment/ColorAdjustment.h"

namespace vel {
namespace {

TEST(ColorStatistics, ThresholdsAndMasksDecideWhichPairsCount) {
    cv::Mat a(3, 4, CV_8UC3, cv::Scalar(10, 20, 30)), b(3, 4, CV_8UC3, cv::Scalar(12, 20, 255));
    const cv::Mat all(3, 4, CV_8UC1, cv::Scalar(255)), none = cv::Mat::zeros(3, 4, CV_8UC1);
    double ma[4], mb[4];
    struct Case {
        const cv::Mat* mask;
        int threshold;
        size_t pairs;
    };
    for (const Case c : {Case{&all, 0, 0}, Case{&all, 225, 0}, Case{&all, 256, 12}, Case{&none, 256, 0}}) {
        SCOPED_TRACE(c.threshold);
        ColorAdjustment::pairedMaskedMeans(a, b, *c.mask, ma, mb, c.threshold);
        EXPECT_DOUBLE_EQ(ma[0], c.pairs ? 10 : 0);
        EXPECT_DOUBLE_EQ(mb[2], c.pairs ? 255 : 0);
        std::vector<cv::Vec3b> la, lb;
        ColorAdjustment::collectPairedPixels8UC3(a, b, *c.mask, la, lb, 0, 3, c.threshold);
        EXPECT_EQ(la.size(), c.pairs);
        EXPECT_EQ(lb.size(), c.pairs);
    }
    // Rows −2 … 0 of a four-row image: rows 2, 3 and 0, appended after what the lists held.
    cv::Mat a16(4, 1, CV_16UC1), b16(4, 1, CV_16UC1);
    for (int i = 0; i < 4; ++i) a16.at<uint16_t>(i) = b16.at<uint16_t>(i) = static_cast<uint16_t>(100 + i);
    std::vector<uint16_t> la{7}, lb{7};
    ColorAdjustment::collectPairedPixels16UC1(a16, b16, cv::Mat(4, 1, CV_8UC1, cv::Scalar(1)), la, lb, -2, 1, 1);
    EXPECT_EQ(la, (std::vector<uint16_t>{7, 102, 103, 100}));
    std::vector<cv::Vec3w> wa, wb;
    ColorAdjustment::collectPairedPixels16UC3(cv::Mat(2, 2, CV_16UC3, cv::Scalar(1000, 0, 0)),
                                              cv::Mat(2, 2, CV_16UC3, cv::Scalar(1000, 0, 900)), all, wa, wb, 0, 2,
                                              901);
    EXPECT_EQ(wa.size(), 4u);
}

TEST(ColorStatistics, ClampKeepsNotANumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    cv::Mat image = (cv::Mat_<cv::Vec3f>(1, 2) << cv::Vec3f(-0.5f, 1.5f, 0.25f), cv::Vec3f(nan, 2.0f, 0.0f));
    ColorAdjustment::clampImage(image, 0.0f, 1.0f, 8);
    const cv::Vec3f p = image.at<cv::Vec3f>(0, 0), q = image.at<cv::Vec3f>(0, 1);
    EXPECT_EQ(p, cv::Vec3f(0.0f, 1.0f, 0.25f));
    EXPECT_TRUE(std::isnan(q[0]));
    EXPECT_EQ(q[1], 1.0f);
}

TEST(ColorStatistics, GainPairAndRimGains) {
    cv::Mat g =
        ColorAdjustment::solveGainPair(cv::Mat(4, 6, CV_8UC1, cv::Scalar(90)), cv::Mat(4, 6, CV_8UC1, cv::Scalar(90)));
    EXPECT_NEAR(g.at<double>(0), 1.0, 1e-12);
    EXPECT_NEAR(g.at<double>(1), 1.0, 1e-12);
    g = ColorAdjustment::solveGainPair(cv::Mat(4, 6, CV_8UC1, cv::Scalar(100)), cv::Mat(4, 6, CV_8UC1, cv::Scalar(50)));
    EXPECT_NEAR(g.at<double>(0), 7.0 / 9, 1e-12);
    EXPECT_NEAR(g.at<double>(1), 10.0 / 9, 1e-12);

    // Lens 0 centred on pixel (100, 100), lens 1 on pixel (300, 100), radius 100, in a 400 x 200
    // frame: the offset holds pixel centres at x + 0.5.
    ColorAdjustment adjustment;
    cv::Mat a(200, 200, CV_8UC1, cv::Scalar(100)), b(200, 200, CV_8UC1, cv::Scalar(100));
    adjustment.applyRadialGain(a, b, 1.3f, 1.3f);  // no circles yet: nothing changes
    EXPECT_EQ(cv::countNonZero(a != 100), 0);
    adjustment.init("2_100_100.5_100.5_0_0_0_100_300.5_100.5_0_0_0_400_200_4");
    adjustment.applyRadialGain(a, b, 1.0f, 1.0f);
    EXPECT_EQ(cv::countNonZero(a != 100) + cv::countNonZero(b != 100), 0);
    adjustment.applyRadialGain(a, b, 1.3f, 1.0f);
    EXPECT_EQ(a.at<uint8_t>(100, 0), 130);    // rim of lens 0
    EXPECT_EQ(a.at<uint8_t>(100, 15), 115);   // 0.85 of its radius
    EXPECT_EQ(a.at<uint8_t>(100, 100), 100);  // centre
    EXPECT_EQ(cv::countNonZero(b != 100), 0);
}

// The offset's circle centres are continuous coordinates: a circle centred on the middle of each
// lens picture rims it evenly on all four sides.
TEST(ColorStatistics, RimGainOfACentredCircleIsSymmetric) {
    ColorAdjustment adjustment;
    adjustment.init("2_90_100_100_0_0_0_90_300_100_0_0_0_400_200_4");
    cv::Mat a(200, 200, CV_8UC1, cv::Scalar(100)), b(200, 200, CV_8UC1, cv::Scalar(100));
    adjustment.applyRadialGain(a, b, 1.5f, 1.5f);
    ASSERT_GT(cv::countNonZero(a != 100), 0);
    cv::Mat flipped;
    for (const cv::Mat* lens : {&a, &b})
        for (const int code : {0, 1, -1}) {
            cv::flip(*lens, flipped, code);
            EXPECT_EQ(cv::countNonZero(*lens != flipped), 0) << "flip " << code;
        }
}

}  // namespace
}  // namespace vel
