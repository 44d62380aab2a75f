#pragma once

#include <array>
#include <vector>

namespace vel {

// Radial projection of each fisheye lens type: a direction θ degrees off the optical axis lands
// R · P(θ) / P(F / 2) pixels from the circle centre, with P(θ) = c0 + c1·θ + c2·θ² + c3·θ³ + c4·θ⁴,
// R the circle radius and F the lens type's field of view. A lens-type code selects its row by its
// low byte; the bits above (the camera type) are ignored.

// Empties `coefficients` and fills c0 .. c4.
void getDistortionCoeffs(std::vector<double>& coefficients, int lensType);
// Field of view in degrees.
double getLensFov(int lensType);
// P(x) in double; missing coefficients read as 0.
double evalLensPolynomial(double x, std::vector<double> coefficients);
double lensPolynomial(double angleDegrees, int lensType);
// The same polynomial with float coefficients and float arithmetic.
float lensPolynomialF(float angleDegrees, int lensType);
// lensPolynomialF of the angle narrowed to float.
double lensPolynomialD(double angleDegrees, int lensType);
// The angle in [0, F / 2] degrees at which P equals `value`, or -1 when there is none.
double inverseLensPolynomial(float value, int lensType);
// Pixels per radian such that the model reaches `radius` at half the field of view.
float lensFocalLength(int lensType, float radius);
// Clears `table`, then appends P at 0, step, 2·step, … (the angle accumulated in float) up to
// 20 degrees beyond half the field of view. A step that no longer advances the angle (zero,
// negative, not a number, or lost in the angle's rounding) ends the table where the angle stalls.
void buildRadiusTable(std::vector<float>& table, float step, int lensType);

namespace detail {
// q0 .. q3 with P(k·θ) − c0 = c1·k·θ·(q0 + q1·θ + q2·θ² + q3·θ³), θ in radians, k = 180 / π.
std::array<double, 4> normalizedLensPolynomial(int lensType);
}  // namespace detail

}  // namespace vel
