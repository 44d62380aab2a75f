/*
 * Each Filter step first widens the covariance P by Q and then turns M towards the new
 * measurement. Update takes the turn still missing as a rotation vector, scales R by a factor that
 * depends on its angle, and finds the measurement Jacobian by finite differences. The resulting
 * gain corrects M and P together. Residual and AdaptNoise both read the current M, so Update calls
 * them before it changes M.
 */
#include "sphere_coord_smooth_ekf.h"

#include <cmath>

#include <Eigen/Geometry>
#include <Eigen/SVD>

namespace vel {
namespace {

constexpr double kJacobianStep = 1e-7;
// Added to every singular value before it is inverted: 2^-52.
constexpr double kEpsilon = 2.220446049250313e-16;

// The square of a tiny vector can underflow: a length of 1e-200 squares to 0 and counts as no
// direction.
bool HasDirection(const Eigen::Vector3d& v) { return v.allFinite() && v.squaredNorm() > 0.0; }

}  // namespace

SphereCoordSmoothEKF::SphereCoordSmoothEKF() { SetNoise(0.5, 40.0, 1.0); }

void SphereCoordSmoothEKF::SetNoise(double q, double r, double c) {
    Q_ = q * Eigen::Matrix3d::Identity();
    R_ = Eigen::Vector3d(r * c, r * c, r).asDiagonal();
}

bool SphereCoordSmoothEKF::SetAngleScale(double theta) {
    if (!(std::isfinite(theta) && theta > 0.0)) return false;
    theta_ = theta;
    return true;
}

Eigen::Matrix3d SphereCoordSmoothEKF::RotationOf(const Eigen::Vector3d& rotationVector) {
    const double angle = rotationVector.norm();
    if (angle == 0.0) return Eigen::Matrix3d::Identity();
    return Eigen::AngleAxisd(angle, rotationVector / angle).toRotationMatrix();
}

void SphereCoordSmoothEKF::TurnBetween(const Eigen::Vector3d& v, const Eigen::Vector3d& z, double& angle,
                                       Eigen::Vector3d& axis) {
    if (!HasDirection(v) || !HasDirection(z)) {
        angle = 0.0;
        axis = Eigen::Vector3d::UnitX();
        return;
    }
    Eigen::Quaterniond q;
    // The inputs need not have unit length. For exactly opposite vectors the axis is not unique,
    // and Eigen picks a perpendicular one.
    q.setFromTwoVectors(v, z);
    const Eigen::AngleAxisd turn(q);
    angle = turn.angle();
    axis = turn.axis();
}

Eigen::Vector3d SphereCoordSmoothEKF::Predict() {
    P_ += Q_;
    return M_ * x_;
}

Eigen::Vector3d SphereCoordSmoothEKF::Residual(const Eigen::Matrix3d& A, const Eigen::Vector3d& z) {
    double angle = 0.0;
    Eigen::Vector3d axis;
    TurnBetween(A * x_, z, angle, axis);
    return angle > 0.0 ? Eigen::Vector3d(angle * axis) : Eigen::Vector3d::Zero();
}

double SphereCoordSmoothEKF::AdaptNoise(const Eigen::Vector3d& z) {
    double alpha = 0.0;
    Eigen::Vector3d axis;
    TurnBetween(M_ * x_, z, alpha, axis);
    // Equals 0.02^((alpha / 2θ)^1.2): 1 at alpha = 0, about 0.18 at alpha = θ and 0.02 at alpha =
    // 2θ.
    k_ = std::pow(10.0, std::log10(0.02) * std::pow(alpha, 1.2) / std::pow(2.0 * theta_, 1.2));
    return k_;
}

Eigen::Vector3d SphereCoordSmoothEKF::Update(const Eigen::Vector3d& z) {
    // In a Filter step Predict has already added Q, so P grows even when the measurement is
    // ignored.
    if (!HasDirection(z)) return M_ * x_;
    if (!initialised_) {
        initialised_ = true;
        // Stored with its length, which later estimates keep because M only rotates.
        x_ = z;
        M_ = Eigen::Matrix3d::Identity();
        return M_ * x_;
    }
    const Eigen::Vector3d y = Residual(M_, z);
    const double k = AdaptNoise(z);
    for (int j = 0; j < 3; ++j) {
        const Eigen::Matrix3d Rj = RotationOf(kJacobianStep * Eigen::Vector3d::Unit(j));
        // Taking y minus the disturbed residual makes the sign positive: a small turn towards z
        // shortens the residual, so K·y turns the estimate towards z.
        H_.col(j) = (y - Residual(Rj * M_, z)) / kJacobianStep;
    }
    const Eigen::Matrix3d S = H_ * P_ * H_.transpose() + k * R_;
    // K = P·Hᵀ·Sᵀ·(S·Sᵀ)⁺, which is P·Hᵀ·S⁻¹ for a regular S and stays finite for a singular one.
    const Eigen::Matrix3d SSt = S * S.transpose();
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(SSt, Eigen::ComputeFullU | Eigen::ComputeFullV);
    // GCC 12 cannot see through JacobiSVD that the decomposition fills every singular value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    const Eigen::Vector3d inverted = (svd.singularValues().array() + kEpsilon).inverse().matrix();
#pragma GCC diagnostic pop
    // A singular value of 0 becomes 2^52 here instead of infinity.
    const Eigen::Matrix3d pseudoInverse = svd.matrixV() * inverted.asDiagonal() * svd.matrixU().transpose();
    K_ = P_ * H_.transpose() * S.transpose() * pseudoInverse;
    P_ = (Eigen::Matrix3d::Identity() - K_ * H_) * P_;
    const Eigen::Matrix3d correction = RotationOf(K_ * y);
    M_ = correction * M_;
    // The error rotation is applied on the left of M, so its covariance has to turn with the
    // correction.
    P_ = correction * P_ * correction.transpose();
    return M_ * x_;
}

Eigen::Vector3d SphereCoordSmoothEKF::Filter(const Eigen::Vector3d& z) {
    Predict();
    return Update(z);
}

}  // namespace vel
