/*
 * Evaluates and inverts a quartic that maps the angle off a fisheye lens's axis to a radius, with
 * coefficients and field of view taken from a fixed table. Each function that takes a lens type
 * goes through one row lookup, so they agree on the row chosen and on the fallback for unknown
 * types. Angles are in degrees, except in the normalised polynomial and the focal length built on
 * it, which work in radians. The only state is the constant table, built on first use.
 */
#include "calibration/LensModel.h"

#include <cmath>

#include "calibration/PolynomialRoots.h"

namespace vel {

namespace {

// Coefficients run from the constant term up to the fourth power, for an angle in degrees; fov is
// the full angle, so callers halve it to get the largest angle off the axis.
struct LensRow {
    double c[5];
    double fov;
};

// Used for lens types beyond the table and for the table entries that have no row of their own.
constexpr LensRow kDefaultRow = {{0.0007, 0.0183, 8.474e-6, -5.955e-7, 1.014e-9}, 236};

// Some measured rows were stored as mantissa and power of ten; they are formed the same way here
// so the coefficients keep their exact double values.
double tenPower(double mantissa, int exponent) { return mantissa * std::pow(10.0, exponent); }

// The reference points to static storage, so callers may keep it.
const LensRow& rowOf(int lensType) {
    // The position in this list is the lens type, so rows must not be reordered or removed. The
    // array size is fixed at 33: a dropped row would still compile, shift the later ones and leave
    // a zero row at the end.
    static const LensRow kRows[33] = {
        kDefaultRow,
        {{-0.0004, 0.0192, tenPower(-7.897, -6), tenPower(-1.045, -7), tenPower(-2.494, -9)}, 220},
        {{-0.0004, 0.0192, tenPower(-7.897, -6), tenPower(-1.045, -7), tenPower(-2.494, -9)}, 210},
        {{0, 0.033707, 1.0995e-4, -3.4202e-6, 9.3345e-9}, 170},
        kDefaultRow,
        kDefaultRow,
        {{-0.0008, 0.018, -1.252e-5, -6.696e-8, -1.437e-9}, 211},
        kDefaultRow,
        {{-0.0025, 0.0169, tenPower(-3.679, -5), tenPower(6.7575, -7), tenPower(-4.1093, -9)}, 220},
        {{0.0026, 0.0171, tenPower(1.219, -5), tenPower(-2.7019, -7), tenPower(-9.5596, -10)}, 210},
        {{0, 0.0166, -1.1297e-5, 1.3325e-7, -2.015e-9}, 200.3},
        {{0, 0.0169, -1.8189e-5, 2.4828e-7, -2.6403e-9}, 214},
        {{-0.001, 0.0331, -1.6306e-5, 1.3047e-7, -3.2436e-9}, 200},
        {{-0.0028074, 0.024317, -5.045e-5, 1.1095e-6, -8.8568e-9}, 210},
        {{-0.00087373, 0.015051, -1.3445e-5, 2.2256e-7, -2.0802e-9}, 210},
        {{0, 0.018777, 1.3379e-5, -1.7029e-7, -3.38e-9}, 203},
        {{0, 0.018393, -2.1462e-5, 4.0165e-7, -3.7618e-9}, 210},
        {{-0.0028074, 0.024317, -5.045e-5, 1.1095e-6, -8.8568e-9}, 210},
        {{0, 0.031036, -8.0394e-6, -3.3297e-7, -2.9722e-9}, 191},
        {{0, 0.024134, -7.4557e-5, 2.0846e-6, -1.4576e-8}, 200},
        kDefaultRow,
        {{0.0007, 0.0183, 8.474e-6, -5.955e-7, 1.014e-9}, 190},
        {{0, 1, 2.68828e-4, 1.82414e-5, -1.54088e-7}, 208},
        {{0, 0.020237, 1.2379e-5, -6.4541e-7, -4.954e-10}, 205},
        {{0, 0.0256, -7.0571e-5, 2.2326e-6, -1.7215e-8}, 196},
        {{-0.001, 0.0331, -1.6306e-5, 1.3047e-7, -3.2436e-9}, 200},
        {{-0.0028074, 0.024317, -5.045e-5, 1.1095e-6, -8.8568e-9}, 210},
        {{0, 0.023693, -5.9584e-5, 1.8402e-6, -1.4809e-8}, 190},
        {{0, 0.018777, 1.3379e-5, -1.7029e-7, -3.38e-9}, 203},
        {{0, 0.024029, -6.86e-5, 2.0052e-6, -1.4266e-8}, 196},
        {{0, 0.019269, 6.4339e-6, 9.0452e-7, -9.2109e-9}, 190},
        {{0, 0.10392, 1.8477e-5, 3.6264e-8, -2.2362e-8}, 200},
        {{0, 1, -0.001663, 4.0685e-5, -3.4541e-7}, 210},
    };
    // The mask also turns a negative code into 0 .. 255, so the index is never negative. For
    // example 0x10B selects row 11, and a low byte of 33 or more takes the default row.
    const int id = lensType & 0xFF;
    return id <= 32 ? kRows[id] : kDefaultRow;
}

// Reads exactly five coefficients, so a caller's array must hold that many.
double evalRow(double x, const double* c) {
    const double x2 = x * x;
    const double x3 = x2 * x;
    const double x4 = x3 * x;
    double sum = c[1] * x + c[0];
    sum += c[2] * x2;
    sum += c[3] * x3;
    sum += c[4] * x4;
    return sum;
}

}  // namespace

void getDistortionCoeffs(std::vector<double>& coefficients, int lensType) {
    const LensRow& row = rowOf(lensType);
    coefficients.assign(row.c, row.c + 5);
}

double getLensFov(int lensType) { return rowOf(lensType).fov; }

// Taken by value so that resizing does not touch the caller's vector. Entries after the fifth are
// cut off; {1, 2} at x = 3 gives 7.
double evalLensPolynomial(double x, std::vector<double> coefficients) {
    coefficients.resize(5, 0.0);
    return evalRow(x, coefficients.data());
}

double lensPolynomial(double angleDegrees, int lensType) { return evalRow(angleDegrees, rowOf(lensType).c); }

// Each coefficient is narrowed before it is multiplied, so the result can differ from
// lensPolynomial in the last digits.
float lensPolynomialF(float x, int lensType) {
    const double* c = rowOf(lensType).c;
    const float x2 = x * x;
    const float x3 = x2 * x;
    const float x4 = x3 * x;
    float sum = static_cast<float>(c[1]) * x + static_cast<float>(c[0]);
    sum += static_cast<float>(c[2]) * x2;
    sum += static_cast<float>(c[3]) * x3;
    sum += static_cast<float>(c[4]) * x4;
    return sum;
}

// The return type is double, but the value has float precision only.
double lensPolynomialD(double angleDegrees, int lensType) {
    return lensPolynomialF(static_cast<float>(angleDegrees), lensType);
}

double inverseLensPolynomial(float value, int lensType) {
    const LensRow& row = rowOf(lensType);
    // Moving `value` into the constant term turns P(x) = value into a search for a root of P(x) -
    // value, limited to 0 .. half the field of view.
    const std::vector<double> quartic = {row.c[0] - static_cast<double>(value), row.c[1], row.c[2], row.c[3], row.c[4]};
    const std::complex<double> root = solvePolynomialRoots(quartic, 0, row.fov * 0.5);
    return root.real();
}

namespace detail {
// Puts k·θ in place of degrees and divides by c1·k·θ, so each power above the first keeps one
// factor k less than its degree. Row 22, with c1 = 1 and c2 = 2.68828e-4, gives q1 of about
// 0.0154. c1 must not be 0, which holds for each row; c0 is left out.
std::array<double, 4> normalizedLensPolynomial(int lensType) {
    const double* c = rowOf(lensType).c;
    constexpr double k = 57.29577951308232;
    return {1.0, c[2] * k / c[1], c[3] * k * k / c[1], c[4] * k * k * k / c[1]};
}
}  // namespace detail

float lensFocalLength(int lensType, float radius) {
    const std::array<double, 4> q = detail::normalizedLensPolynomial(lensType);
    // Dividing by 360 rather than 180 halves the field of view while converting it to radians.
    const double t = getLensFov(lensType) * 3.141592653589793 / 360;
    double power = 1;
    double sum = 0;
    for (double qi : q) {
        // The power is raised before it is used, so q0 goes with t, q1 with t² and so on, which
        // supplies the leading factor θ.
        power *= t;
        if (qi != 0) sum += qi * power;
    }
    return static_cast<float>(static_cast<double>(radius) / sum);
}

void buildRadiusTable(std::vector<float>& table, float step, int lensType) {
    table.clear();
    const LensRow& row = rowOf(lensType);
    const double* c = row.c;
    const float limit = static_cast<float>(row.fov * 0.5) + 20.0f;
    for (float theta = 0; theta <= limit;) {
        // The square is formed in float and the higher powers in double, so entries may differ
        // slightly from lensPolynomial.
        const double t2 = static_cast<double>(theta * theta);
        const double t3 = t2 * theta;
        const double t4 = t3 * theta;
        table.push_back(static_cast<float>(c[0] + c[1] * theta + c[2] * t2 + c[3] * t3 + c[4] * t4));
        // The check follows the push, so even a step of 0 leaves one entry, P(0).
        const float next = theta + step;
        // A zero, negative, NaN or vanishing step would never reach the limit.
        if (!(next > theta)) break;
        theta = next;
    }
}

}  // namespace vel
