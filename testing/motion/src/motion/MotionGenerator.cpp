/*
 * Makes synthetic gyro and accelerometer samples from motion given as formulas, so the exact
 * orientation is known at each instant. The preset functions fill a MotionConfig, and
 * AddRealisticNoise can be put on top. Angles evaluates roll, pitch and yaw with their
 * derivatives, and the True* methods turn these into orientation, body rate and acceleration.
 * Generate samples them at a fixed rate and adds bias and noise to the readings only, leaving
 * worldToSensor exact. TiltError and AngleBetween then measure an estimate against that truth, in
 * radians.
 */
#include "motion/MotionGenerator.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace vel_testing {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStandardGravity = 9.80665;

double DegToRad(double d) { return d * kPi / 180.0; }

}  // namespace

// The base of the other presets. The small fixed tilt spreads gravity over all three axes instead
// of z alone.
MotionConfig StillMotion(double duration, double rateHz) {
    MotionConfig c;
    c.duration = duration;
    c.rateHz = rateHz;
    c.roll0 = DegToRad(3.0);
    c.pitch0 = DegToRad(-5.0);
    return c;
}

MotionConfig SlowPanMotion(double duration, double rateHz) {
    MotionConfig c = StillMotion(duration, rateHz);
    c.panRate = DegToRad(10.0);
    c.panStart = 0.0;
    c.panEnd = duration;
    return c;
}

MotionConfig HandShakeMotion(double duration, double rateHz) {
    MotionConfig c = StillMotion(duration, rateHz);
    // Axis, amplitude, frequency in Hz, phase. Roll gets two frequencies, 6 and 11 Hz, so its
    // shake is no plain sine.
    c.shake = {{0, DegToRad(1.0), 6.0, 0.3},
               {1, DegToRad(1.2), 7.5, 1.1},
               {2, DegToRad(0.8), 9.0, 2.0},
               {0, DegToRad(0.5), 11.0, 0.7}};
    return c;
}

MotionConfig FastTurnMotion(double duration, double rateHz) {
    MotionConfig c = StillMotion(duration, rateHz);
    c.turnAngle = kPi;
    // Centres the half turn: with a duration of 10 s it runs from 4.75 to 5.25 s and peaks at
    // about 565 deg/s.
    c.turnStart = duration / 2 - 0.25;
    c.turnDuration = 0.5;
    return c;
}

void AddRealisticNoise(MotionConfig& config) {
    config.gyroNoise = 0.005;  // about 0.3 deg/s per sample
    config.accelNoise = 0.01;  // 10 mg
    config.gyroBias = Eigen::Vector3d(0.002, -0.001, 0.0015);
    config.accelBias = Eigen::Vector3d(0.003, -0.002, 0.001);
}

MotionGenerator::MotionGenerator(const MotionConfig& config) : config_(config) {}

// Each term added to angles needs its time derivative added to rates; otherwise the gyro readings
// would contradict the true orientation. Index 0 is roll, 1 pitch, 2 yaw.
void MotionGenerator::Angles(double t, Eigen::Vector3d& angles, Eigen::Vector3d& rates) const {
    angles = Eigen::Vector3d(config_.roll0, config_.pitch0, config_.yaw0);
    rates.setZero();

    if (config_.panRate != 0 && t > config_.panStart) {
        // The angle reached at panEnd is held: 10 deg/s from 0 to 4 s gives 40 degrees at 6 s,
        // with rate 0.
        const double end = std::min(t, config_.panEnd);
        angles.z() += config_.panRate * (end - config_.panStart);
        if (t < config_.panEnd) rates.z() += config_.panRate;
    }

    if (config_.turnAngle != 0 && t > config_.turnStart) {
        const double u = (t - config_.turnStart) / config_.turnDuration;
        if (u >= 1) {
            angles.z() += config_.turnAngle;
        } else {
            // A half cosine starts and stops with zero rate, so the gyro signal does not jump. A
            // quarter of the way in time, a 180 degree turn has covered about 26 degrees.
            angles.z() += config_.turnAngle * 0.5 * (1 - std::cos(kPi * u));
            rates.z() += config_.turnAngle * 0.5 * kPi / config_.turnDuration * std::sin(kPi * u);
        }
    }

    for (const ShakeComponent& s : config_.shake) {
        const double w = 2 * kPi * s.frequencyHz;
        angles[s.axis] += s.amplitude * std::sin(w * t + s.phase);
        rates[s.axis] += s.amplitude * w * std::cos(w * t + s.phase);
    }
}

Eigen::Matrix3d MotionGenerator::TrueOrientation(double t) const {
    Eigen::Vector3d a;
    Eigen::Vector3d r;
    Angles(t, a, r);
    const Eigen::Matrix3d bodyToWorld =
        (Eigen::AngleAxisd(a.z(), Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(a.y(), Eigen::Vector3d::UnitY()) *
         Eigen::AngleAxisd(a.x(), Eigen::Vector3d::UnitX()))
            .toRotationMatrix();
    // The transpose of a rotation is its inverse, which gives world to body.
    return bodyToWorld.transpose();
}

Eigen::Vector3d MotionGenerator::TrueRate(double t) const {
    Eigen::Vector3d a;
    Eigen::Vector3d d;
    Angles(t, a, d);
    // Angle derivatives are not body rates once the sensor is tilted: a yaw of 10 deg/s at roll 3
    // and pitch -5 degrees reads about (0.87, 0.52, 9.95).
    const double sr = std::sin(a.x()), cr = std::cos(a.x());
    const double sp = std::sin(a.y()), cp = std::cos(a.y());
    // Body rate of Z-Y-X angles.
    return Eigen::Vector3d(d.x() - d.z() * sp, d.y() * cr + d.z() * cp * sr, -d.y() * sr + d.z() * cp * cr);
}

Eigen::Vector3d MotionGenerator::TrueAccel(double t) const {
    Eigen::Vector3d linear = Eigen::Vector3d::Zero();
    if (config_.linearAmplitude != 0) {
        const double w = 2 * kPi * config_.linearFrequencyHz;
        // Second derivative of the position linearAmplitude * sin(w * t), along world x.
        linear.x() = -config_.linearAmplitude * w * w * std::sin(w * t);
    }
    // In g, with gravity pointing down and motion subtracted from it. At rest with gravityG 1, the
    // StillMotion tilt reads about (-0.087, -0.052, -0.995).
    const Eigen::Vector3d world = config_.gravityG * Eigen::Vector3d(0, 0, -1) - linear / kStandardGravity;
    return TrueOrientation(t) * world;
}

std::vector<MotionSample> MotionGenerator::Generate() const {
    // Rounded because a product such as 0.29 * 100 lands just below 29 and would lose a sample
    // when cut. The end is exclusive: 2 s at 200 Hz ends at 1.995 s after the start.
    const size_t count = static_cast<size_t>(std::llround(config_.duration * config_.rateHz));
    std::vector<MotionSample> out(count);
    std::mt19937 rng(config_.seed);
    // normal_distribution requires a deviation above 0; the 1.0 is never drawn from, as the loop
    // skips noise that is off.
    std::normal_distribution<double> gyroNoise(0.0, config_.gyroNoise > 0 ? config_.gyroNoise : 1.0);
    std::normal_distribution<double> accelNoise(0.0, config_.accelNoise > 0 ? config_.accelNoise : 1.0);
    for (size_t i = 0; i < count; ++i) {
        MotionSample& s = out[i];
        // Computed from the index, so rounding does not add up. The start time also shifts the
        // motion, whose pan and turn times are absolute.
        s.time = config_.startTime + static_cast<double>(i) / config_.rateHz;
        s.worldToSensor = TrueOrientation(s.time);
        s.gyro = TrueRate(s.time) + config_.gyroBias;
        s.accel = TrueAccel(s.time) + config_.accelBias;
        for (int k = 0; k < 3; ++k) {
            // Both sensors draw from one generator, so switching one noise off changes the other's
            // values for the same seed.
            if (config_.gyroNoise > 0) s.gyro[k] += gyroNoise(rng);
            if (config_.accelNoise > 0) s.accel[k] += accelNoise(rng);
        }
    }
    return out;
}

// Compares only where down points, so a pure yaw error gives 0.
double MotionGenerator::TiltError(const Eigen::Matrix3d& estimate, const Eigen::Matrix3d& truth) {
    const Eigen::Vector3d down(0, 0, -1);
    const double c = (estimate * down).normalized().dot((truth * down).normalized());
    // Rounding can push the dot product just past 1, where acos gives NaN.
    return std::acos(std::max(-1.0, std::min(1.0, c)));
}

double MotionGenerator::AngleBetween(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b) {
    // The angle of the rotation leading from b to a: yaws of 10 and 30 degrees differ by 20
    // degrees, whichever comes first.
    return Eigen::AngleAxisd(a * b.transpose()).angle();
}

}  // namespace vel_testing
