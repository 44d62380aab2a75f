#include "gyrostab/OrientationAKF.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <Eigen/Geometry>
// GCC 12 reports a false "may be used uninitialized" inside Eigen's fixed-size Jacobi SVD.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <Eigen/SVD>

#include "gyrostab/RotationUtils.h"

namespace vel {
namespace Stabilizer {

namespace {

// Rotation vector (axis times angle) of the shortest rotation taking from onto to; zero when the
// angle is not positive.
// The angle is atan2(|from x to|, from . to), which needs neither vector normalised; the same turn
// as the shortest-arc quaternion's axis and angle, without building the quaternion. Nearly opposite
// vectors, whose axis the cross product no longer gives, still take the quaternion's choice.
Eigen::Vector3d RotationErrorVector(const Eigen::Vector3d& from, const Eigen::Vector3d& to) {
    const Eigen::Vector3d axis = from.cross(to);
    const double d = from.dot(to);
    if (d < 0 && d / std::sqrt(from.squaredNorm() * to.squaredNorm()) < -1 + 1e-12) {
        const Eigen::AngleAxisd aa(Eigen::Quaterniond::FromTwoVectors(from, to));
        if (aa.angle() > 0) return aa.angle() * aa.axis();
        return Eigen::Vector3d::Zero();
    }
    const double n = axis.norm();
    if (!(n > 0)) return Eigen::Vector3d::Zero();
    const double angle = std::atan2(n, d);
    if (!(angle > 0)) return Eigen::Vector3d::Zero();
    return axis * (angle / n);
}

// The inverse of a symmetric matrix whose singular values are taken a machine epsilon larger. With
// the measurement noise on its diagonal the matrix is far from singular, and the closed-form inverse
// agrees with the singular value decomposition to rounding at a fraction of its cost; the
// decomposition stays for matrices close to singular.
Eigen::Matrix3d RegularisedInverse(const Eigen::Matrix3d& m) {
    Eigen::Matrix3d inverse;
    bool invertible = false;
    double determinant = 0;
    m.computeInverseAndDetWithCheck(inverse, determinant, invertible, 1e-6);
    if (invertible) return inverse;
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Vector3d inverseSigma = (svd.singularValues().array() + 2.220446049250313e-16).inverse().matrix();
    return svd.matrixV() * inverseSigma.asDiagonal() * svd.matrixU().transpose();
}

}  // namespace

OrientationAKF::OrientationAKF() { OrientationAKF::Reset(); }

OrientationAKF::~OrientationAKF() = default;

int OrientationAKF::Reset() {
    IGyroFilterBase::Reset();
    rotationIncrement.setIdentity();
    errorCovariance.setIdentity();
    processNoise.setIdentity();
    accelNoise = 5.0 * Eigen::Matrix3d::Identity();
    headingNoise.setIdentity();
    jacobian.setZero();
    gain.setZero();
    innovation.setZero();
    measurement.setZero();
    correction.setZero();
    gyroBias.setZero();
    accelBias.setZero();
    intervalValid = false;
    meanInterval = 0;
    lastAccelTime = 0;
    lastGyroTime = 0;
    lastHeadingTime = 0;
    normChangeMean = 0;
    normPenaltyMean = 0;
    smoothedAccel.setZero();
    return 0;
}

bool OrientationAKF::IsReady() { return lastAccelTime != 0; }

int OrientationAKF::Update(const GyroSample& sample) {
    UpdateGyro(sample.Gyro(), sample.Time());
    UpdateAccel(sample.Accel(), sample.Time());
    return 0;
}

void OrientationAKF::UpdateIntervalStatistics(double interval) {
    if (intervalValid && !(meanInterval <= 0)) {
        ++intervalCount;
        meanInterval = 0.95 * meanInterval + (1.0 - 0.95) * interval;
    } else {
        meanInterval = interval;
        intervalCount = 1;
        intervalValid = true;
    }
}

void OrientationAKF::DetectStill(const Eigen::Vector3d& rate) {
    if ((rate.array().abs() > stillThreshold).any()) {
        stillCount = 0;
    } else {
        ++stillCount;
    }
}

int OrientationAKF::UpdateGyro(const Eigen::Vector3d& rawRate, double time) {
    const Eigen::Vector3d rate = rawRate - gyroBias;
    if (initialized) {
        const double dt = time - lastGyroTime;
        UpdateIntervalStatistics(std::abs(dt));
        if (!(std::abs(dt) >= kGapSeconds)) {
            DetectStill(rawRate);
            Eigen::Matrix3d step = Eigen::Matrix3d::Identity();
            if (stillCount < 15) {
                const Eigen::Vector3d& used = dt < 0 ? lastRate : rate;
                // A NaN angle gives the identity.
                step = RotationVectorToMatrix(-used * dt);
            }
            orientation = step * orientation;
            smoothedAccel = step * smoothedAccel;
            errorCovariance = step * errorCovariance * step.transpose() + dt * dt * processNoise;
        }
    }
    lastGyroTime = time;
    lastRate = rate;
    return 0;
}

double OrientationAKF::TrackNormChange(double norm) {
    normChangeMean = 0.15 * normChangeMean + 0.85 * std::abs(norm - lastAccelNorm);
    lastAccelNorm = norm;
    return normChangeMean;
}

int OrientationAKF::UpdateAccel(const Eigen::Vector3d& rawAccel, double time) {
    Eigen::Vector3d m = rawAccel - accelBias;
    Eigen::Vector3d& r = smoothedAccel;
    if (!initialized) {
        if (r.norm() < 0.001) {
            r = m;
        } else {
            r = (1.0 - smoothing) * m + smoothing * r;
        }
        orientation = RotationBetween(gravityRef, NormalizedOrZero(r));
        initialized = true;
        lastAccelTime = time;
        return 0;
    }

    const double dt = std::abs(time - lastAccelTime);
    smoothing = std::max(0.6, 1.0 - dt / (dt + timeConstant));
    // Few intervals seen yet: do not over-smooth.
    const double g = std::min(smoothing, 1.0 - 1.0 / (intervalCount + 1));
    if (r.norm() < 0.3) r = NormalizedOrZero(r);
    r = g * r + (1.0 - g) * m;
    m = r;

    const double x = m.norm();
    const double changeMean = TrackNormChange(x);
    const double p = std::min(30.0, 60.0 * std::abs(1.0 / x + x - 2.0));
    normPenaltyMean = 0.5 * p * p + 0.5 * normPenaltyMean;
    double q = changeMean / 0.2 * 5.0 + 1.5;
    if (!(q < 6.5)) q = 6.5;
    accelNoise = (normPenaltyMean + q) * (normPenaltyMean + q) * Eigen::Matrix3d::Identity();

    m = NormalizedOrZero(m);
    measurement = m;
    Correct(gravityRef, m, accelNoise, true, true);
    lastAccelTime = time;
    return 0;
}

void OrientationAKF::Correct(const Eigen::Vector3d& reference, const Eigen::Vector3d& measured,
                             const Eigen::Matrix3d& noise, bool stillRule, bool rotateSmoothedAccel) {
    const Eigen::Vector3d e = RotationErrorVector(orientation * reference, measured);
    innovation = e;

    // Measurement Jacobian by finite differences of the measurement function. The three small turns
    // never change: made once.
    static const std::array<Eigen::Matrix3d, 3> kNudges = {RotationVectorToMatrix(1e-7 * Eigen::Vector3d::Unit(0)),
                                                           RotationVectorToMatrix(1e-7 * Eigen::Vector3d::Unit(1)),
                                                           RotationVectorToMatrix(1e-7 * Eigen::Vector3d::Unit(2))};
    Eigen::Matrix3d jac;
    for (int i = 0; i < 3; ++i) {
        const Eigen::Matrix3d perturbed = kNudges[i] * orientation;
        jac.col(i) = (e - RotationErrorVector(perturbed * reference, measured)) * 1e7;
    }
    jacobian = jac;

    Eigen::Matrix3d& p = errorCovariance;
    const Eigen::Matrix3d s = jac * p * jac.transpose() + noise;
    const Eigen::Matrix3d sst = s * s.transpose();
    gain = p * jac.transpose() * s.transpose() * RegularisedInverse(sst);

    p = (Eigen::Matrix3d::Identity() - gain * jac) * p;

    correction = gain * e;
    Eigen::Matrix3d step = RotationVectorToMatrix(correction);
    // After a long still period the accelerometer no longer turns the estimate.
    if (stillRule && stillCount > 2000) step.setIdentity();
    orientation = step * orientation;
    if (rotateSmoothedAccel) smoothedAccel = step * smoothedAccel;
    p = step * p * step.transpose();
    rotationIncrement.setIdentity();
}

int OrientationAKF::UpdateHeading(const Eigen::Vector3d& direction, double time) {
    const Eigen::Vector3d v = NormalizedOrZero(direction);
    const Eigen::Vector3d z = orientation.col(2);
    const Eigen::Vector3d c = NormalizedOrZero(z.cross(NormalizedOrZero(v.cross(z))));
    measurement = c;
    if (lastHeadingTime != 0) Correct(headingRef, c, headingNoise, false, false);
    lastHeadingTime = time;
    return 0;
}

double OrientationAKF::GetTimeResolution() { return 0.6 * meanInterval + 1e-13; }

int OrientationAKF::Configure(const Eigen::Matrix3d& processNoiseMatrix, const Eigen::Vector3d& gyroBiasVector,
                              const Eigen::Vector3d& accelBiasVector) {
    Reset();
    gyroBias = gyroBiasVector;
    accelBias = accelBiasVector;
    processNoise = processNoiseMatrix.determinant() != 0 ? processNoiseMatrix : Eigen::Matrix3d::Identity();
    return 0;
}

}  // namespace Stabilizer
}  // namespace vel
