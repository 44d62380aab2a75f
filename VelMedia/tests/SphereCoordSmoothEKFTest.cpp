/*
 * Checks a filter that smooths a stream of measured directions, using vectors whose true angles
 * are known. The first measurement becomes the reference, and later ones turn a rotation M, so
 * that the estimate is M times that reference. Filter takes a whole measurement at once; some
 * tests call Predict and Update separately to look at the covariance P between them. The noise
 * factor k shrinks as a measurement deviates further, which lets the filter be calm around a
 * steady direction and still follow a large step.
 */
#include "sphere_coord_smooth_ekf.h"

#include <cmath>
#include <random>
#include <vector>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

namespace vel {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// Built on atan2 and not on acos, which loses precision near 0 and pi; the 1e-9 limit further down
// needs this. The vectors may have any length, since it cancels out.
double AngleBetween(const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
    return std::atan2(a.cross(b).norm(), a.dot(b));
}

// The unit vector at `angle` from (1, 0, 0), turned about the axis.
Eigen::Vector3d Turned(double angle, const Eigen::Vector3d& axis = Eigen::Vector3d::UnitZ()) {
    // AngleAxisd expects a unit axis, hence the normalising. The result lies the full angle away
    // from (1, 0, 0) just when the axis is perpendicular to it; about (1, 2, 3) the vector moves
    // by less.
    return Eigen::AngleAxisd(angle, axis.normalized()) * Eigen::Vector3d::UnitX();
}

TEST(SphereCoordSmoothEKF, FirstMeasurementBecomesTheReference) {
    SphereCoordSmoothEKF ekf;
    EXPECT_FALSE(ekf.IsInitialised());
    const Eigen::Vector3d z(0.0, 0.0, 3.0);
    // Exact equality with a vector of length 3 shows that the first measurement is returned as
    // given, without being normalised.
    EXPECT_EQ(z, ekf.Filter(z));
    EXPECT_TRUE(ekf.IsInitialised());
    EXPECT_EQ(z, ekf.GetX());
    EXPECT_EQ(Eigen::Matrix3d::Identity(), ekf.GetM());
    EXPECT_TRUE(ekf.GetP().isApprox(10.5 * Eigen::Matrix3d::Identity()));
    EXPECT_EQ(1.0, ekf.GetNoiseFactor());
}

TEST(SphereCoordSmoothEKF, AgreeingMeasurementLeavesTheOrientationAndShrinksP) {
    SphereCoordSmoothEKF ekf;
    const Eigen::Vector3d z = Turned(0.3, Eigen::Vector3d(1, 2, 3));
    ekf.Filter(z);
    EXPECT_EQ(Eigen::Vector3d::Zero(), ekf.Residual(ekf.GetM(), z));
    // Predict and Update are called one by one so that P can be read between them; it is the
    // predicted P that an agreeing measurement must shrink.
    ekf.Predict();
    const Eigen::Matrix3d before = ekf.GetP();
    EXPECT_TRUE(z.isApprox(ekf.Update(z)));
    EXPECT_EQ(1.0, ekf.GetNoiseFactor());
    EXPECT_TRUE(ekf.GetM().isApprox(Eigen::Matrix3d::Identity()));
    EXPECT_LT(ekf.GetP().trace(), before.trace());
    EXPECT_LT(ekf.GetP().norm(), before.norm());
}

TEST(SphereCoordSmoothEKF, NoiseFactorFallsWithTheDeviationAngle) {
    const struct {
        double theta, degrees, k;
    } cases[] = {
        {kPi / 8, 0.0, 1.0},   {kPi / 8, 10.0, 0.525}, {kPi / 8, 22.5, 0.182},
        {kPi / 8, 45.0, 0.02}, {kPi / 4, 90.0, 0.02},  {kPi / 4, 45.0, 0.182},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "theta " << c.theta << ", " << c.degrees << " degrees");
        SphereCoordSmoothEKF ekf;
        ASSERT_TRUE(ekf.SetAngleScale(c.theta));
        ekf.Filter(Eigen::Vector3d::UnitX());
        EXPECT_NEAR(c.k, ekf.AdaptNoise(Turned(c.degrees * kDegree, Eigen::Vector3d(0, 1, 1))), 1e-3);
        const double k = ekf.AdaptNoise(Turned(c.degrees * kDegree));
        // AdaptNoise also stores what it returns, so the two must be identical and not just close.
        EXPECT_EQ(k, ekf.GetNoiseFactor());
    }
    EXPECT_NEAR(kPi / 8, SphereCoordSmoothEKF().GetAngleScale(), 1e-9);
}

TEST(SphereCoordSmoothEKF, OppositeMeasurementTurnsByPiAboutAPerpendicularAxis) {
    SphereCoordSmoothEKF ekf;
    const Eigen::Vector3d z = Eigen::Vector3d(1, -2, 0.5).normalized();
    ekf.Filter(z);
    // For exactly opposite vectors the cross product vanishes and names no axis. The residual must
    // still have length pi and point along some direction perpendicular to z.
    const Eigen::Vector3d y = ekf.Residual(ekf.GetM(), -z);
    EXPECT_NEAR(kPi, y.norm(), 1e-9);
    EXPECT_NEAR(0.0, y.normalized().dot(z), 1e-9);
    // The filter takes it without NaNs.
    EXPECT_TRUE(ekf.Filter(-z).allFinite());
}

TEST(SphereCoordSmoothEKF, NoiseSettingsWeightTheThirdAxisApart) {
    SphereCoordSmoothEKF ekf;
    ekf.SetNoise(0.25, 8.0, 0.1);
    EXPECT_TRUE(ekf.GetQ().isApprox(0.25 * Eigen::Matrix3d::Identity()));
    // The third argument scales the first two axes of R: 0.1 * 8.0 = 0.8 for them, while the third
    // keeps 8.0. Q is 0.25 on all three.
    EXPECT_TRUE(ekf.GetR().isApprox(Eigen::Vector3d(0.8, 0.8, 8.0).asDiagonal().toDenseMatrix()));

    // From (1, 0, 0), a deviation about the second axis is corrected through the lightly weighted
    // axes, one about the third through the heavy one: with c = 1 both are followed alike.
    auto followed = [](double c, const Eigen::Vector3d& axis) {
        SphereCoordSmoothEKF ekf;
        ekf.SetNoise(0.5, 40.0, c);
        ekf.Filter(Eigen::Vector3d::UnitX());
        return AngleBetween(Eigen::Vector3d::UnitX(), ekf.Filter(Turned(10 * kDegree, axis)));
    };
    EXPECT_NEAR(followed(1.0, Eigen::Vector3d::UnitY()), followed(1.0, Eigen::Vector3d::UnitZ()), 1e-6);
    // With c = 0.05 the noise is 0.05 * 40 = 2 on the light axes against 40 on the third, so a
    // turn about the second axis must be followed more than one and a half times as far.
    EXPECT_GT(followed(0.05, Eigen::Vector3d::UnitY()), 1.5 * followed(0.05, Eigen::Vector3d::UnitZ()));
}

TEST(SphereCoordSmoothEKF, GainEqualsTheDirectKalmanGainForRegularS) {
    for (double degrees : {1.0, 15.0, 40.0, 120.0}) {
        SCOPED_TRACE(degrees);
        SphereCoordSmoothEKF ekf;
        ekf.Filter(Eigen::Vector3d(0.2, 0.9, -0.3));
        // A second, slightly different measurement moves the filter off its starting state, so the
        // gain is not checked for the trivial case alone.
        ekf.Filter(Eigen::Vector3d(0.25, 0.85, -0.3));
        ekf.Predict();
        // Must be a copy taken after Predict and before Update, since the gain is computed from
        // the predicted P and Update then changes it.
        const Eigen::Matrix3d P = ekf.GetP();
        const Eigen::Vector3d z = Eigen::AngleAxisd(degrees * kDegree, Eigen::Vector3d(1, 1, 0).normalized()) *
                                  Eigen::Vector3d(0.2, 0.9, -0.3);
        ekf.Update(z);
        const Eigen::Matrix3d& H = ekf.GetH();
        // R enters multiplied by the noise factor that this Update chose, so the factor, H and K
        // are all read after the call.
        const Eigen::Matrix3d S = H * P * H.transpose() + ekf.GetNoiseFactor() * ekf.GetR();
        const Eigen::Matrix3d direct = P * H.transpose() * S.inverse();
        EXPECT_TRUE(ekf.GetK().isApprox(direct, 1e-8)) << ekf.GetK() << "\nagainst\n" << direct;
    }
}

TEST(SphereCoordSmoothEKF, MeasurementsWithoutDirectionAreIgnored) {
    const double nan = std::nan("");
    for (const Eigen::Vector3d& bad :
         {Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(nan, 1, 0), Eigen::Vector3d(INFINITY, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << bad.transpose());
        SphereCoordSmoothEKF ekf;
        // Before the first measurement the estimate is zero.
        EXPECT_EQ(Eigen::Vector3d::Zero(), ekf.Filter(bad));
        EXPECT_FALSE(ekf.IsInitialised());
        const Eigen::Vector3d z(0.0, 1.0, 0.0);
        EXPECT_EQ(z, ekf.Filter(z));
        ekf.Filter(Turned(0.2));
        const Eigen::Matrix3d M = ekf.GetM();
        // The expected estimate is the first measurement turned by M. A useless measurement must
        // return exactly this and leave M as it was.
        const Eigen::Vector3d estimate = M * z;
        EXPECT_EQ(estimate, ekf.Filter(bad));
        EXPECT_EQ(M, ekf.GetM());
        EXPECT_TRUE(ekf.GetP().allFinite());
    }
    SphereCoordSmoothEKF ekf;
    // One filter receives all the refused scales in turn, so the check below shows that none of
    // them displaced the default of pi/8.
    for (double theta : {0.0, -1.0, std::nan(""), double(INFINITY)}) EXPECT_FALSE(ekf.SetAngleScale(theta)) << theta;
    EXPECT_NEAR(kPi / 8, ekf.GetAngleScale(), 1e-9);
}

// A fixed direction measured with noise of a few degrees, about random perpendicular axes.
TEST(SphereCoordSmoothEKF, SmoothsNoiseAroundAFixedDirection) {
    const Eigen::Vector3d truth = Eigen::Vector3d(0.3, -0.5, 0.8).normalized();
    // The fixed seed repeats the same sequence on each run, so the limits below do not pass or
    // fail by chance.
    std::mt19937 random(73);
    std::normal_distribution<double> noise(0.0, 3.0 * kDegree);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * kPi);
    // u and v are perpendicular to the true direction and to each other. Each axis mixed from them
    // is therefore a unit vector perpendicular to it too, and the measurement deviates by the full
    // noise angle.
    const Eigen::Vector3d u = truth.unitOrthogonal();
    const Eigen::Vector3d v = truth.cross(u);
    SphereCoordSmoothEKF ekf;
    double measured = 0.0, estimated = 0.0;
    const int steps = 400;
    for (int i = 0; i < steps; ++i) {
        const double a = turn(random);
        const Eigen::Vector3d axis = std::cos(a) * u + std::sin(a) * v;
        const Eigen::Vector3d z = Eigen::AngleAxisd(noise(random), axis) * truth;
        const Eigen::Vector3d estimate = ekf.Filter(z);
        measured += std::pow(AngleBetween(truth, z), 2);
        estimated += std::pow(AngleBetween(truth, estimate), 2);
    }
    const double measuredRms = std::sqrt(measured / steps), estimatedRms = std::sqrt(estimated / steps);
    // Makes sure that there was real noise to smooth, at a nominal 3 degrees; the comparison after
    // it would mean little otherwise.
    EXPECT_GT(measuredRms, 2.0 * kDegree);
    EXPECT_LE(estimatedRms, 0.5 * measuredRms) << estimatedRms / kDegree << " against " << measuredRms / kDegree;
}

TEST(SphereCoordSmoothEKF, FollowsALargeStepQuickly) {
    for (const Eigen::Vector3d& axis :
         {Eigen::Vector3d(0, 0, 1), Eigen::Vector3d(0, 1, 0), Eigen::Vector3d(0, 1, -2)}) {
        SCOPED_TRACE(testing::Message() << axis.transpose());
        const Eigen::Vector3d before = Eigen::Vector3d::UnitX();
        const Eigen::Vector3d after = Turned(60 * kDegree, axis);
        SphereCoordSmoothEKF ekf;
        // Thirty equal measurements let the filter settle, so the step meets a filter that has had
        // reason to trust its estimate.
        for (int i = 0; i < 30; ++i) ekf.Filter(before);
        EXPECT_LT(AngleBetween(before, ekf.Filter(before)), 1e-9);
        std::vector<double> errors;
        for (int i = 0; i < 40; ++i) errors.push_back(AngleBetween(after, ekf.Filter(after)));
        EXPECT_LT(ekf.GetNoiseFactor(), 1.0);
        // A single measurement has to cover more than 57 of the 60 degrees. Such a deviation is
        // well over twice the default scale of 22.5 degrees, where the noise factor is small.
        EXPECT_LT(errors[0], 3.0 * kDegree) << errors[0] / kDegree;
        // Close to the measurement k is near 1 again and the last degrees are smoothed away gently.
        for (size_t i = 1; i < errors.size(); ++i) EXPECT_LT(errors[i], errors[i - 1]) << i;
        EXPECT_LT(errors.back(), 0.1 * kDegree);
    }
}

}  // namespace
}  // namespace vel
