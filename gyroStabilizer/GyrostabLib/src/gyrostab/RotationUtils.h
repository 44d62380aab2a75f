#pragma once

#include <utility>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "gyrostab/GyroSample.h"

// Rotation helpers of the stabiliser. Matrices are column-major doubles, quaternions (x, y, z, w).
namespace vel {
namespace Stabilizer {

// Rotation by |r| radians about r / |r|; identity for a zero or NaN vector.
Eigen::Matrix3d RotationVectorToMatrix(const Eigen::Vector3d& r);
// Shortest rotation turning the direction of a into the direction of b.
Eigen::Matrix3d RotationBetween(const Eigen::Vector3d& a, const Eigen::Vector3d& b);
// M becomes M * Rz(angle), the angle in degrees taken modulo 360.
void RotateMatrixAboutZ(double angleDeg, Eigen::Matrix3d& m);
// Rz(yaw - pi), optionally times Ry(pi/2 - acos(z)), for the normalised direction v.
Eigen::Matrix3d YawPitchMatrix(const Eigen::Vector3d& v, bool withPitch);
// Spherical interpolation of unit directions with single-precision weights; not renormalised.
Eigen::Vector3d DirectionSlerp(const Eigen::Vector3d& a, const Eigen::Vector3d& b, double t);

Eigen::Quaterniond RotationVectorToQuaternion(const Eigen::Vector3d& r);
// v holds the quaternion's vector part on entry and the rotation vector on return.
void QuaternionToRotationVector(const Eigen::Quaterniond& q, Eigen::Vector3d& v);
// Quaternion of r and its derivative with respect to r (rows w, x, y, z).
std::pair<Eigen::Quaterniond, Eigen::Matrix<double, 4, 3>> RotationVectorToQuaternionJacobian(const Eigen::Vector3d& r);
Eigen::Matrix3d SkewMatrix(const Eigen::Vector3d& v);
Eigen::Matrix3d YawPitchFrameOfMatrix(const Eigen::Matrix3d& m);
Eigen::Matrix3d AlignToYawPitchFrame(const Eigen::Matrix3d& m);
Eigen::Matrix3d HeadingFrame(const Eigen::Matrix3d& m, const Eigen::Vector3d& v);
Eigen::Matrix3d FrameFromTwoVectors(const Eigen::Vector3d& a, const Eigen::Vector3d& v);
Eigen::Matrix3d AxisMatrixForCode(int code);
Eigen::Matrix3d InitialOrientationFromSample(const GyroSample& s, int axisCode);
void SubtractArmOffset(Eigen::Vector3d& p, const Eigen::Vector3d& o, const Eigen::Quaterniond& q, int code);
void CycleStateAxes(Eigen::Vector3d& v, Eigen::Vector3d& w, Eigen::Matrix3d& a, Eigen::Matrix3d& b, int flag);

// Turns v by the unit quaternion q.
Eigen::Vector3d RotateByQuaternion(const Eigen::Quaterniond& q, const Eigen::Vector3d& v);
// v / |v|, or v itself when it is zero.
Eigen::Vector3d NormalizedOrZero(const Eigen::Vector3d& v);

}  // namespace Stabilizer
}  // namespace vel
