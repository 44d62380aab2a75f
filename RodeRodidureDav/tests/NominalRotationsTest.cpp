// Nominal rig rotations and moving measured offsets onto them.
#include <cmath>
#include <string>
#include <vector>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include "calibration/LensOffset.h"
#include "calibration/LensRotation.h"
#include "calibration/NominalRotations.h"

namespace vel {
namespace {

// A two-lens text of lens type 4 with the given offset code and lens angles (yaw, pitch, roll).
std::string twoLens(int code, const float a0[3], const float a1[3]) {
    char text[256];
    // The angles go out in the order yaw, pitch, roll. The last value packs the offset code above
    // the lens type: code 2 gives 2 * 256 + 4 = 516.
    std::snprintf(text, sizeof text, "2_950_958_961_%g_%g_%g_948_2880_957_%g_%g_%g_3840_1920_%d", a0[0], a0[1], a0[2],
                  a1[0], a1[1], a1[2], code << 8 | 4);
    return text;
}

cv::Matx33f lensMatrix(const std::string& text, int lens) {
    LensOffset o;
    o.setOffset(text);
    return lensRotationMatrix(o, lens);
}

// Lens 1 relative to lens 0, lens 0 turned half round about its axis.
cv::Matx33f relative(const std::string& text) {
    // The transpose of a rotation matrix is its inverse, so this product takes lens 0's
    // orientation out of lens 1's. Only results of this same function are compared with each
    // other.
    return lensMatrix(text, 1) * turnedAboutZ(lensMatrix(text, 0), 180).t();
}

// NORM_INF takes the largest difference of any single element, so one wrong entry is enough to
// fail; both matrices are printed then.
void expectMatrixNear(const cv::Matx33f& a, const cv::Matx33f& b, float tolerance = 1e-4f) {
    EXPECT_LE(cv::norm(a - b, cv::NORM_INF), tolerance) << cv::Mat(a) << "\n" << cv::Mat(b);
}

TEST(NominalRotations, TablesByCode) {
    struct Case {
        int code;
        bool packed;
        std::vector<float> roll, yaw;
    };
    // Codes without a row of their own, such as 12 and -1, give two lenses with zero angles. The
    // packed variant reads more than the low byte: 0x205 gives {0, 180}, the same as unpacked code
    // 2, while a packed 5 gives {90, 90}. Codes 11 and 10 also differ between the variants.
    const Case cases[] = {
        {12, false, {0, 0}, {0, 0}},
        {-1, false, {0, 0}, {0, 0}},
        {2, false, {0, 180}, {0, 0}},
        {5, false, {90, 90}, {0, 0}},
        {11, false, {90, -90}, {0, 180}},
        {6, false, std::vector<float>(6, 180), {0, -60, -120, -180, -240, -300}},
        {10, false, std::vector<float>(8, 0), {0, 45, 90, 135, 180, 225, 270, 315}},
        {0x205, true, {0, 180}, {0, 0}},
        {5, true, {90, 90}, {0, 0}},
        {9, true, {0, 0}, {0, 0}},
        {11, true, {0, 0}, {0, 0}},
        {10, true, std::vector<float>(8, 90), {0, 45, 90, 135, 180, 225, 270, 315}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code << (c.packed ? " packed" : ""));
        // The outputs start with different lengths, so each one must be resized and overwritten;
        // old sevens or uneven lengths would fail below.
        std::vector<float> roll = {7}, pitch = {7, 7, 7}, yaw;
        if (c.packed)
            getNominalRotationsPacked(roll, pitch, yaw, c.code);
        else
            getNominalRotations(roll, pitch, yaw, c.code);
        EXPECT_EQ(roll, c.roll);
        EXPECT_EQ(yaw, c.yaw);
        // Pitch is 0 for every lens in the listed cases, with as many entries as roll.
        EXPECT_EQ(pitch, std::vector<float>(c.roll.size(), 0.0f));
    }
}

// The angles read back from a matrix rely on Eigen's ranges: the first angle in [0, π], the other
// two in [−π, π]. A pitch outside [−90, 90] comes back as the same orientation inside it.
TEST(NominalRotations, EulerDecompositionRangeAndRoundTrip) {
    const float cases[][3] = {{10, 20, 30}, {170, 120, -60}, {-179, -100, 179}, {0, 0, 180}, {90, -90, 45}};
    for (const auto& a : cases) {
        const Eigen::Matrix3f m =
            (Eigen::AngleAxisf(a[0], Eigen::Vector3f::UnitY()) * Eigen::AngleAxisf(a[1], Eigen::Vector3f::UnitZ()) *
             Eigen::AngleAxisf(a[2], Eigen::Vector3f::UnitX()))
                .toRotationMatrix();
        // The axes 1, 2, 0 stand for Y, Z, X, the same order in which the matrix was multiplied
        // together.
        const Eigen::Vector3f e = m.eulerAngles(1, 2, 0);
        EXPECT_GE(e[0], 0.0f);
        EXPECT_LE(e[0], 3.1415927f);
        EXPECT_LE(std::fabs(e[1]), 3.1415927f);
        EXPECT_LE(std::fabs(e[2]), 3.1415927f);

        // Here the first number of a case is the pitch, the second the yaw and the third the roll.
        const cv::Matx33f lens = lensRotationMatrix(a[2], a[0], a[1]);
        float roll = 0, pitch = 0, yaw = 0;
        lensAnglesFromMatrix(lens, roll, pitch, yaw);
        EXPECT_GE(pitch, -90.0f);
        EXPECT_LE(pitch, 90.0f);
        // The matrices are compared, not the angles: a pitch of 170 lies outside the returned
        // range, so the orientation comes back with other roll and yaw values that describe the
        // same turn.
        expectMatrixNear(lensRotationMatrix(roll, pitch, yaw), lens);
    }
}

TEST(NominalRotations, ReAnchoringKeepsTheRelativeRotation) {
    const float a0[3] = {0.7f, -0.4f, 1.1f}, a1[3] = {-0.9f, 0.6f, -0.3f};
    // Two-lens codes only, since the text built here always has two lenses and the nominal vectors
    // are read at indexes 0 and 1.
    for (const int code : {0, 2, 4, 5, 11}) {
        SCOPED_TRACE(::testing::Message() << "code " << code);
        const std::string in = twoLens(code, a0, a1);
        std::vector<float> roll, pitch, yaw;
        getNominalRotations(roll, pitch, yaw, code);
        const cv::Matx33f nominal0 = lensRotationMatrix(roll[0], pitch[0], yaw[0]);
        const cv::Matx33f nominal1 = lensRotationMatrix(roll[1], pitch[1], yaw[1]);

        std::string out;
        // The last argument selects the lens placed exactly on its nominal rotation. Here it is
        // lens 1; lens 0 has to turn along with it so that the measured rotation between the two
        // is kept.
        alignOffsetToNominal(in, out, 1);
        expectMatrixNear(relative(out), relative(in), 2e-4f);
        expectMatrixNear(lensMatrix(out, 1), nominal1);

        out = in;
        // Input and output are the same string, which must give a valid result too.
        alignOffsetToNominal(out, out, 0);
        expectMatrixNear(relative(out), relative(in), 2e-4f);
        expectMatrixNear(lensMatrix(out, 0), nominal0);

        // With 2, both lenses are set to their nominal rotation. The measured relative rotation is
        // lost by this, so it is not compared here.
        alignOffsetToNominal(in, out, 2);
        expectMatrixNear(lensMatrix(out, 0), nominal0);
        expectMatrixNear(lensMatrix(out, 1), nominal1);

        // Circles, sizes, lens types and code stay.
        LensOffset before, after;
        before.setOffset(in);
        after.setOffset(out);
        std::vector<float> bx, by, br, ax, ay, ar;
        before.getScaledLensCircles(bx, by, br);
        after.getScaledLensCircles(ax, ay, ar);
        EXPECT_EQ(bx, ax);
        EXPECT_EQ(br, ar);
        // The tail from "_3840" on holds width, height and the packed code and type; it must be
        // the same character for character.
        EXPECT_EQ(out.substr(out.rfind("_3840")), in.substr(in.rfind("_3840")));
    }
}

TEST(NominalRotations, NominalOffsetKeepsItsMatricesThroughReAnchoringAndBalancing) {
    for (const int code : {0, 2, 4, 11}) {
        SCOPED_TRACE(::testing::Message() << "code " << code);
        std::vector<float> roll, pitch, yaw;
        getNominalRotations(roll, pitch, yaw, code);
        // The table function returns roll, pitch, yaw, but the text wants yaw, pitch, roll, so the
        // order is turned round here.
        const float a0[3] = {yaw[0], pitch[0], roll[0]}, a1[3] = {yaw[1], pitch[1], roll[1]};
        const std::string in = twoLens(code, a0, a1);
        std::string anchored0, anchored1, balanced;
        alignOffsetToNominal(in, anchored0, 0);
        alignOffsetToNominal(in, anchored1, 1);
        balanceOffsetToNominal(in, balanced);
        // A rig that is already nominal has nothing to correct, so neither re-anchoring nor
        // balancing may turn a lens. Matrices are compared because the same orientation can be
        // written with other angles.
        for (const std::string* out : {&anchored0, &anchored1, &balanced})
            for (int lens = 0; lens < 2; ++lens) expectMatrixNear(lensMatrix(*out, lens), lensMatrix(in, lens));
    }
}

TEST(NominalRotations, BalancingSplitsLensOnesDeviation) {
    const float a0[3] = {0, 0, 0}, a1[3] = {1.0f, -0.8f, 0.6f};
    const std::string in = twoLens(0, a0, a1);
    std::string out;
    balanceOffsetToNominal(in, out);
    expectMatrixNear(relative(out), relative(in), 2e-4f);
    // Each lens now deviates from the nominal rig by half the original turn.
    const cv::Matx33f dev1 = lensMatrix(out, 1) * lensRotationMatrix(0, 0, 0).t();
    const cv::Vec3f half = matrixRotationVector(dev1);
    const cv::Vec3f whole = matrixRotationVector(lensMatrix(in, 1) * lensRotationMatrix(0, 0, 0).t());
    // A rotation vector points along the axis and its length is the angle, so half the turn about
    // the same axis has exactly half the vector. Halving the three lens angles one by one would in
    // general not give that.
    EXPECT_NEAR(cv::norm(half * 2.0f - whole), 0.0, 1e-4);
}

TEST(NominalRotations, TextsThatAreNotTwoLensesStayUnchanged) {
    // Empty, without a number, one lens and three lenses: each has to come back unchanged.
    for (const std::string& text : {std::string(), std::string("garbage"), std::string("1_1_2_3_4_5_6_7_8_9_3"),
                                    std::string("3_1_2_3_4_5_6_7_8_9_1_2_3_4_5_6_7_8_9_1_2_3_4_5_6_7_8_9_6")}) {
        // Old content shows that the output is overwritten with the input even when nothing is
        // converted.
        std::string out = "old";
        alignOffsetToNominal(text, out, 1);
        EXPECT_EQ(out, text);
        balanceOffsetToNominal(text, out);
        EXPECT_EQ(out, text);
    }
}

}  // namespace
}  // namespace vel
