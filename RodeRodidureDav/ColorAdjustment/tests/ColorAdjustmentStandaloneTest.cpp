// Stand-alone colour adjustment of a dual-fisheye frame: seam strips and vignette weights from the
// offset text, then lightness and blue/red balance matched along the seam.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ColorAdjustmentProbe.h"
#include "LogCapture.h"
#include "TintedLensFixture.h"
#include "llog/llog.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel {
namespace {

using vel_testing::ColorAdjustmentProbe;

constexpr double kPi = 3.14159265358979323846;

// Lens 0 centred on pixel (200, 200), lens 1 on pixel (600, 200), radius 190, in an 800 x 400
// frame; the offset holds pixel centres at x + 0.5.
std::string Offset(int lensType, int offsetCode = 0) {
    return "2_190_200.5_200.5_0_0_0_190_600.5_200.5_0_0_0_800_400_" + std::to_string(offsetCode * 256 + lensType);
}

// The two lenses' strips of a frame's plane (1 or 3 channels).
void Strips(const ColorAdjustmentProbe& p, const cv::Mat& plane, cv::Mat strips[2]) {
    const cv::Mat* maps[2] = {&p.stripMap0, &p.stripMap1};
    for (int k = 0; k < 2; ++k) {
        strips[k] = cv::Mat::zeros(p.stripLength, p.stripWidth, CV_8UC(plane.channels()));
        processInEightBands(plane.ptr<uint8_t>(), strips[k].ptr<uint8_t>(), maps[k]->ptr<float>(), plane.cols,
                            plane.rows, p.stripWidth, p.stripLength, plane.channels(), 1);
    }
}

TEST(ColorAdjustmentStandaloneSetup, StripGeometryVignetteAndMirroredLensZero) {
    ColorAdjustmentProbe p;
    p.setup(Offset(4), 800, 400);
    ASSERT_EQ(p.fisheyeMap0.size(), cv::Size(1024, 512));
    ASSERT_EQ(p.stripMap0.size(), cv::Size(30, 900));
    // 300/899 degrees per row: rows 0 and 899 lie 150 degrees from the top, on either side.
    cv::Mat s(900, 30, CV_32FC2);
    p.buildStripMap0(s, 0, 6);
    const double rowY = 150.0 / 180 * 511;
    EXPECT_NEAR(s.at<cv::Vec2f>(0, 14)[1], rowY, 0.05);
    EXPECT_NEAR(s.at<cv::Vec2f>(899, 14)[1], rowY, 0.05);
    // t = 0 halfway between columns 14 and 15: their positions mirror about the row's middle.
    EXPECT_NEAR(s.at<cv::Vec2f>(0, 14)[0] + s.at<cv::Vec2f>(0, 15)[0], 2 * 0.75 * 1023, 1e-2);
    const double stepRadians = 300.0 / 899 * kPi / 180;
    // Across the 30 columns t runs over 29 row steps, which at 30 degrees from the pole span
    // 29 · step / sin 30° of longitude.
    EXPECT_NEAR(s.at<cv::Vec2f>(0, 0)[0] - s.at<cv::Vec2f>(0, 29)[0],
                29 * stepRadians / (2 * kPi) * 1023 / std::sin(30 * kPi / 180), 1.0);
    // Vignette: 1 at 0.7 of the radius, 2^0.3 at the rim.
    EXPECT_FLOAT_EQ(p.vignetteWeights.at<float>(200, 200 + 133), 1.0f);
    EXPECT_NEAR(p.vignetteWeights.at<float>(200, 200 + 190), std::pow(2.0, 0.3), 1e-5);
    EXPECT_NEAR(p.vignetteWeights.at<float>(200, 600 - 190), std::pow(2.0, 0.3), 1e-5);

    ColorAdjustmentProbe mirrored;
    mirrored.setup(Offset(4, 5), 800, 400);
    cv::Mat expected = p.fisheyeMap0.clone();
    ColorAdjustment::mirrorMapX(expected, 4);
    EXPECT_EQ(cv::norm(mirrored.fisheyeMap0, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(mirrored.fisheyeMap1, p.fisheyeMap1, cv::NORM_INF), 0.0);
    cv::Mat unseen(1, 1, CV_32FC2, cv::Scalar(0, 0));
    ColorAdjustment::mirrorMapX(unseen, 4);
    EXPECT_EQ(unseen.at<cv::Vec2f>(0, 0), cv::Vec2f(0.5f, 0.0f));

    // Fewer than two lenses: nothing built.
    ColorAdjustmentProbe one;
    const std::string log = vel_testing::CaptureAll([&] { one.setup("1_190_200_200_0_0_0_400_400_4", 400, 400); });
    EXPECT_NE(log.find("needs an offset of two lenses"), std::string::npos);
    EXPECT_TRUE(one.stripMap0.empty());
}

class ColorAdjustmentStandalone : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixture_ = new vel_testing::TintedLensFrame(vel_testing::MakeTintedLensFrame()); }
    static void TearDownTestSuite() { delete fixture_; }
    static vel_testing::TintedLensFrame* fixture_;
};
vel_testing::TintedLensFrame* ColorAdjustmentStandalone::fixture_ = nullptr;

TEST_F(ColorAdjustmentStandalone, BothStripsShowTheSameSeam) {
    ColorAdjustmentProbe p;
    p.setup(fixture_->offsetText, fixture_->even.cols, fixture_->even.rows);
    cv::Mat strips[2];
    Strips(p, fixture_->even, strips);
    const cv::Mat seen = (strips[0] != 0) & (strips[1] != 0);
    cv::Mat both;
    cv::cvtColor(seen, both, cv::COLOR_BGR2GRAY);
    ASSERT_GT(cv::countNonZero(both), 900 * 30 / 2);
    cv::Mat diff;
    cv::absdiff(strips[0], strips[1], diff);
    EXPECT_LT(cv::mean(diff, both == 255)[1], 3.0);
}

TEST_F(ColorAdjustmentStandalone, EvensOutDarkerTintedLens) {
    ColorAdjustmentProbe p;
    p.setup(fixture_->offsetText, fixture_->even.cols, fixture_->even.rows);
    cv::Mat frame = fixture_->tinted.clone();
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "INFO");
    const std::string log = vel_testing::CaptureAll([&] { p.adjust(frame); });
    EXPECT_NE(log.find("adjustment time:"), std::string::npos);
    cv::Mat lab;
    cv::cvtColor(frame, lab, cv::COLOR_BGR2Lab);
    cv::Mat lightness, strips[2];
    cv::extractChannel(lab, lightness, 0);
    Strips(p, lightness, strips);
    double m0[4], m1[4];
    ColorAdjustment::pairedStripMeans(strips[0], strips[1], m0, m1, 255);
    ColorAdjustment::pairedStripMeans(strips[0], strips[1], m0, m1, static_cast<int>(std::abs(m1[0] - m0[0]) + 30));
    EXPECT_LT(std::abs(m0[0] - m1[0]), 2.0);
    Strips(p, frame, strips);
    ColorAdjustment::pairedStripMeans(strips[0], strips[1], m0, m1, 30);
    EXPECT_NEAR((m0[0] / m0[1]) / (m1[0] / m1[1]), 1.0, 0.02);
    EXPECT_NEAR((m0[2] / m0[1]) / (m1[2] / m1[1]), 1.0, 0.02);
}

TEST_F(ColorAdjustmentStandalone, EqualLensesVignetteStepAndRefusedFrames) {
    const cv::Mat grey(400, 800, CV_8UC3, cv::Scalar(90, 120, 150));
    cv::Mat roundTrip;
    cv::cvtColor(grey, roundTrip, cv::COLOR_BGR2Lab);
    cv::cvtColor(roundTrip, roundTrip, cv::COLOR_Lab2BGR);
    for (const int type : {4, 15, 23}) {
        SCOPED_TRACE(type);
        ColorAdjustmentProbe p;
        p.setup(Offset(type), 800, 400);
        cv::Mat frame = grey.clone();
        p.adjust(frame);
        const double change = cv::norm(frame, roundTrip, cv::NORM_INF);
        if (type == 4)
            EXPECT_EQ(change, 0.0);
        else
            EXPECT_GT(change, 10.0);  // the rims are brightened
    }
    ColorAdjustmentProbe p;
    p.setup(Offset(4), 800, 400);
    // A black lens 0 gives no ratio: lens 1's half keeps its values instead of turning black.
    cv::Mat halfBlack = grey.clone();
    halfBlack.colRange(0, 400).setTo(0);
    p.adjust(halfBlack);
    EXPECT_LT(cv::norm(halfBlack.colRange(400, 800), roundTrip.colRange(400, 800), cv::NORM_INF), 1.0);
    // Frames of the wrong size or kind, and an object without set-up, are refused.
    for (cv::Mat bad : {cv::Mat(400, 798, CV_8UC3, cv::Scalar::all(7)), cv::Mat(400, 800, CV_8UC1, cv::Scalar(7))}) {
        const cv::Mat before = bad.clone();
        const std::string log = vel_testing::CaptureAll([&] { p.adjust(bad); });
        EXPECT_NE(log.find("frame left as it was"), std::string::npos);
        EXPECT_EQ(cv::norm(bad, before, cv::NORM_INF), 0.0);
    }
    ColorAdjustment fresh;
    cv::Mat frame = grey.clone();
    EXPECT_NE(vel_testing::CaptureAll([&] { fresh.adjust(frame); }).find("not set up"), std::string::npos);
    EXPECT_EQ(cv::norm(frame, grey, cv::NORM_INF), 0.0);
}

TEST(ColorAdjustmentPixelLoops, FactorsSaturate) {
    cv::Mat plane(2, 2, CV_8UC1, cv::Scalar(255)), weights(2, 2, CV_32F, cv::Scalar(2.0f));
    plane.at<uint8_t>(0, 0) = 0;
    plane.at<uint8_t>(0, 1) = 100;
    ColorAdjustment::applyLuminanceWeights(plane, weights, 6);
    EXPECT_EQ(plane.at<uint8_t>(0, 0), 0);
    EXPECT_EQ(plane.at<uint8_t>(0, 1), 183);  // 100 × (1 + (1 − 1/6)) = 183.3
    EXPECT_EQ(plane.at<uint8_t>(1, 1), 255);
    cv::Mat image(3, 3, CV_8UC3, cv::Scalar(200, 100, 10));
    ColorAdjustment::applyChannelGains(image, 2.0f, 1.0f, 0.5f, 8);
    EXPECT_EQ(image.at<cv::Vec3b>(2, 2), cv::Vec3b(255, 100, 5));
}

}  // namespace
}  // namespace vel
