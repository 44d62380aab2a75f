#pragma once

#include <memory>

#include <Eigen/Core>

#include "gyrostab/GyroSample.h"

namespace vel {
namespace Stabilizer {

// Orientation filter: turns inertial samples into one orientation per sample. Not thread-safe; the
// owner serialises every call and every read of the public state.
class IGyroFilterBase {
public:
    IGyroFilterBase();
    virtual ~IGyroFilterBase();

    // Clears initialized and makes the orientation the identity. Returns 0.
    virtual int Reset();
    virtual bool IsReady() = 0;
    // Writes Exp(-lastRate * dt) * orientation into out, leaving the filter unchanged. Returns 0.
    virtual int PredictOrientation(double dt, Eigen::Matrix3d& out);
    virtual int Update(const GyroSample& sample) = 0;
    virtual int UpdateGyro(const Eigen::Vector3d& rate, double time) = 0;
    virtual int UpdateAccel(const Eigen::Vector3d& accel, double time) = 0;
    virtual int UpdateHeading(const Eigen::Vector3d& direction, double time) = 0;
    virtual double GetTimeResolution();

    bool initialized = false;
    // A vector is in range when every component is strictly below this in absolute value.
    double rateLimit = 32.0;
    Eigen::Vector3d gravityRef{0, 0, -1};
    Eigen::Vector3d headingRef{0, 1, 0};
    Eigen::Matrix3d orientation = Eigen::Matrix3d::Identity();
    // Zero until the first gyroscope step, so an early prediction is the current orientation.
    Eigen::Vector3d lastRate = Eigen::Vector3d::Zero();

protected:
    bool InRange(const Eigen::Vector3d& v) const;
};

// Makes the filter for a type code and mode; empty for mode 1 with types 0 to 5.
std::shared_ptr<IGyroFilterBase> CreateGyroFilter(int type, int mode);

}  // namespace Stabilizer
}  // namespace vel
