/*
 * Checks rotation helpers and a per-code axis remap against values worked out by hand or reached
 * by a separate route through Eigen. Rz and Ry supply reference turns in radians, and the tests
 * compose them to predict what the helpers return. Axis tables and remapped samples are compared
 * exactly because they only swap or negate numbers, while results that pass through trigonometry
 * generally get a tolerance. The tests share no mutable state, so they can run in any order.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "gyrostab/RotationUtils.h"
#include "gyrostab/SampleAlignment.h"

using namespace vel::Stabilizer;

namespace {

constexpr double kPi = 3.141592653589793;

// Right-handed turn in radians: Rz(pi/2) takes x to y. RotateMatrixAboutZ takes degrees, so its
// tests convert before comparing.
Eigen::Matrix3d Rz(double a) { return Eigen::AngleAxisd(a, Eigen::Vector3d::UnitZ()).toRotationMatrix(); }
Eigen::Matrix3d Ry(double a) { return Eigen::AngleAxisd(a, Eigen::Vector3d::UnitY()).toRotationMatrix(); }

}  // namespace

// A zero vector has no axis and a NaN one has no usable angle, so both must give the identity
// instead of spreading NaN through later products. The general case rebuilds I + sin(a) K + (1 -
// cos(a)) K^2 from the unit axis, with a = |r| as the angle.
TEST(RotationUtils, RotationVectorToMatrixIsRodrigues) {
    EXPECT_TRUE(RotationVectorToMatrix(Eigen::Vector3d::Zero()).isIdentity());
    EXPECT_TRUE(RotationVectorToMatrix(Eigen::Vector3d(NAN, 0, 0)).isIdentity());
    // Rz(theta) has rows (cos, -sin, 0), (sin, cos, 0), (0, 0, 1).
    const Eigen::Matrix3d m = RotationVectorToMatrix(Eigen::Vector3d(0, 0, 0.3));
    EXPECT_NEAR(m(0, 1), -std::sin(0.3), 1e-15);
    EXPECT_NEAR(m(1, 0), std::sin(0.3), 1e-15);
    const Eigen::Vector3d r(0.2, -0.4, 0.9);
    const Eigen::Matrix3d k = SkewMatrix(r.normalized());
    const double a = r.norm();
    const Eigen::Matrix3d rodrigues = Eigen::Matrix3d::Identity() + std::sin(a) * k + (1 - std::cos(a)) * k * k;
    EXPECT_TRUE(RotationVectorToMatrix(r).isApprox(rodrigues, 1e-14));
}

// The inputs have different lengths, and a rotation keeps length, so the comparison is between
// unit vectors. For opposite vectors the cross product is zero and fixes no axis; the determinant
// of +1 rules out a plain sign flip, which would also map one onto the other.
TEST(RotationUtils, RotationBetweenTurnsDirections) {
    const Eigen::Vector3d a(0.3, -0.2, 1.0);
    const Eigen::Vector3d b(-1.0, 0.5, 0.2);
    EXPECT_TRUE((RotationBetween(a, b) * a.normalized()).isApprox(b.normalized(), 1e-14));
    // Opposite vectors still give a proper half turn.
    const Eigen::Matrix3d flip = RotationBetween(Eigen::Vector3d(0, 0, -1), Eigen::Vector3d(0, 0, 1));
    EXPECT_NEAR(flip.determinant(), 1.0, 1e-12);
    EXPECT_TRUE((flip * Eigen::Vector3d(0, 0, -1)).isApprox(Eigen::Vector3d(0, 0, 1), 1e-12));
}

// Angles are in degrees and wrap: 390 - 360 = 30. With -30 the entry at (1, 0) is sin(-30 deg) =
// -0.5, which fixes the sense of the turn.
TEST(RotationUtils, RotateMatrixAboutZ) {
    Eigen::Matrix3d a = Eigen::Matrix3d::Identity();
    Eigen::Matrix3d b = Eigen::Matrix3d::Identity();
    RotateMatrixAboutZ(390.0, a);
    RotateMatrixAboutZ(30.0, b);
    EXPECT_TRUE(a.isApprox(b, 1e-14));
    Eigen::Matrix3d c = Eigen::Matrix3d::Identity();
    RotateMatrixAboutZ(-30.0, c);
    EXPECT_NEAR(c(0, 0), std::cos(kPi / 6), 1e-15);
    EXPECT_NEAR(c(1, 0), -std::sin(kPi / 6), 1e-15);
    EXPECT_NEAR(c(2, 0), 0.0, 1e-15);
    // Post-multiplied: M * Rz.
    const Eigen::Matrix3d m = Ry(0.4);
    Eigen::Matrix3d d = m;
    RotateMatrixAboutZ(45.0, d);
    EXPECT_TRUE(d.isApprox(m * Rz(kPi / 4), 1e-14));
}

TEST(RotationUtils, YawPitchMatrix) {
    // A horizontal direction has no pitch turn: pi/2 - acos(0) is 0.
    EXPECT_TRUE(YawPitchMatrix(Eigen::Vector3d(1, 0, 0), true).isApprox(Rz(-kPi), 1e-7));
    // The input need not have unit length: (1, 0, 1) normalises to z = 0.7071, so the pitch is
    // pi/2 - acos(0.7071) = pi/4. The yaw is atan2(0, 1) - pi = -pi.
    EXPECT_TRUE(YawPitchMatrix(Eigen::Vector3d(1, 0, 1), true).isApprox(Rz(-kPi) * Ry(kPi / 4), 1e-7));
    EXPECT_TRUE(YawPitchMatrix(Eigen::Vector3d(2, 0, 0), false).isApprox(Rz(-kPi), 1e-7));
    // Yaw only: the z axis stays fixed.
    const Eigen::Matrix3d yawOnly = YawPitchMatrix(Eigen::Vector3d(0.3, 0.7, 0.5), false);
    EXPECT_TRUE((yawOnly * Eigen::Vector3d::UnitZ()).isApprox(Eigen::Vector3d::UnitZ(), 1e-12));
    const Eigen::Vector3d v = Eigen::Vector3d(0.3, 0.7, 0.5).normalized();
    const double yaw = std::atan2(v.y(), v.x());
    EXPECT_TRUE(YawPitchMatrix(v, true).isApprox(Rz(yaw - kPi) * Ry(kPi / 2 - std::acos(v.z())), 1e-6));
}

// Equal inputs have an angle of zero, where the usual slerp weights divide by sin(0), so the
// result must still be the input for each t.
TEST(RotationUtils, DirectionSlerp) {
    const Eigen::Vector3d a = Eigen::Vector3d(0.2, 0.3, 0.9).normalized();
    for (double t : {0.0, 0.3, 1.0}) EXPECT_TRUE(DirectionSlerp(a, a, t).isApprox(a, 1e-7));
    const Eigen::Vector3d mid = DirectionSlerp(Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY(), 0.5);
    EXPECT_NEAR(mid.x(), std::sqrt(0.5), 1e-7);
    EXPECT_NEAR(mid.y(), std::sqrt(0.5), 1e-7);
    EXPECT_NEAR(mid.norm(), 1.0, 1e-7);
    // A third of the way along a 90 degree arc is at 30 degrees.
    const Eigen::Vector3d third = DirectionSlerp(Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY(), 1.0 / 3);
    EXPECT_NEAR(std::atan2(third.y(), third.x()), kPi / 6, 1e-6);
}

TEST(RotationUtils, QuaternionConversions) {
    const Eigen::Quaterniond id = RotationVectorToQuaternion(Eigen::Vector3d::Zero());
    // Eigen stores coeffs() as x, y, z, w, so the identity has its 1 in the last place although
    // the constructor takes w first.
    EXPECT_EQ(id.coeffs(), Eigen::Vector4d(0, 0, 0, 1));
    const Eigen::Vector3d r(0.3, -0.1, 0.25);
    const Eigen::Quaterniond q = RotationVectorToQuaternion(r);
    EXPECT_TRUE(q.toRotationMatrix().isApprox(RotationVectorToMatrix(r), 1e-14));
    // v goes in holding the vector part of q and must come out as r. The length of r is about 0.4
    // rad, below pi, so the round trip has a single answer.
    Eigen::Vector3d v = q.vec();
    QuaternionToRotationVector(q, v);
    EXPECT_TRUE(v.isApprox(r, 1e-12));
    EXPECT_TRUE(RotateByQuaternion(q, Eigen::Vector3d(1, 2, 3)).isApprox(q * Eigen::Vector3d(1, 2, 3), 1e-14));
}

TEST(RotationUtils, QuaternionJacobianMatchesFiniteDifferences) {
    const auto zero = RotationVectorToQuaternionJacobian(Eigen::Vector3d::Zero());
    EXPECT_TRUE(zero.second.row(0).isZero());
    EXPECT_TRUE(zero.second.bottomRows<3>().isApprox(0.5 * Eigen::Matrix3d::Identity()));
    const Eigen::Vector3d r(0.4, -0.3, 0.8);
    const auto jac = RotationVectorToQuaternionJacobian(r);
    // Central differences have an error of order h^2, but a much smaller step would let rounding
    // in the subtraction dominate.
    const double h = 1e-7;
    for (int i = 0; i < 3; ++i) {
        const Eigen::Quaterniond a = RotationVectorToQuaternion(r + h * Eigen::Vector3d::Unit(i));
        const Eigen::Quaterniond b = RotationVectorToQuaternion(r - h * Eigen::Vector3d::Unit(i));
        const Eigen::Vector4d d((a.w() - b.w()) / (2 * h), (a.x() - b.x()) / (2 * h), (a.y() - b.y()) / (2 * h),
                                (a.z() - b.z()) / (2 * h));
        EXPECT_TRUE(jac.second.col(i).isApprox(d, 1e-6)) << i;
    }
}

TEST(RotationUtils, FramesAndAxisTables) {
    // The inputs have lengths 2 and 3, yet the columns must be unit vectors. The comma initialiser
    // below fills by rows, so the columns read x, z, y.
    const Eigen::Matrix3d f = FrameFromTwoVectors(Eigen::Vector3d(2, 0, 0), Eigen::Vector3d(0, 3, 0));
    Eigen::Matrix3d columns;
    columns << 1, 0, 0, 0, 0, 1, 0, 1, 0;  // x, then x cross y = z, then z cross x = y
    EXPECT_TRUE(f.isApprox(columns));
    Eigen::Matrix3d a15;
    a15 << -1, 0, 0, 0, 0, -1, 0, -1, 0;
    // Codes 15 and 16 share one table. Entries are 0, 1 or -1, so exact equality is fair.
    EXPECT_EQ(AxisMatrixForCode(15), a15);
    EXPECT_EQ(AxisMatrixForCode(16), a15);
    Eigen::Matrix3d other;
    other << 0, 0, -1, -1, 0, 0, 0, 1, 0;
    EXPECT_EQ(AxisMatrixForCode(3), other);
    // The heading frame keeps the tilt: its z column is unchanged.
    const Eigen::Matrix3d m = RotationVectorToMatrix(Eigen::Vector3d(0.1, 0.2, 0.7));
    EXPECT_TRUE(
        (HeadingFrame(m, Eigen::Vector3d(1, 0, 0)) * Eigen::Vector3d::UnitZ()).isApprox(m * Eigen::Vector3d::UnitZ()));
    EXPECT_NEAR(AlignToYawPitchFrame(m).determinant(), 1.0, 1e-12);
}

TEST(RotationUtils, InitialOrientationAndArmOffset) {
    // Code 3 flips z: a camera reading +1 g up is level.
    const GyroSample s = GyroSample::Make(Eigen::Vector3d(0, 0, 1), Eigen::Vector3d::Zero(), 0);
    EXPECT_TRUE(InitialOrientationFromSample(s, 3).isIdentity(1e-12));
    Eigen::Vector3d p(1, 2, 3);
    SubtractArmOffset(p, Eigen::Vector3d(0.1, 0.2, 0.3), Eigen::Quaterniond::Identity(), 24);
    // r = (-1, 0, 0): p - (0 + 0.1, 0.2 + 1, 0 + 0.3).
    EXPECT_TRUE(p.isApprox(Eigen::Vector3d(0.9, 0.8, 2.7)));
    // With code 3 the offset is not applied at all, so p must stay bit for bit the same.
    Eigen::Vector3d unchanged(1, 2, 3);
    SubtractArmOffset(unchanged, Eigen::Vector3d(0.1, 0.2, 0.3), Eigen::Quaterniond::Identity(), 3);
    EXPECT_EQ(unchanged, Eigen::Vector3d(1, 2, 3));
}

TEST(RotationUtils, CycleStateAxes) {
    Eigen::Vector3d v(1, 2, 3), w(4, 5, 6);
    Eigen::Matrix3d a = Eigen::Vector3d(1, 2, 3).asDiagonal(), b = Eigen::Vector3d(4, 5, 6).asDiagonal();
    // The off-diagonal 9 must vanish: the expected matrix holds only the cycled diagonal (2, 3,
    // 1), so a is not merely permuted.
    a(0, 1) = 9;
    CycleStateAxes(v, w, a, b, 0);
    EXPECT_EQ(v, Eigen::Vector3d(2, 3, 1));
    // w does not follow the plain cycle of v: its first two entries are the old second and third
    // negated, and the last is -3, not -4.
    EXPECT_EQ(w, Eigen::Vector3d(-5, -6, -3));
    EXPECT_EQ(a, Eigen::Matrix3d(Eigen::Vector3d(2, 3, 1).asDiagonal()));
    EXPECT_EQ(b, Eigen::Matrix3d(Eigen::Vector3d(5, 6, 4).asDiagonal()));
    // Mode 1 discards the state left by the first call: v and both matrices become zero and w
    // becomes (0, 0, 1).
    CycleStateAxes(v, w, a, b, 1);
    EXPECT_TRUE(v.isZero() && a.isZero() && b.isZero());
    EXPECT_EQ(w, Eigen::Vector3d(0, 0, 1));
}

TEST(SampleAlignment, RemapsByCode) {
    // The six magnitudes differ, so each expected entry shows which input axis it came from and
    // with which sign. Slot 6 and the time hold markers that the remap must leave alone.
    const GyroSample raw = [] {
        GyroSample s = GyroSample::Make(Eigen::Vector3d(1, 2, 3), Eigen::Vector3d(4, 5, 6), 7.5);
        s.values[6] = 8;
        return s;
    }();
    struct Row {
        int code;
        Eigen::Vector3d accel;
        Eigen::Vector3d gyro;
    };
    // Accelerometer and gyro have separate mappings. Code 0 gives them the same axis order but
    // opposite signs, and for codes 117 and 128 even the axis order differs, so one column cannot
    // be derived from the other. Code 5 leaves the sample as it is.
    const Row rows[] = {
        {0, {-2, -3, -1}, {5, 6, 4}},   {14, {-2, -3, -1}, {5, 6, 4}},   {1, {-3, 1, -2}, {-6, 4, -5}},
        {2, {-3, 1, 2}, {6, -4, -5}},   {3, {1, 2, -3}, {-4, -5, 6}},    {4, {3, -1, 2}, {-6, 4, -5}},
        {6, {-3, -1, -2}, {6, 4, 5}},   {126, {-3, -1, -2}, {6, 4, 5}},  {7, {-3, -2, 1}, {6, 5, -4}},
        {8, {3, -2, -1}, {-6, 5, 4}},   {9, {3, 1, -2}, {-6, -4, 5}},    {16, {-2, 3, 1}, {5, -6, -4}},
        {24, {2, -1, -3}, {-5, 4, 6}},  {25, {-2, 1, -3}, {5, -4, 6}},   {117, {3, 1, 2}, {6, 5, 4}},
        {130, {-3, 2, 1}, {-6, 5, 4}},  {128, {-3, 1, -2}, {-6, 5, -4}}, {129, {3, -1, -2}, {6, -4, -5}},
        {131, {-3, 2, -1}, {6, -5, 4}}, {5, {1, 2, 3}, {4, 5, 6}},
    };
    for (const Row& row : rows) {
        // Each row starts from a fresh copy, since remapping in place would otherwise stack on the
        // previous code.
        GyroSample s = raw;
        AlignSample(s, row.code);
        EXPECT_EQ(s.Accel(), row.accel) << row.code;
        EXPECT_EQ(s.Gyro(), row.gyro) << row.code;
        EXPECT_EQ(s.values[6], 8);
        EXPECT_EQ(s.Time(), 7.5);
    }
}
