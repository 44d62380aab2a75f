/*
 * Switches the Kalman filter between its ordinary path and a path for fast spins, according to how
 * many accelerometer readings in a row looked like a spin. Each reading is tested only after it
 * has been used, so the count decides how the next samples are handled. The test relies on
 * lastRate, so the gyroscope sample has to go in before the accelerometer reading of the same
 * instant.
 */
#include "gyrostab/OrientationAKFBulletTime.h"

#include <algorithm>
#include <cmath>

#include "gyrostab/RotationUtils.h"

namespace vel {
namespace Stabilizer {

OrientationAKFBulletTime::OrientationAKFBulletTime() { OrientationAKF::Reset(); }

OrientationAKFBulletTime::~OrientationAKFBulletTime() = default;

int OrientationAKFBulletTime::UpdateGyro(const Eigen::Vector3d& rate, double time) {
    if (InSpinMode()) return SpinPredict(rate, time);
    return OrientationAKF::UpdateGyro(rate, time);
}

int OrientationAKFBulletTime::SpinPredict(const Eigen::Vector3d& rate, double time) {
    if (lastGyroTime > 0) {
        const double dt = time - lastGyroTime;
        // Repeated or backward times are refused before the state changes, so lastRate still
        // belongs to lastGyroTime.
        if (dt <= 0) return -1;
        UpdateIntervalStatistics(dt);
        DetectStill(rate);
        Eigen::Matrix3d step = Eigen::Matrix3d::Identity();
        if (stillCount < 15) {
            // Midpoint rule: half a step at the old rate, then half at the new one.
            const Eigen::Vector3d halfOld = -0.5 * dt * lastRate;
            const Eigen::Vector3d halfNew = -0.5 * dt * rate;
            if (!std::isnan(halfOld.norm()) && !std::isnan(halfNew.norm())) {
                // Steps compose on the left, so the older half turn stands on the right and acts
                // first.
                step = RotationVectorToMatrix(halfNew) * RotationVectorToMatrix(halfOld);
            }
        }
        const double noiseScale = InRange(rate) ? 50.0 : 1.0;
        orientation = step * orientation;
        smoothedAccel = step * smoothedAccel;
        errorCovariance = step * errorCovariance * step.transpose() + noiseScale * dt * dt * processNoise;
    }
    // The spin mode subtracts no bias.
    lastGyroTime = time;
    lastRate = rate;
    return 0;
}

bool OrientationAKFBulletTime::LooksLikeSpin(const Eigen::Vector3d& a) const {
    const double eps = 1.1920928955078125e-7;
    const double az = std::abs(a.z());
    // A centripetal radius (from acceleration and rate) under 3.5 m, acceleration mostly along z.
    return az > 1.0 && az / (lastRate.x() * lastRate.x() + lastRate.y() * lastRate.y() + eps) < 0.3567787971457696 &&
           std::sqrt(a.x() * a.x() + a.y() * a.y()) / (az + eps) < 0.25;
}

int OrientationAKFBulletTime::UpdateAccel(const Eigen::Vector3d& accel, double time) {
    int result;
    if (InSpinMode()) {
        // The history stores the reading unnegated, so negating it here flips the sign of the
        // plane normal in SpinCorrect.
        result = SpinCorrect(invertAccel > 0 ? Eigen::Vector3d(-accel) : accel, time);
    } else {
        result = OrientationAKF::UpdateAccel(accel, time);
    }
    // One reading that fails the test restarts the count; with the threshold at 15, spin mode
    // needs 16 in a row.
    spinCount = LooksLikeSpin(accel) ? spinCount + 1 : 0;
    accelHistory.push_back(accel);
    orientationHistory.push_back(orientation);
    if (static_cast<int>(accelHistory.size()) > historyLength) {
        accelHistory.pop_front();
        orientationHistory.pop_front();
    }
    return result;
}

int OrientationAKFBulletTime::SpinCorrect(const Eigen::Vector3d& accel, double time) {
    // The acceleration of about ten samples ago, in the current sensor axes.
    Eigen::Vector3d then = accel;
    // The transpose takes the old reading back to world axes and orientation brings it into the
    // current sensor axes, so the sensor's own turn does not mix into the normal.
    if (!accelHistory.empty()) then = orientation * orientationHistory.front().transpose() * accelHistory.front();
    Eigen::Vector3d m = NormalizedOrZero(then.cross(accel));

    const double dt = time - lastAccelTime;
    if (dt <= 0) return -1;
    smoothing = 1.0 - dt / (dt + timeConstant);
    if (InRange(accel)) smoothedAccel = (1.0 - smoothing) * m + smoothing * smoothedAccel;
    m = smoothedAccel;

    const double x = m.norm();
    const double changeMean = TrackNormChange(x);
    // Zero at length 1 and growing both ways: x = 0.8 gives 60 * 0.05 = 3.
    const double p = std::min(8.0, 60.0 * std::abs(1.0 / x + x - 2.0));
    double q = changeMean / 0.2 * 70.0 + 20.5;
    // The negated comparison also turns a NaN into the cap.
    if (!(q < 90.5)) q = 90.5;
    accelNoise = (p * p + q) * (p * p + q) * Eigen::Matrix3d::Identity();

    m = NormalizedOrZero(m);
    measurement = m;
    Correct(gravityRef, m, accelNoise, false, false);
    lastAccelTime = time;
    return 0;
}

}  // namespace Stabilizer
}  // namespace vel
