/*
 * Checks how an offset text, numbers joined by underscores, changes when a turn is applied to its
 * lens angles. The expected angles are computed independently with rotation matrices: LensMatrix
 * builds the old lens orientations, the test multiplies them with the turn, and AnglesOf reads the
 * result back as degrees. The output text is split into fields and compared by position, so the
 * field numbers in the tests follow the block layout for one, two or six lenses. Malformed texts
 * and lens options out of range must end in one fixed error.
 */
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gyrostab/OffsetRotation.h"

using namespace vel::Stabilizer;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;

Eigen::Matrix3d Turn(double angle, const Eigen::Vector3d& axis) {
    return Eigen::AngleAxisd(angle, axis).toRotationMatrix();
}

// The lens orientation of its angles, built from rotation matrices.
Eigen::Matrix3d LensMatrix(double x, double y, double z) {
    // The factors do not commute: y turns about Y with 90 degrees added, x about Z, z about X. The
    // angles (0, -90, 0) therefore stand for the identity.
    return Turn(y * kDeg + kPi / 2, Eigen::Vector3d::UnitY()) * Turn(x * kDeg, Eigen::Vector3d::UnitZ()) *
           Turn(z * kDeg, Eigen::Vector3d::UnitX());
}

// The angles of a rotation matrix, written out from the decomposition.
Eigen::Vector3d AnglesOf(const Eigen::Matrix3d& r) {
    double a = std::atan2(r(2, 0), r(0, 0));
    double n = std::hypot(r(1, 1), r(1, 2));
    // The same rotation has two sets of angles. Moving a into -pi..0 and negating n picks the one
    // whose second angle lies within -90..90: an a of 30 degrees becomes -150 and gives 60 instead
    // of -120.
    if (a > 0) {
        a -= kPi;
        n = -n;
    }
    const double b = std::atan2(-r(1, 0), n);
    const double g =
        std::atan2(std::sin(a) * r(0, 1) - std::cos(a) * r(2, 1), std::cos(a) * r(2, 2) - std::sin(a) * r(0, 2));
    // The first and third angles have the opposite sign to those LensMatrix takes: LensMatrix(10,
    // -90, 0) comes back as (-10, -90, 0). The two helpers are not a round trip.
    return Eigen::Vector3d(b, -a - kPi / 2, g) / kDeg;
}

std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, '_')) out.push_back(item);
    return out;
}

void ExpectAngles(const std::vector<std::string>& f, size_t first, const Eigen::Vector3d& expected) {
    // The limit is in degrees, so the text has to carry the angles to about eight decimals.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(std::stod(f[first + k]), expected[k], 1e-8) << "field " << first + k;
}

void ExpectFormatError(const std::string& text, int option) {
    try {
        RotateOffsetText(text, option, Eigen::Quaterniond::Identity());
        ADD_FAILURE() << "no error for " << text << " option " << option;
    } catch (const std::runtime_error& e) {
        // The message is compared character for character; a changed wording in the library fails
        // the refusal tests. Exceptions of other types are not caught here and reach gtest.
        EXPECT_STREQ(e.what(), "inproper offset format input, please check offset.");
    }
}

// The axis is oblique so that a swapped factor or a missing transpose changes all the angles.
const Eigen::Quaterniond kTurn(Eigen::AngleAxisd(0.4, Eigen::Vector3d(0.3, -0.5, 0.8).normalized()));

}  // namespace

TEST(OffsetRotation, AngleConversions) {
    const Eigen::Vector3d h(10, 20, 30);
    const Eigen::Quaterniond p(Eigen::AngleAxisd(0.2, Eigen::Vector3d::UnitX()));
    EXPECT_TRUE(
        OffsetAnglesToQuaternion(h, p).toRotationMatrix().isApprox(LensMatrix(10, 20, 30) * p.toRotationMatrix()));
    EXPECT_TRUE(
        OffsetAnglesOf(kTurn, p).isApprox(AnglesOf(kTurn.toRotationMatrix() * p.toRotationMatrix().transpose())));
    EXPECT_TRUE(OffsetAnglesOf(Eigen::Quaterniond::Identity(), Eigen::Quaterniond::Identity())
                    .isApprox(Eigen::Vector3d(0, -90, 0)));
}

TEST(OffsetRotation, OneLens) {
    // The identity turn gives the angles of the identity, whatever the old ones were; the values
    // after the block are rounded.
    EXPECT_EQ(RotateOffsetText("1_800.123456_960_960.25_10_20_30_3840_1920.4_1028", 0, Eigen::Quaterniond::Identity()),
              "1_800.123_960_960.25_-0_-90_0_3840_1920_1028");
    // Field 0 is the lens count, 1 to 3 are lens parameters, 4 to 6 the angles and 7 to 9 the
    // values after the block.
    const std::vector<std::string> f = Fields(RotateOffsetText("1_800_960_960_10_20_30_3840_1920_1028", 0, kTurn));
    ASSERT_EQ(f.size(), 10u);
    ExpectAngles(f, 4, AnglesOf(kTurn.toRotationMatrix().transpose()));
    // A value that does not parse ends the list.
    EXPECT_EQ(RotateOffsetText("1_1_2_3_4_5_6_7_x_9", 0, Eigen::Quaterniond::Identity()), "1_1_2_3_-0_-90_0_7");
}

TEST(OffsetRotation, TwoLenses) {
    const std::string text = "2_800.123456_960_960_10_20_30_801_2880_960_1_-179_2_3840_1920.4_1028";
    const Eigen::Matrix3d q0 = LensMatrix(10, 20, 30);
    // This matrix is its own transpose, so z and z.transpose() are interchangeable in the products
    // below.
    const Eigen::Matrix3d z = Eigen::Vector3d(-1, -1, 1).asDiagonal();  // half a turn about z, either sign
    const Eigen::Matrix3d q1 = LensMatrix(1, -179, 2) * z;
    const Eigen::Matrix3d back = kTurn.toRotationMatrix().transpose();

    // Option 1 makes the first block the reference: it gets the inverse turn alone, and the second
    // block gets the relative orientation of the two lenses on top. Option 0 below swaps the
    // roles.
    const std::vector<std::string> lens0 = Fields(RotateOffsetText(text, 1, kTurn));
    ASSERT_EQ(lens0.size(), 16u);
    EXPECT_EQ(lens0[1], "800.123");  // lens parameters with 6 significant digits
    EXPECT_EQ(lens0[14], "1920.4");  // the values after the blocks with 12
    ExpectAngles(lens0, 4, AnglesOf(back));
    ExpectAngles(lens0, 10, AnglesOf(q0 * q1.transpose() * back * z.transpose()));

    const std::vector<std::string> lens1 = Fields(RotateOffsetText(text, 0, kTurn));
    ExpectAngles(lens1, 10, AnglesOf(back * z));
    ExpectAngles(lens1, 4, AnglesOf(q1 * q0.transpose() * back * z * z.transpose()));
    EXPECT_EQ(lens1[7], "801");
}

TEST(OffsetRotation, SixLenses) {
    for (int blockLength : {12, 9}) {
        std::string text = "6";
        for (int lens = 0; lens < 6; ++lens) {
            const double angles[3] = {10.0 * lens, 5.0 - lens, 3.0 * lens};
            for (int k = 0; k < blockLength; ++k) {
                // Values 3 to 5 of a block are the angles. The first three keep their fraction in
                // the output, while those from 6 on are rounded, so the last one, 18.6 or 15.6,
                // becomes 19 or 16.
                const double v = k < 3 ? 100.5 + k : k < 6 ? angles[k - 3] : 7.6 + k;
                text += "_" + std::to_string(v);
            }
        }
        for (int k : {2}) {
            const double half = k * kPi / 6;
            // The turn about z grows by 60 degrees per lens number: 120 degrees for lens 2, none
            // for lens 0.
            const Eigen::Matrix3d qz = Turn(2 * half, Eigen::Vector3d::UnitZ());
            const Eigen::Matrix3d ref = LensMatrix(10.0 * k, 5.0 - k, 3.0 * k);
            const std::vector<std::string> f = Fields(RotateOffsetText(text, k, kTurn));
            ASSERT_EQ(f.size(), 1u + 6 * blockLength) << blockLength;
            for (int lens = 0; lens < 6; ++lens) {
                const size_t first = 1 + lens * blockLength;
                const Eigen::Matrix3d qi = LensMatrix(10.0 * lens, 5.0 - lens, 3.0 * lens);
                // For the reference lens qi * ref.transpose() is the identity, leaving just the
                // inverse turn and the z turn.
                ExpectAngles(f, first + 3,
                             AnglesOf(qi * ref.transpose() * kTurn.toRotationMatrix().transpose() * qz.transpose()));
                EXPECT_EQ(f[first], "100.5");
                EXPECT_EQ(f[first + 6], "14");  // 13.6 rounded
                EXPECT_EQ(f[first + blockLength - 1], blockLength == 12 ? "19" : "16");
            }
        }
    }
    // With the identity turn the reference lens 0 gets the angles of the identity.
    std::string text = "6";
    for (int i = 0; i < 54; ++i) text += "_" + std::to_string(i);
    const std::vector<std::string> f = Fields(RotateOffsetText(text, 0, Eigen::Quaterniond::Identity()));
    ExpectAngles(f, 4, Eigen::Vector3d(0, -90, 0));
    // 6 * 12 + 1 values but one more after them: read with 9-value blocks, the rest carried rounded.
    text = "6";
    // Nineteen of the 73 values lie beyond the six blocks of nine. With blocks of twelve, field 10
    // would belong to the first block and come out rounded as 9.
    for (int i = 0; i < 73; ++i) text += "_" + std::to_string(i + 0.25);
    const std::vector<std::string> g = Fields(RotateOffsetText(text, 0, Eigen::Quaterniond::Identity()));
    ASSERT_EQ(g.size(), 74u);
    ExpectAngles(g, 4, Eigen::Vector3d(0, -90, 0));
    EXPECT_EQ(g[10], "9.25");  // the second block starts at value 9
    EXPECT_EQ(g[73], "72");
}

TEST(OffsetRotation, RefusesWhatItCannotRead) {
    // Eighteen values would fill three blocks of six, so it is the count 3 itself that is refused.
    ExpectFormatError("3_1_2_3_4_5_6_1_2_3_4_5_6_1_2_3_4_5_6", 0);
    ExpectFormatError("x_1_2_3", 0);
    ExpectFormatError("", 0);
    ExpectFormatError("1_1_2_3_4_5", 0);              // one value short of the block
    ExpectFormatError("2_1_2_3_4_5_6_1_2_3_4_5", 1);  // the second block is short
    std::string six = "6";
    // 54 values fill six blocks of nine, so the next two calls can fail only because of the
    // option. Cutting the last "_1" then leaves 53 values, one short.
    for (int i = 0; i < 54; ++i) six += "_1";
    ExpectFormatError(six, 6);  // no lens 6
    ExpectFormatError(six, -1);
    ExpectFormatError(six.substr(0, six.size() - 2), 0);
    EXPECT_THROW(FormatOffsetText(2, {1, 2, 3}, 6), std::runtime_error);
}
