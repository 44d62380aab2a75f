/*
 * Checks the brightness matching between two lenses, from the single lookup table up to the whole
 * estimate. The early tests pin the 256-entry gain table and its roll-off exponent, the middle
 * ones the cost, the normalisation and the answer to poor sample lists. The last test runs the
 * full path: it darkens one seam strip by a known gain, collects overlap samples, estimates the
 * gains and compares their ratio with the truth. Ratio and product are what count, since two
 * pictures matched to each other fix no absolute brightness.
 */
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/exposure_compensate.hpp>

#include "LensGain.h"
#include "flow/SeamStrips.h"

namespace {

// Reads the first channel alone; ExponentsAndTables checks that the other two hold the same
// number.
int Entry(const cv::Mat& lut, int i) { return lut.at<cv::Vec3b>(0, i)[0]; }

TEST(LensGain, ExponentsAndTables) {
    struct Case {
        double gain, exponent, tolerance;
        int at128;
    };
    // The entry at 128 is 128 times the gain with the fraction dropped: 128 × 1.1 = 140.8 gives
    // 140, and 128 × 0.9 = 115.2 gives 115.
    const Case cases[] = {
        {1.0, 1.0, 1e-6, 128}, {0.9, 1.51, 0.01, 115}, {1.1, 0.46, 0.01, 140}, {1.25, -0.44, 0.01, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        EXPECT_NEAR(vel::solveRollOffExponent(128, 128 * c.gain, c.gain), c.exponent, c.tolerance);
        const cv::Mat lut = vel::makeGainLut(c.gain);
        ASSERT_EQ(lut.type(), CV_8UC3);
        ASSERT_EQ(lut.total(), 256u);
        EXPECT_EQ(Entry(lut, 128), c.at128);
        for (int i = 1; i < 256; ++i) {
            const cv::Vec3b e = lut.at<cv::Vec3b>(0, i);
            EXPECT_EQ(e[0], e[1]);
            EXPECT_EQ(e[0], e[2]);
            EXPECT_GE(Entry(lut, i), Entry(lut, i - 1)) << i;
        }
        // White has to stay white whatever the gain; one count is allowed for the dropped
        // fraction.
        EXPECT_GE(Entry(lut, 255), 254);
    }
    const cv::Mat identity = vel::makeGainLut(1.0);
    for (int i = 0; i < 256; ++i) EXPECT_LE(std::abs(Entry(identity, i) - i), 1) << i;
    // Up to the middle entry a unit gain must be exact; above it the loop before allows one count.
    for (int i = 0; i <= 128; ++i) EXPECT_EQ(Entry(identity, i), i) << i;
}

TEST(LensGain, HighGainsSaturateInsteadOfWrapping) {
    const cv::Mat lut = vel::makeGainLut(2.5);
    // 102 × 2.5 = 255 is the first product to reach the top, while 101 × 2.5 = 252.5 still fits
    // and gives 252. A wrapped byte would show up here as a small number.
    for (int i = 102; i < 256; ++i) EXPECT_GE(Entry(lut, i), 250) << i;
    EXPECT_EQ(Entry(lut, 101), 252);
    EXPECT_EQ(Entry(lut, 40), 100);
}

// Copies the whole underlying buffer, so the picture must own continuous data; for a view into a
// larger picture the range would take in the parent's pixels too.
std::vector<uint8_t> Bytes(const cv::Mat& bgr) { return std::vector<uint8_t>(bgr.datastart, bgr.dataend); }

TEST(LensGain, IdenticalListsKeepUnitGains) {
    const vel_testing::FlowPair strips = vel_testing::SeamStrips(cv::Size(480, 50));
    const std::vector<uint8_t> lens0 = Bytes(strips.first);
    std::vector<double> gains;
    vel::estimateLensGains({lens0, lens0}, {lens0, lens0}, gains);
    ASSERT_EQ(gains.size(), 2u);
    EXPECT_DOUBLE_EQ(gains[0], 1.0);
    EXPECT_DOUBLE_EQ(gains[1], 1.0);
}

TEST(LensGain, MirroredListsGiveEqualResidualsAndUnitProduct) {
    vel::GainHistogram a{}, b{};
    for (int i = 0; i < 256; ++i) {
        a[size_t(i)] = uint32_t(10 + i % 7);
        // b is a brightened by 1.1. Bins from 232 up all land on 255 (232 × 1.1 = 255.2), hence
        // the adding instead of assigning.
        b[size_t(std::min(255, int(i * 1.1)))] += uint32_t(10 + i % 7);
    }
    for (const double g : {0.8, 1.0, 1.2}) {
        EXPECT_DOUBLE_EQ(vel::gainMatchCost(a, b, g, 1 / g), vel::gainMatchCost(b, a, 1 / g, g));
    }
    // The product starts at 2.0 × 0.50005 = 1.0001, just far enough from one to show that it gets
    // corrected.
    std::vector<double> gains{2.0, 0.5 * 1.0001};
    vel::normalizeGains(gains);
    EXPECT_NEAR(gains[0] * gains[1], 1.0, 1e-6);
}

TEST(LensGain, MissingOrShortListsGiveUnitGains) {
    // The old entry must go: the output is sized by the input lists, not appended to.
    std::vector<double> gains{3.0};
    vel::estimateLensGains({}, {}, gains);
    EXPECT_TRUE(gains.empty());
    const std::vector<uint8_t> some(300, 90), other(300, 120);
    vel::estimateLensGains({some, other}, {other}, gains);  // fewer second lists
    EXPECT_EQ(gains, std::vector<double>({1.0, 1.0}));
    // Lists of unequal length read the shorter; empty lists give no information.
    vel::estimateLensGains({some, std::vector<uint8_t>(2, 5)}, {std::vector<uint8_t>(4, 200), {}}, gains);
    ASSERT_EQ(gains.size(), 2u);
    EXPECT_TRUE(std::isfinite(gains[0]) && std::isfinite(gains[1]));
}

// The overlap samples as the colour matching takes them: window by window along the band, pixel
// pairs whose largest channel difference is below the windows' largest mean difference plus 30.
void OverlapSamples(const cv::Mat& lens0, const cv::Mat& lens1, std::vector<uint8_t>* first,
                    std::vector<uint8_t>* second) {
    constexpr int kWindow = 64;
    for (int x = 0; x + kWindow <= lens0.cols; x += kWindow) {
        const cv::Rect window(x, 0, kWindow, lens0.rows);
        const cv::Scalar m0 = cv::mean(lens0(window)), m1 = cv::mean(lens1(window));
        double limit = 0;
        for (int k = 0; k < 3; ++k) limit = std::max(limit, std::abs(m0[k] - m1[k]));
        // With mean differences of 12, 4 and 9 the limit is 42, and a pair that differs by 42 in
        // one channel is already left out.
        limit += 30;
        for (int y = 0; y < lens0.rows; ++y) {
            for (int c = x; c < x + kWindow; ++c) {
                const cv::Vec3b a = lens0.at<cv::Vec3b>(y, c), b = lens1.at<cv::Vec3b>(y, c);
                int largest = 0;
                for (int k = 0; k < 3; ++k) largest = std::max(largest, std::abs(int(a[k]) - int(b[k])));
                if (largest >= limit) continue;
                // Both lists grow together, so byte n of one and byte n of the other come from the
                // same pixel and channel.
                first->insert(first->end(), a.val, a.val + 3);
                second->insert(second->end(), b.val, b.val + 3);
            }
        }
    }
}

TEST(LensGain, RecoversTheGainBetweenTheSeamStrips) {
    const vel_testing::FlowPair strips = vel_testing::SeamStrips(cv::Size(1920, 200));
    cv::Mat darker;
    cv::LUT(strips.second, vel::makeGainLut(0.85), darker);
    std::vector<uint8_t> lens0, lens1;
    OverlapSamples(strips.first, darker, &lens0, &lens1);
    std::vector<double> gains;
    // Entry i pairs lens i's own samples with those of the other lens, so the same overlap is
    // given twice with the roles swapped.
    vel::estimateLensGains({lens0, lens1}, {lens1, lens0}, gains);
    ASSERT_EQ(gains.size(), 2u);
    const double ratio = gains[0] / gains[1];

    cv::detail::GainCompensator reference;
    // Equal corners and full masks make the two pictures overlap completely. The reference gains
    // are printed for comparison and not asserted.
    const std::vector<cv::Point> corners{{0, 0}, {0, 0}};
    std::vector<cv::UMat> images(2);
    std::vector<std::pair<cv::UMat, uchar>> masks(2);
    strips.first.copyTo(images[0]);
    darker.copyTo(images[1]);
    for (auto& m : masks) m = {cv::UMat(strips.first.size(), CV_8U, cv::Scalar(255)), uchar(255)};
    reference.feed(corners, images, masks);
    const std::vector<double> referenceGains = reference.gains();
    std::printf("lens gains %.4f / %.4f = %.4f (true 0.85); GainCompensator %.4f / %.4f = %.4f\n", gains[0], gains[1],
                ratio, referenceGains[0], referenceGains[1], referenceGains[0] / referenceGains[1]);
    // With a product of one, a ratio of 0.85 means gains near 0.922 and 1.085. The 3 % margin
    // accepts ratios from about 0.8245 to 0.8755.
    EXPECT_NEAR(ratio, 0.85, 0.85 * 0.03);
    EXPECT_NEAR(gains[0] * gains[1], 1.0, 1e-6);
}

}  // namespace
