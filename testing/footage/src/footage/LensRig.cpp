/*
 * Maps directions to pixels and back for a camera with two fisheye lenses. Each lens combines its
 * pose with the camera's polynomial when constructed, giving a rotation and a table of radii.
 * Projection rotates a direction into the lens frame, turns its polar angle into a radius and
 * places it around the circle centre; unprojection runs the same steps backwards, using the table
 * to invert the polynomial. The rig holds both lenses and tells how much of each is shown near the
 * seam.
 */
#include "footage/LensRig.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "extra_info/serializer/offset_text.h"

namespace vel_testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kThetaStep = 0.005;  // degrees between entries of the radius table

double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }

Eigen::Matrix3d AxisRotation(const Eigen::Vector3d& axis, double degrees) {
    return Eigen::AngleAxisd(degrees * kPi / 180.0, axis).toRotationMatrix();
}

}  // namespace

Eigen::Matrix3d RotX(double degrees) { return AxisRotation(Eigen::Vector3d::UnitX(), degrees); }
Eigen::Matrix3d RotY(double degrees) { return AxisRotation(Eigen::Vector3d::UnitY(), degrees); }
Eigen::Matrix3d RotZ(double degrees) { return AxisRotation(Eigen::Vector3d::UnitZ(), degrees); }

LensOffset LensOffset::Centred(const CameraSpec& camera, int width, int height) {
    LensOffset o;
    o.width = width;
    o.height = height;
    o.lensCode = camera.LensCode();
    // The circle must fit both the half picture's width and the full height: 4000 x 2000 gives
    // min(1000, 1000) * 0.98 = 980.
    const double radius = 0.98 * std::min(width / 4.0, height / 2.0);
    o.lenses[0] = {radius, width / 4.0, height / 2.0, 0, 0, 0};
    o.lenses[1] = {radius, width * 3.0 / 4.0, height / 2.0, 0, 0, 0};
    return o;
}

// Each value goes through float before rounding because ToText also narrows to float. Rounding the
// double directly could differ in the last decimal.
LensOffset LensOffset::Rounded() const {
    LensOffset o = *this;
    for (LensPose& l : o.lenses) {
        // The text holds floats printed with three decimals.
        for (double* v : {&l.radius, &l.centerX, &l.centerY, &l.yaw, &l.pitch, &l.roll}) {
            *v = Round3(static_cast<float>(*v));
        }
    }
    return o;
}

std::string LensOffset::ToText() const {
    std::vector<std::array<float, 6>> values;
    for (const LensPose& l : lenses) {
        values.push_back(
            {float(l.radius), float(l.centerX), float(l.centerY), float(l.yaw), float(l.pitch), float(l.roll)});
    }
    return extra_info::FormatOffsetLenses(values, uint32_t(width), uint32_t(height), uint32_t(lensCode), 3);
}

FisheyeLens::FisheyeLens(const CameraSpec& camera, const LensPose& pose, int index)
    : poly_(camera.poly), halfFov_(camera.fov * 0.5), pose_(pose) {
    polyAtEdge_ = 0;
    // Horner evaluation from the highest coefficient down. Dividing by this value in RadiusAt
    // makes the radius at halfFov_ equal pose.radius, so it must be set before the table is
    // filled.
    for (int i = 4; i >= 0; --i) polyAtEdge_ = polyAtEdge_ * halfFov_ + poly_[i];
    // Lens frame: the lens's own turn (pitch about Y plus the quarter turn, yaw about Z, roll
    // about X), the half turn between the two lenses, and the turn from camera axes to lens axes.
    const Eigen::Matrix3d lensTurn = RotY(pose.pitch + 90.0) * RotZ(pose.yaw) * RotX(pose.roll);
    const Eigen::Matrix3d toLens = RotX(90.0) * RotY(90.0);
    if (index == 0) {
        matrix_ = lensTurn * toLens;
    } else {
        matrix_ = lensTurn * RotZ(180.0) * toLens;
    }

    // The ceiling plus one makes the last entry reach the edge, and the min below keeps it from
    // passing it. A half field of 1.012 degrees gives 204 entries, the last at 1.012 rather than
    // 1.015.
    const int n = int(std::ceil(halfFov_ / kThetaStep)) + 1;
    radiusTable_.resize(n);
    for (int i = 0; i < n; ++i) radiusTable_[i] = RadiusAt(std::min(i * kThetaStep, halfFov_));
    // ThetaForRadius does a binary search in the table, which needs it sorted. Equal neighbours
    // are accepted.
    for (int i = 1; i < n; ++i) {
        if (radiusTable_[i] < radiusTable_[i - 1]) throw std::logic_error("lens polynomial is not monotonic");
    }
}

double FisheyeLens::RadiusAt(double theta) const {
    double p = 0;
    for (int i = 4; i >= 0; --i) p = p * theta + poly_[i];
    return pose_.radius * p / polyAtEdge_;
}

Eigen::Vector2d FisheyeLens::Project(const Eigen::Vector3d& direction) const {
    const Eigen::Vector3d l = matrix_ * direction;
    // atan2 keeps its precision near the optical axis, where an arc cosine would lose it, and
    // covers 0 to 180 degrees.
    double theta = std::atan2(std::hypot(l.x(), l.y()), l.z()) * 180.0 / kPi;
    theta = std::min(theta, halfFov_);
    const double phi = std::atan2(l.y(), l.x());
    const double r = RadiusAt(theta);
    return {std::cos(phi) * r + pose_.centerX, std::sin(phi) * r + pose_.centerY};
}

double FisheyeLens::ThetaForRadius(double r) const {
    // Finds the first entry not below r, so the wanted angle lies between entries i - 1 and i.
    const auto it = std::lower_bound(radiusTable_.begin(), radiusTable_.end(), r);
    if (it == radiusTable_.begin()) return 0;
    const size_t i = size_t(it - radiusTable_.begin());
    if (i >= radiusTable_.size()) return halfFov_;
    const double r0 = radiusTable_[i - 1];
    const double r1 = radiusTable_[i];
    // Linear interpolation between the two entries: r0 = 10, r1 = 10.02, r = 10.005 and i = 401
    // give (400 + 0.25) * 0.005 = 2.00125 degrees.
    double theta = (i - 1 + (r1 > r0 ? (r - r0) / (r1 - r0) : 0)) * kThetaStep;
    // One Newton step removes the table's interpolation error.
    double p = 0, dp = 0;
    for (int k = 4; k >= 0; --k) {
        // The derivative uses p from the previous round, so it must be updated before p.
        dp = dp * theta + p;
        p = p * theta + poly_[k];
    }
    const double scale = pose_.radius / polyAtEdge_;
    // Where the slope is not positive the step would divide by zero or move the wrong way, so the
    // table's angle stands.
    if (dp > 0) theta -= (p * scale - r) / (dp * scale);
    return std::clamp(theta, 0.0, halfFov_);
}

bool FisheyeLens::Unproject(double x, double y, Eigen::Vector3d* direction) const {
    const double dx = x - pose_.centerX;
    const double dy = y - pose_.centerY;
    const double r = std::hypot(dx, dy);
    if (r > pose_.radius) return false;
    const double theta = ThetaForRadius(r) * kPi / 180.0;
    const double phi = std::atan2(dy, dx);
    // This vector has unit length, and the transpose of a rotation is its inverse, so the
    // resulting direction is a unit vector too.
    const Eigen::Vector3d l(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    *direction = matrix_.transpose() * l;
    return true;
}

LensRig::LensRig(const CameraSpec& camera, const LensOffset& offset) : camera_(camera), offset_(offset) {
    for (int i = 0; i < 2; ++i) {
        // The index matters: it is what gives lens 1 its extra half turn.
        lenses_.emplace_back(camera, offset.lenses[i], i);
    }
    orientation_ = camera.orientationKind == 1 ? RotY(180.0) : Eigen::Matrix3d::Identity();
}

double LensRig::SeamAngle(const Eigen::Vector3d& d) {
    // Along -Z this is 90, along +Z it is -90, and in the XY plane 0.
    return 90.0 - std::atan2(std::hypot(d.x(), d.y()), -d.z()) * 180.0 / kPi;
}

double LensRig::SeamAlpha(const Eigen::Vector3d& d) const {
    const double blend = camera_.seamBlendAngle;
    // With a blend of 10 degrees, angles of -5, 0 and 5 give 0, 0.5 and 1.
    return std::clamp((SeamAngle(d) + blend * 0.5) / blend, 0.0, 1.0);
}

}  // namespace vel_testing
