/*
 * Checks the rotations looked up by camera type code: the first lens against literal quaternions,
 * the steps between lenses, and the relative rotation between two mounts. Codes outside the table
 * must raise one particular runtime error.
 */
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "gyrostab/CameraMountTables.h"

using namespace vel::Stabilizer;

namespace {

// Sine and cosine of 45 degrees, so Xyzw(0, -s, 0, s) is a turn of -90 degrees about y.
constexpr double s = 0.707106781186548;
constexpr double c = 0.866025403784438;

// Eigen's constructor takes w first, while coeffs() holds x, y, z, w; the tables below are written
// in the second order.
Eigen::Quaterniond Xyzw(double x, double y, double z, double w) { return Eigen::Quaterniond(w, x, y, z); }

// Equal as rotations: q and -q are the same turn.
bool SameRotation(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b, double tol = 1e-12) {
    // The tolerance bounds one minus the cosine of half the angle, not the angle itself. For unit
    // quaternions 1e-9 lets through about 9e-5 radians.
    return std::abs(std::abs(a.coeffs().dot(b.coeffs())) - a.norm() * b.norm()) < tol;
}

void ExpectError(void (*call)()) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not supported camera type.");
    }
}

}  // namespace

TEST(CameraMountTables, FirstLensIsTheMountOfTheTable) {
    const struct {
        int code;
        Eigen::Quaterniond mount;
    } rows[] = {{-1, Xyzw(0, -s, 0, s)},         {0, Xyzw(0.5, -0.5, 0.5, -0.5)}, {2, Xyzw(0, -s, 0, s)},
                {3, Xyzw(0, -s, 0, s)},          {6, Xyzw(0, -s, 0, s)},          {7, Xyzw(-0.5, -0.5, 0.5, 0.5)},
                {8, Xyzw(-0.5, -0.5, 0.5, 0.5)}, {9, Xyzw(0.5, 0.5, 0.5, 0.5)},   {10, Xyzw(-0.5, 0.5, -0.5, 0.5)},
                {16, Xyzw(s, 0, s, 0)},          {24, Xyzw(1, -0.0, 0, 0)},       {130, Xyzw(0, -s, 0, s)}};
    for (const auto& row : rows) {
        // Coefficients are compared here, so the sign of the quaternion counts too, unlike in
        // SameRotation.
        EXPECT_TRUE(MountRotation(0, row.code).coeffs().isApprox(row.mount.coeffs(), 1e-15)) << row.code;
        EXPECT_TRUE(SameRotation(RelativeMountRotation(1, row.code, row.code), Eigen::Quaterniond::Identity(), 1e-9))
            << row.code;
    }
}

TEST(CameraMountTables, LensSteps) {
    // Two lenses: lens 1 is lens 0 turned half a turn about x.
    EXPECT_TRUE(SameRotation(MountRotation(1, 2), Xyzw(0, -s, 0, s) * Xyzw(1, 0, 0, 0)));
    // Three lenses 120 degrees apart: three steps make a full turn.
    EXPECT_TRUE(SameRotation(MountRotation(3, 24), MountRotation(0, 24), 1e-9));
    // Two steps of 120 degrees make 240, or 4 * pi / 3; swapping the lenses must reverse the sign.
    EXPECT_TRUE(SameRotation(LensStepRotation(0, 2, 3),
                             Eigen::Quaterniond(Eigen::AngleAxisd(4 * M_PI / 3, Eigen::Vector3d::UnitX())), 1e-9));
    EXPECT_TRUE(SameRotation(LensStepRotation(2, 0, 24),
                             Eigen::Quaterniond(Eigen::AngleAxisd(-4 * M_PI / 3, Eigen::Vector3d::UnitX())), 1e-9));
    // One-lens codes have no step.
    EXPECT_TRUE(SameRotation(MountRotation(5, 7), MountRotation(0, 7)));
    const Eigen::Quaterniond rel = RelativeMountRotation(1, 2, 9);
    EXPECT_TRUE(SameRotation(rel, MountRotation(1, 2) * MountRotation(1, 9).conjugate()));
}

TEST(CameraMountTables, UnknownCodeIsRefused) {
    ExpectError([] { MountRotation(0, 1); });
    ExpectError([] { LensStepRotation(0, 1, 1); });
    // One supported code does not help: the second one, 5, must still be refused.
    ExpectError([] { RelativeMountRotation(0, 2, 5); });
    ExpectError([] { MountRotation(0, 131); });
}
