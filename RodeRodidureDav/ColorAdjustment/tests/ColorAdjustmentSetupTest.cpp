// The colour adjustment's set-up: rotated grid, masks, overlap, gain views and edge weights, and
// the statistics of the per-frame compensation.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "ColorAdjustmentProbe.h"
#include "LogCapture.h"

namespace vel {
namespace {

using vel_testing::ColorAdjustmentProbe;
using vel_testing::DirectionMap;

TEST(ColorAdjustmentSetup, FreshObjectDefaults) {
    ColorAdjustmentProbe p;
    EXPECT_EQ(p.compensationMode, 1);
    EXPECT_FLOAT_EQ(p.rampRatio, 0.5f);
    EXPECT_EQ(p.panoWidth, 1024);
    EXPECT_EQ(p.panoHeight, 512);
    EXPECT_EQ(p.stripWidth, 30);
    EXPECT_EQ(p.stripLength, 900);
    EXPECT_FLOAT_EQ(p.stripStartAngle, -150.0f);
    EXPECT_FLOAT_EQ(p.stripEndAngle, 150.0f);
    EXPECT_FALSE(p.radialWeighting);
    std::vector<cv::Vec3b> table0{cv::Vec3b()}, table1{cv::Vec3b()};
    p.getTables(table0, table1);
    EXPECT_TRUE(table0.empty());
    EXPECT_TRUE(table1.empty());
}

TEST(ColorAdjustmentSetup, RotatedGridPutsThePoleOnTheEquator) {
    constexpr int W = 64, H = 32;
    ColorAdjustmentProbe p;
    p.setSpherePoints(DirectionMap(W, H));
    ASSERT_EQ(p.rotateMapPlus90.size(), cv::Size(W, H));
    for (int j = 0; j < W; ++j) {
        const cv::Vec2f top = p.rotateMapPlus90.at<cv::Vec2f>(0, j);
        EXPECT_NEAR(top[0], W, 1e-3) << j;
        EXPECT_NEAR(top[1], (H - 1) / 2.0, 1e-3) << j;
    }
    for (const cv::Mat* map : {&p.rotateMapPlus90, &p.rotateMapMinus90})
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < W; ++j) {
                const cv::Vec2f v = map->at<cv::Vec2f>(i, j);
                EXPECT_TRUE(v[0] > 0 && v[0] <= W && v[1] >= 0 && v[1] <= H - 1) << i << "," << j;
            }
}

TEST(ColorAdjustmentSetup, MasksOverlapAndGainViews) {
    constexpr int W = 64, H = 32;
    ColorAdjustmentProbe p;
    p.setSpherePoints(DirectionMap(W, H));
    // Alphas that are the same in every row: the turn maps rows onto rows, so both masks and
    // their overlap follow the values.
    cv::Mat a0(H, W, CV_32F, cv::Scalar(1.0f)), a1(H, W, CV_32F, cv::Scalar(1.0f));
    a0.colRange(0, W / 2).setTo(0.0f);
    a1.colRange(W / 4, W / 4 + 4).setTo(-0.5f);
    a1.at<float>(3, 5) = 1e-30f;
    p.setAlphas({a0, a1});
    ASSERT_EQ(p.rotatedMasks.size(), 2u);
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            for (int k = 0; k < 2; ++k)
                ASSERT_EQ(p.rotatedMasks[k].at<uint8_t>(i, j), p.rotatedAlphas[k].at<float>(i, j) > 0 ? 255 : 0);
            const bool both = p.rotatedAlphas[0].at<float>(i, j) > 0 && p.rotatedAlphas[1].at<float>(i, j) > 0;
            ASSERT_EQ(p.overlapMask.at<uint8_t>(i, j), both ? 255 : 0);
        }
    EXPECT_GT(cv::countNonZero(p.overlapMask), 0);
    EXPECT_LT(cv::countNonZero(p.overlapMask), W * H);
    // Exactly 0, negative and the smallest positive values.
    cv::Mat m;
    ColorAdjustment::maskFromAlpha(cv::Mat_<float>({1, 4}, {0.0f, -1.0f, 1e-30f, 0.5f}), m, 8);
    EXPECT_EQ(cv::countNonZero(m != cv::Mat_<uint8_t>({1, 4}, {0, 0, 255, 255})), 0);

    // The gain stack starts at zero and each view writes its own rows.
    EXPECT_EQ(cv::countNonZero(p.gainMapStack.reshape(1) != 0), 0);
    p.gainMaps[1].setTo(cv::Scalar::all(2.0));
    EXPECT_EQ(cv::countNonZero(p.gainMapStack.rowRange(0, H).reshape(1) != 0), 0);
    EXPECT_EQ(cv::countNonZero(p.gainMapStack.rowRange(H, 2 * H).reshape(1) == 2.0f), 3 * W * H);

    // One or three templates leave the overlap; a second call replaces the rest.
    const cv::Mat before = p.overlapMask.clone();
    for (const std::vector<cv::Mat>& list : {std::vector<cv::Mat>{a1}, std::vector<cv::Mat>{a1, a1, a0}}) {
        p.setAlphas(list);
        EXPECT_EQ(p.rotatedMasks.size(), list.size());
        EXPECT_EQ(p.gainMapStack.rows, static_cast<int>(list.size()) * H);
        EXPECT_EQ(cv::countNonZero(p.overlapMask != before), 0);
    }
    const cv::Mat map(H, W, CV_32FC2, cv::Scalar(0.25f, 0.5f));
    p.setMaps({map, map, map});
    p.setMaps({map});
    EXPECT_EQ(p.rotatedLensMaps.size(), 1u);
}

TEST(ColorAdjustmentSetup, RadialWeightsGrowPastNineTenthsOfTheRadius) {
    constexpr int W = 8, H = 4;
    ColorAdjustmentProbe p;
    LensOffset offset;
    // Circles of radius 100 centred on pixels (200, 200) and (600, 200) in an 800 x 400 image (the
    // offset holds pixel centres at x + 0.5); the lens maps hold pixel indices over the size.
    offset.setOffset("2_100_200.5_200.5_0_0_0_100_600.5_200.5_0_0_0_800_400_4");
    p.setLensGeometry(offset);
    p.setSpherePoints(DirectionMap(W, H));
    p.setLensFlag(false);
    EXPECT_TRUE(p.radialWeights.empty());
    // Lens 0 at 0.9 and at 1.2 of its radius; lens 1 at its centre.
    cv::Mat m0(H, W, CV_32FC2, cv::Scalar((200 + 90) / 800.0f, 0.5f)), m1(H, W, CV_32FC2, cv::Scalar(0.75f, 0.5f));
    m0.at<cv::Vec2f>(1, 2) = cv::Vec2f((200 + 120) / 800.0f, 0.5f);
    p.setMaps({m0, m1});
    p.setLensFlag(true);
    ASSERT_EQ(p.radialWeights.size(), cv::Size(W, 2 * H));
    EXPECT_NEAR(p.radialWeights.at<float>(0, 0), 1.0f, 1e-5);
    EXPECT_NEAR(p.radialWeights.at<float>(1, 2), 1.3f, 1e-5);
    EXPECT_NEAR(p.radialWeights.at<float>(H + 1, 2), 1.0f, 1e-5);

    // Without two lens maps there is nothing to weigh: an ERROR line, no weights.
    ColorAdjustmentProbe q;
    q.setLensGeometry(offset);
    q.setSpherePoints(DirectionMap(W, H));
    const std::string log = vel_testing::CaptureAll([&] { q.setLensFlag(true); });
    EXPECT_NE(log.find("needs two lens maps"), std::string::npos);
    EXPECT_TRUE(q.radialWeights.empty());
}

TEST(ColorAdjustmentStatistics, PairedMeansWrapThresholdAndRampStart) {
    // Columns 0 and 7 of an 8-wide pair: a window from −1 to 1 reads both.
    cv::Mat a(2, 8, CV_8UC3, cv::Scalar::all(0)), b(2, 8, CV_8UC3, cv::Scalar::all(0));
    cv::Mat mask(2, 8, CV_8UC1, cv::Scalar(0));
    a.at<cv::Vec3b>(0, 7) = cv::Vec3b(10, 20, 30), b.at<cv::Vec3b>(0, 7) = cv::Vec3b(12, 20, 30);
    a.at<cv::Vec3b>(1, 0) = cv::Vec3b(30, 40, 50), b.at<cv::Vec3b>(1, 0) = cv::Vec3b(30, 44, 50);
    a.at<cv::Vec3b>(0, 3) = cv::Vec3b(200, 200, 200);
    mask.at<uint8_t>(0, 7) = mask.at<uint8_t>(1, 0) = mask.at<uint8_t>(0, 3) = 255;
    double ma[4], mb[4];
    ColorAdjustment::pairedMeans(a, b, mask, -1, 1, 255, ma, mb);
    EXPECT_DOUBLE_EQ(ma[0], 20);
    EXPECT_DOUBLE_EQ(mb[1], 32);
    EXPECT_DOUBLE_EQ(ma[3], 0);
    // A threshold of 4 drops the pixel that differs by 4; one of 1 drops both.
    ColorAdjustment::pairedMeans(a, b, mask, -1, 1, 4, ma, mb);
    EXPECT_DOUBLE_EQ(ma[0], 10);
    EXPECT_DOUBLE_EQ(mb[0], 12);
    ColorAdjustment::pairedMeans(a, b, mask, -1, 1, 1, ma, mb);
    EXPECT_DOUBLE_EQ(ma[0], 0);
    EXPECT_DOUBLE_EQ(mb[2], 0);
    // Sixteen-bit images count too.
    cv::Mat a16(1, 2, CV_16UC1, cv::Scalar(4000)), b16(1, 2, CV_16UC1, cv::Scalar(3000));
    ColorAdjustment::pairedMeans(a16, b16, cv::Mat(1, 2, CV_8UC1, cv::Scalar(1)), 0, 2, 10000, ma, mb);
    EXPECT_DOUBLE_EQ(ma[0], 4000);
    EXPECT_DOUBLE_EQ(mb[0], 3000);

    // H = 510, q = 4: the ramp starts beyond row 127.5, its length truncated.
    EXPECT_EQ(detail::gainRampLength(127, 510, 4.0f, true), 0);
    EXPECT_EQ(detail::gainRampLength(128, 510, 4.0f, true), 0);
    EXPECT_EQ(detail::gainRampLength(129, 510, 4.0f, true), 1);
    EXPECT_EQ(detail::gainRampLength(510 - 1 - 129, 510, 4.0f, false), 1);
}

TEST(ColorAdjustmentSetup, RefusesBadInputAndLeavesItsState) {
    ColorAdjustmentProbe p;
    std::string log = vel_testing::CaptureAll([&] { p.setSpherePoints(cv::Mat(4, 8, CV_32FC2)); });
    EXPECT_NE(log.find("not a direction map"), std::string::npos);
    EXPECT_EQ(p.panoWidth, 1024);
    p.setSpherePoints(DirectionMap(16, 8));
    log = vel_testing::CaptureAll([&] { p.setAlphas({cv::Mat(8, 16, CV_8UC1)}); });
    EXPECT_NE(log.find("one-channel float"), std::string::npos);
    EXPECT_TRUE(p.rotatedMasks.empty());
    // A frame before the set-up, or of the wrong kind, measures nothing.
    std::vector<cv::Mat> frames{cv::Mat(8, 16, CV_8UC3), cv::Mat(8, 16, CV_8UC3)};
    log = vel_testing::CaptureAll([&] { p.update(frames); });
    EXPECT_NE(log.find("not set up"), std::string::npos);
    EXPECT_TRUE(p.gainMapStack.empty());
}

}  // namespace
}  // namespace vel
