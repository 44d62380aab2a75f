/*
 * Checks the lens model from its tables upwards: field of view and polynomial coefficients per
 * lens type, evaluation in double and float, the inverse through a quartic root solver, the focal
 * length and a precomputed radius table. Angles passed to the polynomial are in degrees, and
 * coefficients run from the constant term to the fourth power. Many expectations are computed from
 * the coefficient rows themselves, so an error in a row is caught by the table tests and not by
 * the later ones. Both the inverse and the root solver report "no result" as -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "calibration/LensModel.h"
#include "calibration/PolynomialRoots.h"

namespace {

// The vector starts with two wrong entries, so coefficients that were appended and not replaced
// would show up in every comparison.
std::vector<double> Coeffs(int lensType) {
    std::vector<double> c = {9, 9};
    vel::getDistortionCoeffs(c, lensType);
    return c;
}

const std::vector<double> kDefaultCoeffs = {0.0007, 0.0183, 8.474e-6, -5.955e-7, 1.014e-9};

TEST(LensModelTest, FieldOfViewGroups) {
    for (int id : {2, 9, 13, 14, 16, 17, 26, 32}) EXPECT_EQ(210.0, vel::getLensFov(id)) << id;
    // Only the low byte of the id counts: 1028 is 4 * 256 + 4 and reads as type 4, while -256 has
    // a low byte of 0.
    for (int id : {0, 4, 5, 7, 20, 33, 200, 255, 1028, -256}) EXPECT_EQ(236.0, vel::getLensFov(id)) << id;
    EXPECT_EQ(190.0, vel::getLensFov(21));
    EXPECT_EQ(200.3, vel::getLensFov(10));
    EXPECT_EQ(203.0, vel::getLensFov(15));
    EXPECT_EQ(210.0, vel::getLensFov(269));  // camera type 1, lens id 13
}

TEST(LensModelTest, CoefficientRowsFollowTheLowByte) {
    // Type 21 has a field of view of its own, 190 degrees, but shares the default coefficients, so
    // the two tables cannot be grouped alike.
    for (int id : {0, 4, 5, 7, 20, 21, 33, 255, 1028}) EXPECT_EQ(kDefaultCoeffs, Coeffs(id)) << id;
    EXPECT_EQ(Coeffs(13), Coeffs(269));
    EXPECT_EQ(5u, Coeffs(22).size());
    EXPECT_EQ(1.0, Coeffs(22)[1]);
    EXPECT_EQ(1.0, Coeffs(32)[1]);
    EXPECT_EQ(-0.001663, Coeffs(32)[2]);
}

TEST(LensModelTest, PowerOfTenEntriesAreFormedWithPow) {
    // index is the power of the angle the coefficient belongs to.
    struct Entry {
        int id, index;
        double mantissa;
        int exponent;
    };
    const Entry entries[] = {
        {1, 2, -7.897, -6}, {1, 3, -1.045, -7},  {1, 4, -2.494, -9},   {2, 2, -7.897, -6},
        {2, 4, -2.494, -9}, {8, 2, -3.679, -5},  {8, 3, 6.7575, -7},   {8, 4, -4.1093, -9},
        {9, 2, 1.219, -5},  {9, 3, -2.7019, -7}, {9, 4, -9.5596, -10},
    };
    // The comparison is exact. A product such as -7.897 * pow(10, -6) may differ in its last bit
    // from the literal -7.897e-6, so rewriting the table with literals can fail here.
    for (const Entry& e : entries)
        EXPECT_EQ(e.mantissa * std::pow(10.0, e.exponent), Coeffs(e.id)[e.index]) << e.id << " c" << e.index;
    EXPECT_EQ(-0.0004, Coeffs(1)[0]);
    EXPECT_EQ(0.0026, Coeffs(9)[0]);
}

TEST(LensModelTest, PolynomialFamilyAgreesToFloatPrecision) {
    for (int id : {0, 3, 13, 22, 32})
        for (double angle : {0.0, 12.5, 60.0, 105.0, 118.0}) {
            const double exact = vel::lensPolynomial(angle, id);
            EXPECT_EQ(exact, vel::evalLensPolynomial(angle, Coeffs(id)));
            // Relative to the value above 1 and an absolute 1e-5 below it, so that results near 0
            // are not held to an impossible precision.
            const double tolerance = 1e-5 * std::max(1.0, std::fabs(exact));
            EXPECT_NEAR(exact, vel::lensPolynomialF(static_cast<float>(angle), id), tolerance);
            // The D variant returns a double but is the float result widened, so it must equal
            // lensPolynomialF exactly and not the double evaluation.
            EXPECT_EQ(static_cast<double>(vel::lensPolynomialF(static_cast<float>(angle), id)),
                      vel::lensPolynomialD(angle, id));
        }
    EXPECT_DOUBLE_EQ(0.0007 + 0.0183 * 2, vel::evalLensPolynomial(2, {0.0007, 0.0183}));  // missing terms are 0
}

TEST(LensModelTest, QuarticRootsInRange) {
    // A root of -1 stands for "nothing found in the range" as well as for input that has no
    // fourth-power term.
    struct Case {
        std::vector<double> a;  // a0 .. a4
        double lo, hi;
        std::complex<double> root;
    };
    const Case cases[] = {
        {{24, -50, 35, -10, 1}, 0, 10, 2},  // (x-1)(x-2)(x-3)(x-4): the first candidate is 2
        {{24, -50, 35, -10, 1}, 2.5, 3.5, 3},
        {{24, -50, 35, -10, 1}, 5, 6, -1},
        {{6, -7, -3, 3, 1}, 0, 2, 1},                               // (x-1)²(x+2)(x+3)
        {{1, 0, 0, 0, 1}, 0, 1, {std::sqrt(0.5), std::sqrt(0.5)}},  // x⁴ + 1: a complex root
        {{1, 2, 3, 4, 0}, -100, 100, -1},                           // not a quartic
    };
    for (const Case& c : cases) {
        // The result depends on the order in which candidates are tried: between 0 and 10 all four
        // roots of the first polynomial fit, and 2 is expected, not the smallest. For x⁴ + 1 a
        // complex root is accepted because its real part, about 0.707, lies in the range.
        const std::complex<double> root = vel::solvePolynomialRoots(c.a, c.lo, c.hi);
        // The double root of the fourth case is found to about the square root of the precision.
        EXPECT_NEAR(c.root.real(), root.real(), 1e-7) << c.lo << " " << c.hi;
        // Complex roots come in conjugate pairs and either one will do, so the sign of the
        // imaginary part is ignored.
        EXPECT_NEAR(c.root.imag(), std::fabs(root.imag()), 1e-7) << c.lo << " " << c.hi;
    }
}

TEST(LensModelTest, InverseOfLens13At80DegreesIsExact) {
    std::vector<double> a = Coeffs(13);
    // Moving P(80) to the left side turns "which angle has this radius" into a root search: P(x) -
    // P(80) is 0 at x = 80. The upper limit 105 is half of this lens's 210 degrees.
    a[0] -= vel::lensPolynomial(80, 13);
    EXPECT_NEAR(80.0, vel::solvePolynomialRoots(a, 0, 105).real(), 1e-12);
}

TEST(LensModelTest, InverseLensPolynomial) {
    for (int id : {0, 3, 12, 13, 21, 22, 32}) {
        // Just inside the edge: the value is rounded to float and must not land beyond F / 2.
        const double edge = vel::getLensFov(id) * 0.5 - 0.01;
        // Angle to radius and back. For type 21 the edge is 190 / 2 - 0.01 = 94.99 degrees; the
        // tolerance leaves room for the radius being passed as a float.
        EXPECT_NEAR(edge, vel::inverseLensPolynomial(static_cast<float>(vel::lensPolynomial(edge, id)), id), 1e-3)
            << id;
        EXPECT_NEAR(40.0, vel::inverseLensPolynomial(static_cast<float>(vel::lensPolynomial(40, id)), id), 1e-3) << id;
    }
    EXPECT_EQ(-1.0, vel::inverseLensPolynomial(-0.01f, 3));  // below P(0) = 0
    EXPECT_EQ(-1.0, vel::inverseLensPolynomial(1e6f, 13));   // beyond the circle
    // Every comparison with NaN is false, so a range check written only as "too small or too
    // large" would let it through.
    EXPECT_EQ(-1.0, vel::inverseLensPolynomial(std::nanf(""), 13));
}

TEST(LensModelTest, FocalLengthReachesTheRadiusAtHalfTheFieldOfView) {
    EXPECT_EQ(0.0f, vel::lensFocalLength(13, 0));
    // The focal length grows in proportion to the circle radius.
    EXPECT_FLOAT_EQ(2 * vel::lensFocalLength(13, 750), vel::lensFocalLength(13, 1500));
    for (int id : {0, 13, 22}) {
        const double f = vel::lensFocalLength(id, 750);
        // Half the field of view in radians: the division by 360 is by 180 for the unit and by 2
        // for the half. For type 13 that is 105 degrees, about 1.833.
        const double t = vel::getLensFov(id) * M_PI / 360;
        const double c1 = Coeffs(id)[1];
        const double c0 = Coeffs(id)[0];
        // f·t·(q0 + q1·t + …) is the model's radius without its constant term.
        const double model = 750 * 1.0;
        // The linear coefficient is per degree; times 180 / π it is per radian, matching t. After
        // the division the polynomial starts with a slope of 1, so the focal length alone sets the
        // scale.
        const double normalised = (vel::lensPolynomial(t * 180 / M_PI, id) - c0) / (c1 * 180 / M_PI);
        EXPECT_NEAR(model, f * normalised, 1e-3) << id;
    }
}

TEST(LensModelTest, RadiusTableLengthsFollowTheFloatStep) {
    struct Case {
        int lensType;
        size_t entries;
    };
    // The lengths are exact and depend on the angle growing by repeated float addition; computing
    // it as index times step could change them. For type 13, 34715 steps of 0.0036 reach nominally
    // 124.97 degrees, well past the 105 at the edge of the lens.
    for (const Case& c : {Case{13, 34716}, Case{0, 38326}, Case{12, 33327}}) {
        // Five old entries that must be gone afterwards: entry 0 is checked to be the value at
        // angle 0, the constant term.
        std::vector<float> table(5, 42.0f);
        vel::buildRadiusTable(table, 0.0036f, c.lensType);
        EXPECT_EQ(c.entries, table.size()) << c.lensType;
        EXPECT_FLOAT_EQ(static_cast<float>(Coeffs(c.lensType)[0]), table[0]);
        // The accumulated float angle drifts by a few thousandths of a degree over 10000 steps.
        EXPECT_NEAR(vel::lensPolynomial(10000 * 0.0036, c.lensType), table[10000], 2e-4);
    }
}

TEST(LensModelTest, RadiusTableEndsAtAStepThatDoesNotAdvance) {
    std::vector<float> table;
    // With a step of 0, below 0 or NaN the angle would never reach its upper limit, and the table
    // would grow until memory ran out. Only the entry for angle 0 is expected.
    for (float step : {0.0f, -1.0f, std::nanf("")}) {
        vel::buildRadiusTable(table, step, 13);
        EXPECT_EQ(1u, table.size()) << step;
    }
}

}  // namespace
