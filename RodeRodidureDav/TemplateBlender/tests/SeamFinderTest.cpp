// The graph-cut seam finder's pieces: the cut between two lenses' overlap, the mask threshold and
// the weight normalisation.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderBase/SeamFinder.h"
#include "LogCapture.h"

namespace vel {
namespace {

// Makes the finder's inherited helpers callable from the tests, which use them without an object,
// so each can be checked on small matrices with no panorama set up.
struct Finder : SeamFinder {
    using SeamFinder::alphaToMask;
    using SeamFinder::findSeamPair;
    using SeamFinder::normalizeWeights;
};

TEST(SeamFinder, CutFollowsTheRowWhereBothImagesAgree) {
    constexpr int N = 64, kCheapRow = 28;
    cv::Mat image1(N, N, CV_8UC3, cv::Scalar(200, 180, 160)), image2(N, N, CV_8UC3, cv::Scalar(10, 30, 50));
    // The images differ strongly everywhere but in row 28, so a cut along that row costs least.
    image2.row(kCheapRow).setTo(cv::Scalar(200, 180, 160));
    cv::Mat mask1 = cv::Mat::zeros(N, N, CV_8U), mask2 = cv::Mat::zeros(N, N, CV_8U);
    // Lens 1 covers rows 0 to 44 and lens 2 rows 20 to 63, so they overlap in rows 20 to 44.
    mask1.rowRange(0, 45).setTo(255);
    mask2.rowRange(20, N).setTo(255);
    // Both masks are changed in place: they go in overlapping and come out divided.
    Finder::findSeamPair(image1, image2, mask1, mask2);
    for (int j = 0; j < N; ++j) {
        int firstOfLens2 = -1;
        for (int i = 20; i < 45; ++i) {
            const bool in1 = mask1.at<uint8_t>(i, j) != 0, in2 = mask2.at<uint8_t>(i, j) != 0;
            // Each overlap pixel must belong to exactly one lens, with neither a gap nor a double
            // cover.
            ASSERT_NE(in1, in2) << "row " << i << ", column " << j;
            if (in2 && firstOfLens2 < 0) firstOfLens2 = i;
        }
        // The cut may pass on either side of the cheap row, so lens 2 starts at 28 or 29.
        EXPECT_TRUE(firstOfLens2 == kCheapRow || firstOfLens2 == kCheapRow + 1)
            << "column " << j << ": " << firstOfLens2;
    }
    // Outside the overlap each keeps its own.
    EXPECT_EQ(cv::countNonZero(mask1.rowRange(0, 20)), 20 * N);
    EXPECT_EQ(cv::countNonZero(mask2.rowRange(45, N)), (N - 45) * N);
}

TEST(SeamFinder, MaskThresholdInDoubleAndZeroSumPixels) {
    // The float just under 0.2f must be rejected although 0.2f itself passes.
    const float below = std::nextafter(0.2f, 0.0f);
    cv::Mat mask;
    Finder::alphaToMask(cv::Mat_<float>({1, 3}, {0.2f, below, 1.0f}), mask, 8);
    EXPECT_EQ(mask.at<uint8_t>(0, 0), 255);
    EXPECT_EQ(mask.at<uint8_t>(0, 1), 0);
    EXPECT_EQ(mask.at<uint8_t>(0, 2), 255);

    // The first pixel sums to 0 and must stay 0 instead of becoming NaN; the last gives 3 / (3 +
    // 1) = 0.75 and 0.25.
    std::vector<cv::Mat> weights{cv::Mat_<float>({1, 3}, {0.0f, 0.5f, 3.0f}),
                                 cv::Mat_<float>({1, 3}, {0.0f, 0.5f, 1.0f})};
    Finder::normalizeWeights(weights, 8);
    EXPECT_EQ(weights[0].at<float>(0, 0), 0.0f);
    EXPECT_EQ(weights[1].at<float>(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(weights[0].at<float>(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(weights[0].at<float>(0, 2), 0.75f);
    EXPECT_FLOAT_EQ(weights[1].at<float>(0, 2), 0.25f);
}

TEST(SeamFinder, RefusesImagesItCannotCut) {
    // This finder was given no sphere points and the images have one channel; apply must return
    // with a log line and not throw.
    SeamFinder finder;
    const std::string log = vel_testing::CaptureAll([&] {
        finder.apply({cv::Mat(4, 4, CV_8UC1), cv::Mat(4, 4, CV_8UC1)});
    });
    EXPECT_NE(log.find("alphas left as they were"), std::string::npos);
}

}  // namespace
}  // namespace vel
