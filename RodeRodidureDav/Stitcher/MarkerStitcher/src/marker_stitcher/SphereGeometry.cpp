/*
 * Computes where directions on the sphere land in a fisheye image, and resamples images through
 * the resulting lookup maps. The map builders share one scheme: turn the direction by a 3 x 3
 * row-major matrix, take its angle off the lens's Z axis, and convert that angle to a pixel radius
 * with the lens polynomial, scaled so that half the field of view falls on the image circle. Maps
 * hold an x, y pair per output pixel, row by row, with (0, 0) where the lens does not show the
 * direction; processInEightBands reads such a map and interpolates. Small rotation and plane
 * helpers support this, while renderLatitudeBand delegates its sampling to BandSampler.
 */
#include "marker_stitcher/SphereGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calibration/Geometry.h"
#include "calibration/LensModel.h"
#include "llog/llog.h"
#include "marker_stitcher/BandSampler.h"
#include "row_bands/RowBands.h"

namespace vel {

namespace {

constexpr double kPi = 3.141592653589793;

// Combines a turn about one axis (0 is X, 1 is Y, anything else Z) into m in place. Whole turns
// are removed first with the sign kept, so 450 becomes 90 and -450 becomes -90. Turns about
// different axes do not commute, so the order of calls matters to every caller.
void rotateD(float angleDegrees, float* m, int axis) {
    const float radians = static_cast<float>(static_cast<double>(std::fmod(angleDegrees, 360.0f)) * (kPi / 180.0));
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    const float rx[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    const float ry[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    const float rz[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    multiplyMat3(m, axis == 0 ? rx : axis == 1 ? ry : rz);
}

// The lens projection of a turned direction: false when the lens does not show it.
struct Projected {
    float theta;  // degrees off the lens axis
    float phi;
};
// The direction need not have unit length, since it is divided by its norm. A zero vector makes
// theta not a number, and the negated range test rejects that too. On false, phi has not been set
// and must not be read; on true it is in radians, unlike theta.
inline bool projectFloat(const float* m, float qx, float qy, float qz, float halfFov, Projected& p) {
    const float x = m[0] * qx + m[1] * qy + m[2] * qz;
    const float y = m[3] * qx + m[4] * qy + m[5] * qz;
    const float z = m[6] * qx + m[7] * qy + m[8] * qz;
    const float n = std::sqrt(x * x + y * y + z * z);
    p.theta = static_cast<float>(static_cast<double>(std::acos(z / n)) * 180.0 / kPi);
    if (!(p.theta >= 0 && p.theta <= halfFov)) return false;
    p.phi = std::atan2(y / n, x / n);
    return true;
}

}  // namespace

void rotateMatXd(float angleDegrees, float* m) { rotateD(angleDegrees, m, 0); }
void rotateMatYd(float angleDegrees, float* m) { rotateD(angleDegrees, m, 1); }
void rotateMatZd(float angleDegrees, float* m) { rotateD(angleDegrees, m, 2); }

// The normal is the cross product of the two edges from p0, and the fourth entry makes the plane
// equation zero at p0. Points (0, 0, 1), (1, 0, 1) and (0, 1, 1) give (0, 0, 1, -1), the plane z =
// 1. The normal is not scaled to unit length, and collinear points give four zeros.
void planeFromPoints(const float* p0, const float* p1, const float* p2, float* plane) {
    const float u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    plane[0] = u[1] * v[2] - u[2] * v[1];
    plane[1] = u[2] * v[0] - u[0] * v[2];
    plane[2] = u[0] * v[1] - u[1] * v[0];
    plane[3] = -(plane[0] * p0[0] + plane[1] * p0[1] + plane[2] * p0[2]);
}

// Solves the plane equation for x, whose old value is ignored. The plane must not be parallel to
// the X axis, as plane[0] is the divisor.
void planeSolveX(float& x, float y, float z, const float* plane) {
    x = -(plane[1] * y + plane[2] * z + plane[3]) / plane[0];
}

// Zero on the plane, with the sign telling the side. The size is the distance multiplied by the
// length of the normal, so values of different planes are not directly comparable.
float planeValue(float x, float y, float z, const float* plane) {
    return plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
}

// Moves the point along its line through the origin until it meets the plane. For z = 1, the point
// (2, 0, 4) gets t = 0.25 and becomes (0.5, 0, 1). A negative t carries it through the origin to
// the other side; a line parallel to the plane has no finite solution.
void scaleOntoPlane(float& x, float& y, float& z, const float* plane) {
    const float t = -plane[3] / (plane[0] * x + plane[1] * y + plane[2] * z);
    x *= t;
    y *= t;
    z *= t;
}

// The caller owns the returned array of viewWidth x viewHeight x 2 floats. A size that is not
// positive gives an empty array, not a null pointer.
std::unique_ptr<float[]> buildViewToFisheyeMap(const MarkerLensParams& lens, const MarkerLensRotation& angles,
                                               int viewWidth, int viewHeight, float scale, const Mat3f& viewRotation,
                                               float extraAngle) {
    const size_t cells = viewWidth > 0 && viewHeight > 0 ? static_cast<size_t>(viewWidth) * viewHeight : 0;
    // The trailing parentheses zero the array. The loops rely on it, because they skip cells the
    // lens does not show without writing them.
    std::unique_ptr<float[]> map(new float[cells * 2]());
    Mat3f m = kIdentity3f;
    rotateMatYd(angles.a1 + 90, m.data());
    rotateMatZd(angles.a2, m.data());
    rotateMatXd(angles.a0, m.data());
    rotateMatZd(extraAngle, m.data());
    multiplyMat3(m.data(), viewRotation.data());
    // Scales the polynomial so that a ray at half the field of view lands exactly one radius from
    // the centre.
    const float k = lens.radius / lensPolynomialF(lens.fov * 0.5f, lens.lensType);
    // The view plane lies one unit along -X, and its left edge is at -scale / 90. With scale 90
    // and a width of 1000, d is 1000, so column 0 gives -1 (45 degrees off the axis), column 500
    // gives 0 and column 750 gives 0.5. Rows use the same divisor, which keeps view pixels square.
    const float d = static_cast<float>(viewWidth) * 90 / scale;
    const float maxX = static_cast<float>(lens.width - 1);
    const float maxY = static_cast<float>(lens.height - 1);
    for (int i = 0; i < viewHeight; ++i) {
        const float yv = static_cast<float>((static_cast<double>(viewHeight) - 2.0 * i) / d);
        for (int j = 0; j < viewWidth; ++j) {
            const float xv = static_cast<float>((2.0 * j - static_cast<double>(viewWidth)) / d);
            Projected p;
            if (!projectFloat(m.data(), -1, xv, yv, lens.fov * 0.5f, p)) continue;
            const float rho = lensPolynomialF(p.theta, lens.lensType) * k;
            const float x = lens.centreX + rho * std::cos(p.phi);
            const float y = lens.centreY + rho * std::sin(p.phi);
            // The last column and row are excluded so that the neighbour one pixel further always
            // exists for interpolation.
            if (x >= 0 && x < maxX && y >= 0 && y < maxY) {
                float* cell = map.get() + (static_cast<size_t>(i) * viewWidth + j) * 2;
                cell[0] = x;
                cell[1] = y;
            }
        }
    }
    return map;
}

// Fills one cell per window pixel, where the window is a part of the gridWidth x gridHeight
// panorama. The caller supplies out with room for two floats per window pixel, packed by the
// window's width, not the grid's.
void buildSphereToFisheyeMap(float* out, float centreX, float centreY, float radius, int width, int height,
                             int outputWidth, int outputHeight, int gridWidth, int gridHeight, int lensType,
                             const float* rotation, int windowX, int windowY, int windowWidth, int windowHeight,
                             float /*unused*/, float fovOverride, int normalise) {
    const float fov = fovOverride != 0 ? fovOverride : static_cast<float>(getLensFov(lensType));
    // A zero width or height selects the whole grid, so out must then hold all of it. Negative
    // sizes return below with nothing written.
    if (windowWidth == 0 || windowHeight == 0) {
        windowX = windowY = 0;
        windowWidth = gridWidth;
        windowHeight = gridHeight;
    }
    if (windowWidth <= 0 || windowHeight <= 0) return;
    const double k = static_cast<double>(radius) / static_cast<double>(lensPolynomialF(fov / 2, lensType));
    // In normalised mode the last row and column fall exactly on the end of the range. Five rows
    // then lie at 0, 45, 90, 135 and 180 degrees from +Z; otherwise they lie at 0, 36, 72, 108 and
    // 144.
    const double polarDivisor = normalise == 1 ? gridHeight - 1 : gridHeight;
    const double turnDivisor = normalise == 1 ? gridWidth - 1 : gridWidth;
    // Centre and radius are in pixels of a width x height image; these factors carry the result to
    // the output size, for instance 0.5 from 3840 to 1920.
    const float scaleX = static_cast<float>(outputWidth) / static_cast<float>(width);
    const float scaleY = static_cast<float>(outputHeight) / static_cast<float>(height);
    const float lastX = static_cast<float>(outputWidth - 1);
    const float lastY = static_cast<float>(outputHeight - 1);
    double m[9];
    for (int i = 0; i < 9; ++i) m[i] = rotation[i];
    const double halfFov = static_cast<double>(fov) / 2;
    for (int i = 0; i < windowHeight; ++i) {
        const double lambda = (windowY + i) * kPi / polarDivisor;
        for (int j = 0; j < windowWidth; ++j) {
            float* cell = out + (static_cast<size_t>(i) * windowWidth + j) * 2;
            // Cleared first, so each continue below leaves the cell marked as not shown.
            cell[0] = cell[1] = 0;
            // The turn runs backwards from a full circle as columns increase. On a 2048 x 1024
            // grid without normalising, column 512 of row 512 gives three quarters of a turn at 90
            // degrees from +Z, the direction (0, -1, 0).
            const double mu = 2 * kPi - (windowX + j) * 2 * kPi / turnDivisor;
            const double qx = std::cos(mu) * std::sin(lambda), qy = std::sin(mu) * std::sin(lambda),
                         qz = std::cos(lambda);
            const double x3 = m[0] * qx + m[1] * qy + m[2] * qz;
            const double y3 = m[3] * qx + m[4] * qy + m[5] * qz;
            const double z3 = m[6] * qx + m[7] * qy + m[8] * qz;
            const double n = std::sqrt(x3 * x3 + y3 * y3 + z3 * z3);
            const double theta = std::acos(z3 / n) * 180.0 / kPi;
            if (!(theta >= 0 && theta <= halfFov)) continue;
            const double phi = std::atan2(y3 / n, x3 / n);
            const double rho = lensPolynomialD(theta, lensType) * k;
            const float x = static_cast<float>((centreX + rho * std::cos(phi)) * scaleX);
            const float y = static_cast<float>((centreY + rho * std::sin(phi)) * scaleY);
            if (!(x >= 0 && x < lastX && y >= 0 && y < lastY)) continue;
            if (normalise == 1) {
                const float xn = x / lastX;
                const float yn = y / lastY;
                // Tests the position as it will be after multiplying by the full size, which is
                // how processInEightBands reads normalised maps. For a width of 1000, x = 998.5
                // becomes about 999.5, beyond 999, and the cell stays zero.
                if (!(static_cast<float>(outputWidth) * xn < lastX && static_cast<float>(outputHeight) * yn < lastY))
                    continue;
                cell[0] = xn;
                cell[1] = yn;
            } else {
                cell[0] = x;
                cell[1] = y;
            }
        }
    }
}

// Writes into a map the caller has already allocated; a map larger than rows x cols keeps its
// remaining cells.
void buildDirectionToFisheyeMap(cv::Mat& map, const cv::Mat& directions, float centreX, float centreY, float radius,
                                int lensType, int width, int height, int cols, int rows, const cv::Mat& rotation) {
    // The row pointers below reinterpret the data as these exact types, and the rotation is read
    // as nine consecutive floats, hence the checks on type and continuity.
    if (map.type() != CV_32FC2 || directions.type() != CV_32FC3 || rotation.type() != CV_32FC1 ||
        rotation.total() != 9 || !rotation.isContinuous() || map.rows < rows || map.cols < cols ||
        directions.rows < rows || directions.cols < cols || width <= 0 || height <= 0) {
        LLOG(WARNING) << "buildDirectionToFisheyeMap: maps or rotation of the wrong type or size, nothing written";
        return;
    }
    const float fov = static_cast<float>(getLensFov(lensType));
    const float k = radius / lensPolynomialF(fov * 0.5f, lensType);
    const float* m = rotation.ptr<float>();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The largest normalised position: for a width of 1000 it is 0.999, which times 1000 is column
    // 999. Shown directions that land outside the image are held at its edge here, whereas
    // buildViewToFisheyeMap leaves them zero.
    const float maxX = static_cast<float>(width - 1) / w;
    const float maxY = static_cast<float>(height - 1) / h;
    // Each row writes only its own row of the map, and everything else is read-only, so bands need
    // no lock.
    detail::runRowBands(rows, 8, detail::BandRounding::Down, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const cv::Vec3f* d = directions.ptr<cv::Vec3f>(i);
            cv::Vec2f* out = map.ptr<cv::Vec2f>(i);
            for (int j = 0; j < cols; ++j) {
                Projected p;
                if (!projectFloat(m, d[j][0], d[j][1], d[j][2], fov * 0.5f, p)) {
                    out[j] = cv::Vec2f(0, 0);
                    continue;
                }
                const float rho = lensPolynomialF(p.theta, lensType) * k;
                float x = (centreX + rho * std::cos(p.phi)) / w;
                float y = (centreY + rho * std::sin(p.phi)) / h;
                x = std::min(x, maxX);
                y = std::min(y, maxY);
                out[j] = cv::Vec2f(x > 0 ? x : 0.0f, y > 0 ? y : 0.0f);
            }
        }
    });
}

void processInEightBands(const uint8_t* src, uint8_t* dst, const float* map, int srcWidth, int srcHeight, int dstWidth,
                         int dstHeight, int channels, int normalised) {
    if (dstWidth <= 0 || dstHeight <= 0 || channels <= 0) return;
    const size_t rowBytes = static_cast<size_t>(dstWidth) * channels;
    // Cleared before the source is checked, so an empty source gives a black image and skipped
    // pixels stay black.
    std::memset(dst, 0, rowBytes * dstHeight);
    if (srcWidth <= 0 || srcHeight <= 0) return;
    const float scaleX = normalised == 1 ? static_cast<float>(srcWidth) : 1.0f;
    const float scaleY = normalised == 1 ? static_cast<float>(srcHeight) : 1.0f;
    const float lastX = static_cast<float>(srcWidth - 1);
    const float lastY = static_cast<float>(srcHeight - 1);
    const size_t srcRow = static_cast<size_t>(srcWidth) * channels;
    detail::runRowBands(dstHeight, 8, detail::BandRounding::Down, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const float* cell = map + static_cast<size_t>(i) * dstWidth * 2;
            uint8_t* out = dst + rowBytes * i;
            for (int j = 0; j < dstWidth; ++j, cell += 2, out += channels) {
                float px = scaleX * cell[0];
                float py = scaleY * cell[1];
                // A (0, 0) cell passes this test and takes the source's top left pixel.
                if (!(px >= 0 && py >= 0)) continue;  // negative, or not a number
                // Held inside the source: positions below the last column and row are unchanged.
                px = std::min(px, lastX);
                py = std::min(py, lastY);
                const int ix = static_cast<int>(px);
                const int iy = static_cast<int>(py);
                // On the last column or row the further neighbour has no weight but is still read,
                // so its index must stay inside the source.
                const int ix1 = std::min(ix + 1, srcWidth - 1);
                const int iy1 = std::min(iy + 1, srcHeight - 1);
                // a and b are the weights of the left column and upper row. For px = 10.25 and py
                // = 4.5 they are 0.75 and 0.5, giving 0.375, 0.125, 0.375 and 0.125, which add up
                // to 1.
                const float a = 1 - px + static_cast<float>(ix);
                const float b = 1 - py + static_cast<float>(iy);
                const float wTL = a * b, wTR = b - a * b, wBL = a - a * b, wBR = 1 - a - b + a * b;
                const uint8_t* tl = src + srcRow * iy + static_cast<size_t>(ix) * channels;
                const uint8_t* tr = src + srcRow * iy + static_cast<size_t>(ix1) * channels;
                const uint8_t* bl = src + srcRow * iy1 + static_cast<size_t>(ix) * channels;
                const uint8_t* br = src + srcRow * iy1 + static_cast<size_t>(ix1) * channels;
                for (int c = 0; c < channels; ++c)
                    out[c] =
                        static_cast<uint8_t>(std::trunc(tl[c] * wTL + tr[c] * wTR + bl[c] * wBL + br[c] * wBR + 0.5f));
            }
        }
    });
}

void renderLatitudeBand(const LensOffset& offset, const cv::Mat& src, cv::Mat& dst, int lens,
                        const std::vector<float>& radiusTable, float tableStep, int width, float latitude) {
    std::vector<float> a0, a1, a2;
    offset.getLensRotations(a0, a1, a2);
    BandSampler sampler;
    sampler.setOffset(offset);
    // Snaps the start down to a whole step of 360 / width degrees. For a width of 2000 and
    // latitude 60, 333.3 is cut to 333 and the band starts at 59.94; the row count below is also
    // 333.
    const float first = static_cast<float>(static_cast<int>(static_cast<float>(width) * latitude / 360.0f)) * 360.0f /
                        static_cast<float>(width);
    sampler.setLatitudeRange(first, 180);
    sampler.setLongitudeRange(0, 360);
    const int rows = std::max(0, static_cast<int>((90.0f - latitude) * static_cast<float>(width) / 180.0f));
    // Filled in place rather than through cv::Mat::zeros, whose expression object OpenCV makes
    // lazily without a barrier: bands are rendered on several threads at once.
    dst.create(rows, std::max(width, 0), src.type());
    dst.setTo(cv::Scalar::all(0));
    const size_t l = static_cast<size_t>(lens);
    // Checked after dst is sized and cleared, so an unknown lens yields a black band of the right
    // size.
    if (lens < 0 || l >= a0.size() || l >= a1.size() || l >= a2.size()) return;
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatY(a1[l] + 90, m);
    rotateMatZ(a2[l], m);
    rotateMatX(a0[l], m);
    // Lens 0 gets an extra half turn about Z, and its place between the other turns matters.
    if (lens == 0) rotateMatZ(180, m);
    rotateMatY(90, m);
    sampler.setThreadCount(2);
    // The matrix header wraps the local array without copying it, so m has to stay alive and
    // unchanged until sampleBand has returned.
    sampler.setRotation(cv::Mat(3, 3, CV_32FC1, m));
    sampler.sampleBand(src, dst, lens, radiusTable, tableStep);
}

}  // namespace vel
