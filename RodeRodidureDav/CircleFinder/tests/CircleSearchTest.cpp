// The three-point circle search, its acceptance rules and the weighted refinement.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "CircleFinder/CircleFinderImpl.h"

namespace {

using vel::CircleFinderImpl;

// Places points on known circles, adds clutter, noise or degenerate points, and checks that the
// static steps of CircleFinderImpl recover the circle or refuse it. findCenter searches from
// nothing but the points and the limits, while refineCircle needs a starting circle close to the
// answer and improves it in place. Results come back through reference parameters. The random
// input and the search run on fixed seeds, so a failure repeats.
constexpr double kPi = 3.14159265358979323846;

// Starts at angle 0 and spaces the points evenly: 700 points on radius 100 are about 0.9 pixels
// apart.
std::vector<cv::Point2f> Rim(int count, float cx, float cy, float radius) {
    std::vector<cv::Point2f> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * kPi * i / count;
        points.emplace_back(float(cx + radius * std::cos(a)), float(cy + radius * std::sin(a)));
    }
    return points;
}

// Starts at -1, so the zeros expected from a refused search must have been written by findCenter.
struct Circle {
    float x = -1, y = -1, radius = -1;
};

Circle Search(const std::vector<cv::Point2f>& points, int cols, int rows, float minR, float maxR, bool strict) {
    Circle c;
    CircleFinderImpl::findCenter(points, c.x, c.y, c.radius, cols, rows, minR, maxR, strict, 5);
    return c;
}

TEST(CircleFromThreePoints, BuildsTheRoundedCircleAndRefusesCollinearPoints) {
    int r = -1, x = -1, y = -1;
    EXPECT_EQ(CircleFinderImpl::circleFromThreePoints(110, 50, 10, 150, 10, -50, r, x, y), 1);
    EXPECT_EQ(r, 100);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 50);
    // Half-way values round up, through truncation toward zero.
    EXPECT_EQ(CircleFinderImpl::circleFromThreePoints(0, 0, 3, 0, 0, 3, r, x, y), 1);
    // The right angle at (0, 0) puts the centre at (1.5, 1.5), the middle of the longest side; 1.5
    // + 0.5 truncates to 2.
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(r, 2);  // 2.1213...

    // A refused call must leave the radius alone, which the preset of -7 makes visible. The last
    // triple below has a radius of about 5e10, more than a 32-bit int holds.
    r = x = y = -7;
    EXPECT_EQ(CircleFinderImpl::circleFromThreePoints(0, 0, 5, 5, 10, 10, r, x, y), 0);
    EXPECT_EQ(r, -7);
    // Nearly collinear points put the centre where no integer reaches: no circle, no overflow.
    EXPECT_EQ(CircleFinderImpl::circleFromThreePoints(0, 0, 1e4f, 1e-3f, 2e4f, 0, r, x, y), 0);
}

TEST(FindCenter, AcceptanceRules) {
    const std::vector<cv::Point2f> rim700 = Rim(700, 200, 200, 100);
    const std::vector<cv::Point2f> rim100 = Rim(100, 200, 200, 100);
    struct Case {
        const char* what;
        std::vector<cv::Point2f> points;
        int cols, rows;
        float minR, maxR;
        bool strict;
        bool accepted;
        float centreX;
    };
    // Both circles have radius 5 and use the lenient rule, yet nine points pass and eight do not:
    // the best count has a floor of its own, beside the limits of 50 and 120 quoted for radius
    // 100.
    std::vector<cv::Point2f> rim9 = Rim(9, 200, 200, 5);
    std::vector<cv::Point2f> rim8 = Rim(8, 200, 200, 5);
    // cols / 6 = 66: a centre 66 from the middle is outside the window, 65 inside.
    const std::vector<Case> cases = {
        {"700 rim points, strict", rim700, 400, 400, 90, 110, true, true, 200},
        {"700 rim points, lenient", rim700, 400, 400, 90, 110, false, true, 200},
        {"100 rim points of radius 100, lenient (100 > 50)", rim100, 400, 400, 90, 110, false, true, 200},
        {"100 rim points of radius 100, strict (100 is not > 120)", rim100, 400, 400, 90, 110, true, false, 0},
        {"9 rim points", rim9, 400, 400, 1, 10, false, true, 200},
        {"a best count of 8", rim8, 400, 400, 1, 10, false, false, 0},
        {"radius above the bounds", rim700, 400, 400, 50, 99, false, false, 0},
        {"radius below the bounds", rim700, 400, 400, 101, 150, false, false, 0},
        {"centre 65 from the middle", Rim(700, 265, 200, 100), 400, 400, 90, 110, true, true, 265},
        {"centre 66 from the middle", Rim(700, 266, 200, 100), 400, 400, 90, 110, true, false, 0},
        {"centre 66 rows from the middle", Rim(700, 200, 266, 100), 400, 400, 90, 110, true, false, 0},
        {"two points", Rim(2, 200, 200, 100), 400, 400, 90, 110, false, false, 0},
        {"no points", {}, 400, 400, 90, 110, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Circle found = Search(c.points, c.cols, c.rows, c.minR, c.maxR, c.strict);
        if (c.accepted) {
            EXPECT_NEAR(found.x, c.centreX, 1.0f);
            EXPECT_NEAR(found.y, 200, 1.0f);
            EXPECT_GT(found.radius, 0);
        } else {
            EXPECT_EQ(found.x, 0);
            EXPECT_EQ(found.y, 0);
            EXPECT_EQ(found.radius, 0);
        }
    }
}

TEST(FindCenter, FindsTheRimAmongClutterAndRepeatsWithItsSeed) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> anywhere(0, 400);
    // 600 of the 1500 points lie on the rim, so three points drawn at random are all rim points in
    // about 0.4 x 0.4 x 0.4 = 6.4 percent of the draws.
    std::vector<cv::Point2f> points = Rim(600, 203, 196, 150);
    for (int i = 0; i < 900; ++i) points.emplace_back(anywhere(rng), anywhere(rng));
    Circle a, b;
    CircleFinderImpl::findCenter(points, a.x, a.y, a.radius, 400, 400, 120, 180, true, 42);
    CircleFinderImpl::findCenter(points, b.x, b.y, b.radius, 400, 400, 120, 180, true, 42);
    EXPECT_NEAR(a.x, 203, 1);
    EXPECT_NEAR(a.y, 196, 1);
    EXPECT_NEAR(a.radius, 150, 1);
    // Exact equality, not a tolerance: the same points and seed must lead to the same circle.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.radius, b.radius);
}

TEST(WeightCircleResiduals, WeightsByTheClampedMedianAndDropsTheTail) {
    // Circle radius 10 at the origin; points on the x axis with residuals chosen by their distance.
    std::vector<cv::Point2f> points;
    std::vector<double> residuals;
    for (int i = 0; i < 38; ++i) residuals.push_back(i % 2 ? 0.5 : -0.5);  // the median is 0.5: B = 1
    residuals.push_back(3.0);                                              // weight 1 / (3 - 1 + 1)
    residuals.push_back(9.0);                                              // above the 95th percentile
    // A residual is the distance from the centre less the radius, so a point at 10 + e has the
    // residual e.
    for (double e : residuals) points.emplace_back(float(10 + e), 0.0f);
    cv::Mat jacobian, weighted;
    CircleFinderImpl::weightCircleResiduals(points, 10, 0, 0, jacobian, weighted);
    ASSERT_EQ(jacobian.rows, 40);
    ASSERT_EQ(jacobian.cols, 3);
    EXPECT_DOUBLE_EQ(weighted.at<double>(0), -0.5);
    EXPECT_DOUBLE_EQ(weighted.at<double>(1), 0.5);
    // Column 0 is the derivative by the radius and column 1 by x. Both carry the same weight as
    // the residual, so the point with residual 3.0 gets -1/3 in column 0 and a weighted residual
    // of 1.
    EXPECT_DOUBLE_EQ(jacobian.at<double>(0, 0), -1.0);
    EXPECT_DOUBLE_EQ(jacobian.at<double>(0, 1), -1.0);  // (X - x) / D
    EXPECT_NEAR(weighted.at<double>(38), 3.0 / 3.0, 1e-12);
    EXPECT_NEAR(jacobian.at<double>(38, 0), -1.0 / 3.0, 1e-12);
    EXPECT_EQ(weighted.at<double>(39), 0.0);
    EXPECT_EQ(jacobian.at<double>(39, 0), 0.0);

    // A large median clamps to 3, a small one to 1: residual 2.5 counts fully only in the first.
    std::vector<cv::Point2f> wide;
    for (int i = 0; i < 10; ++i) wide.emplace_back(float(10 + 5.0), 0.0f);
    wide.emplace_back(12.5f, 0.0f);
    wide.emplace_back(40.0f, 0.0f);
    CircleFinderImpl::weightCircleResiduals(wide, 10, 0, 0, jacobian, weighted);
    // Ten residuals of 5 make the median 5, clamped to 3, so 2.5 stays below the limit and keeps
    // full weight. With a limit of 1 it would count as 2.5 / 2.5 = 1.
    EXPECT_DOUBLE_EQ(weighted.at<double>(10), 2.5);
    EXPECT_DOUBLE_EQ(weighted.at<double>(0), 5.0 / 3.0);  // 1 / (5 - 3 + 1)
}

// At the centre the distance is 0, so (X - x) / D would be 0 / 0. A single NaN row would spoil any
// solution computed from the matrix, so this point must end up as a row of zeros.
TEST(WeightCircleResiduals, PointAtTheCentreGetsNoWeightAndNoNaN) {
    std::vector<cv::Point2f> points = Rim(40, 50, 60, 20);
    points.emplace_back(50.0f, 60.0f);
    cv::Mat jacobian, residuals;
    CircleFinderImpl::weightCircleResiduals(points, 20, 50, 60, jacobian, residuals);
    EXPECT_EQ(residuals.at<double>(40), 0.0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(jacobian.at<double>(40, k), 0.0);
    EXPECT_TRUE(cv::checkRange(jacobian));
    EXPECT_TRUE(cv::checkRange(residuals));

    double radius = 19, x = 51, y = 59;
    CircleFinderImpl::refineCircle(points, radius, x, y);
    EXPECT_NEAR(radius, 20, 0.01);
    EXPECT_NEAR(x, 50, 0.01);
    EXPECT_NEAR(y, 60, 0.01);
}

// The 60 clutter points are 7 percent of the 860, so dropping the residuals above the 95th
// percentile removes about 43 and leaves some 17. Their residuals are near -130 or beyond, and the
// weight of 1 / (|e| - B + 1) shrinks each one to about 1 pixel.
TEST(RefineCircle, ConvergesOnNoisyRimDespiteOutliers) {
    std::mt19937 rng(9);
    std::normal_distribution<float> noise(0, 0.4f);
    std::vector<cv::Point2f> points = Rim(800, 201.3f, 198.6f, 180.4f);
    for (cv::Point2f& p : points) p += cv::Point2f(noise(rng), noise(rng));
    // Scene edges inside the disc.
    for (int i = 0; i < 60; ++i) points.emplace_back(150.0f + i, 200.0f + (i % 7));
    double radius = 180, x = 201, y = 199;
    CircleFinderImpl::refineCircle(points, radius, x, y);
    EXPECT_NEAR(x, 201.3, 0.1);
    EXPECT_NEAR(y, 198.6, 0.1);
    EXPECT_NEAR(radius, 180.4, 0.1);

    // Under three points the circle stays as it was.
    double r2 = 5, x2 = 6, y2 = 7;
    CircleFinderImpl::refineCircle(Rim(2, 0, 0, 3), r2, x2, y2);
    EXPECT_EQ(r2, 5);
    EXPECT_EQ(x2, 6);
    EXPECT_EQ(y2, 7);
}

}  // namespace
