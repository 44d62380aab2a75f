/*
 * Blends, balances and levels camera rotations, both in offset texts and in bare lists of rotation
 * vectors or matrices. Offset functions parse the text, work on matrices or quaternions and write
 * angles back, giving lens 0 its extra half turn about Z only where the two lenses are compared.
 * Fractions of a turn come from quaternion slerp, which keeps the axis and scales the angle. The
 * rig functions find one common correction from the cameras and multiply it onto the right of each
 * matrix.
 */
#include "calibration/OffsetBlending.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Geometry>
#include <opencv2/calib3d.hpp>
#include <opencv2/core/eigen.hpp>

#include "calibration/LensOffset.h"
#include "calibration/LensRotation.h"

namespace vel {

namespace {

// Eigen stores this matrix by columns and cv::Matx by rows, so a raw copy of the nine floats would
// transpose the rotation.
Eigen::Matrix3f toEigen(const cv::Matx33f& m) {
    Eigen::Matrix3f e;
    cv::cv2eigen(m, e);
    return e;
}

cv::Matx33f toCv(const Eigen::Matrix3f& e) {
    cv::Matx33f m;
    cv::eigen2cv(e, m);
    return m;
}

Eigen::Quaternionf normalised(const Eigen::Quaternionf& q) {
    const float n = std::sqrt(q.x() * q.x() + q.y() * q.y() + q.z() * q.z() + q.w() * q.w());
    return Eigen::Quaternionf(q.w() / n, q.x() / n, q.y() / n, q.z() / n);
}

int lensCount(const LensOffset& o) {
    int n = 0;
    o.getLensCount(n);
    return n;
}

}  // namespace

std::string interpolateOffset(std::string a, std::string b, float t) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    LensOffset oa, ob;
    oa.setOffset(a);
    ob.setOffset(b);
    const int na = lensCount(oa);
    // B needs at least as many lenses as A because A's indices are used on B's lists below.
    if (na < 2 || lensCount(ob) < na) return a;
    std::vector<int> wa, ha, wb, hb;
    oa.getImageSizes(wa, ha);
    ob.getImageSizes(wb, hb);
    if (wb[0] == 0) return a;
    std::vector<float> xa, ya, ra, xb, yb, rb, rollA, pitchA, yawA, rollB, pitchB, yawB;
    oa.getScaledLensCircles(xa, ya, ra);
    ob.getScaledLensCircles(xb, yb, rb);
    oa.getLensRotations(rollA, pitchA, yawA);
    ob.getLensRotations(rollB, pitchB, yawB);
    // Brings B's pixels to A's scale. With widths 3840 and 1920, s is 2, so at t = 0.25 an x of
    // 1000 in A and 480 in B gives 0.25·960 + 0.75·1000 = 990.
    const float s = static_cast<float>(wa[0]) / static_cast<float>(wb[0]);
    for (size_t i = 0; i < xa.size(); ++i) {
        xa[i] = s * xb[i] * t + (1 - t) * xa[i];
        ya[i] = s * yb[i] * t + (1 - t) * ya[i];
        ra[i] = s * rb[i] * t + (1 - t) * ra[i];
    }
    // Only lens 1's rotation is blended; every other lens keeps A's angles.
    const Eigen::Quaternionf qa =
        normalised(Eigen::Quaternionf(toEigen(lensRotationMatrix(rollA[1], pitchA[1], yawA[1]))));
    const Eigen::Quaternionf qb =
        normalised(Eigen::Quaternionf(toEigen(lensRotationMatrix(rollB[1], pitchB[1], yawB[1]))));
    const Eigen::Quaternionf q = normalised(qa.slerp(t, qb));
    lensAnglesFromMatrix(toCv(q.toRotationMatrix()), rollA[1], pitchA[1], yawA[1]);
    oa.setLensCircles(xa, ya, ra);
    oa.setLensRotations(rollA, pitchA, yawA);
    std::string out;
    oa.toString(out);
    return out;
}

void balanceOffsetRotations(std::string& text) {
    LensOffset o;
    o.setOffset(text);
    if (lensCount(o) < 2) return;
    std::vector<float> roll, pitch, yaw;
    o.getLensRotations(roll, pitch, yaw);
    cv::Matx33f r0 = turnedAboutZ(lensRotationMatrix(roll[0], pitch[0], yaw[0]), 180);
    cv::Matx33f r1 = lensRotationMatrix(roll[1], pitch[1], yaw[1]);
    const cv::Vec3f d(0, -1, 0);
    const cv::Vec3f u0 = r0.t() * d, u1 = r1.t() * d;
    const Eigen::Quaternionf q =
        Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f(u0[0], u0[1], u0[2]), Eigen::Vector3f(u1[0], u1[1], u1[2]));
    // Slerp from the identity by 0.5 gives half the turn about the same axis, so directions 6
    // degrees apart make h a 3 degree turn. Both lenses are multiplied by the same h, which leaves
    // r1·r0ᵀ unchanged.
    const cv::Matx33f h = toCv(Eigen::Quaternionf::Identity().slerp(0.5f, q).toRotationMatrix());
    // The second half turn about Z cancels the one added when r0 was built, since the stored
    // angles are without it.
    r0 = turnedAboutZ(r0 * h, 180);
    r1 = r1 * h;
    lensAnglesFromMatrix(r0, roll[0], pitch[0], yaw[0]);
    lensAnglesFromMatrix(r1, roll[1], pitch[1], yaw[1]);
    o.setLensRotations(roll, pitch, yaw);
    o.toString(text);
}

namespace {

// The rotation taking −X onto the direction of s.
cv::Matx33f fromMinusX(const cv::Vec3f& s) {
    return toCv(Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f(-1, 0, 0), Eigen::Vector3f(s[0], s[1], s[2]))
                    .toRotationMatrix());
}

}  // namespace

void levelLensRotations(std::vector<cv::Vec3f>& rig) {
    std::vector<cv::Matx33f> m;
    cv::Vec3f s(0, 0, 0);
    for (const cv::Vec3f& r : rig) {
        m.push_back(rotationVectorMatrix(r));
        s += m.back() * cv::Vec3f(-1, 0, 0);
    }
    // The correction depends on the sum over the whole rig, so no entry may be rewritten before
    // the first loop ends.
    const cv::Matx33f q = fromMinusX(s);
    for (size_t i = 0; i < rig.size(); ++i) rig[i] = matrixRotationVector(m[i] * q);
}

void levelSixLensRotations(std::vector<cv::Vec3f>& rig) {
    if (rig.size() < 6) return;
    cv::Matx33f m[6];
    cv::Vec3f s(0, 0, 0);
    for (size_t i = 0; i < 6; ++i) {
        rotationVectorToMatrix(rig[i], m[i].val);
        s += m[i].t() * cv::Vec3f(-1, 0, 0);
    }
    const cv::Matx33f correction = fromMinusX(s);
    for (size_t i = 0; i < 6; ++i) {
        const Eigen::Quaternionf q(toEigen(m[i] * correction));
        // Rounding can push w slightly past ±1, where acos would return NaN.
        const float w = std::max(-1.0f, std::min(1.0f, q.w()));
        const float len2 = q.x() * q.x() + q.y() * q.y() + q.z() * q.z();
        // Near zero rotation the axis is undefined and dividing by its length would blow up, so
        // the result is the zero vector.
        if (len2 < 1e-10f) {
            rig[i] = cv::Vec3f(0, 0, 0);
            continue;
        }
        // The vector part has length sin(angle/2), so dividing by len leaves a unit axis. For w =
        // z = 0.7071 the angle is 1.5708 and the result is (0, 0, 1.5708).
        const float angle = 2 * std::acos(w);
        const float len = std::sqrt(len2);
        rig[i] = cv::Vec3f(q.x(), q.y(), q.z()) * (angle / len);
    }
}

// The matrices must be 3x3 CV_32F to multiply with m. Two changes of 10 degrees about one axis
// multiply to 20, and slerp by 1/2 gives back 10. Slerp takes the shorter way round, so this is a
// mean only while the product turns by less than 180 degrees.
void applyMeanRotationChange(const std::vector<cv::Mat>& reference, std::vector<cv::Mat>& target) {
    const size_t n = reference.size();
    if (n == 0 || target.size() < n) return;
    cv::Mat m = cv::Mat::eye(3, 3, CV_32F);
    for (size_t i = 0; i < n; ++i) m = target[i] * reference[i].t() * m;
    Eigen::Matrix3f e;
    cv::cv2eigen(m, e);
    const Eigen::Quaternionf q(e);
    const Eigen::Quaternionf p = Eigen::Quaternionf::Identity().slerp(1.0f / static_cast<float>(n), q);
    cv::Mat pm;
    cv::eigen2cv(Eigen::Matrix3f(p.toRotationMatrix()), pm);
    for (size_t i = 0; i < n; ++i) {
        const cv::Mat turned = target[i] * pm;
        // copyTo writes into the existing buffer when size and type match, so other headers
        // sharing that data see the new matrix; assigning would only rebind this one.
        turned.copyTo(target[i]);
    }
}

void rotationVectorToMatrix(const cv::Vec3f& v, float* out) {
    // The header wraps the caller's nine floats, and as size and type already fit, Rodrigues
    // writes straight into them.
    cv::Mat dst(3, 3, CV_32F, out);
    cv::Rodrigues(cv::Mat(1, 3, CV_32F, const_cast<float*>(v.val)), dst);
}

}  // namespace vel
