// The stabiliser and the footage filter driven the way the render core drives them, on a long
// synthetic trace of hand shake over a slow pan.
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gyrostab/FootageFilterBase_FIR.h"
#include "gyrostab/GyroStabilizer.h"
#include "motion/MotionGenerator.h"

using namespace vel::Stabilizer;
using vel_testing::MotionGenerator;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kNoAlignment = 5;  // the generator's samples are already in the stabiliser's axes

// Power of a rotation path above lowHz (up to highHz), from the rates between consecutive
// orientations: each rate bin is divided by (2 pi f)^2, which gives the power of the angle itself,
// so a constant pan adds nothing. Hann-windowed, summed over the three axes.
double BandPower(const std::vector<Eigen::Matrix3d>& viewToWorld, double dt, double lowHz, double highHz) {
    const size_t n = viewToWorld.size() - 1;
    std::vector<Eigen::Vector3d> rates(n);
    for (size_t k = 0; k < n; ++k) {
        const Eigen::AngleAxisd step(viewToWorld[k + 1] * viewToWorld[k].transpose());
        rates[k] = step.axis() * step.angle() / dt;
    }
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const Eigen::Vector3d& r : rates) mean += r / static_cast<double>(n);
    const double duration = n * dt;
    double power = 0;
    for (int bin = static_cast<int>(std::ceil(lowHz * duration)); bin <= static_cast<int>(highHz * duration); ++bin) {
        const double f = bin / duration;
        std::complex<double> sum[3];
        for (size_t k = 0; k < n; ++k) {
            const double w = 0.5 * (1 - std::cos(2 * kPi * k / n));
            const std::complex<double> e = std::polar(w, -2 * kPi * f * k * dt);
            for (int a = 0; a < 3; ++a) sum[a] += (rates[k][a] - mean[a]) * e;
        }
        const double weight = 1 / std::pow(2 * kPi * f, 2);
        for (int a = 0; a < 3; ++a) power += std::norm(sum[a]) * weight;
    }
    return power;
}

double Yaw(const Eigen::Vector3d& v) { return std::atan2(v.y(), v.x()); }

double Unwrap(double previous, double angle) {
    while (angle - previous > kPi) angle -= 2 * kPi;
    while (angle - previous < -kPi) angle += 2 * kPi;
    return angle;
}

}  // namespace

TEST(StabilisationTrace, RemovesHandShakeAndFollowsTheSlowPan) {
    vel_testing::MotionConfig config = vel_testing::HandShakeMotion(60.0, 1000);
    config.panRate = 10 * kPi / 180;
    config.panStart = 0;
    config.panEnd = 60;
    vel_testing::AddRealisticNoise(config);
    const MotionGenerator generator(config);
    std::vector<GyroSample> samples;
    for (const vel_testing::MotionSample& m : generator.Generate())
        samples.push_back(GyroSample::Make(m.accel, m.gyro, m.time));

    GyroStabilizer stabilizer(kNoAlignment, 8, 1);
    stabilizer.SetWindowSize(static_cast<int>(samples.size()));
    ASSERT_EQ(stabilizer.FeedSamples(samples, true, false), 0);

    // The footage filter reads the stabiliser once per interval over the batch, then smooths.
    const std::shared_ptr<vel::FootageFilterBase_FIR> footage = vel::FootageFilterBase_FIR::Create(0);
    const double interval = 0.05;
    footage->SetInterval(interval);
    for (double t = samples.front().Time(); t <= samples.back().Time(); t += interval) {
        Eigen::Quaterniond q;
        ASSERT_EQ(stabilizer.GetOrientation(q, t), 0);
        footage->AddSample(q, t);
    }
    footage->Smooth();

    // Frames at 100 per second: the raw camera, and the stabilised view turned by the footage filter.
    const double frame = 0.01;
    std::vector<Eigen::Matrix3d> raw;
    std::vector<Eigen::Matrix3d> stabilised;
    double trueYaw = 0;
    double estimateYaw = 0;
    double footageYaw = 0;
    double followError = 0;
    double offset = 0;
    for (double t = 0; t < 60.0; t += frame) {
        const Eigen::Matrix3d worldToSensor = generator.TrueOrientation(t);
        Eigen::Matrix3d estimate;
        ASSERT_EQ(stabilizer.GetOrientationMatrix(estimate, t), 0);
        Eigen::Matrix3d follow;
        footage->GetOrientationMatrix(follow, t);
        raw.push_back(worldToSensor.transpose());
        stabilised.push_back(worldToSensor.transpose() * estimate * follow);

        // Headings of the camera's x axis: true, as the stabiliser sees it, and as the footage filter
        // follows it (its matrix turns x onto minus the smoothed direction).
        trueYaw = Unwrap(trueYaw, Yaw(worldToSensor.transpose() * Eigen::Vector3d::UnitX()));
        estimateYaw = Unwrap(estimateYaw, Yaw(estimate.transpose() * Eigen::Vector3d::UnitX()));
        footageYaw = Unwrap(footageYaw, Yaw(-(follow * Eigen::Vector3d::UnitX())));
        if (raw.size() == 1) offset = footageYaw - estimateYaw;
        if (t > 1.0 && t < 59.0) followError = std::max(followError, std::abs(footageYaw - estimateYaw - offset));
    }

    const double rawPower = BandPower(raw, frame, 5.0, 40.0);
    const double stabilisedPower = BandPower(stabilised, frame, 5.0, 40.0);
    const double dropDb = 10 * std::log10(rawPower / stabilisedPower);
    const double toDeg = 180 / kPi;
    std::printf(
        "rotation above 5 Hz falls by %.1f dB; footage heading within %.2f deg of the stabilised heading, "
        "which ends %.2f deg off the true pan\n",
        dropDb, followError * toDeg, (estimateYaw - trueYaw) * toDeg);
    RecordProperty("shake_drop_db", std::to_string(dropDb));
    EXPECT_GE(dropDb, 20.0);

    // The view keeps the pan: the footage heading stays with the stabilised heading, and both turn
    // by the pan's 600 degrees, up to the heading drift of the uncorrected gyroscope bias
    // (0.0015 rad/s about the vertical, 5.2 degrees a minute).
    EXPECT_LT(followError * toDeg, 1.5);
    EXPECT_NEAR(trueYaw * toDeg, 600.0, 3.0);
    EXPECT_NEAR((footageYaw - offset) * toDeg, trueYaw * toDeg, 7.0);
}
