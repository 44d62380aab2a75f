/*
 * Checks the orientation filters behind IGyroFilterBase, from single steps with exact expected
 * values to whole noisy traces measured against a known path. Samples are fed in time order, since
 * the filters integrate the gyroscope over the interval from the previous sample, and the first
 * sample only aligns the orientation to gravity. Many tests read or set the filters' public state
 * directly to isolate one rule, such as still detection, gap handling or spin mode. The synthetic
 * traces come from MotionGenerator, whose true orientation is the reference for the tilt and
 * heading errors.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gyrostab/IGyroFilterBase.h"
#include "gyrostab/OrientationAKF.h"
#include "gyrostab/OrientationAKFBulletTime.h"
#include "gyrostab/OrientationUKF.h"
#include "gyrostab/RotationUtils.h"
#include "motion/MotionGenerator.h"

using namespace vel::Stabilizer;
using vel_testing::MotionConfig;
using vel_testing::MotionGenerator;
using vel_testing::MotionSample;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRadToDeg = 180.0 / kPi;

GyroSample ToGyroSample(const MotionSample& m) { return GyroSample::Make(m.accel, m.gyro, m.time); }

// By default the sample is a level sensor at rest, reading 1 g along -z with no rotation.
GyroSample Still(double t, const Eigen::Vector3d& accel = Eigen::Vector3d(0, 0, -1),
                 const Eigen::Vector3d& gyro = Eigen::Vector3d::Zero()) {
    // Acceleration comes before rate; both are plain vectors, so swapping them would still
    // compile.
    return GyroSample::Make(accel, gyro, t);
}

// Root mean square of the tilt error in degrees, from skipSeconds on.
double TiltRmsDeg(IGyroFilterBase& filter, const std::vector<MotionSample>& trace, double skipSeconds) {
    double sum = 0;
    int count = 0;
    for (const MotionSample& m : trace) {
        // The filter also gets the samples that are not scored, because it needs them to settle.
        filter.Update(ToGyroSample(m));
        if (m.time - trace.front().time < skipSeconds) continue;
        const double e = MotionGenerator::TiltError(filter.orientation, m.worldToSensor) * kRadToDeg;
        sum += e * e;
        ++count;
    }
    // If skipSeconds covers the whole trace this is 0 / 0, a NaN, which fails an EXPECT_LT on the
    // result.
    return std::sqrt(sum / count);
}

}  // namespace

TEST(GyroFilterFactory, BuildsTheFilterOfTheTable) {
    struct Row {
        int type;
        int mode;
        const char* kind;
    };
    // In mode 1 the type selects the filter, and types 0, 3 and 5 yield a null pointer. In the
    // rows with mode 0 or 2 the result is the bullet-time filter whatever the type, even for type
    // 3.
    const Row rows[] = {{-1, 1, "akf"},   {0, 1, "none"},   {3, 1, "none"},  {5, 1, "none"},
                        {6, 1, "akf"},    {7, 1, "ukf"},    {8, 1, "akf"},   {9, 1, "akf"},
                        {6, 0, "bullet"}, {7, 2, "bullet"}, {3, 0, "bullet"}};
    for (const Row& row : rows) {
        const std::shared_ptr<IGyroFilterBase> f = CreateGyroFilter(row.type, row.mode);
        // The bullet-time cast comes first so that such a filter is not reported as a plain "akf"
        // if it can be cast to that as well.
        const std::string kind = !f                                                       ? "none"
                                 : std::dynamic_pointer_cast<OrientationAKFBulletTime>(f) ? "bullet"
                                 : std::dynamic_pointer_cast<OrientationAKF>(f)           ? "akf"
                                 : std::dynamic_pointer_cast<OrientationUKF>(f)           ? "ukf"
                                                                                          : "other";
        EXPECT_EQ(kind, row.kind) << row.type << "/" << row.mode;
    }
}

TEST(GyroFilterBase, PredictionAndTimeResolution) {
    OrientationUKF ukf;
    ukf.Reset();
    EXPECT_EQ(ukf.GetTimeResolution(), 0.001);
    EXPECT_EQ(ukf.lastRate, Eigen::Vector3d::Zero());

    OrientationAKF akf;
    akf.orientation = RotationVectorToMatrix(Eigen::Vector3d(0.1, 0.2, 0.3));
    Eigen::Matrix3d out;
    // Before any gyroscope step the rate is zero: the prediction is the orientation itself.
    EXPECT_EQ(akf.PredictOrientation(0.5, out), 0);
    EXPECT_EQ(out, akf.orientation);
    // Setting the rate by hand tests the prediction apart from the gyroscope step. Looking 0.1 s
    // ahead at 1 rad/s turns the world-to-sensor matrix by -0.1 rad, and looking 0 s ahead must
    // return it bit for bit.
    akf.lastRate = Eigen::Vector3d(0, 0, 1);
    akf.PredictOrientation(0.0, out);
    EXPECT_EQ(out, akf.orientation);
    akf.PredictOrientation(0.1, out);
    EXPECT_TRUE(out.isApprox(RotationVectorToMatrix(Eigen::Vector3d(0, 0, -0.1)) * akf.orientation, 1e-14));
}

TEST(OrientationAKF, FirstSampleAlignsToGravity) {
    OrientationAKF f;
    EXPECT_FALSE(f.IsReady());
    // The large rate must leave no trace: there is no earlier sample to form an interval with.
    f.Update(Still(0.01, Eigen::Vector3d(0, 0, -1), Eigen::Vector3d(1, 2, 3)));
    EXPECT_TRUE(f.initialized);
    EXPECT_TRUE(f.IsReady());
    EXPECT_TRUE(f.orientation.isIdentity(1e-15));

    OrientationAKF g;
    g.Update(Still(0.01, Eigen::Vector3d(0, 0, 1)));
    // A reading opposite to the reference can be reached by a half turn about many axes, so the
    // test fixes the direction and the angle but not the axis.
    EXPECT_TRUE((g.orientation * g.gravityRef).isApprox(Eigen::Vector3d(0, 0, 1), 1e-12));
    EXPECT_NEAR(Eigen::AngleAxisd(g.orientation).angle(), kPi, 1e-9);
}

TEST(OrientationAKF, GyroStepTurnsWorldToSensor) {
    OrientationAKF f;
    f.Update(Still(1.0));
    // The aligning sample at 1.0 s set the time, so this step covers 2 ms: 1 rad/s gives 0.002
    // rad, negative because the matrix goes from world to sensor.
    f.UpdateGyro(Eigen::Vector3d(0, 0, 1), 1.002);
    EXPECT_TRUE(f.orientation.isApprox(RotationVectorToMatrix(Eigen::Vector3d(0, 0, -0.002)), 1e-14));
}

TEST(OrientationAKF, StillRules) {
    OrientationAKF f;
    const double dt = 0.002;
    f.Update(Still(dt));
    // 0.04 rad/s is below the still threshold: 14 steps integrate, then integration stops.
    const Eigen::Vector3d slow(0, 0, 0.04);
    for (int i = 2; i <= 40; ++i) {
        f.Update(Still(i * dt, Eigen::Vector3d(0, 0, -1), slow));
        // The aligning sample integrates nothing, so i = 2 is the first step and i = 15 the
        // fourteenth. From there the yaw stays at -14 * 0.04 * 0.002 = -0.00112 rad.
        const int integrated = std::min(i - 1, 14);
        const double yaw = std::atan2(f.orientation(1, 0), f.orientation(0, 0));
        EXPECT_NEAR(yaw, -integrated * 0.04 * dt, 1e-12) << i;
    }
    // A steady 1 g settles the accelerometer noise at 1.5^2.
    for (int i = 41; i < 400; ++i) f.Update(Still(i * dt));
    EXPECT_TRUE(f.accelNoise.isApprox(2.25 * Eigen::Matrix3d::Identity(), 1e-9));

    // Beyond 2000 still samples a tilted reading no longer turns the estimate.
    OrientationAKF longStill;
    OrientationAKF shortStill;
    // The two filters lie on either side of the 2000 sample limit and then get the same tilted
    // readings, so a difference between them comes from the still count.
    for (int i = 1; i <= 2100; ++i) longStill.Update(Still(i * dt));
    for (int i = 1; i <= 100; ++i) shortStill.Update(Still(i * dt));
    const Eigen::Matrix3d before = longStill.orientation;
    // The reading leans by about 11 degrees but is normalized, so its magnitude stays at 1 g.
    const Eigen::Vector3d tilted = Eigen::Vector3d(0.2, 0, -1).normalized();
    for (int i = 1; i <= 50; ++i) {
        longStill.Update(Still((2100 + i) * dt, tilted));
        shortStill.Update(Still((100 + i) * dt, tilted));
    }
    EXPECT_EQ(longStill.orientation, before);
    EXPECT_GT(longStill.correction.norm(), 0.0);  // the correction is computed, just not applied
    EXPECT_GT(MotionGenerator::AngleBetween(shortStill.orientation, Eigen::Matrix3d::Identity()), 0.01);
}

TEST(OrientationAKF, GapIsNotIntegrated) {
    OrientationAKF f;
    for (int i = 1; i <= 20; ++i) f.Update(Still(i * 0.002, Eigen::Vector3d(0, 0, -1), Eigen::Vector3d(0.3, 0, 0)));
    const Eigen::Matrix3d orientation = f.orientation;
    const Eigen::Matrix3d covariance = f.errorCovariance;
    const Eigen::Vector3d smoothed = f.smoothedAccel;
    const int still = f.stillCount;
    const double mean = f.meanInterval;
    const Eigen::Vector3d rate(1, -2, 0.5);
    // The last sample was at 0.04 s, so this step spans half a second. Just the time, the rate and
    // the mean interval move on; the estimate and the still count must stay exactly as they were.
    f.UpdateGyro(rate, 0.04 + 0.5);
    EXPECT_EQ(f.orientation, orientation);
    EXPECT_EQ(f.errorCovariance, covariance);
    EXPECT_EQ(f.smoothedAccel, smoothed);
    EXPECT_EQ(f.stillCount, still);
    EXPECT_EQ(f.lastGyroTime, 0.54);
    EXPECT_EQ(f.lastRate, rate);
    // The long factor is 1 - 0.95 in double arithmetic; a plain 0.05 could miss the few units in
    // the last place that EXPECT_DOUBLE_EQ allows. With a mean of 0.002 the result would be 0.0019
    // + 0.025 = 0.0269.
    EXPECT_DOUBLE_EQ(f.meanInterval, 0.95 * mean + 0.050000000000000044 * 0.5);
}

TEST(OrientationAKF, ConfigureAndTimeResolution) {
    OrientationAKF f;
    Eigen::Matrix3d singular = Eigen::Matrix3d::Identity();
    // A zero on the diagonal makes the matrix impossible to invert. The process noise is then the
    // identity, while both biases are still taken over.
    singular(2, 2) = 0;
    f.Configure(singular, Eigen::Vector3d(0.1, 0, 0), Eigen::Vector3d(0, 0.2, 0));
    EXPECT_TRUE(f.processNoise.isIdentity());
    EXPECT_EQ(f.gyroBias, Eigen::Vector3d(0.1, 0, 0));
    EXPECT_EQ(f.accelBias, Eigen::Vector3d(0, 0.2, 0));
    f.Configure(2 * Eigen::Matrix3d::Identity(), Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
    EXPECT_EQ(f.processNoise, 2 * Eigen::Matrix3d::Identity());

    // The mean interval is smoothed with a factor of 0.95, so it takes a few hundred samples until
    // its starting value no longer shows at the 1e-9 tolerance.
    for (int i = 1; i <= 300; ++i) f.Update(Still(i * 0.002));
    EXPECT_NEAR(f.GetTimeResolution(), 0.6 * 0.002, 1e-9);
}

TEST(OrientationAKF, HeadingCorrectionTurnsAboutVertical) {
    OrientationAKF f;
    f.Update(Still(0.002));
    f.UpdateHeading(Eigen::Vector3d(1, 1, 0), 0.002);  // the first call only records its time
    EXPECT_TRUE(f.orientation.isIdentity());
    // The vertical part of 0.3 must not tilt the result, so the check below compares with the
    // horizontal direction.
    for (int i = 2; i < 200; ++i) f.UpdateHeading(Eigen::Vector3d(1, 1, 0.3), i * 0.002);
    // The heading reference (0, 1, 0) is pulled towards the measured horizontal direction.
    const Eigen::Vector3d seen = f.orientation * f.headingRef;
    // Without a correction the angle would be 45 degrees; it has to fall below 10.
    EXPECT_GT(seen.dot(Eigen::Vector3d(1, 1, 0).normalized()), std::cos(10.0 / kRadToDeg));
    EXPECT_NEAR(f.orientation.determinant(), 1.0, 1e-9);
}

// The filter tracks the true tilt on synthetic traces with realistic sensor noise.
TEST(OrientationAKF, TracksTiltOnSyntheticMotion) {
    struct Case {
        const char* name;
        MotionConfig config;
    };
    std::vector<Case> cases = {
        {"still", vel_testing::StillMotion(20, 500)},
        {"slow pan", vel_testing::SlowPanMotion(20, 500)},
        {"hand shake", vel_testing::HandShakeMotion(20, 500)},
        {"fast turn", vel_testing::FastTurnMotion(20, 500)},
        {"shake 1 kHz", vel_testing::HandShakeMotion(10, 1000)},
        {"pan 200 Hz", vel_testing::SlowPanMotion(10, 200)},
    };
    // The reference is not const because the noise settings are written into the case's own
    // configuration.
    for (Case& c : cases) {
        vel_testing::AddRealisticNoise(c.config);
        const std::vector<MotionSample> trace = MotionGenerator(c.config).Generate();
        OrientationAKF f;
        // The first second is left out of the error while the filter settles.
        const double rms = TiltRmsDeg(f, trace, 1.0);
        EXPECT_LT(rms, 0.5) << c.name;
        RecordProperty(std::string("tilt_rms_deg_") + c.name, std::to_string(rms));
        std::printf("%-12s tilt RMS %.4f deg\n", c.name, rms);
    }
}

// A gap of more than half a second in a pan is skipped: the heading misses the turn of the gap,
// while the tilt stays tracked.
TEST(OrientationAKF, GapInTraceSkipsTheRotation) {
    MotionConfig config = vel_testing::SlowPanMotion(6, 500);
    vel_testing::AddRealisticNoise(config);
    std::vector<MotionSample> trace = MotionGenerator(config).Generate();
    OrientationAKF f;
    Eigen::Matrix3d beforeGap;
    // Non-null means that a sample before the gap was seen and the gap has not been handled yet.
    // Clearing it in the branch below makes that branch run once.
    const MotionSample* lastBefore = nullptr;
    double maxTilt = 0;
    for (const MotionSample& m : trace) {
        if (m.time > 3.0 && m.time < 3.7) continue;
        if (m.time >= 3.7 && lastBefore) {
            // The sample after the gap integrates nothing: heading stays where it was.
            f.Update(ToGyroSample(m));
            // The limit is in radians, about 0.1 degree, far below the 7 degrees the pan covers
            // during the gap.
            EXPECT_LT(MotionGenerator::AngleBetween(f.orientation, beforeGap), 0.002);
            lastBefore = nullptr;
            continue;
        }
        f.Update(ToGyroSample(m));
        if (m.time <= 3.0) {
            beforeGap = f.orientation;
            lastBefore = &m;
        }
        // Tilt is judged from one second on, both before and after the gap, except for the first
        // sample after it.
        if (m.time > 1) maxTilt = std::max(maxTilt, MotionGenerator::TiltError(f.orientation, m.worldToSensor));
    }
    const MotionSample& last = trace.back();
    // Heading error equals the pan missed during the gap (0.7 s at 10 deg/s), within noise drift.
    const double headingError = MotionGenerator::AngleBetween(f.orientation, last.worldToSensor) * kRadToDeg;
    EXPECT_NEAR(headingError, 7.0, 0.5);
    EXPECT_LT(maxTilt * kRadToDeg, 1.5);
}

TEST(OrientationUKF, ComplementaryGravityEstimate) {
    OrientationUKF f;
    f.Reset();
    EXPECT_FALSE(f.IsReady());
    f.Update(Still(0.0, Eigen::Vector3d(0, 0, -1)));
    EXPECT_TRUE(f.initialized);
    EXPECT_EQ(f.gravityEstimate, Eigen::Vector3d(0, 0, -1));
    EXPECT_TRUE(f.orientation.isIdentity(1e-15));

    const Eigen::Vector3d a = Eigen::Vector3d(0.3, 0.1, -0.9).normalized();
    const Eigen::Vector3d g0(0, 0, -1);
    for (int n = 1; n <= 25; ++n) {
        f.Update(Still(n * 0.01, a));
        // At zero rate an update keeps 0.98 of the estimate and takes 0.02 of the reading, so the
        // distance to the reading shrinks by 0.98 per step. After 25 steps about 60 percent of it
        // is left.
        const Eigen::Vector3d expected = a + std::pow(0.98, n) * (g0 - a);
        EXPECT_TRUE(f.gravityEstimate.isApprox(expected, 1e-12)) << n;
        // A proper rotation taking the estimate onto the world reference.
        EXPECT_NEAR(f.orientation.determinant(), 1.0, 1e-12);
        // Here the orientation takes the sensor's gravity to the world reference, whereas in
        // OrientationAKF it takes the reference to the sensor reading.
        EXPECT_TRUE((f.orientation * f.gravityEstimate.normalized()).isApprox(f.gravityRef, 1e-12));
    }
    const Eigen::Matrix3d before = f.orientation;
    // This filter works through Update alone: separate gyroscope and heading calls leave its
    // orientation untouched.
    f.UpdateGyro(Eigen::Vector3d(1, 2, 3), 5.0);
    f.UpdateHeading(Eigen::Vector3d(1, 0, 0), 5.0);
    EXPECT_EQ(f.orientation, before);
    f.Configure(Eigen::Matrix3d::Identity(), Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
    // Configure drops the initialized state but keeps the last orientation.
    EXPECT_FALSE(f.initialized);
    EXPECT_EQ(f.orientation, before);
}

TEST(OrientationUKF, GyroTurnsTheEstimate) {
    OrientationUKF f;
    f.Reset();
    f.Update(Still(0.0, Eigen::Vector3d(1, 0, 0)));
    f.Update(Still(0.1, Eigen::Vector3d(1, 0, 0), Eigen::Vector3d(0, 0, 1)));
    // The gyroscope turns the old estimate by 0.1 s * 1 rad/s = 0.1 rad before the reading is
    // blended in, which gives about (0.9951, 0.0978, 0).
    const Eigen::Vector3d expected =
        0.98 * (RotationVectorToMatrix(Eigen::Vector3d(0, 0, 0.1)) * Eigen::Vector3d(1, 0, 0)) +
        0.02 * Eigen::Vector3d(1, 0, 0);
    EXPECT_TRUE(f.gravityEstimate.isApprox(expected, 1e-14));
}

TEST(OrientationAKFBulletTime, EntersSpinModeAfterSixteenSpinningSamples) {
    OrientationAKFBulletTime f;
    const Eigen::Vector3d spinAccel(0, 0, 3);
    const Eigen::Vector3d spinRate(3, 0, 0);
    for (int i = 1; i <= 16; ++i) {
        // The mode is checked before the update, so counts 0 to 15 are still outside it and the
        // sixteenth spinning sample switches it on.
        EXPECT_FALSE(f.InSpinMode()) << i;
        f.Update(Still(i * 0.002, spinAccel, spinRate));
        EXPECT_EQ(f.spinCount, i);
    }
    EXPECT_TRUE(f.InSpinMode());  // the 17th sample is the first handled in spin mode
    const Eigen::Matrix3d before = f.orientation;
    f.Update(Still(17 * 0.002, spinAccel, spinRate));
    EXPECT_FALSE(f.orientation.isApprox(before, 1e-9));
    // One sample that is not a spin returns the filter to the plain steps.
    f.Update(Still(18 * 0.002, Eigen::Vector3d(0, 0, 1), spinRate));
    EXPECT_EQ(f.spinCount, 0);
    EXPECT_FALSE(f.InSpinMode());
}

TEST(OrientationAKFBulletTime, SpinTestsAndHistory) {
    struct Row {
        Eigen::Vector3d accel;
        Eigen::Vector3d rate;
        bool spinning;
    };
    // The radius is |a_z| divided by the squared rate and must stay below 3.5 / 9.81 = 0.357: 3 /
    // 9 = 0.333 passes, 3 / 4 = 0.75 does not. The last row shows that the sign of a_z does not
    // matter, that the spin axis may be y, and that a horizontal part of 0.5 is still accepted.
    const Row rows[] = {
        {{0, 0, 3}, {3, 0, 0}, true},    {{0, 0, 1}, {30, 0, 0}, false},  // |a_z| must exceed 1
        {{0, 0, 3}, {2, 0, 0}, false},                                    // radius 3/4 over 3.5 m / 9.81
        {{1, 0, 3}, {3, 0, 0}, false},                                    // horizontal part too large
        {{0.5, 0, -3}, {0, 3, 0}, true},
    };
    for (const Row& row : rows) {
        // A fresh filter per row starts the count at zero; even the aligning first sample is
        // counted.
        OrientationAKFBulletTime f;
        f.Update(Still(0.002, row.accel, row.rate));
        EXPECT_EQ(f.spinCount, row.spinning ? 1 : 0) << row.accel.transpose();
    }

    OrientationAKFBulletTime f;
    // The eleventh sample pushes out the oldest, so the front is the second one, with 0.01 * 2 =
    // 0.02.
    for (int i = 1; i <= 11; ++i) f.Update(Still(i * 0.002, Eigen::Vector3d(0.01 * i, 0, -1)));
    ASSERT_EQ(f.accelHistory.size(), 10u);
    ASSERT_EQ(f.orientationHistory.size(), 10u);
    EXPECT_EQ(f.accelHistory.front(), Eigen::Vector3d(0.02, 0, -1));
}

TEST(OrientationAKFBulletTime, SpinPrediction) {
    // Returns a new filter that has just entered spin mode, its last step at 0.032 s, so the cases
    // below do not affect one another.
    auto spinning = [] {
        auto f = std::make_unique<OrientationAKFBulletTime>();
        for (int i = 1; i <= 16; ++i) f->Update(Still(i * 0.002, Eigen::Vector3d(0, 0, 3), Eigen::Vector3d(3, 0, 0)));
        return f;
    };
    {
        auto f = spinning();
        const Eigen::Vector3d rate = f->lastRate;
        // A step with no time passed is refused with -1 and must leave the stored time and rate
        // alone.
        EXPECT_EQ(f->UpdateGyro(Eigen::Vector3d(5, 0, 0), f->lastGyroTime), -1);
        EXPECT_EQ(f->lastGyroTime, 16 * 0.002);
        EXPECT_EQ(f->lastRate, rate);
    }
    for (const double w : {40.0, 10.0}) {
        auto f = spinning();
        // Starting from the identity makes the growth of one step directly visible: 1 + 4e-6 for
        // 40 rad/s and 1 + 50 * 4e-6 = 1.0002 for 10 rad/s.
        f->errorCovariance.setIdentity();
        const double dt = 0.002;
        const Eigen::Matrix3d before = f->orientation;
        const Eigen::Vector3d old = f->lastRate;
        ASSERT_EQ(f->UpdateGyro(Eigen::Vector3d(w, 0, 0), f->lastGyroTime + dt), 0);
        const double c = w >= 32 ? 1.0 : 50.0;
        EXPECT_TRUE(f->errorCovariance.isApprox((1 + c * dt * dt) * Eigen::Matrix3d::Identity(), 1e-12)) << w;
        // The expected turn is half a step at the old rate followed by half a step at the new one,
        // the right factor acting first. Rates of 3 and 40 rad/s about x give -0.003 - 0.040 =
        // -0.043 rad.
        const Eigen::Matrix3d midpoint =
            RotationVectorToMatrix(Eigen::Vector3d(-0.5 * dt * w, 0, 0)) * RotationVectorToMatrix(-0.5 * dt * old);
        EXPECT_TRUE(f->orientation.isApprox(midpoint * before, 1e-12));
    }
}
