#pragma once

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"

namespace vel {

// A lens's orientation from its offset angles in degrees: Ry(pitch + 90)·Rz(yaw)·Rx(roll).
cv::Matx33f lensRotationMatrix(float roll, float pitch, float yaw);
// The same from one lens of an offset (the identity's turn for a lens it lacks: all angles 0).
cv::Matx33f lensRotationMatrix(const LensOffset& offset, int lens);

// The offset angles of a lens orientation, from the Y-Z-X Euler decomposition (the first angle
// in [0, π]): pitch in [−90, 90], yaw and roll in [−180, 180] degrees.
void lensAnglesFromMatrix(const cv::Matx33f& m, float& roll, float& pitch, float& yaw);

// m·Rz(angle), angle in degrees.
cv::Matx33f turnedAboutZ(const cv::Matx33f& m, float angleDegrees);

// The matrix of a rotation vector (axis times angle in radians).
cv::Matx33f rotationVectorMatrix(const cv::Vec3f& v);
cv::Vec3f matrixRotationVector(const cv::Matx33f& m);

}  // namespace vel
