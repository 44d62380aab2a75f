/*
 * Converts lists of points between view pixels, fisheye pixels, directions on the sphere and
 * panorama pixels. Each mapping builds its matrix once from the lens angles, then mapEach applies
 * one small per-point function. Going towards the lens, a ray is turned into the lens frame and
 * fisheyeOfRay or fisheyeAt places it on the image; coming from the lens, lensRay turns a pixel
 * into a unit ray that a matrix carries onwards. No state is kept between calls.
 */
#include "marker_stitcher/PointMappings.h"

#include <cmath>

#include "calibration/LensModel.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel {

namespace {

constexpr float kPiF = 3.1415927f;
constexpr float kTurnF = 6.2831855f;

// I · Ry(a1 + 90) · Rz(a2) · Rx(a0), the lens's turn.
Mat3f lensMatrix(const MarkerLensRotation& r) {
    // The order matters because rotations do not commute. Each call multiplies on the right, so
    // the turn added last acts first on a ray.
    Mat3f m = kIdentity3f;
    rotateMatYd(r.a1 + 90, m.data());
    rotateMatZd(r.a2, m.data());
    rotateMatXd(r.a0, m.data());
    return m;
}

// Its inverse: I · Rx(−a0) · Rz(−a2) · Ry(−90 − a1).
Mat3f inverseLensMatrix(const MarkerLensRotation& r) {
    Mat3f m = kIdentity3f;
    rotateMatXd(-r.a0, m.data());
    rotateMatZd(-r.a2, m.data());
    rotateMatYd(-90 - r.a1, m.data());
    return m;
}

// Takes a ray from the view's frame into the lens frame: the view's own rotation acts first, then
// the extra turn about Z, then the lens's turn.
Mat3f viewMatrix(const MarkerLensRotation& r, const Mat3f& view, float extraAngle) {
    Mat3f m = lensMatrix(r);
    rotateMatZd(extraAngle, m.data());
    multiplyMat3(m.data(), view.data());
    return m;
}

inline cv::Vec3f apply(const Mat3f& m, float x, float y, float z) {
    return {m[0] * x + m[1] * y + m[2] * z, m[3] * x + m[4] * y + m[5] * z, m[6] * x + m[7] * y + m[8] * z};
}

// The divisor that turns pixels into image-plane units: a width of 240 at scale 30 gives 240 * 90
// / 30 = 720. The scale must not be zero.
inline float viewExtent(int width, float scale) { return static_cast<float>(width * 90) / scale; }

// The view's image-plane ray (−1, X, Y) of view pixel p.
inline cv::Vec3f viewRay(const Mat3f& m, const cv::Point2f& p, int width, int height, float d) {
    // With width 240 and d = 720, x runs from -1/3 at pixel 0 through 0 at 120 to 1/3 at 240. The
    // vertical axis is flipped, so row 0 has the largest y. The ray is not of unit length.
    const float x = static_cast<float>((2.0 * p.x - width) / d);
    const float y = static_cast<float>((height - 2.0 * static_cast<double>(p.y)) / d);
    return apply(m, -1, x, y);
}

// Fisheye pixel at angle theta (degrees) off the axis, phi around it.
inline cv::Point2f fisheyeAt(const MarkerLensParams& lens, float theta, float phi) {
    // Dividing by the polynomial at half the field of view puts that angle exactly on the circle:
    // with a fov of 200, a theta of 100 gives rho = radius.
    const float rho = static_cast<float>(lensPolynomial(theta, lens.lensType) * lens.radius /
                                         lensPolynomial(lens.fov * 0.5f, lens.lensType));
    return {lens.centreX + rho * std::cos(phi), lens.centreY + rho * std::sin(phi)};
}

// Accepts rays of any length except zero, since it divides by the norm; theta is measured from the
// lens's Z axis.
inline cv::Point2f fisheyeOfRay(const MarkerLensParams& lens, const cv::Vec3f& v) {
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float phi = std::atan2(v[1] / n, v[0] / n);
    const float theta = std::acos(v[2] / n) * 180.0f / kPiF;
    return fisheyeAt(lens, theta, phi);
}

// The unit ray in the lens frame of fisheye pixel p.
inline cv::Vec3f lensRay(const MarkerLensParams& lens, const cv::Point2f& p) {
    // Undoes fisheyeAt: a pixel at distance radius from the centre gets the polynomial's value at
    // half the field of view, so theta comes out as fov / 2.
    const float dx = p.x - lens.centreX;
    const float dy = p.y - lens.centreY;
    const float height =
        static_cast<float>(std::sqrt(dx * dx + dy * dy) * lensPolynomial(lens.fov * 0.5f, lens.lensType) / lens.radius);
    const double theta = inverseLensPolynomial(height, lens.lensType);
    const float phi = std::atan2(dy, dx);
    const float t = static_cast<float>(theta * static_cast<double>(kPiF) / 180.0);
    return {std::cos(phi) * std::sin(t), std::sin(phi) * std::sin(t), std::cos(t)};
}

// Undoes viewRay once m has brought the ray into the view's frame. Dividing by k makes the first
// component 1 where viewRay has -1, hence the reversed signs: (-1, 1/3, 0) gives x = -1/3 and, for
// width 240 and d = 720, pixel (240 + 240) / 2 = 240. A ray and its opposite give the same pixel,
// so callers must know that it lies in front of the view.
inline cv::Point2f viewPointOfRay(const Mat3f& m, const cv::Vec3f& u, int width, int height, float d) {
    const float k = m[0] * u[0] + m[1] * u[1] + m[2] * u[2];
    const float x = (m[3] * u[0] + m[4] * u[1] + m[5] * u[2]) / k;
    const float y = (m[6] * u[0] + m[7] * u[1] + m[8] * u[2]) / k;
    return {(static_cast<float>(width) - x * d) / 2, (static_cast<float>(height) + y * d) / 2};
}

template <class Out, class In, class F>
void mapEach(std::vector<Out>& out, const std::vector<In>& in, const F& f) {
    // The output is cleared before the input is read, so the two must not be the same vector. An
    // empty input leaves the output empty.
    out.clear();
    out.reserve(in.size());
    for (const In& p : in) out.push_back(f(p));
}

Mat3f inverse(const Mat3f& m) {
    const cv::Matx33f inv = cv::Matx33f(m.data()).inv();
    Mat3f out;
    for (int i = 0; i < 9; ++i) out[static_cast<size_t>(i)] = inv.val[i];
    return out;
}

}  // namespace

// The extra angle is the lens's half turn; the stitcher passes the value it also used for the
// view's map, which is what makes the two agree.
void mapViewToFisheye(std::vector<cv::Point2f>& out, const std::vector<cv::Point2f>& in, const MarkerLensParams& lens,
                      const MarkerLensRotation& angles, const Mat3f& viewRotation, int width, int height, float scale,
                      float extraAngle) {
    const Mat3f m = viewMatrix(angles, viewRotation, extraAngle);
    const float d = viewExtent(width, scale);
    mapEach(out, in, [&](const cv::Point2f& p) { return fisheyeOfRay(lens, viewRay(m, p, width, height, d)); });
}

// The reverse of mapViewToFisheye: given the same arguments, a view point sent there and back
// returns to its place up to rounding.
void mapFisheyeToView(std::vector<cv::Point2f>& out, const std::vector<cv::Point2f>& in, const MarkerLensParams& lens,
                      const MarkerLensRotation& angles, const Mat3f& viewRotation, int width, int height, float scale,
                      float extraAngle) {
    const Mat3f m = inverse(viewMatrix(angles, viewRotation, extraAngle));
    const float d = viewExtent(width, scale);
    mapEach(out, in, [&](const cv::Point2f& p) { return viewPointOfRay(m, lensRay(lens, p), width, height, d); });
}

void mapFisheyeToSphere(std::vector<cv::Vec3f>& out, const std::vector<cv::Point2f>& in, const MarkerLensParams& lens,
                        const MarkerLensRotation& angles, float extraAngle) {
    // Rotations keep length and lensRay yields unit vectors, so the directions come out as unit
    // vectors without normalising.
    Mat3f m = inverseLensMatrix(angles);
    rotateMatZd(extraAngle, m.data());
    mapEach(out, in, [&](const cv::Point2f& p) {
        const cv::Vec3f u = lensRay(lens, p);
        return apply(m, u[0], u[1], u[2]);
    });
}

void mapFisheyeToPanorama(std::vector<cv::Point2f>& out, const std::vector<cv::Point2f>& in,
                          const MarkerLensParams& lens, const MarkerLensRotation& angles) {
    const Mat3f m = inverseLensMatrix(angles);
    mapEach(out, in, [&](const cv::Point2f& p) {
        const cv::Vec3f u = lensRay(lens, p);
        const cv::Vec3f s = apply(m, u[0], u[1], u[2]);
        // atan2 gives -pi to pi; adding a full turn before the remainder brings negative angles
        // into the range from 0 to 2 pi.
        const float lambda = std::fmod(std::atan2(s[1], s[0]) + kTurnF, kTurnF);
        // The result is in pixels of a 2048 by 1024 panorama, with x running against the angle:
        // lambda = pi gives x = 1024, and a direction with s[2] = 0 gives y = 512.
        return cv::Point2f((1 - lambda / kTurnF) * 2048, std::acos(s[2]) * 1024 / kPiF);
    });
}

void mapPanoramaToFisheye(std::vector<cv::Point2f>& out, const std::vector<cv::Point2f>& in,
                          const MarkerLensParams& lens, const MarkerLensRotation& angles) {
    const Mat3f m = lensMatrix(angles);
    const float wp = static_cast<float>(lens.panoramaWidth);
    const float hp = static_cast<float>(lens.panoramaHeight);
    mapEach(out, in, [&](const cv::Point2f& p) {
        // Input is in pixels of a panorama of the lens's panoramaWidth by panoramaHeight, neither
        // of which may be zero. At 4096 by 2048, the point (1024, 1024) gives polar = pi / 2 and
        // lambda = 3 pi / 2, the direction (0, -1, 0).
        const float polar = p.y * kPiF / hp;
        const float lambda = kTurnF - p.x * kTurnF / wp;
        const cv::Vec3f v =
            apply(m, std::cos(lambda) * std::sin(polar), std::sin(lambda) * std::sin(polar), std::cos(polar));
        // The direction built from sines and cosines already has unit length, so acos is applied
        // without dividing by a norm.
        const float theta = std::acos(v[2]) * 180.0f / kPiF;
        return fisheyeAt(lens, theta, std::atan2(v[1], v[0]));
    });
}

// Directions need not be normalised, because fisheyeOfRay divides by their length.
void mapDirectionsToFisheye(std::vector<cv::Point2f>& out, const std::vector<cv::Vec3f>& in,
                            const MarkerLensParams& lens, const MarkerLensRotation& angles, float extraAngle) {
    Mat3f m = lensMatrix(angles);
    rotateMatZd(extraAngle, m.data());
    mapEach(out, in, [&](const cv::Vec3f& d) { return fisheyeOfRay(lens, apply(m, d[0], d[1], d[2])); });
}

void mapViewToDirections(std::vector<cv::Vec3f>& out, const std::vector<cv::Point2f>& in,
                         const MarkerLensRotation& angles, const Mat3f& viewRotation, int width, int height,
                         float scale, float extraAngle) {
    const Mat3f m = viewMatrix(angles, viewRotation, extraAngle);
    const float d = viewExtent(width, scale);
    mapEach(out, in, [&](const cv::Point2f& p) {
        const cv::Vec3f v = viewRay(m, p, width, height, d);
        // viewRay's result is longer than 1 away from the view's centre, so it is scaled to a unit
        // direction here.
        return v / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    });
}

void mapDirectionsToView(std::vector<cv::Point2f>& out, const std::vector<cv::Vec3f>& in,
                         const MarkerLensRotation& angles, const Mat3f& viewRotation, int width, int height,
                         float scale, float extraAngle) {
    const Mat3f m = viewMatrix(angles, viewRotation, extraAngle);
    const float d = viewExtent(width, scale);
    // The length of a direction does not matter, since it cancels when viewPointOfRay divides by
    // the first component.
    mapEach(out, in, [&](const cv::Vec3f& v) { return viewPointOfRay(m, v, width, height, d); });
}

}  // namespace vel
