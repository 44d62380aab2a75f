/*
 * Converts between lens angles in degrees, 3x3 matrices and rotation vectors. Building a matrix
 * multiplies in the Y, Z and X turns in that order and reading the angles back decomposes in the
 * same order, so the two must change together.
 */
#include "calibration/LensRotation.h"

#include <Eigen/Geometry>
#include <opencv2/calib3d.hpp>

#include "calibration/Geometry.h"

namespace vel {

cv::Matx33f lensRotationMatrix(float roll, float pitch, float yaw) {
    cv::Matx33f m = cv::Matx33f::eye();
    rotateMatY(pitch + 90, m.val);
    rotateMatZ(yaw, m.val);
    rotateMatX(roll, m.val);
    return m;
}

cv::Matx33f lensRotationMatrix(const LensOffset& offset, int lens) {
    float roll = 0, pitch = 0, yaw = 0;
    offset.getLensRotation(roll, pitch, yaw, lens);
    return lensRotationMatrix(roll, pitch, yaw);
}

void lensAnglesFromMatrix(const cv::Matx33f& m, float& roll, float& pitch, float& yaw) {
    Eigen::Matrix3f e;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e(i, j) = m(i, j);
    // Axes 1, 2, 0 are Y, Z, X, the build order. A lens with pitch 0 is built with a 90 degree Y
    // turn, so a[0] comes back as π/2 and the subtraction restores 0.
    const Eigen::Vector3f a = e.eulerAngles(1, 2, 0);
    const float pi = 3.1415927f;
    pitch = a[0] * 180.0f / pi - 90.0f;
    yaw = a[1] * 180.0f / pi;
    roll = a[2] * 180.0f / pi;
}

cv::Matx33f turnedAboutZ(const cv::Matx33f& m, float angleDegrees) {
    cv::Matx33f out = m;
    rotateMatZ(angleDegrees, out.val);
    return out;
}

namespace {

// cv::Rodrigues in either direction, the result in single precision.
template <class Out, class In>
Out rodrigues(const In& in) {
    cv::Mat m;
    cv::Rodrigues(cv::Mat(in), m);
    Out out;
    // The destination header wraps out.val with the right size and type, so convertTo fills it in
    // place instead of allocating.
    m.convertTo(cv::Mat(Out::rows, Out::cols, CV_32F, out.val), CV_32F);
    return out;
}

}  // namespace

cv::Matx33f rotationVectorMatrix(const cv::Vec3f& v) { return rodrigues<cv::Matx33f>(v); }

cv::Vec3f matrixRotationVector(const cv::Matx33f& m) { return rodrigues<cv::Vec3f>(m); }

}  // namespace vel
