/*
 * Solves a quartic in closed form and returns the first root, in a fixed order, whose real part
 * lies in a given range. A resolvent cubic is solved first, one of its roots splits the quartic
 * into two quadratics, and their roots are tried in turn.
 */
#include "calibration/PolynomialRoots.h"

#include <cmath>

namespace vel {

namespace {

using Complex = std::complex<double>;

double norm2(const Complex& z) { return z.real() * z.real() + z.imag() * z.imag(); }

// Power by repeated squaring from 1, so w³ of a cube root of unity is 1 only up to rounding,
// which decides between the two near-equal branches the same way every time.
Complex power(Complex base, int n) {
    Complex result(1, 0);
    while (n) {
        if (n & 1) result *= base;
        n >>= 1;
        if (n) base *= base;
    }
    return result;
}

}  // namespace

// Coefficients run from the constant term up, and absent ones count as 0. The leading one, a, must
// not be 0, since every root is divided by 4a.
std::complex<double> solvePolynomialRoots(const std::vector<double>& coefficients, double lo, double hi) {
    auto coeff = [&](size_t i) { return i < coefficients.size() ? coefficients[i] : 0.0; };
    const double a = coeff(4), b = coeff(3), c = coeff(2), d = coeff(1), e = coeff(0);
    constexpr double kEightThirds = 2.6666666666666665;
    constexpr double kSixteenThirds = 5.333333333333333;
    constexpr double kThird = 0.3333333333333333;

    const double p0 = (12 * a * e + c * c - 3 * b * d) / 9;
    const double p1 = (2 * c * c * c + 27 * a * d * d + 27 * b * b * e - 72 * a * c * e - 9 * b * c * d) / 54;
    const double disc = p1 * p1 - p0 * p0 * p0;
    const Complex s = disc >= 0 ? Complex(std::sqrt(disc), 0) : Complex(0, std::sqrt(-disc));
    // The larger of the two candidates avoids cancellation between p1 and s. When s is imaginary
    // the norms tie and p1 - s is taken.
    const Complex u = norm2(p1 + s) > norm2(p1 - s) ? p1 + s : p1 - s;
    // Zero and positive reals skip the logarithm, which has no value at 0. The other branch gives
    // the principal root: -8 yields 1 + 1.732i, not -2.
    const Complex q =
        (u.imag() == 0 && u.real() >= 0) ? Complex(std::pow(u.real(), kThird), 0) : std::exp(std::log(u) * kThird);
    // (p1 + s)(p1 - s) equals p0³, so the matching cube root is p0 / q.
    const Complex t = norm2(q) != 0 ? Complex(p0) / q : Complex(0);

    const Complex omega(-0.5, std::sqrt(3.0) * 0.5);
    const Complex x1 = q + power(omega, 3) * t;
    const Complex x2 = omega * q + power(omega, 2) * t;
    const double bb = b * b;
    const Complex r1 = std::sqrt(bb - kEightThirds * a * c + 4 * a * x1);
    const Complex r2 = std::sqrt(bb - kEightThirds * a * c + 4 * a * x2);
    // r divides below, so the larger candidate is used to stay away from 0.
    const bool second = norm2(r2) > norm2(r1);
    const Complex x = second ? x2 : x1;
    const Complex r = second ? r2 : r1;

    Complex base, qq;
    if (norm2(r) != 0) {
        base = 2 * bb - kSixteenThirds * a * c - 4 * a * x;
        qq = Complex(8 * a * b * c - 16 * a * a * d - 2 * bb * b) / r;
    } else {
        base = bb - kEightThirds * a * c;
        qq = 0;
    }

    // Counter 6 .. 2: tau = (-1)^p, sigma = (-1)^(p div 2); the fifth repeats the first.
    static const int kSigma[5] = {-1, +1, +1, -1, -1};
    // For x⁴ - 5x² + 4, r is 6, base 4 and qq 0, so the roots are tried as -1, 1, 2, -2. A range
    // of 0 to 3 returns 1.
    static const int kTau[5] = {+1, -1, +1, -1, +1};
    for (int k = 0; k < 5; ++k) {
        const double sigma = kSigma[k], tau = kTau[k];
        const Complex root = (tau * std::sqrt(base + sigma * qq) - b + sigma * r) / (4 * a);
        const double re = root.real();
        // Only the real part is tested, so a complex root can be returned and the caller must look
        // at the imaginary part.
        if (lo <= re && re <= hi) return root;
    }
    // Stands for no root in range; it is distinguishable from a real result only if the range
    // excludes -1.
    return Complex(-1, 0);
}

}  // namespace vel
