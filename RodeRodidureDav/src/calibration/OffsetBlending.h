#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vel {

// A's circles blended toward B's (B's counted at A's lens-0 width) and lens 1's rotation slerped
// by t, as A's text rebuilt; t ≤ 0 gives A, t ≥ 1 gives B, untouched. A is also returned
// untouched when A or B is not two lenses or more, B has fewer lenses or a lens-0 width of 0.
std::string interpolateOffset(std::string a, std::string b, float t);
// Turns both lenses of a two-lens offset by half the turn between their images of −Y. A text
// that is not two lenses or more stays as it is.
void balanceOffsetRotations(std::string& text);

// Turns every camera of a rig of rotation vectors by the one rotation that takes −X onto the sum
// of the cameras' images of −X.
void levelLensRotations(std::vector<cv::Vec3f>& rig);
// The same for the first six cameras, summing the transposed images; fewer than six is left alone.
void levelSixLensRotations(std::vector<cv::Vec3f>& rig);
// Multiplies each of the first N target matrices (N the reference's size) by the N-th root of the
// product of the changes target_i·reference_iᵀ. An empty reference or a shorter target is left alone.
void applyMeanRotationChange(const std::vector<cv::Mat>& reference, std::vector<cv::Mat>& target);
// The matrix of a rotation vector, row by row into nine floats.
void rotationVectorToMatrix(const cv::Vec3f& v, float* out);

}  // namespace vel
