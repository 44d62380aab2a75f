#pragma once

#include <memory>

#include "gyrostab/IGyroFilterBase.h"

namespace vel {

// Auxiliary object owned with the complementary filter; it holds nothing.
class Ahrs {};

namespace Stabilizer {

// Complementary filter on the gravity vector: the estimate in sensor axes is turned with the
// gyroscope and pulled 2 % of the way towards each accelerometer reading. Its orientation maps
// sensor axes into the world frame (the opposite of the Kalman filters).
class OrientationUKF : public IGyroFilterBase {
public:
    OrientationUKF();
    ~OrientationUKF() override;

    int Reset() override;
    bool IsReady() override;
    int Update(const GyroSample& sample) override;
    int UpdateGyro(const Eigen::Vector3d& rate, double time) override;
    int UpdateAccel(const Eigen::Vector3d& accel, double time) override;
    int UpdateHeading(const Eigen::Vector3d& direction, double time) override;
    // Returns the filter to not initialised; the arguments are not used.
    virtual int Configure(const Eigen::Matrix3d& processNoiseMatrix, const Eigen::Vector3d& gyroBiasVector,
                          const Eigen::Vector3d& accelBiasVector);

    std::shared_ptr<vel::Ahrs> ahrs;
    Eigen::Vector3d gravityEstimate = Eigen::Vector3d::Zero();
    double lastTime = 0;
    double blend = 0.98;

private:
    void AlignTo(const Eigen::Vector3d& accel);
};

}  // namespace Stabilizer
}  // namespace vel
