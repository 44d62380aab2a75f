// The seam ray residual and the two offset optimisers on pairs made from known lens geometry.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "calibration/LensModel.h"
#include "calibration/LensOffset.h"
#include "marker_stitcher/AutoStitcherCostFunction.h"
#include "marker_stitcher/MarkerOptimizer.h"

namespace vel {
namespace {

namespace mos = MarkerOptimizerSpace;

// The low byte, 1028 & 0xff = 4, is the lens type handed to the functions that take a single lens.
constexpr int kLensCode = 1028;  // two "type 4" lenses, offset code 4
constexpr double kPi = 3.14159265358979323846;

// Centre and radius in pixels, angles in degrees. The values are doubles, but they become floats
// on entering an offset, which the tolerances below have to allow for.
struct Lens {
    double cx, cy, r;
    double angles[3];  // about X, Y, Z
};

// The text only sets up two lenses, the picture size and the lens code; its circles and angles are
// then overwritten. Each list passed to the setters holds one quantity, with the lens as its
// index.
LensOffset makeOffset(const Lens& l0, const Lens& l1) {
    LensOffset offset;
    offset.setOffset("2_940_960_960_0_0_0_940_960_960_0_0_0_1920_1920_" + std::to_string(kLensCode));
    offset.setLensCircles({float(l0.cx), float(l1.cx)}, {float(l0.cy), float(l1.cy)}, {float(l0.r), float(l1.r)});
    offset.setLensRotations({float(l0.angles[0]), float(l1.angles[0])}, {float(l0.angles[1]), float(l1.angles[1])},
                            {float(l0.angles[2]), float(l1.angles[2])});
    return offset;
}

// Pixel of lens `k` showing sphere direction d, the inverse of the residual's ray.
cv::Point2f project(const Lens& lens, int k, const double d[3]) {
    const double rotation[3] = {lens.angles[0], lens.angles[1], lens.angles[2]};
    double m[9];
    // Lens 0 gets the extra 180 degrees and lens 1 none, the same values the cost function is
    // created with below. A mismatch would make the pairs describe another rig.
    mos::AutoStitcherCostFunction::lensMatrix(rotation, k == 0 ? 180.0 : 0.0, m);
    // m is Qᵀ, so the lens-frame vector is Q·d = mᵀ·d.
    double v[3];
    // m is stored by rows, so stepping by three reads column i, which is the product with the
    // transpose.
    for (int i = 0; i < 3; ++i) v[i] = m[i] * d[0] + m[3 + i] * d[1] + m[6 + i] * d[2];
    const int type = kLensCode & 0xff;
    // Goes through float so that the half field of view matches the value the cost function is
    // given.
    const double fov = static_cast<float>(getLensFov(type));
    const double theta = std::acos(v[2]) * 180 / kPi;
    // Scaled so that a ray at half the field of view lands exactly on the circle: there the two
    // polynomials cancel and rho = r.
    const double rho = lensPolynomial(theta, type) * lens.r / lensPolynomial(fov * 0.5, type);
    const double phi = std::atan2(v[1], v[0]);
    return {float(lens.cx + rho * std::cos(phi)), float(lens.cy + rho * std::sin(phi))};
}

// Pairs of both lenses along the seam (the plane x = 0), within a few degrees of it.
std::vector<std::vector<cv::Point2f>> seamPairs(const Lens& l0, const Lens& l1) {
    // 60 directions, 6 degrees apart round the seam, with offsets across it cycling through −4,
    // −2, 0, 2 and 4 degrees. For i = 7 that is 42 degrees along and 0 across. Both lenses are
    // given the same unit vector, so entry i of one list belongs to entry i of the other.
    std::vector<std::vector<cv::Point2f>> lists(2);
    for (int i = 0; i < 60; ++i) {
        const double lon = i * 6.0 * kPi / 180, lat = ((i % 5) - 2) * 2.0 * kPi / 180;
        const double d[3] = {std::sin(lat), std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon)};
        lists[0].push_back(project(l0, 0, d));
        lists[1].push_back(project(l1, 1, d));
    }
    return lists;
}

// Circles and angles are checked with separate tolerances because they are in pixels and degrees.
// The angle lists are indexed by axis first and lens second.
void expectOffset(const LensOffset& found, const Lens& l0, const Lens& l1, double px, double degrees) {
    std::vector<float> cx, cy, r, a[3];
    found.getScaledLensCircles(cx, cy, r);
    found.getLensRotations(a[0], a[1], a[2]);
    const Lens* lenses[2] = {&l0, &l1};
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(cx[k], lenses[k]->cx, px) << "lens " << k;
        EXPECT_NEAR(cy[k], lenses[k]->cy, px) << "lens " << k;
        EXPECT_NEAR(r[k], lenses[k]->r, px) << "lens " << k;
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a[j][k], lenses[k]->angles[j], degrees) << "lens " << k << " angle " << j;
    }
}

// Takes a copy, so const offsets can be passed. Equal text means equal to the precision toString
// prints.
std::string text(LensOffset offset) {
    std::string out;
    offset.toString(out);
    return out;
}

const Lens kTruth0{958.5, 961.2, 941.0, {0.6, -0.3, 0.4}};
const Lens kTruth1{962.1, 958.6, 939.3, {-0.4, 0.5, -0.7}};
// The centres start 2 to 3 pixels off and lens 1's angles 0.4 degrees off. Lens 0's angles start
// at the truth on purpose: a pair only says that two rays meet, so turning both lenses together
// fits just as well, and the pairs could not bring a wrong common turn back.
const Lens kStart0{961.0, 958.4, 941.0, {0.6, -0.3, 0.4}};
const Lens kStart1{960.1, 961.5, 939.3, {0.0, 0.9, -1.1}};

// With zero angles lens 0 looks along +x and lens 1 along −x, which makes the plane x = 0 the seam
// that seamPairs samples.
TEST(SeamRay, LensesLookOppositeWaysAndAnglesAreReducedByWholeTurns) {
    const double zero[3] = {0, 0, 0};
    double m0[9], m1[9];
    mos::AutoStitcherCostFunction::lensMatrix(zero, 180.0, m0);
    mos::AutoStitcherCostFunction::lensMatrix(zero, 0.0, m1);
    // The axis ray (0, 0, 1) is the third column.
    EXPECT_NEAR(m0[2], 1, 1e-12);
    EXPECT_NEAR(m0[5], 0, 1e-12);
    EXPECT_NEAR(m0[8], 0, 1e-12);
    EXPECT_NEAR(m1[2], -1, 1e-12);
    EXPECT_NEAR(m1[5], 0, 1e-12);
    EXPECT_NEAR(m1[8], 0, 1e-12);

    EXPECT_DOUBLE_EQ(mos::reduceDegrees(725.5), 5.5);
    // The reduction keeps the sign: −400 + 360 = −40, not 320. Likewise 725.5 − 720 = 5.5, and a
    // value inside one turn is untouched.
    EXPECT_DOUBLE_EQ(mos::reduceDegrees(-400.0), -40.0);
    EXPECT_DOUBLE_EQ(mos::reduceDegrees(359.9), 359.9);
    // A value of 725.5 whose derivative with respect to parameter 0 is 1.
    const ceres::Jet<double, 1> jet(725.5, 0);
    EXPECT_DOUBLE_EQ(mos::reduceDegrees(jet).a, 5.5);
    EXPECT_DOUBLE_EQ(mos::reduceDegrees(jet).v[0], 1.0);  // the derivative passes through
}

// Checks the root finder on a quartic with known roots, then uses the lens polynomial forwards to
// test its inverse.
TEST(SeamRay, QuarticRootsAndTheLensInversion) {
    // (t − 1)(t − 2)(t − 3)(t − 4)
    const double a[5] = {24, -50, 35, -10, 1};
    // Coefficients run from the constant term upwards. Only the root 3 lies between 2.5 and 3.5.
    EXPECT_NEAR(mos::solveQuarticInRange(a, 2.5, 3.5).re, 3.0, 1e-9);
    // All four roots are in range here and the test does not fix which one comes back, only that
    // it is a whole number.
    const double first = mos::solveQuarticInRange(a, 0, 10).re;
    EXPECT_NEAR(first, std::round(first), 1e-9);
    // With no root in range the real part is 0, so a caller cannot tell this from a root at 0.
    EXPECT_EQ(mos::solveQuarticInRange(a, 5, 9).re, 0.0);

    const int type = kLensCode & 0xff;
    for (double theta : {5.0, 45.0, 90.0, 117.0}) {
        const double x = lensPolynomial(theta, type);
        EXPECT_NEAR(mos::inverseLensPolynomial(x, type), theta, 1e-6) << theta;
    }
    // Beyond the circle no root lies in range: the axis.
    EXPECT_EQ(mos::inverseLensPolynomial(lensPolynomial(getLensFov(type) / 2 + 5, type), type), 0.0);
}

// Compares the automatic derivatives with numeric ones for all 12 parameters and 3 residuals. A
// wrong derivative would not change the residuals, but could send the solvers the wrong way.
TEST(SeamRay, JetDerivativesAgreeWithCentralDifferences) {
    const float p0[2] = {1800.5f, 700.25f}, p1[2] = {130.0f, 1010.5f};
    const double fov = static_cast<float>(getLensFov(kLensCode & 0xff));
    std::unique_ptr<ceres::CostFunction> cost(
        mos::AutoStitcherCostFunction::create(p0, p1, kLensCode & 0xff, fov, 180.0, 0.0));
    // The order is fixed by the cost function: angles of lens 0 and lens 1, centres of lens 0 and
    // lens 1, then the two radii. The sizes below must follow it.
    double blocks[6][3] = {{0.6, -0.3, 0.4}, {-0.4, 0.5, -0.7}, {958.5, 961.2}, {962.1, 958.6}, {941.0}, {939.3}};
    const int sizes[6] = {3, 3, 2, 2, 1, 1};
    double* parameters[6];
    // The pointers lead into `blocks`, so a value changed there is seen by the next Evaluate
    // without copying.
    for (int b = 0; b < 6; ++b) parameters[b] = blocks[b];
    // Room for 3 residuals by at most 3 parameters, stored by residual. In a centre block,
    // residual 2 and parameter 1 are at 2 · 2 + 1 = 5.
    double residual[3], jacobians[6][9];
    double* jacobianPointers[6];
    for (int b = 0; b < 6; ++b) jacobianPointers[b] = jacobians[b];
    ASSERT_TRUE(cost->Evaluate(parameters, residual, jacobianPointers));
    for (int b = 0; b < 6; ++b)
        for (int j = 0; j < sizes[b]; ++j) {
            // A central difference is off by about h², and rounding adds roughly 1e-16 / h = 1e-10
            // for residuals near one; both stay well under the 1e-7 tolerance.
            const double h = 1e-6;
            double plus[3], minus[3];
            const double keep = blocks[b][j];
            blocks[b][j] = keep + h;
            cost->Evaluate(parameters, plus, nullptr);
            blocks[b][j] = keep - h;
            cost->Evaluate(parameters, minus, nullptr);
            // Puts the saved value back rather than adding h again, which could leave a rounding
            // error for the parameters that follow.
            blocks[b][j] = keep;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(jacobians[b][i * sizes[b] + j], (plus[i] - minus[i]) / (2 * h), 1e-7)
                    << "block " << b << " parameter " << j << " residual " << i;
        }
}

// Both solvers start from the displaced offset and see pairs made from the true one, so they have
// to arrive at the same known answer.
TEST(MarkerOptimizer, BothMethodsRecoverTheOffsetFromSeamPairs) {
    for (const bool leastSquares : {true, false}) {
        SCOPED_TRACE(leastSquares ? "least squares" : "Gauss-Newton");
        MarkerOptimizer optimizer;
        optimizer.setOffset(makeOffset(kStart0, kStart1));
        optimizer.setObservations(seamPairs(kTruth0, kTruth1));
        if (leastSquares) {
            optimizer.setFixedMask(0);
            optimizer.solveLeastSquares();
        } else {
            optimizer.refineGaussNewton();
        }
        LensOffset found;
        // Status 1 means the result was accepted; the offset is handed over through the argument.
        EXPECT_EQ(optimizer.takeOffset(found), 1);
        expectOffset(found, kTruth0, kTruth1, 0.05, 0.01);
    }
}

TEST(MarkerOptimizer, FixedMaskHoldsBlocks) {
    const LensOffset start = makeOffset(kStart0, kStart1);
    struct Case {
        int mask;
        bool centresMove;
    };
    // The masks are complements over seven bits: 0x75 is 1110101 and 0x0a is 0001010. With the
    // first the offset must stay exactly at the start, with the second it must reach the truth.
    // Both report 1, so holding blocks does not count as a failure.
    for (const Case c : {Case{0x75, false}, Case{0x0a, true}}) {
        MarkerOptimizer optimizer;
        optimizer.setOffset(start);
        optimizer.setObservations(seamPairs(kTruth0, kTruth1));
        optimizer.setFixedMask(c.mask);
        optimizer.solveLeastSquares();
        LensOffset found;
        EXPECT_EQ(optimizer.takeOffset(found), 1);
        if (c.centresMove)
            expectOffset(found, kTruth0, kTruth1, 0.05, 0.01);
        else
            EXPECT_EQ(text(found), text(start));
    }
}

TEST(MarkerOptimizer, AnglesMovedPastTheLimitRejectTheResult) {
    EXPECT_FALSE(MarkerOptimizer::movedPast(0.0, 10.0, 10.0));
    EXPECT_TRUE(MarkerOptimizer::movedPast(0.0, 10.000001, 10.0));
    EXPECT_FALSE(MarkerOptimizer::movedPast(1.5f, 9.5f, 8.0f));
    EXPECT_TRUE(MarkerOptimizer::movedPast(1.5f, 9.501f, 8.0f));

    struct Case {
        bool leastSquares;
        double move;
        int status;
    };
    // Half a degree on either side of each method's limit: 10 degrees for least squares, 8 for
    // Gauss-Newton.
    for (const Case c : {Case{true, 9.5, 1}, Case{true, 10.5, -1}, Case{false, 7.5, 1}, Case{false, 8.5, -1}}) {
        SCOPED_TRACE(::testing::Message() << (c.leastSquares ? "least squares " : "Gauss-Newton ") << c.move);
        Lens truth1 = kTruth1;
        // The start is the truth before this shift, so a correct solve moves lens 1's second angle
        // by exactly c.move and the others by nothing.
        truth1.angles[1] += c.move;
        MarkerOptimizer optimizer;
        optimizer.setOffset(makeOffset(kTruth0, kTruth1));
        optimizer.setObservations(seamPairs(kTruth0, truth1));
        LensOffset found;
        const vel_testing::Logged logged = vel_testing::CaptureLog([&] {
            if (c.leastSquares) {
                optimizer.setFixedMask(0);
                optimizer.solveLeastSquares();
            } else {
                optimizer.refineGaussNewton();
            }
        });
        EXPECT_EQ(optimizer.takeOffset(found), c.status);
        // Rejected or not, the solved values come back.
        expectOffset(found, kTruth0, truth1, 0.05, 0.01);
        // The message belongs to the least squares method alone; a rejected Gauss-Newton solve
        // must not print it.
        EXPECT_EQ(vel_testing::CountOf(logged.out, "euler bigger than:10\n"), c.leastSquares && c.status < 0 ? 1u : 0u);
    }
}

// Covers a solve that breaks down on its numbers and input that does not describe two lenses with
// matching lists. In either case the caller gets −1 and the offset it started with.
TEST(MarkerOptimizer, FailedSolvesAndInputOutsideTheLimitKeepTheStartingOffset) {
    const LensOffset start = makeOffset(kStart0, kStart1);
    const std::vector<std::vector<cv::Point2f>> pairs = seamPairs(kTruth0, kTruth1);
    std::vector<std::vector<cv::Point2f>> notANumber = pairs;
    // One pair in the middle is spoilt in both lists. The lists keep their length, so the count
    // checks pass and the bad value reaches the arithmetic.
    notANumber[0][3].x = std::nanf("");
    notANumber[1][3].y = std::nanf("");
    std::vector<std::vector<cv::Point2f>> shortList = pairs;
    shortList[1].pop_back();
    LensOffset infiniteRadius = start;
    // Lens 0's radius is infinite, and this case runs with mask 0x24 instead of 0.
    infiniteRadius.setLensCircles({961, 960}, {958, 961}, {INFINITY, 939});
    LensOffset oneLens;
    oneLens.setOffset("1_940_960_960_0_0_0_1920_1920_4_4");
    struct Case {
        const char* what;
        LensOffset offset;
        std::vector<std::vector<cv::Point2f>> observations;
        int mask;
    };
    const Case cases[] = {{"pair not a number", start, notANumber, 0},
                          {"infinite radius held", infiniteRadius, pairs, 0x24},
                          {"one list", start, {pairs[0]}, 0},
                          {"list 1 shorter", start, shortList, 0},
                          {"one lens", oneLens, pairs, 0}};
    for (const Case& c : cases)
        for (const bool leastSquares : {true, false}) {
            if (std::string(c.what) == "pair not a number" && leastSquares)
                continue;  // the solver stops at once and hands the start back
            SCOPED_TRACE(::testing::Message() << c.what << (leastSquares ? ", least squares" : ", Gauss-Newton"));
            MarkerOptimizer optimizer;
            optimizer.setOffset(c.offset);
            optimizer.setObservations(c.observations);
            optimizer.setFixedMask(c.mask);
            if (leastSquares)
                optimizer.solveLeastSquares();
            else
                optimizer.refineGaussNewton();
            // A fresh offset, so the match with the start shows that takeOffset filled it in
            // despite the rejection.
            LensOffset found;
            EXPECT_EQ(optimizer.takeOffset(found), -1);
            EXPECT_EQ(text(found), text(c.offset));
        }
}

// Without enough pairs there is nothing to solve: the offset comes back unchanged and rejected, so
// that no caller takes the starting offset for a calibration.
TEST(MarkerOptimizer, TooFewPairsAreRejectedAndLeaveTheOffset) {
    const LensOffset start = makeOffset(kStart0, kStart1);
    const std::vector<std::vector<cv::Point2f>> all = seamPairs(kTruth0, kTruth1);
    // Makes sure the resize below cuts the lists. On shorter lists it would append points at (0,
    // 0) and create false pairs.
    ASSERT_GE(all[0].size(), MarkerOptimizer::kMinimumPairs);
    std::vector<std::vector<cv::Point2f>> few = all;
    for (auto& list : few) list.resize(MarkerOptimizer::kMinimumPairs - 1);
    // Tries two empty lists and two lists exactly one pair below the minimum, the nearest count
    // that must still be refused.
    for (const auto& observations : {std::vector<std::vector<cv::Point2f>>{{}, {}}, few}) {
        for (const bool leastSquares : {true, false}) {
            SCOPED_TRACE(std::to_string(observations[0].size()) + (leastSquares ? " least squares" : " Gauss-Newton"));
            MarkerOptimizer optimizer;
            optimizer.setOffset(start);
            optimizer.setObservations(observations);
            if (leastSquares)
                optimizer.solveLeastSquares();
            else
                optimizer.refineGaussNewton();
            LensOffset found;
            EXPECT_EQ(optimizer.takeOffset(found), -1);
            EXPECT_EQ(text(found), text(start));
        }
    }
}

}  // namespace
}  // namespace vel
