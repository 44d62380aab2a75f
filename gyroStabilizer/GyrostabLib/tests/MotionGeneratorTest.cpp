/*
 * Checks generated motion traces against the generator's own orientation path and against the
 * noise settings put into it. One test integrates the noise-free rate over a shaking, panning and
 * turning trace, the other takes the mean and spread of noisy gyroscope readings on a still one.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "motion/MotionGenerator.h"

using vel_testing::MotionConfig;
using vel_testing::MotionGenerator;
using vel_testing::MotionSample;

// The generator's rates and readings agree with its own orientation path: integrating the
// noise-free gyroscope reproduces the truth, and the accelerometer is gravity in sensor axes.
TEST(MotionGenerator, RatesIntegrateToTheTruePath) {
    MotionConfig config = vel_testing::HandShakeMotion(4, 1000);
    config.panRate = 0.3;
    config.turnAngle = 2.0;
    config.turnStart = 1.5;
    const MotionGenerator gen(config);
    const std::vector<MotionSample> trace = gen.Generate();
    ASSERT_EQ(trace.size(), 4000u);
    Eigen::Matrix3d r = trace.front().worldToSensor;
    const int substeps = 20;
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
        const double t0 = trace[i].time;
        const double h = (trace[i + 1].time - t0) / substeps;
        for (int k = 0; k < substeps; ++k) {
            // Taking the rate in the middle of a substep makes the integration second order, so 20
            // substeps of 0.05 ms can stay under the 1e-6 limit.
            const Eigen::Vector3d w = gen.TrueRate(t0 + (k + 0.5) * h);
            // The matrix takes world to sensor axes, so a sensor rate w turns it by -w * h from
            // the left. A zero rate has no axis; a fixed one with a zero angle stands in.
            r = Eigen::AngleAxisd(w.norm() * h,
                                  w.norm() > 0 ? Eigen::Vector3d(-w.normalized()) : Eigen::Vector3d::UnitX())
                    .toRotationMatrix() *
                r;
        }
    }
    EXPECT_LT(MotionGenerator::AngleBetween(r, trace.back().worldToSensor), 1e-6);
    for (const MotionSample& s : trace)
        ASSERT_TRUE(s.accel.isApprox(s.worldToSensor * Eigen::Vector3d(0, 0, -1), 1e-12));
}

TEST(MotionGenerator, NoiseBiasAndRate) {
    MotionConfig config = vel_testing::StillMotion(10, 200);
    vel_testing::AddRealisticNoise(config);
    const std::vector<MotionSample> trace = MotionGenerator(config).Generate();
    ASSERT_EQ(trace.size(), 2000u);
    EXPECT_DOUBLE_EQ(trace[1].time - trace[0].time, 0.005);
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    double var = 0;
    for (const MotionSample& s : trace) mean += s.gyro;
    mean /= trace.size();
    // squaredNorm adds up three axes, so a third of it is the variance of one axis.
    for (const MotionSample& s : trace) var += (s.gyro - mean).squaredNorm() / 3;
    // The tolerance is relative: 0.3 of the smaller vector norm.
    EXPECT_TRUE(mean.isApprox(config.gyroBias, 0.3));
    EXPECT_NEAR(std::sqrt(var / trace.size()), config.gyroNoise, 0.0005);
    // A level camera at rest reads gravity straight down.
    MotionConfig level;
    level.duration = 0.01;
    EXPECT_TRUE(MotionGenerator(level).Generate().front().accel.isApprox(Eigen::Vector3d(0, 0, -1)));
}
