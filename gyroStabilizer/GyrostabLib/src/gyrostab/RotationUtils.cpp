/*
 * Stateless conversions between rotation vectors, quaternions and matrices, plus builders for
 * frames aligned to a direction. Matrices act on column vectors, so a factor multiplied on the
 * right turns about the matrix's own axes. The yaw and pitch builders share one convention: the x
 * axis of the frame ends up opposite to the given direction.
 */
#include "gyrostab/RotationUtils.h"

#include <cmath>

#include "gyrostab/SampleAlignment.h"

namespace vel {
namespace Stabilizer {

namespace {

constexpr double kPi = 3.141592653589793;

Eigen::Matrix3d RotZ(double angle) { return Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitZ()).toRotationMatrix(); }

Eigen::Matrix3d RotY(double angle) { return Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitY()).toRotationMatrix(); }

// atan2 in single precision, moved into [0, 2pi) and reduced by pi.
double HalfTurnYaw(double y, double x) {
    double yaw = std::atan2(static_cast<float>(y), static_cast<float>(x));
    if (yaw < 0) yaw += 2.0 * kPi;
    return yaw - kPi;
}

}  // namespace

Eigen::Matrix3d RotationVectorToMatrix(const Eigen::Vector3d& r) {
    const double angle = r.norm();
    if (angle > 0) return Eigen::AngleAxisd(angle, r / angle).toRotationMatrix();
    return Eigen::Matrix3d::Identity();
}

// Neither vector needs unit length. Opposite vectors have no unique shortest turn, and Eigen then
// picks some axis perpendicular to them.
Eigen::Matrix3d RotationBetween(const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
    return Eigen::Quaterniond::FromTwoVectors(a, b).toRotationMatrix();
}

void RotateMatrixAboutZ(double angleDeg, Eigen::Matrix3d& m) {
    // fmod keeps the sign, so -450 degrees becomes -90.
    const double theta = std::fmod(angleDeg, 360.0) * kPi / 180.0;
    m = m * RotZ(theta);
}

Eigen::Matrix3d YawPitchMatrix(const Eigen::Vector3d& v, bool withPitch) {
    const Eigen::Vector3d n = v.normalized();
    const double yaw = std::atan2(static_cast<float>(n.y()), static_cast<float>(n.x()));
    Eigen::Matrix3d result = RotationVectorToMatrix(Eigen::Vector3d(0, 0, yaw - kPi));
    // pi/2 - acos(z) is asin(z). With this factor the first column equals -n; without it, the
    // column only points away from n's horizontal part.
    if (withPitch) result = result * RotationVectorToMatrix(Eigen::Vector3d(0, kPi / 2 - std::acos(n.z()), 0));
    return result;
}

Eigen::Vector3d DirectionSlerp(const Eigen::Vector3d& a, const Eigen::Vector3d& b, double t) {
    const float dot = static_cast<float>(a.dot(b));
    double wa;
    double wb;
    // Nearly equal directions make s tend to zero, so plain linear weights replace the division.
    // Below the limit, perpendicular vectors at t = 0.5 get weights of sin(pi/4) = 0.707 each.
    if (dot > 0.9995f) {
        wa = 1.0 - t;
        wb = t;
    } else {
        const float s = std::sqrt(1.0f - dot * dot);
        const float theta = std::atan2(s, dot);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return static_cast<double>(static_cast<float>(wa)) * a + static_cast<double>(static_cast<float>(wb)) * b;
}

Eigen::Quaterniond RotationVectorToQuaternion(const Eigen::Vector3d& r) {
    const double angle = r.norm();
    // Written as a negation so that a NaN length gives the identity too.
    if (!(angle > 0)) return Eigen::Quaterniond::Identity();
    const Eigen::Vector3d v = r / angle * std::sin(angle / 2);
    return Eigen::Quaterniond(std::cos(angle / 2), v.x(), v.y(), v.z());
}

void QuaternionToRotationVector(const Eigen::Quaterniond& q, Eigen::Vector3d& v) {
    // phi is half the rotation angle: w = 0.7071 with v = (0, 0, 0.7071) gives phi = pi/4 and a
    // result of (0, 0, pi/2). A negative w yields an angle above pi, not the shorter turn.
    const double phi = std::acos(q.w());
    const double s = std::sin(phi);
    // Fails for the identity, and for a NaN from a w rounded above 1; both give a zero vector.
    if (s > 0) {
        v = 2.0 * phi * v / s;
    } else {
        v.setZero();
    }
}

std::pair<Eigen::Quaterniond, Eigen::Matrix<double, 4, 3>> RotationVectorToQuaternionJacobian(
    const Eigen::Vector3d& r) {
    Eigen::Matrix<double, 4, 3> jac = Eigen::Matrix<double, 4, 3>::Zero();
    const double n = r.norm();
    if (!(n > 0)) {
        // The limit of sin(n/2)/n as n goes to zero is 1/2, and the w row vanishes.
        jac.bottomRows<3>() = 0.5 * Eigen::Matrix3d::Identity();
        return {Eigen::Quaterniond::Identity(), jac};
    }
    const double sh = std::sin(n / 2);
    const double ch = std::cos(n / 2);
    const Eigen::Vector3d u = r / n;
    // d(sin(n/2)/n)/dn, for the vector part r * sin(n/2) / n.
    const double dk = ch / (2 * n) - sh / (n * n);
    jac.row(0) = (-0.5 * sh * u).transpose();
    // Product rule on r * (sin(n/2)/n): the first term varies r, the second varies the scale
    // through dn/dr = u.
    jac.bottomRows<3>() = sh / n * Eigen::Matrix3d::Identity() + dk * r * u.transpose();
    return {RotationVectorToQuaternion(r), jac};
}

// The product of this matrix with x equals v cross x.
Eigen::Matrix3d SkewMatrix(const Eigen::Vector3d& v) {
    Eigen::Matrix3d m;
    m << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0;
    return m;
}

Eigen::Matrix3d YawPitchFrameOfMatrix(const Eigen::Matrix3d& m) {
    // The third row is the world z axis seen in the frame of m, provided m is a rotation.
    const Eigen::Vector3d c = m.row(2).transpose();
    return RotZ(HalfTurnYaw(c.y(), c.x())) * RotY(kPi / 2 - std::acos(c.z()));
}

// For a rotation m, the first column of the result is (0, 0, -1), up to rounding.
Eigen::Matrix3d AlignToYawPitchFrame(const Eigen::Matrix3d& m) { return m * YawPitchFrameOfMatrix(m); }

Eigen::Matrix3d HeadingFrame(const Eigen::Matrix3d& m, const Eigen::Vector3d& v) {
    // v in the axes of m, so the turn about m's own z puts x opposite to v's part in the xy plane.
    const Eigen::Vector3d t = m.transpose() * v;
    return m * RotZ(HalfTurnYaw(t.y(), t.x()));
}

// The columns are the direction of a, the normal of the plane of a and v, and v's direction
// perpendicular to a. Exactly parallel or zero inputs leave columns 1 and 2 zero.
Eigen::Matrix3d FrameFromTwoVectors(const Eigen::Vector3d& a, const Eigen::Vector3d& v) {
    const Eigen::Vector3d ah = NormalizedOrZero(a);
    const Eigen::Vector3d wh = NormalizedOrZero(ah.cross(v));
    Eigen::Matrix3d m;
    m.col(0) = ah;
    m.col(1) = wh;
    m.col(2) = wh.cross(ah);
    return m;
}

Eigen::Matrix3d AxisMatrixForCode(int code) {
    Eigen::Matrix3d m;
    if (code == 15 || code == 16) {
        // Maps (x, y, z) to (-x, -z, -y); the other branch gives (-z, -x, y).
        m << -1, 0, 0, 0, 0, -1, 0, -1, 0;
    } else {
        m << 0, 0, -1, -1, 0, 0, 0, 1, 0;
    }
    return m;
}

Eigen::Matrix3d InitialOrientationFromSample(const GyroSample& s, int axisCode) {
    // Works on a copy, so the caller's sample keeps its sensor axes.
    GyroSample aligned = s;
    AlignSample(aligned, axisCode);
    return RotationBetween(Eigen::Vector3d(0, 0, -1), NormalizedOrZero(aligned.Accel()));
}

void SubtractArmOffset(Eigen::Vector3d& p, const Eigen::Vector3d& o, const Eigen::Quaterniond& q, int code) {
    if (code != 24) return;
    const Eigen::Vector3d r = RotateByQuaternion(q, Eigen::Vector3d(-1, 0, 0));
    // The arm is r turned by -90 degrees about z. With an identity q, r is (-1, 0, 0) and p loses
    // (o.x, o.y + 1, o.z).
    p -= Eigen::Vector3d(r.y() + o.x(), o.y() - r.x(), r.z() + o.z());
}

void CycleStateAxes(Eigen::Vector3d& v, Eigen::Vector3d& w, Eigen::Matrix3d& a, Eigen::Matrix3d& b, int flag) {
    if (flag == 0) {
        v = Eigen::Vector3d(v.y(), v.z(), v.x());
        w = Eigen::Vector3d(-w.y(), -w.z(), 1 - w.x());
        // Only the diagonal is carried over; off-diagonal terms become zero.
        a = Eigen::Vector3d(a(1, 1), a(2, 2), a(0, 0)).asDiagonal();
        b = Eigen::Vector3d(b(1, 1), b(2, 2), b(0, 0)).asDiagonal();
    } else {
        v.setZero();
        a.setZero();
        b.setZero();
        w = Eigen::Vector3d(0, 0, 1);
    }
}

Eigen::Vector3d RotateByQuaternion(const Eigen::Quaterniond& q, const Eigen::Vector3d& v) {
    const Eigen::Vector3d u = q.vec();
    // Shortcut for q * v * conj(q) that holds only for a unit q.
    const Eigen::Vector3d t = 2.0 * u.cross(v);
    return v + q.w() * t + u.cross(t);
}

Eigen::Vector3d NormalizedOrZero(const Eigen::Vector3d& v) {
    const double n = v.norm();
    return n > 0 ? Eigen::Vector3d(v / n) : v;
}

}  // namespace Stabilizer
}  // namespace vel
