// Blending two offsets, levelling rigs of rotations and the mean rotation change.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>

#include "calibration/LensOffset.h"
#include "calibration/LensRotation.h"
#include "calibration/OffsetBlending.h"

namespace vel {
namespace {

// Parses the text and returns one lens's rotation as a matrix. The tests compare matrices rather
// than angles, because different yaw, pitch and roll values can describe the same turn.
cv::Matx33f lensMatrix(const std::string& text, int lens) {
    LensOffset o;
    o.setOffset(text);
    return lensRotationMatrix(o, lens);
}

// The infinity norm is the largest absolute difference of a single element, so the tolerance
// bounds every entry of the matrices rather than their sum.
void expectMatrixNear(const cv::Matx33f& a, const cv::Matx33f& b, float tolerance = 1e-4f) {
    EXPECT_LE(cv::norm(a - b, cv::NORM_INF), tolerance) << cv::Mat(a) << "\n" << cv::Mat(b);
}

// Fields are the lens count, then radius, centre x, centre y, yaw, pitch and roll per lens, then
// width, height and a packed code (1028 = 4 << 8 | 4). Halving kB's radii and centres gives
// exactly kA's, so a blend can differ from kA only in its rotations.
const std::string kA = "2_950_1000_961_0.5_-0.2_0.3_948_2880_957_-0.4_0.6_0.2_3840_1920_1028";
const std::string kB = "2_1900_2000_1922_1.5_0.8_-0.7_1896_5760_1914_0.6_-0.4_1.2_7680_3840_1290";

// One side is unparseable on purpose: at t <= 0 or t >= 1 the chosen text must come back as it is,
// without the other one being read as an offset.
TEST(InterpolateOffset, EndsReturnTheTextsUntouched) {
    const std::string b = "not an offset at all";
    EXPECT_EQ(interpolateOffset(kA, b, 0), kA);
    EXPECT_EQ(interpolateOffset(kA, b, -1), kA);
    EXPECT_EQ(interpolateOffset(b, kA, 1), kA);
    EXPECT_EQ(interpolateOffset(b, kA, 2), kA);
}

TEST(InterpolateOffset, BlendsInAsScaleKeepingAsLensZeroAndLayout) {
    for (const float t : {0.25f, 0.5f, 0.9f}) {
        SCOPED_TRACE(t);
        const std::string out = interpolateOffset(kA, kB, t);
        LensOffset o, a;
        o.setOffset(out);
        a.setOffset(kA);
        std::vector<float> x, y, r;
        o.getScaledLensCircles(x, y, r);
        // B is twice as wide: its centre x 2000 counts 1000, like A's.
        EXPECT_NEAR(x[0], 1000.0f, 1e-3);
        EXPECT_NEAR(r[0], 950.0f, 1e-3);
        EXPECT_NEAR(y[0], 961.0f, 1e-3);
        expectMatrixNear(lensMatrix(out, 0), lensMatrix(kA, 0));
        // A's sizes and packed code, every float written with three decimals.
        EXPECT_EQ(out.substr(out.rfind("_3840")), "_3840_1920_1028");
        EXPECT_NE(out.find("1000.000"), std::string::npos) << out;
    }
    // Lens 1 turns along the shortest way between A's and B's.
    const cv::Matx33f ra = lensMatrix(kA, 1), rb = lensMatrix(kB, 1);
    // The norm of a rotation vector is its angle. Half of the whole angle to A and half to B
    // together prove that the middle lies on the direct arc; a detour would make the two parts add
    // up to more than the whole.
    const cv::Matx33f mid = lensMatrix(interpolateOffset(kA, kB, 0.5f), 1);
    const double whole = cv::norm(matrixRotationVector(rb * ra.t()));
    EXPECT_NEAR(cv::norm(matrixRotationVector(mid * ra.t())), whole / 2, 1e-4);
    EXPECT_NEAR(cv::norm(matrixRotationVector(rb * mid.t())), whole / 2, 1e-4);
}

// A pitch of 120 lies outside -90..90, so the blend has to write the same turn with other angles.
// The input angles therefore can't be compared, only the matrices they produce. Equal inputs also
// make the relative turn zero, where a rotation has no definite axis.
TEST(InterpolateOffset, EqualRotationsStayAndPitchComesBackInRange) {
    const std::string a = "2_950_1000_961_0_0_0_948_2880_957_10_120_30_3840_1920_1028";
    const std::string b = "2_950_1000_961_0_0_0_948_2880_957_10_120_30_3840_1920_1028";
    // Both values lie strictly between 0 and 1, so the shortcut that returns an end's text does
    // not apply.
    for (const float t : {0.1f, 0.7f}) {
        const std::string out = interpolateOffset(a, b, t);
        LensOffset o;
        o.setOffset(out);
        float roll = 0, pitch = 0, yaw = 0;
        o.getLensRotation(roll, pitch, yaw, 1);
        EXPECT_LE(std::fabs(pitch), 90.0f);
        expectMatrixNear(lensMatrix(out, 1), lensMatrix(a, 1), 2e-4f);
    }
}

// Covers a lens count that differs in either order, a zero width in B, which leaves no ratio to
// scale B by, and a first text that does not parse. In each case the first text comes back
// unchanged, even when it is the bad one.
TEST(InterpolateOffset, InputsThatDoNotFitReturnA) {
    const std::string oneLens = "1_950_1000_961_0_0_0_1920_1920_4_4";
    const std::string zeroWidth = "2_950_1000_961_0_0_0_948_2880_957_0_0_0_0_1920_1028";
    for (const auto& pair : {std::make_pair(kA, oneLens), std::make_pair(oneLens, kA), std::make_pair(kA, zeroWidth),
                             std::make_pair(std::string("x"), kA)})
        EXPECT_EQ(interpolateOffset(pair.first, pair.second, 0.5f), pair.first);
}

TEST(BalanceOffsetRotations, AlignedLensesKeepTheirMatricesAndTurnedOnesMeetHalfWay) {
    // Lens 0's roll of 180 undoes its half turn: these two already see −Y alike.
    std::string aligned = "2_950_1000_961_0_0_180_948_2880_957_0_0_0_3840_1920_1028";
    const std::string before = aligned;
    // The text is rewritten in place, hence the copy taken before. Only the matrices are compared
    // after it, as the numbers may be written differently.
    balanceOffsetRotations(aligned);
    for (int lens = 0; lens < 2; ++lens) expectMatrixNear(lensMatrix(aligned, lens), lensMatrix(before, lens));

    std::string turned = kA;
    balanceOffsetRotations(turned);
    const cv::Vec3f d(0, -1, 0);
    // The transpose of a rotation is its inverse. Lens 0 is first turned by 180 degrees about Z to
    // undo its half turn, so that both lenses' images of the direction can be compared directly.
    const cv::Vec3f u0 = turnedAboutZ(lensMatrix(turned, 0), 180).t() * d, u1 = lensMatrix(turned, 1).t() * d;
    const cv::Vec3f o0 = turnedAboutZ(lensMatrix(kA, 0), 180).t() * d, o1 = lensMatrix(kA, 1).t() * d;
    // The two images of −Y moved toward each other; the relative turn is kept.
    EXPECT_LT(cv::norm(u0 - u1), cv::norm(o0 - o1) + 1e-6);
    // The comparison above allows a slack of 1e-6 and would also pass if nothing had moved, so
    // this makes sure that the text did change.
    EXPECT_NE(turned, kA);

    for (std::string bad : {std::string(), std::string("1_950_1000_961_0_0_0_1920_1920_4_4")}) {
        const std::string copy = bad;
        balanceOffsetRotations(bad);
        EXPECT_EQ(bad, copy);
    }
}

// With all rotations zero the summed axis is a multiple of −X, for example (−4, 0, 0) for four
// cameras. It is already level, and its cross product with −X is zero, so there is no axis to
// normalise; the vectors must still come out as zero.
TEST(LevelRotations, EdgeRigs) {
    std::vector<cv::Vec3f> empty;
    levelLensRotations(empty);
    EXPECT_TRUE(empty.empty());
    std::vector<cv::Vec3f> zeros(4, cv::Vec3f(0, 0, 0));
    levelLensRotations(zeros);
    for (const auto& v : zeros) EXPECT_LT(cv::norm(v), 1e-6);
    std::vector<cv::Vec3f> six(6, cv::Vec3f(0, 0, 0));
    levelSixLensRotations(six);
    for (const auto& v : six) EXPECT_LT(cv::norm(v), 1e-6);
    // One camera short of six: the six-lens version must leave the list exactly as it was.
    std::vector<cv::Vec3f> five(5, cv::Vec3f(0.1f, 0.2f, 0.3f));
    const auto copy = five;
    levelSixLensRotations(five);
    EXPECT_EQ(five, copy);
}

// The turn that takes −X onto a direction, from its axis and angle.
cv::Matx33f turnFromMinusX(const cv::Vec3f& s) {
    const cv::Vec3f from(-1, 0, 0);
    const cv::Vec3f to = s / static_cast<float>(cv::norm(s));
    const cv::Vec3f axis = from.cross(to);
    // atan2 of the sine and cosine parts gives an angle from 0 to pi. For s = (0, 1, 0) the axis
    // is (0, 0, −1), the dot product 0 and the angle pi/2.
    const float angle = std::atan2(static_cast<float>(cv::norm(axis)), from.dot(to));
    // Needs an s that is not parallel to the X axis, since the axis length is then zero and is
    // divided by here.
    return rotationVectorMatrix(axis / static_cast<float>(cv::norm(axis)) * angle);
}

TEST(LevelRotations, EveryCameraTurnsByTheRotationOntoTheSummedAxis) {
    std::vector<cv::Vec3f> rig;
    for (int k = 0; k < 6; ++k)
        rig.push_back(cv::Vec3f(1.047f * static_cast<float>(k), 0.2f, 0.1f - 0.03f * static_cast<float>(k)));
    // The two functions differ in the axis they sum: levelLensRotations uses R·(−X),
    // levelSixLensRotations the transposed Rᵀ·(−X). Both then multiply the levelling turn on the
    // right of each camera's rotation.
    cv::Vec3f s(0, 0, 0), sT(0, 0, 0);
    for (const auto& r : rig) {
        s += rotationVectorMatrix(r) * cv::Vec3f(-1, 0, 0);
        sT += rotationVectorMatrix(r).t() * cv::Vec3f(-1, 0, 0);
    }
    std::vector<cv::Vec3f> levelled = rig, six = rig;
    // A seventh camera must neither enter the sum, as sT covers only the first six, nor be turned
    // itself.
    six.push_back(cv::Vec3f(0.5f, 0.5f, 0.5f));
    levelLensRotations(levelled);
    levelSixLensRotations(six);
    for (size_t i = 0; i < 6; ++i) {
        // From k = 3 on the rig's vectors are longer than pi, and a shorter vector can describe
        // the same turn, so the check goes through matrices.
        const cv::Matx33f r = rotationVectorMatrix(rig[i]);
        EXPECT_LT(cv::norm(rotationVectorMatrix(levelled[i]) - r * turnFromMinusX(s), cv::NORM_INF), 1e-4);
        EXPECT_LT(cv::norm(rotationVectorMatrix(six[i]) - r * turnFromMinusX(sT), cv::NORM_INF), 1e-4);
    }
    EXPECT_EQ(six[6], cv::Vec3f(0.5f, 0.5f, 0.5f));
}

TEST(MeanRotationChange, EqualRigsStayAndACommonTurnIsApplied) {
    std::vector<cv::Mat> reference, target;
    for (int k = 0; k < 3; ++k)
        reference.push_back(cv::Mat(rotationVectorMatrix(cv::Vec3f(0.3f * k, 0.1f, -0.2f * k))));
    // Copying a cv::Mat shares its data. Without clone() a change made in place to the target
    // would change the reference too and hide the difference.
    for (const auto& m : reference) target.push_back(m.clone());
    applyMeanRotationChange(reference, target);
    for (size_t i = 0; i < 3; ++i) EXPECT_LT(cv::norm(target[i], reference[i], cv::NORM_INF), 1e-5);

    const cv::Mat e(rotationVectorMatrix(cv::Vec3f(0.2f, -0.1f, 0.15f)));
    std::vector<cv::Mat> turned;
    // Each target is e·m, so target times transposed reference gives e for every camera, and the
    // mean change is e itself.
    for (const auto& m : reference) turned.push_back(cv::Mat(e * m));
    std::vector<cv::Mat> expected;
    // The change is applied on the right, giving e·m·e. Rotations do not commute, so the side
    // matters. The expected values are computed before the call overwrites the targets.
    for (const auto& m : turned) expected.push_back(cv::Mat(m * e));
    applyMeanRotationChange(reference, turned);
    for (size_t i = 0; i < 3; ++i) EXPECT_LT(cv::norm(turned[i], expected[i], cv::NORM_INF), 1e-4);

    // Lists of different lengths, or an empty reference, leave the targets as they are.
    std::vector<cv::Mat> shorter = {reference[0].clone()};
    applyMeanRotationChange(reference, shorter);
    EXPECT_LT(cv::norm(shorter[0], reference[0], cv::NORM_INF), 1e-7);
    std::vector<cv::Mat> none;
    applyMeanRotationChange(none, shorter);
    EXPECT_LT(cv::norm(shorter[0], reference[0], cv::NORM_INF), 1e-7);
}

TEST(MeanRotationChange, RotationVectorToMatrixIsRodrigues) {
    const cv::Vec3f v(0.4f, -0.3f, 1.2f);
    float m[9];
    rotationVectorToMatrix(v, m);
    cv::Mat expected;
    cv::Rodrigues(cv::Mat(v), expected);
    // The nine floats are wrapped as a row-major matrix without a copy. A transposed layout would
    // describe the opposite turn and fail here.
    EXPECT_LT(cv::norm(cv::Mat(3, 3, CV_32F, m), expected, cv::NORM_INF), 1e-6);
}

}  // namespace
}  // namespace vel
