#pragma once

#include <deque>

#include "gyrostab/OrientationAKF.h"

namespace vel {
namespace Stabilizer {

// The Kalman filter with a spin mode for fast-spinning footage: after a run of samples that look
// like a spin it integrates with a midpoint rule, adds more process noise and takes the normal of
// the plane the acceleration turns in as the measured up direction.
class OrientationAKFBulletTime : public OrientationAKF {
public:
    OrientationAKFBulletTime();
    ~OrientationAKFBulletTime() override;

    int UpdateGyro(const Eigen::Vector3d& rate, double time) override;
    int UpdateAccel(const Eigen::Vector3d& accel, double time) override;

    bool InSpinMode() const { return spinCount > spinThreshold; }

    std::deque<Eigen::Matrix3d> orientationHistory;
    std::deque<Eigen::Vector3d> accelHistory;
    int32_t historyLength = 10;
    int32_t spinCount = 0;
    int32_t spinThreshold = 15;
    int32_t invertAccel = 1;

private:
    int SpinPredict(const Eigen::Vector3d& rate, double time);
    int SpinCorrect(const Eigen::Vector3d& accel, double time);
    bool LooksLikeSpin(const Eigen::Vector3d& accel) const;
};

}  // namespace Stabilizer
}  // namespace vel
