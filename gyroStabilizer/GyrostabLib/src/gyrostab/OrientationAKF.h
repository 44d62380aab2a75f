#pragma once

#include "gyrostab/IGyroFilterBase.h"

namespace vel {
namespace Stabilizer {

// Error-state Kalman filter on the rotation group: the gyroscope predicts, the direction of the
// low-passed accelerometer corrects the tilt. The accelerometer noise adapts to how far the
// acceleration is from 1 g, integration pauses while the camera lies still, and after a long still
// period the accelerometer no longer turns the estimate.
class OrientationAKF : public IGyroFilterBase {
public:
    // Gyroscope samples this far apart or more are a gap: the orientation is held across, not turned.
    static constexpr double kGapSeconds = 0.5;

    OrientationAKF();
    ~OrientationAKF() override;

    int Reset() override;
    bool IsReady() override;
    int Update(const GyroSample& sample) override;
    int UpdateGyro(const Eigen::Vector3d& rate, double time) override;
    int UpdateAccel(const Eigen::Vector3d& accel, double time) override;
    int UpdateHeading(const Eigen::Vector3d& direction, double time) override;
    double GetTimeResolution() override;
    // Resets, stores both biases and takes processNoise when it is not singular.
    virtual int Configure(const Eigen::Matrix3d& processNoiseMatrix, const Eigen::Vector3d& gyroBiasVector,
                          const Eigen::Vector3d& accelBiasVector);

    Eigen::Matrix3d rotationIncrement = Eigen::Matrix3d::Identity();
    Eigen::Matrix3d errorCovariance = Eigen::Matrix3d::Identity();
    Eigen::Matrix3d processNoise = Eigen::Matrix3d::Identity();
    Eigen::Matrix3d accelNoise = 5.0 * Eigen::Matrix3d::Identity();
    Eigen::Matrix3d headingNoise = Eigen::Matrix3d::Identity();
    Eigen::Matrix3d jacobian = Eigen::Matrix3d::Zero();
    Eigen::Matrix3d gain = Eigen::Matrix3d::Zero();
    Eigen::Vector3d innovation = Eigen::Vector3d::Zero();
    Eigen::Vector3d measurement = Eigen::Vector3d::Zero();
    Eigen::Vector3d correction = Eigen::Vector3d::Zero();
    Eigen::Vector3d gyroBias = Eigen::Vector3d::Zero();
    Eigen::Vector3d accelBias = Eigen::Vector3d::Zero();
    bool intervalValid = false;
    double meanInterval = 0;
    double lastAccelTime = 0;
    double lastGyroTime = 0;
    double lastHeadingTime = 0;
    double lastAccelNorm = 0.98;
    double normChangeMean = 0;
    double normPenaltyMean = 0;
    int32_t intervalCount = 0;
    Eigen::Vector3d smoothedAccel = Eigen::Vector3d::Zero();
    double smoothing = 0.98;
    const double timeConstant = 0.2122065907891938;  // 1 / (2 pi * 0.75 Hz)
    const double stillThreshold = 0.05;
    int32_t stillCount = 0;

protected:
    void UpdateIntervalStatistics(double interval);
    // Counts consecutive samples with no rate component above stillThreshold.
    void DetectStill(const Eigen::Vector3d& rate);
    // Kalman correction of orientation so that orientation * reference points along the unit
    // direction measured; stillRule stops the turn after a long still period.
    void Correct(const Eigen::Vector3d& reference, const Eigen::Vector3d& measured, const Eigen::Matrix3d& noise,
                 bool stillRule, bool rotateSmoothedAccel);
    // Keeps the running mean of the acceleration magnitude's change; returns it.
    double TrackNormChange(double norm);
};

}  // namespace Stabilizer
}  // namespace vel
