// The seam feature matcher's filters on constructed pairs, and on pictures without features.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "marker_stitcher/SeamFeatureMatcher.h"

namespace vel {
namespace {

using Points = std::vector<cv::Point2f>;

// Shapes of many sizes and colours: corners and blobs for both engines.
cv::Mat texture(int rows, int cols) {
    // The generator has a fixed seed, so every run draws the same picture and the match counts
    // below are repeatable.
    cv::Mat image(rows, cols, CV_8UC3, cv::Scalar(110, 120, 130));
    cv::RNG rng(17);
    for (int i = 0; i < 160; ++i) {
        const cv::Point p(rng.uniform(0, cols), rng.uniform(0, rows));
        const cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        // The upper bound is exclusive, so sizes run from 3 to 17. Rectangles are then 4 to 13
        // pixels high by size * 2 / 3 + 2.
        const int size = rng.uniform(3, 18);
        if (i % 2)
            cv::circle(image, p, size, colour, cv::FILLED);
        else
            cv::rectangle(image, p, p + cv::Point(size, size * 2 / 3 + 2), colour, cv::FILLED);
    }
    // The light blur softens the hard drawn edges, nearer to what a lens would deliver.
    cv::GaussianBlur(image, image, cv::Size(3, 3), 0.8);
    return image;
}

TEST(SeamFeatureMatcher, SecondEngineGivesSixtyFourFloatDescriptors) {
    const cv::Ptr<cv::Feature2D> engine = createSecondFeatureEngine();
    EXPECT_EQ(engine->descriptorSize(), 64);
    EXPECT_EQ(engine->descriptorType(), CV_32F);
}

TEST(SeamFeatureMatcher, UniformPicturesGiveNothingAndOutputsAreEmptiedFirst) {
    const cv::Mat grey(320, 240, CV_8UC3, cv::Scalar(90, 120, 150));
    SeamFeatureMatcher matcher;
    // The lists start with one pair each, so they end empty only if match clears them even when it
    // finds nothing.
    Points a = {{1, 2}}, b = {{3, 4}};
    matcher.match(grey, grey, a, b);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());
}

TEST(SeamFeatureMatcher, ShiftedTextureMatchesByItsShift) {
    const cv::Mat big = texture(360, 280);
    const cv::Mat image1 = big(cv::Rect(0, 0, 240, 320)).clone();
    // The second cut starts 12 pixels further right and 7 further down. A detail at (100, 100) in
    // image 1 is at (88, 93) in image 2, so a − b is (12, 7).
    const cv::Mat image2 = big(cv::Rect(12, 7, 240, 320)).clone();
    SeamFeatureMatcher matcher;
    Points a, b;
    matcher.match(image1, image2, a, b);
    // At least two pairs are required because the share below would be 0 for a single pair, 1 * 4
    // / 5, and would prove nothing.
    ASSERT_GE(a.size(), 2u);
    ASSERT_EQ(a.size(), b.size());
    // Every pair within the homography's 3 px, most of them within a pixel.
    size_t close = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const cv::Point2f error = a[i] - b[i] - cv::Point2f(12, 7);
        EXPECT_LE(std::hypot(error.x, error.y), 3.0f);
        // The comparison adds 1 or 0 to the counter.
        close += std::hypot(error.x, error.y) <= 1.0f;
    }
    EXPECT_GE(close, a.size() * 4 / 5);
}

TEST(SeamFeatureMatcher, RegionsReportPointsInWholePictureCoordinates) {
    const cv::Mat big = texture(400, 320);
    const cv::Mat image2 = big(cv::Rect(30, 10, 280, 380)).clone();
    // Both settings of the geometric filters must report the same coordinates.
    for (const int skip : {0, 1}) {
        SCOPED_TRACE(skip);
        SeamFeatureMatcher matcher;
        matcher.setSkipGeometricFilters(skip);
        Points a, b;
        // Region 1 at (40, 50) of the big picture is region 2 at (10, 40) of the cut-out.
        ASSERT_TRUE(matcher.matchRegions(big, image2, cv::Rect(40, 50, 240, 320), cv::Rect(10, 40, 240, 320), a, b));
        ASSERT_GE(a.size(), 2u);
        size_t close = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            // Points relative to the region could lie left of x = 40 or above y = 50 and would
            // fail here.
            EXPECT_TRUE(cv::Rect(40, 50, 240, 320).contains(a[i]));
            // The two regions show the same content, so points left relative to their regions
            // would give a − b near (0, 0) instead of (30, 10).
            const cv::Point2f error = a[i] - b[i] - cv::Point2f(30, 10);
            close += std::hypot(error.x, error.y) <= 1.0f;
        }
        EXPECT_GE(close, a.size() * 4 / 5);
    }
}

TEST(SeamFeatureMatcher, HomographyNeedsSevenPairs) {
    for (const size_t n : {6u, 7u}) {
        Points a, b;
        for (size_t i = 0; i < n; ++i) {
            // The factor (i * 5) % 7 gives 0, 5, 3, 1, 6, 4, 2, which spreads the points in y.
            // Points on one line would not determine a homography.
            a.emplace_back(10.0f + 37 * i, 20.0f + 23 * ((i * 5) % 7));
            // A pure shift is an exact homography, so no pair is an outlier and only the count
            // decides.
            b.push_back(a.back() + cv::Point2f(4, -3));
        }
        SeamFeatureMatcher::filterByHomography(a, b);
        EXPECT_EQ(a.size(), n == 7 ? 7u : 0u);
        EXPECT_EQ(b.size(), a.size());
    }
}

TEST(SeamFeatureMatcher, PatchesMustLieInsideBothPictures) {
    const cv::Mat image = texture(200, 160);
    struct Case {
        float x, y;
        bool kept;
    };
    // The cases fit 24 < x < 136 and 24 < y < 176 in a picture of 160 x 200: a margin of 24 on
    // every side, with the limit itself excluded.
    const Case cases[] = {{24.5f, 100, true}, {23.9f, 100, false}, {135.0f, 100, true}, {136.0f, 100, false},
                          {80, 24.0f, false}, {80, 175.0f, true},  {80, 176.0f, false}};
    for (const Case& c : cases) {
        // The same point in the same picture correlates perfectly, so only the position can reject
        // it.
        Points a = {{c.x, c.y}}, b = {{c.x, c.y}};
        SeamFeatureMatcher::verifyByTemplate(image, image, a, b);
        EXPECT_EQ(a.size(), c.kept ? 1u : 0u) << c.x << ", " << c.y;
    }
    // A black patch has no correlation to speak of (its score is not a number).
    Points a = {{80, 80}}, b = {{80, 80}};
    // A score that is not a number fails every ordered comparison, so the pair has to be dropped
    // by not reaching the threshold, not by falling below it.
    SeamFeatureMatcher::verifyByTemplate(image, cv::Mat::zeros(image.size(), image.type()), a, b);
    EXPECT_TRUE(a.empty());
}

TEST(SeamFeatureMatcher, DirectionPassKeepsPairsWithinFourDegreesOfTheMode) {
    // Displacements of length 100 at whole degrees; the reference is 0.
    const auto pairs = [](const std::vector<double>& degrees, Points& a, Points& b) {
        a.clear();
        b.clear();
        for (double d : degrees) {
            const double r = d * 3.14159265358979 / 180;
            // The second point stays fixed and the first moves on a circle around it, so the
            // direction tested is that of a − b.
            b.emplace_back(500.0f, 500.0f);
            a.emplace_back(static_cast<float>(500 + 100 * std::cos(r)), static_cast<float>(500 + 100 * std::sin(r)));
        }
    };
    Points a, b;
    // The mode is 10 with three pairs, so 6 to 14 stay. The pairs at 5 and 15 are five degrees
    // away and go, as does 200.
    pairs({10, 10, 10, 14, 15, 6, 5, 200}, a, b);
    SeamFeatureMatcher::filterByDirection(a, b, {0, 0});
    EXPECT_EQ(a.size(), 5u);  // 10, 10, 10, 14, 6
    // Bins 358 and 2 are four degrees apart.
    pairs({358, 358, 2, 3, 180}, a, b);
    // The distance has to wrap at 360: from 358, the pair at 2 is four degrees away and stays,
    // while 3 is five away and goes.
    SeamFeatureMatcher::filterByDirection(a, b, {0, 0});
    EXPECT_EQ(a.size(), 3u);
    // On a tie the lower bin is the mode.
    pairs({40, 40, 90, 90}, a, b);
    SeamFeatureMatcher::filterByDirection(a, b, {0, 0});
    ASSERT_EQ(a.size(), 2u);
    // Tells which of the tied bins won: 40 degrees gives a y displacement of 64.3, while 90 would
    // give 100.
    EXPECT_NEAR(a[0].y - b[0].y, 100 * std::sin(40 * 3.14159265358979 / 180), 1e-3);
}

}  // namespace
}  // namespace vel
