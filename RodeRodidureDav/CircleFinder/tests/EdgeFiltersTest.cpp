// Lens-edge polarity filters and the measures beside them.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "CircleFinder/CircleFinderImpl.h"

namespace {

using vel::CircleFinderImpl;

constexpr int kSize = 40;

// Brightness that rises toward the middle along every row and column.
cv::Mat Dome() {
    cv::Mat r(kSize, kSize, CV_8UC1);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x)
            r.at<uint8_t>(y, x) = uint8_t(10 + std::min(y, kSize - 1 - y) + std::min(x, kSize - 1 - x));
    }
    return r;
}

cv::Mat EdgeAt(int r, int c) {
    cv::Mat e = cv::Mat::zeros(kSize, kSize, CV_8UC1);
    e.at<uint8_t>(r, c) = 255;
    return e;
}

using Filter = std::function<void(const cv::Mat&, cv::Mat&, const cv::Mat&)>;
const std::vector<std::pair<std::string, Filter>>& Filters() {
    static const std::vector<std::pair<std::string, Filter>> filters = {
        {"plain", CircleFinderImpl::filterEdges},
        {"strict run", CircleFinderImpl::filterEdgesStrictRun},
        {"long run", CircleFinderImpl::filterEdgesLongRun},
    };
    return filters;
}

uint8_t Filtered(const Filter& filter, const cv::Mat& region, int r, int c, const cv::Mat& mask = cv::Mat()) {
    cv::Mat edges = EdgeAt(r, c);
    filter(region, edges, mask);
    return edges.at<uint8_t>(r, c);
}

TEST(PolarityFilters, KeepRimPixelsInEveryQuadrantAndDropZeroBrightness) {
    const cv::Mat dome = Dome();
    cv::Mat dark = dome.clone();
    for (const auto& [name, filter] : Filters()) {
        SCOPED_TRACE(name);
        for (const cv::Point p : {cv::Point(5, 5), cv::Point(34, 5), cv::Point(5, 34), cv::Point(34, 34)}) {
            EXPECT_EQ(Filtered(filter, dome, p.y, p.x), 255) << p;
            dark = dome.clone();
            dark.at<uint8_t>(p) = 0;
            EXPECT_EQ(Filtered(filter, dark, p.y, p.x), 0) << p;
        }
        // Falling brightness inward clears band pixels.
        const cv::Mat inverted = 255 - dome;
        EXPECT_EQ(Filtered(filter, inverted, 5, 5), 0);
    }
}

TEST(PolarityFilters, LeaveTheMiddleAndOuterRowsButMaskOutsideTheRing) {
    const cv::Mat inverted = 255 - Dome();
    for (const auto& [name, filter] : Filters()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Filtered(filter, inverted, kSize / 2, 5), 255);      // middle row
        EXPECT_EQ(Filtered(filter, inverted, 0, 5), 255);              // row 0
        EXPECT_EQ(Filtered(filter, inverted, 5, kSize / 2 - 1), 255);  // middle columns
        cv::Mat mask(kSize, kSize, CV_8UC1, cv::Scalar(255));
        mask.at<uint8_t>(kSize / 2, 5) = 0;
        EXPECT_EQ(Filtered(filter, inverted, kSize / 2, 5, mask), 0);
    }
}

TEST(PolarityFilters, PlainRuleNeedsBothSteps) {
    cv::Mat r(kSize, kSize, CV_8UC1, cv::Scalar(30));
    r.at<uint8_t>(5, 4) = 10;
    r.at<uint8_t>(5, 6) = 50;
    r.at<uint8_t>(4, 5) = 10;
    r.at<uint8_t>(6, 5) = 50;
    EXPECT_EQ(Filtered(CircleFinderImpl::filterEdges, r, 5, 5), 255);
    r.at<uint8_t>(6, 5) = 10;
    EXPECT_EQ(Filtered(CircleFinderImpl::filterEdges, r, 5, 5), 0);
}

TEST(PolarityFilters, StrictRunLooksTenPixelsInward) {
    cv::Mat r = Dome();
    const int outer = r.at<uint8_t>(5, 4);
    r.at<uint8_t>(15, 5) = uint8_t(outer);  // 10 rows inward: not brighter than the outer neighbour
    EXPECT_EQ(Filtered(CircleFinderImpl::filterEdgesStrictRun, r, 5, 5), 0);
    r = Dome();
    r.at<uint8_t>(16, 5) = uint8_t(outer);  // 11 rows inward: not looked at
    EXPECT_EQ(Filtered(CircleFinderImpl::filterEdgesStrictRun, r, 5, 5), 255);
    r = Dome();
    r.at<uint8_t>(5, 15) = uint8_t(outer - 1);
    EXPECT_EQ(Filtered(CircleFinderImpl::filterEdgesStrictRun, r, 5, 5), 0);
}

TEST(PolarityFilters, LongRunSkipsTheRowStepOnlyTopLeft) {
    // Equal row neighbours: no row step test in the top-left quadrant, a failing one top-right.
    cv::Mat r = Dome();
    r.at<uint8_t>(5, 4) = r.at<uint8_t>(5, 6);
    EXPECT_EQ(Filtered(CircleFinderImpl::filterEdgesLongRun, r, 5, 5), 255);
    cv::Mat mirrored;
    cv::flip(r, mirrored, 1);
    EXPECT_EQ(Filtered(CircleFinderImpl::filterEdgesLongRun, mirrored, 5, kSize - 1 - 5), 0);

    // A dip 14 pixels inward below the reference clears the pixel; 15 pixels inward does not.
    r = Dome();
    r.at<uint8_t>(5, 5 + 14) = uint8_t(r.at<uint8_t>(5, 4) - 1);
    EXPECT_EQ(Filtered(CircleFinderImpl::filterEdgesLongRun, r, 5, 5), 0);
    r = Dome();
    r.at<uint8_t>(5 + 15, 5) = 0;
    EXPECT_EQ(Filtered(CircleFinderImpl::filterEdgesLongRun, r, 5, 5), 255);
}

TEST(PolarityFilters, LongRunMeasuresTheRunAgainstTheOuterNeighbourInEveryQuadrant) {
    // Darker picture detail 5 pixels inward, still brighter than outside the rim: a rim pixel
    // stays in every quadrant. Measured against the first inner pixel it would go.
    cv::Mat r = Dome();
    r.at<uint8_t>(5, 10) = uint8_t(r.at<uint8_t>(5, 4) + 1);
    ASSERT_LT(r.at<uint8_t>(5, 10), r.at<uint8_t>(5, 6));
    for (const int flip : {2, 0, 1, -1}) {  // none, upside down, mirrored, both
        cv::Mat turned = r.clone();
        if (flip != 2) cv::flip(r, turned, flip);
        const int row = flip == 0 || flip == -1 ? kSize - 1 - 5 : 5;
        const int column = flip == 1 || flip == -1 ? kSize - 1 - 5 : 5;
        EXPECT_EQ(Filtered(CircleFinderImpl::filterEdgesLongRun, turned, row, column), 255) << "flip " << flip;
    }
}

TEST(PolarityFilters, SmallImagesReadNothingOutside) {
    // Runs reach 14 pixels inward: on a 9 x 9 picture they leave it, and count as 0 there.
    cv::Mat small(9, 9, CV_8UC1, cv::Scalar(0));
    cv::circle(small, {4, 4}, 2, cv::Scalar(200), cv::FILLED);
    for (const auto& [name, filter] : Filters()) {
        SCOPED_TRACE(name);
        cv::Mat edges(9, 9, CV_8UC1, cv::Scalar(255));
        filter(small, edges, cv::Mat());
        EXPECT_EQ(edges.at<uint8_t>(0, 0), 255);  // outer row, untouched
        EXPECT_EQ(edges.at<uint8_t>(1, 1), 0);    // R is 0 there
    }
    cv::Mat edges(9, 9, CV_8UC1, cv::Scalar(255));
    CircleFinderImpl::keepInnerEdges(small, edges);
    EXPECT_EQ(edges.at<uint8_t>(4, 4), 255);
}

TEST(KeepInnerEdges, KeepsTheInnermostOfNearbyEdges) {
    const cv::Mat region(kSize, kSize, CV_8UC1, cv::Scalar(100));
    struct Case {
        cv::Point outer, inner;
        bool outerStays;
    };
    const std::vector<Case> cases = {
        {{3, 10}, {8, 10}, false},    // left columns, 5 apart
        {{3, 10}, {15, 10}, true},    // left columns, 12 apart
        {{36, 10}, {31, 10}, false},  // right columns, 5 apart
        {{10, 3}, {10, 8}, false},    // top rows, 5 apart
        {{10, 36}, {10, 31}, false},  // bottom rows, 5 apart
        {{10, 36}, {10, 24}, true},   // bottom rows, 12 apart
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.outer << " " << c.inner);
        cv::Mat edges = cv::Mat::zeros(kSize, kSize, CV_8UC1);
        edges.at<uint8_t>(c.outer) = 255;
        edges.at<uint8_t>(c.inner) = 255;
        CircleFinderImpl::keepInnerEdges(region, edges);
        EXPECT_EQ(edges.at<uint8_t>(c.inner), 255);
        EXPECT_EQ(edges.at<uint8_t>(c.outer), c.outerStays ? 255 : 0);
    }
}

// Both passes read the picture as it was: a pixel that the row pass clears still clears the
// pixel above it in the column pass. Pinned so that the result never depends on thread timing.
TEST(KeepInnerEdges, BothPassesReadTheUnchangedPicture) {
    const cv::Mat region(kSize, kSize, CV_8UC1, cv::Scalar(100));
    for (int run = 0; run < 20; ++run) {
        cv::Mat edges = cv::Mat::zeros(kSize, kSize, CV_8UC1);
        edges.at<uint8_t>(10, 5) = 255;   // cleared by the row pass (the pixel 5 to its right)
        edges.at<uint8_t>(10, 10) = 255;  // innermost in its row
        edges.at<uint8_t>(5, 5) = 255;    // 5 rows above the first: cleared by the column pass
        CircleFinderImpl::keepInnerEdges(region, edges);
        EXPECT_EQ(edges.at<uint8_t>(10, 5), 0);
        EXPECT_EQ(edges.at<uint8_t>(10, 10), 255);
        ASSERT_EQ(edges.at<uint8_t>(5, 5), 0) << "run " << run;
    }

    std::mt19937 rng(1);
    cv::Mat random(kSize * 5, kSize * 5, CV_8UC1);
    for (auto it = random.begin<uint8_t>(); it != random.end<uint8_t>(); ++it) *it = rng() % 9 == 0 ? 255 : 0;
    cv::Mat first = random.clone();
    CircleFinderImpl::keepInnerEdges(random, first);
    for (int run = 0; run < 10; ++run) {
        cv::Mat again = random.clone();
        CircleFinderImpl::keepInnerEdges(random, again);
        ASSERT_EQ(cv::countNonZero(again != first), 0) << "run " << run;
    }
}

TEST(EdgeMeasures, PolarityMapMarksWhatThePlainFilterKeeps) {
    std::mt19937 rng(4);
    cv::Mat region(60, 80, CV_8UC1);
    for (auto it = region.begin<uint8_t>(); it != region.end<uint8_t>(); ++it) *it = uint8_t(rng() % 4 * 60);
    cv::Mat mask(region.size(), CV_8UC1, cv::Scalar(255));
    cv::circle(mask, {40, 30}, 12, cv::Scalar(0), cv::FILLED);
    cv::Mat map;
    CircleFinderImpl::polarityMap(region, map, mask);
    cv::Mat edges(region.size(), CV_8UC1, cv::Scalar(255));
    CircleFinderImpl::filterEdges(region, edges, mask);
    // The filter leaves the outer and middle rows and columns set; the map has them clear.
    cv::Mat bands = cv::Mat::zeros(region.size(), CV_8UC1);
    bands(cv::Rect(1, 1, 80 / 2 - 2, 60 / 2 - 2)).setTo(255);
    bands(cv::Rect(80 / 2 + 2, 1, 80 / 2 - 3, 60 / 2 - 2)).setTo(255);
    bands(cv::Rect(1, 60 / 2 + 2, 80 / 2 - 2, 60 / 2 - 3)).setTo(255);
    bands(cv::Rect(80 / 2 + 2, 60 / 2 + 2, 80 / 2 - 3, 60 / 2 - 3)).setTo(255);
    EXPECT_EQ(cv::countNonZero((edges & bands) != map), 0);
    EXPECT_GT(cv::countNonZero(map), 100);
}

TEST(EdgeMeasures, RadialGradientAndMaximaAlongRows) {
    // Dark outside, a step of 40 into columns 7 to 32 and a step of 3 into columns 15 to 24.
    cv::Mat region(5, 40, CV_8UC1, cv::Scalar(20));
    region(cv::Rect(7, 0, 26, 5)).setTo(60);
    region(cv::Rect(15, 0, 10, 5)).setTo(63);
    CircleFinderImpl impl;
    cv::Mat gradient;
    impl.radialGradient(region, gradient, cv::Mat(), 1);
    EXPECT_EQ(gradient.at<uint8_t>(2, 6), 40);  // R(c + 1) - R(c - 1) on the left
    EXPECT_EQ(gradient.at<uint8_t>(2, 14), 3);
    EXPECT_EQ(gradient.at<uint8_t>(2, 33), 40);  // mirrored on the right
    EXPECT_EQ(gradient.at<uint8_t>(0, 6), 0);    // outer rows stay 0
    impl.radialGradient(region, gradient, cv::Mat(), 3);
    EXPECT_EQ(cv::countNonZero(gradient), 0);

    // Outer brightness below 10 gives no gradient.
    cv::Mat darkOutside = region.clone();
    darkOutside(cv::Rect(0, 0, 7, 5)).setTo(5);
    impl.radialGradient(darkOutside, gradient, cv::Mat(), 1);
    EXPECT_EQ(gradient.at<uint8_t>(2, 6), 0);

    impl.radialGradient(region, gradient, cv::Mat(), 1);
    cv::Mat maxima, thresholded;
    CircleFinderImpl::suppressNonMaxima(gradient, maxima, 2, cv::Mat(), 1);
    CircleFinderImpl::thresholdAndSuppress(gradient, thresholded, 2, cv::Mat(), 1);
    EXPECT_EQ(maxima.at<uint8_t>(2, 6), 255);
    EXPECT_EQ(maxima.at<uint8_t>(2, 14), 255);  // the 40s are 7 columns away
    EXPECT_EQ(thresholded.at<uint8_t>(2, 14), 255);
    gradient.at<uint8_t>(2, 11) = 4;
    CircleFinderImpl::suppressNonMaxima(gradient, maxima, 2, cv::Mat(), 1);
    CircleFinderImpl::thresholdAndSuppress(gradient, thresholded, 2, cv::Mat(), 1);
    EXPECT_EQ(maxima.at<uint8_t>(2, 14), 0);  // a larger value 3 columns away
    EXPECT_EQ(thresholded.at<uint8_t>(2, 14), 255);
    EXPECT_EQ(maxima.at<uint8_t>(2, 2), 0);  // below column 5
}

TEST(EdgeMeasures, RisingPointsOnEveryFifthRow) {
    cv::Mat image(11, 20, CV_8UC1, cv::Scalar(0));
    image(cv::Rect(4, 0, 12, 11)).setTo(9);
    std::vector<cv::Point> points;
    CircleFinderImpl::collectRisingPoints(image, points);
    EXPECT_EQ(points, (std::vector<cv::Point>{{3, 0}, {16, 0}, {3, 5}, {16, 5}, {3, 10}, {16, 10}}));
}

}  // namespace
