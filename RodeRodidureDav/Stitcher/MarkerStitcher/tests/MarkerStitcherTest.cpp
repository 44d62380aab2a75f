// The marker stitcher's views, thinning and coverage, and the reprojection refinement beside it.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "calibration/LensOffset.h"
#include "marker_stitcher/CalculateParams.h"
#include "marker_stitcher/MarkerStitcher.h"
#include "marker_stitcher/PointMappings.h"

namespace vel {
namespace {

// Two lenses in 1920 x 1920 images. After the lens count 2 come six values per lens: radius,
// centre x, centre y, then the angles about Z, Y and X. Width, height and the lens code 1028 close
// the text.
LensOffset twoLenses() {
    LensOffset offset;
    offset.setOffset("2_940_961.5_958.5_0.4_-0.3_0.6_939_963_957_-0.7_0.5_-0.4_1920_1920_1028");
    return offset;
}

// The offset as text, so that a whole offset can be compared in one check.
std::string text(LensOffset offset) {
    std::string out;
    offset.toString(out);
    return out;
}

TEST(MarkerStitcher, TwoLensesGiveTwelveViewsAlongTheSeam) {
    MarkerStitcher stitcher;
    stitcher.run(twoLenses());
    ASSERT_EQ(stitcher.views().size(), 12u);
    for (int i = 0; i < 12; ++i) {
        const MarkerView& v = stitcher.views()[static_cast<size_t>(i)];
        // Views 0 to 5 start from lens 0 and views 6 to 11 from lens 1, with the other lens as
        // partner. View 7 gives 7 / 6 = 1 for lens A and 1 - 1 = 0 for lens B.
        EXPECT_EQ(v.lensA, i / 6);
        EXPECT_EQ(v.lensB, 1 - i / 6);
        EXPECT_EQ(v.width, 240);
        EXPECT_EQ(v.height, 320);
        EXPECT_EQ(v.scale, 30.0f);
        ASSERT_TRUE(v.lensAMap && v.lensBMap);
    }
    // View k's axis (−1, 0, 0) turned by Rz(−90 − 180 j)·Ry(90 − 36 k): the views step from one
    // pole to the other, lens 1's on the far side.
    for (int k = 0; k < 6; ++k) {
        // The matrix is row-major, so entries 0, 3 and 6 form its first column, and the turned
        // axis (−1, 0, 0) is that column negated.
        const Mat3f& m = stitcher.views()[static_cast<size_t>(k)].rotation;
        // The angle falls from 90 at k = 0 to −90 at k = 5. For k = 2 it is 18 degrees, so the
        // axis has z = 0.309 and y = 0.951.
        const double y = (90 - 36.0 * k) * 3.14159265358979 / 180;
        EXPECT_NEAR(-m[6], std::sin(y), 1e-5) << k;  // z of the axis
        EXPECT_NEAR(-m[3], std::cos(y), 1e-5) << k;  // y of the axis
    }
}

// With one lens there is no seam. Images may still be set afterwards, and optimize then returns
// false but hands back the offset given to run, so a caller can use the result either way.
TEST(MarkerStitcher, OffsetsOtherThanTwoLensesBuildNothingAndOptimiseToFalse) {
    LensOffset one;
    one.setOffset("1_940_960_960_0_0_0_1920_1920_4_4");
    MarkerStitcher stitcher;
    stitcher.run(one);
    EXPECT_TRUE(stitcher.views().empty());
    stitcher.setImages({{cv::Mat(1920, 1920, CV_8UC3, cv::Scalar::all(0))}});
    LensOffset result;
    EXPECT_FALSE(stitcher.optimize(result));
    EXPECT_EQ(text(result), text(one));
}

TEST(MarkerStitcher, ThinningKeepsNineTenthsUpToThirtyPairsTogether) {
    // The rows fit truncation of 0.9 n with a cap of 30: 33 pairs give 29.7 and keep 29, 34 give
    // 30.6 and keep 30. A single pair gives 0.9 and is dropped.
    const int table[][2] = {{0, 0}, {1, 0}, {2, 1}, {10, 9}, {33, 29}, {34, 30}, {500, 30}};
    for (const auto& row : table) {
        EXPECT_EQ(MarkerStitcher::keptPairs(row[0]), row[1]) << row[0];
        std::vector<cv::Point2f> a, b;
        // Both lists carry the pair's index in x, which lets the last check tell that the same
        // pairs were dropped from each. Different y values keep the two lists distinguishable.
        for (int i = 0; i < row[0]; ++i) {
            a.emplace_back(static_cast<float>(i), 0.0f);
            b.emplace_back(static_cast<float>(i), 7.0f);
        }
        MarkerStitcher::thinToCount(a, b, static_cast<size_t>(MarkerStitcher::keptPairs(row[0])));
        ASSERT_EQ(a.size(), static_cast<size_t>(row[1]));
        ASSERT_EQ(b.size(), a.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].x, b[i].x);
    }
}

TEST(MarkerStitcher, CoverageFailsOnFourWeakViewsInARowAlongTheSeam) {
    struct Case {
        std::vector<size_t> counts;  // lens 0's views 0..5, then lens 1's views 0..5
        bool covered;
    };
    // A count of 8 is weak and 9 is not. In the third case the walk meets lens 0's view 5, then
    // lens 1's 5, 4 and 3, which makes four weak views. The fourth case has only three in a row
    // there and passes, as does an empty list.
    const Case cases[] = {
        {{9, 0, 0, 0, 0, 9, 20, 20, 20, 20, 20, 20}, false},
        // The walk runs lens 0's 4, 5, then lens 1's 5, 4.
        {{20, 20, 20, 20, 8, 8, 20, 20, 20, 20, 8, 8}, false},
        {{20, 20, 20, 20, 20, 8, 20, 20, 20, 8, 8, 8}, false},
        {{20, 20, 20, 20, 8, 8, 20, 20, 20, 20, 20, 8}, true},
        {{9, 8, 8, 8, 9, 8, 8, 8, 9, 9, 9, 9}, true},
        {{}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(MarkerStitcher::coverageOf(c.counts), c.covered);
}

// Pairs of fisheye points that show the same view pixels through both lenses.
struct Observations {
    std::vector<MarkerLensParams> lenses;
    std::vector<MarkerLensRotation> rotations;
    std::vector<MarkerView> views;
    std::vector<std::vector<cv::Point2f>> a, b;
};

// Builds exact correspondences: the same view pixels are sent through each lens of a pair with
// known parameters, so a distance measured with these parameters has to vanish and any moved
// parameter shows up.
Observations seamObservations() {
    Observations o;
    o.lenses.resize(2);
    o.rotations = {{0.6f, -0.3f, 0.4f}, {-0.4f, 0.5f, -0.7f}};
    for (int k = 0; k < 2; ++k) {
        MarkerLensParams& l = o.lenses[static_cast<size_t>(k)];
        // The lenses differ slightly in centre and radius, so a mix-up of the two changes the
        // result.
        l = {236, 960.0f + k, 959.0f - k, 940.0f - k, 1920, 1920, 4, 4096, 2048};
    }
    MarkerStitcher stitcher;
    stitcher.run(twoLenses());
    for (const MarkerView& v : stitcher.views()) {
        // The view is copied field by field without its two maps, since the point mappings below
        // need only the geometry.
        MarkerView copy;
        copy.lensA = v.lensA;
        copy.lensB = v.lensB;
        copy.width = v.width;
        copy.height = v.height;
        copy.scale = v.scale;
        copy.rotation = v.rotation;
        std::vector<cv::Point2f> pixels;
        // Twelve pixels on a slanted line from (40, 60) to (205, 247), all inside the 240 x 320
        // view.
        for (int i = 0; i < 12; ++i) pixels.emplace_back(40.0f + 15 * i, 60.0f + 17 * i);
        std::vector<cv::Point2f> fa, fb;
        // The last argument is the half turn of the second lens: 0 for lens 0 and 180 degrees for
        // lens 1. Both calls share the view's rotation, and this is what makes fa[i] and fb[i]
        // show the same direction.
        mapViewToFisheye(fa, pixels, o.lenses[static_cast<size_t>(v.lensA)], o.rotations[static_cast<size_t>(v.lensA)],
                         v.rotation, v.width, v.height, v.scale, 180.0f * v.lensA);
        mapViewToFisheye(fb, pixels, o.lenses[static_cast<size_t>(v.lensB)], o.rotations[static_cast<size_t>(v.lensB)],
                         v.rotation, v.width, v.height, v.scale, 180.0f * v.lensB);
        o.a.push_back(fa);
        o.b.push_back(fb);
        o.views.push_back(std::move(copy));
    }
    return o;
}

TEST(CalculateParams, ViewDistanceIsZeroAtTheTruthAndGrowsAwayFromIt) {
    const Observations o = seamObservations();
    std::vector<MarkerLensParams> moved = o.lenses;
    // Two pixels on one centre are enough to lift the view distance from below 1e-4 to above 1.
    moved[1].centreX += 2;
    EXPECT_LT(CalculateParams::getDistance(o.a, o.b, o.lenses, o.rotations, o.views, 2), 1e-4);
    EXPECT_GT(CalculateParams::getDistance(o.a, o.b, moved, o.rotations, o.views, 2), 1.0);
    // Of one lens: kind 2 counts the views whose lens A it is.
    EXPECT_GT(CalculateParams::getDistance(o.a, o.b, moved, o.rotations, o.views, 1, 2), 0.5);
    // The same single-lens query at the true parameters, which shows that the distance above comes
    // from the moved centre.
    EXPECT_LT(CalculateParams::getDistance(o.a, o.b, o.lenses, o.rotations, o.views, 1, 2), 1e-4);
    // The sphere distance maps both lenses without their half turn; it still follows the circles.
    const double sphere = CalculateParams::getDistance(o.a, o.b, o.lenses, o.rotations, o.views, 3);
    // Kind 3 is not zero at the truth, so the check asks only that it changes when a circle moves.
    EXPECT_NE(CalculateParams::getDistance(o.a, o.b, moved, o.rotations, o.views, 3), sphere);
    // In the call with two numbers the first is the lens and the second the kind. For kind 3, lens
    // 0 alone gives exactly the total.
    EXPECT_EQ(CalculateParams::getDistance(o.a, o.b, o.lenses, o.rotations, o.views, 0, 3), sphere);
    // An unknown kind yields 0 and no failure; the refinement test below builds on this.
    EXPECT_EQ(CalculateParams::getDistance(o.a, o.b, o.lenses, o.rotations, o.views, 7), 0.0);
}

TEST(CalculateParams, ThinningKeepsTwoThirdsUpToThirty) {
    // Two thirds are truncated and capped at 30: 2 pairs give 1.33 and keep 1, 45 give exactly 30,
    // and 200 are cut to 30.
    const int table[][2] = {{1, 0}, {2, 1}, {30, 20}, {45, 30}, {200, 30}};
    for (const auto& row : table) {
        std::vector<cv::Point2f> a(static_cast<size_t>(row[0])), b(static_cast<size_t>(row[0]));
        CalculateParams::thinPairs(a, b);
        EXPECT_EQ(a.size(), static_cast<size_t>(row[1])) << row[0];
        EXPECT_EQ(b.size(), a.size());
    }
}

TEST(CalculateParams, RefinementSweepsEndOnTheirOwnOrAtTheBound) {
    const Observations o = seamObservations();
    // An unknown kind scores every trial 0: the last trial of each sweep wins, three sweeps run.
    {
        std::vector<MarkerLensParams> lenses = o.lenses;
        std::vector<MarkerLensRotation> rotations = o.rotations;
        // Every trial ties at cost 0, so this pins down that a tie is accepted and in which order
        // the trials run. Changing the comparison or the trial order moves the radius checked
        // below.
        CalculateParams::refineWith(o.a, o.b, lenses, rotations, o.views, 5);
        EXPECT_FLOAT_EQ(lenses[1].radius, o.lenses[1].radius - 1.0f);
        EXPECT_EQ(lenses[0].radius, o.lenses[0].radius);
        EXPECT_EQ(lenses[1].centreX, o.lenses[1].centreX);
    }
    // A starting distance that is not a number accepts no trial and never repeats a cost: only
    // the sweep bound ends it.
    {
        // Every comparison with a NaN is false, equality included. Neither the test for a better
        // cost nor the one for a repeated cost can therefore succeed.
        std::vector<std::vector<cv::Point2f>> a = o.a;
        for (auto& list : a)
            for (auto& p : list) p.x = std::nanf("");
        std::vector<MarkerLensParams> lenses = o.lenses;
        std::vector<MarkerLensRotation> rotations = o.rotations;
        CalculateParams::refineWith(a, o.b, lenses, rotations, o.views, 2);
        // Exact equality is right here: without an accepted trial the parameters must come back
        // bit for bit.
        EXPECT_EQ(lenses[1].radius, o.lenses[1].radius);
        EXPECT_EQ(rotations[1].a0, o.rotations[1].a0);
    }
    // From moved circles the view distance comes back down.
    {
        std::vector<MarkerLensParams> lenses = o.lenses;
        // The start is 1.5 pixels off in one centre. The check asks for a lower distance, not for
        // a return to the true centre.
        lenses[1].centreX += 1.5f;
        std::vector<MarkerLensRotation> rotations = o.rotations;
        const double before = CalculateParams::getDistance(o.a, o.b, lenses, rotations, o.views, 2);
        CalculateParams::refine(o.a, o.b, lenses, rotations, o.views);
        EXPECT_LT(CalculateParams::getDistance(o.a, o.b, lenses, rotations, o.views, 2), before);
    }
}

TEST(CalculateParams, MissingViewsLogAnErrorAndCountZero) {
    const Observations o = seamObservations();
    const std::vector<MarkerView> none;
    // Starting at −1 shows that the 0 checked below was really returned by the call.
    double distance = -1;
    const std::string log = vel_testing::CaptureAll(
        [&] { distance = CalculateParams::getDistance(o.a, o.b, o.lenses, o.rotations, none, 2); });
    EXPECT_EQ(distance, 0.0);
    // One error is logged for the whole call, although twelve point lists have no view.
    EXPECT_EQ(vel_testing::CountOf(log, "error"), 1u);
}

}  // namespace
}  // namespace vel
