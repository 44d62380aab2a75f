#pragma once

#include <vector>

namespace vel {

// Fits θ·(1 + k1·θ² + k2·θ⁴ + k3·θ⁶ + k4·θ⁸) to θ·(q0 + q1·θ + q2·θ² + q3·θ³) (θ in radians, from
// the axis to half the field of view, sampled every 0.05 degree) by least squares, and writes
// 1, k1 .. k4. `polynomial` is q0 .. q3 of the lens model.
void fitFisheyeDistortion(const std::vector<float>& polynomial, std::vector<float>& distortion, float fovDegrees);
// The same from samples every 0.5 degree.
void fitFisheyeDistortionCoarse(const std::vector<float>& polynomial, std::vector<float>& distortion, float fovDegrees);

namespace detail {
// The fit with a given sample step; returns the number of samples.
int fitEvenDistortion(const std::vector<float>& polynomial, std::vector<float>& distortion, float fovDegrees,
                      double stepDegrees);
}  // namespace detail

}  // namespace vel
