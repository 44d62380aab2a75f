#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

// Synthetic camera motion for tests and benchmarks.
//
// The path is given by Z-Y-X angles of the sensor in the world (yaw about world z, then pitch, then
// roll): body-to-world C(t) = Rz(yaw) * Ry(pitch) * Rx(roll). The true orientation reported is
// worldToSensor = C(t)^T, the convention of the gyro stabiliser's Kalman filters.
//
// Samples are in the stabiliser's aligned axes: the gyroscope is the body angular rate in sensor
// axes (rad/s) and the accelerometer is the direction of gravity in sensor axes, in g, so a level
// camera at rest reads (0, 0, -1); linear acceleration a (world, m/s^2) adds -a / 9.80665.
namespace vel_testing {

struct ShakeComponent {
    int axis = 0;          // 0 roll, 1 pitch, 2 yaw
    double amplitude = 0;  // radians
    double frequencyHz = 0;
    double phase = 0;  // radians
};

struct MotionConfig {
    double duration = 10.0;  // seconds
    double rateHz = 500.0;   // samples per second, 200 to 1000 in practice
    double startTime = 0.0;  // time of the first sample

    // Fixed tilt of the camera (radians).
    double roll0 = 0.0;
    double pitch0 = 0.0;
    double yaw0 = 0.0;

    // Slow pan about world z at panRate (rad/s) between panStart and panEnd.
    double panRate = 0.0;
    double panStart = 0.0;
    double panEnd = 1e9;

    // Hand shake: sinusoids on the angles.
    std::vector<ShakeComponent> shake;

    // Fast turn about world z by turnAngle (radians), a cosine-eased move over turnDuration.
    double turnAngle = 0.0;
    double turnStart = 0.0;
    double turnDuration = 0.5;

    // Linear shake of the camera position: amplitude (m) along world x and frequency.
    double linearAmplitude = 0.0;
    double linearFrequencyHz = 0.0;

    // Sensor errors: white noise standard deviations and constant biases.
    double gyroNoise = 0.0;   // rad/s
    double accelNoise = 0.0;  // g
    Eigen::Vector3d gyroBias = Eigen::Vector3d::Zero();
    Eigen::Vector3d accelBias = Eigen::Vector3d::Zero();
    double gravityG = 1.0;  // magnitude of gravity in g (1 at the earth's surface)
    uint32_t seed = 1;
};

struct MotionSample {
    double time = 0;
    Eigen::Vector3d gyro = Eigen::Vector3d::Zero();
    Eigen::Vector3d accel = Eigen::Vector3d::Zero();
    Eigen::Matrix3d worldToSensor = Eigen::Matrix3d::Identity();  // the truth
};

// Ready-made paths.
MotionConfig StillMotion(double duration, double rateHz);
MotionConfig SlowPanMotion(double duration, double rateHz);
// Hand shake at a few Hz (about 1 degree at 6 and 9 Hz) on all three axes.
MotionConfig HandShakeMotion(double duration, double rateHz);
// A 180 degree turn in half a second in the middle of the trace.
MotionConfig FastTurnMotion(double duration, double rateHz);
// Typical consumer sensor noise and a small gyroscope bias.
void AddRealisticNoise(MotionConfig& config);

class MotionGenerator {
public:
    explicit MotionGenerator(const MotionConfig& config);

    const MotionConfig& Config() const { return config_; }
    // The true world-to-sensor orientation at any time.
    Eigen::Matrix3d TrueOrientation(double t) const;
    // The true body rate in sensor axes and the true accelerometer reading, without sensor errors.
    Eigen::Vector3d TrueRate(double t) const;
    Eigen::Vector3d TrueAccel(double t) const;
    // All samples at the configured rate, with noise and bias.
    std::vector<MotionSample> Generate() const;

    // Angle between the true and the given gravity directions in sensor axes, in radians: the tilt
    // error of a world-to-sensor estimate, blind to heading.
    static double TiltError(const Eigen::Matrix3d& estimateWorldToSensor, const Eigen::Matrix3d& trueWorldToSensor);
    // Angle of the rotation between two orientations, in radians.
    static double AngleBetween(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b);

private:
    // Angles (roll, pitch, yaw) and their time derivatives.
    void Angles(double t, Eigen::Vector3d& angles, Eigen::Vector3d& rates) const;

    MotionConfig config_;
};

}  // namespace vel_testing
