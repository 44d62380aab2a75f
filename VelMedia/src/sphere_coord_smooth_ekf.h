// Smooths a stream of directions on the sphere, one measurement per step. The estimate is always
// M·x: a fixed reference vector x (the first measurement) turned by an orientation M, which an
// extended Kalman filter corrects. Its state is the small rotation, applied on the left of M, that
// still separates the estimate from the measurements. The measurement noise shrinks quickly with
// the angle between estimate and measurement, so small deviations are smoothed strongly and large
// ones followed at once. One smoother serves one stream on one thread.
#pragma once

#include <Eigen/Core>

namespace vel {

class SphereCoordSmoothEKF {
public:
    SphereCoordSmoothEKF();

    // P = P + Q; the current estimate.
    virtual Eigen::Vector3d Predict();
    // Corrects the estimate with a measured direction. The first measurement becomes the reference
    // and is returned as it is. A measurement without direction (zero or not finite) is ignored
    // and the estimate returned unchanged.
    virtual Eigen::Vector3d Update(const Eigen::Vector3d& z);
    // One step: Predict, then Update(z).
    virtual Eigen::Vector3d Filter(const Eigen::Vector3d& z);
    // The rotation vector (axis times angle in radians) of the shortest turn from A·x to z.
    virtual Eigen::Vector3d Residual(const Eigen::Matrix3d& A, const Eigen::Vector3d& z);
    // Recomputes the noise factor k from the angle between the estimate and z, and returns it.
    virtual double AdaptNoise(const Eigen::Vector3d& z);
    // Declared after the operations above, so that their slots keep their order.
    virtual ~SphereCoordSmoothEKF() = default;

    // Q = q·I, R = diag(r·c, r·c, r).
    void SetNoise(double q, double r, double c);
    // The noise factor reaches 0.02 at a deviation of 2θ. An angle that is not positive and finite
    // would make every later estimate NaN: it is refused (false) and the old one kept.
    bool SetAngleScale(double theta);

    bool IsInitialised() const { return initialised_; }
    double GetAngleScale() const { return theta_; }
    double GetNoiseFactor() const { return k_; }
    const Eigen::Matrix3d& GetM() const { return M_; }
    const Eigen::Vector3d& GetX() const { return x_; }
    const Eigen::Matrix3d& GetP() const { return P_; }
    const Eigen::Matrix3d& GetQ() const { return Q_; }
    const Eigen::Matrix3d& GetR() const { return R_; }
    // Measurement Jacobian and gain of the last update.
    const Eigen::Matrix3d& GetH() const { return H_; }
    const Eigen::Matrix3d& GetK() const { return K_; }

    // The rotation matrix of a rotation vector; the zero vector gives I.
    static Eigen::Matrix3d RotationOf(const Eigen::Vector3d& rotationVector);

private:
    // Angle and unit axis of the shortest turn from the direction of v to that of z; angle 0 when
    // either has no direction.
    static void TurnBetween(const Eigen::Vector3d& v, const Eigen::Vector3d& z, double& angle, Eigen::Vector3d& axis);

    bool initialised_ = false;
    double theta_ = 0.392699081625;
    double k_ = 1.0;
    // Before the first measurement M = I and x = 0: the estimate is the zero vector.
    Eigen::Matrix3d M_ = Eigen::Matrix3d::Identity();
    Eigen::Vector3d x_ = Eigen::Vector3d::Zero();
    Eigen::Matrix3d P_ = 10.0 * Eigen::Matrix3d::Identity();
    Eigen::Matrix3d Q_;
    Eigen::Matrix3d R_;
    Eigen::Matrix3d H_ = Eigen::Matrix3d::Zero();
    Eigen::Matrix3d K_ = Eigen::Matrix3d::Zero();
};

}  // namespace vel
