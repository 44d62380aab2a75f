#pragma once

#include <complex>
#include <vector>

namespace vel {

// A root of a4·x⁴ + a3·x³ + a2·x² + a1·x + a0 (coefficients a0 .. a4, lowest degree first) whose
// real part lies in [lo, hi], from the closed-form quartic solution; -1 + 0i when none does.
// The root may be complex: callers read the real part. Missing coefficients read as 0.
std::complex<double> solvePolynomialRoots(const std::vector<double>& coefficients, double lo, double hi);

}  // namespace vel
