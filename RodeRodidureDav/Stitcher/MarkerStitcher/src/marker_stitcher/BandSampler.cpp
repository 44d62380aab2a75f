/*
 * Finds where the directions of a panorama band, or of a polar disc, fall in one fisheye lens, and
 * either samples the source there or writes the normalised coordinates into a map. The setters
 * store ranges, rotation and offset; each build then reads the lens, derives its grid and works
 * through the rows in parallel. A direction is rotated, turned into an angle off the lens axis and
 * scaled to a pixel radius by the lens polynomial. The workers write their own rows but read the
 * shared settings, so no setter may run during a build.
 */
#include "marker_stitcher/BandSampler.h"

#include <algorithm>
#include <cmath>

#include "calibration/LensModel.h"
#include "llog/llog.h"
#include "row_bands/RowBands.h"
#include "remap/PixelSampler.h"

namespace vel {

namespace {
constexpr float kDegree = 0.017453292f;
constexpr float kFullTurn = 6.2831855f;
constexpr double kPi = 3.141592653589793;
}  // namespace

// One lens as the workers use it: centre and radius in pixels, halfFov in degrees, and pixelScale
// in pixels per unit of the lens polynomial.
struct BandSampler::Lens {
    float cx = 0, cy = 0, radius = 0;
    int width = 0, height = 0, code = 0, type = 0;
    float halfFov = 0, pixelScale = 0;
};

// The full panorama that the destination is cut from, and the destination's first column and row
// within it.
struct BandSampler::Window {
    int fullW = 0, fullH = 0, colOffset = 0, rowOffset = 0;
};

BandSampler::BandSampler() : rotation_(0, 0, CV_32FC1) {}
BandSampler::~BandSampler() = default;

void BandSampler::setThreadCount(int count) { threadCount_ = count; }

// The bounds may come in either order; the smaller is stored as the minimum.
void BandSampler::setLatitudeRange(float a, float b) {
    latitudeMin_ = std::min(a, b);
    latitudeMax_ = std::max(a, b);
}

void BandSampler::setLongitudeRange(float a, float b) {
    longitudeMin_ = std::min(a, b);
    longitudeMax_ = std::max(a, b);
}

void BandSampler::setRotation(const cv::Mat& rotation) {
    if (rotation.empty()) {
        rotation_ = cv::Mat(0, 0, CV_32FC1);
    } else if (rotation.depth() == CV_32F) {
        // Float input is shared rather than copied, so later writes to the caller's matrix show up
        // here. The reshape spreads channels into columns, which turns three rows of 3-channel
        // elements into 3 x 3.
        rotation_ = rotation.channels() == 1 ? rotation : rotation.reshape(1);
    } else {
        rotation.reshape(1).convertTo(rotation_, CV_32F);
    }
}

// The parsed offset and its text are kept side by side; either setter refreshes both.
void BandSampler::setOffset(const LensOffset& offset) {
    offset_ = offset;
    offset_.toString(offsetText_);
}

void BandSampler::setOffsetText(const std::string& text) {
    offsetText_ = text;
    offset_.setOffset(text);
}

// On false, out may be partly filled and must not be used.
bool BandSampler::readLens(int lens, Lens& out) const {
    if (!offset_.getScaledLensCircle(out.cx, out.cy, out.radius, lens)) return false;
    // Sampled by pixel index: the offset's centre at x + 0.5 is pixel x's centre.
    out.cx -= 0.5f;
    out.cy -= 0.5f;
    if (!offset_.getImageSize(out.width, out.height, lens)) return false;
    offset_.getOffsetCode(out.code);
    offset_.getLensType(out.type, lens);
    if (out.width <= 0 || out.height <= 0) return false;
    out.halfFov = static_cast<float>(getLensFov(out.type) * 0.5);
    // Chosen so that the angle halfFov lands exactly on the lens circle: the polynomial's value
    // there times pixelScale is the radius.
    out.pixelScale = out.radius / lensPolynomialF(out.halfFov, out.type);
    return true;
}

// Scales the destination's width up to a whole turn. 512 columns over longitudes 90 to 270 give a
// span of 0.5, so fullW is 1024, fullH 512 and colOffset 256; a lowest latitude of 45 gives
// rowOffset 128. The highest latitude plays no part, as the number of rows comes from the
// destination.
bool BandSampler::window(int cols, Window& out) {
    // A maximum of 0 stands for the full turn, and the 360 is kept in the member for later calls.
    if (longitudeMax_ == 0) longitudeMax_ = 360;
    const float span = (longitudeMax_ - longitudeMin_) / 360.0f;
    const float fullW = static_cast<float>(cols) / span;
    // Written as negations so that NaN fails too. This has to come before the casts, because
    // converting a float outside int's range is undefined.
    if (!(span > 0) || !(fullW < 1e9f)) return false;
    out.fullW = static_cast<int>(fullW);
    out.fullH = out.fullW / 2;
    out.colOffset = static_cast<int>(std::floor(static_cast<float>(out.fullW) * longitudeMin_ / 360.0f));
    out.rowOffset = static_cast<int>(std::floor(static_cast<float>(out.fullH) * latitudeMin_ / 180.0f));
    return out.fullW > 0;
}

// Applies the rotation only if it has nine continuous elements; an empty one leaves the direction
// as it is, merely normalised. The result is false for a zero vector.
bool BandSampler::rotateAndNormalise(float& x, float& y, float& z) const {
    if (rotation_.total() == 9 && rotation_.isContinuous()) {
        const float* r = rotation_.ptr<float>();
        const float rx = r[0] * x + r[1] * y + r[2] * z;
        const float ry = r[3] * x + r[4] * y + r[5] * z;
        const float rz = r[6] * x + r[7] * y + r[8] * z;
        x = rx;
        y = ry;
        z = rz;
    }
    const float n = std::sqrt(x * x + y * y + z * z);
    x /= n;
    y /= n;
    z /= n;
    return n > 0;
}

void BandSampler::mapDirection(const Lens& l, float x, float y, float z, cv::Vec2f& out) const {
    rotateAndNormalise(x, y, z);
    const float alpha = std::acos(z) / kDegree;
    // Directions up to 10 degrees past the half field of view are still accepted. The negated test
    // also drops a NaN from acos, and out keeps the 0 its caller filled in.
    if (!(alpha < l.halfFov + 10.0f)) return;
    const float rho = lensPolynomialF(alpha, l.type) * l.pixelScale;
    const float psi = std::atan2(y, x);
    const float px = rho * std::cos(psi) + l.cx;
    const float py = rho * std::sin(psi) + l.cy;
    // With strict bounds a written entry has both coordinates above 0, so it can't be confused
    // with the (0, 0) of an unmapped pixel.
    if (px > 0 && px < static_cast<float>(l.width) && py > 0 && py < static_cast<float>(l.height))
        out = cv::Vec2f(px / static_cast<float>(l.width), py / static_cast<float>(l.height));
}

namespace {

// The window's directions (sin θ cos φ, sin θ sin φ, cos θ): the turn φ of each column is the
// same for every row, so its cosine and sine are taken once per call.
class BandDirections {
public:
    // Phi runs down from a full turn as the column rises: with fullW 1024 and colOffset 256, the
    // first column has phi = 3/2 pi.
    BandDirections(int cols, int colOffset, int fullW, int rowOffset, int fullH)
        : rowOffset_(rowOffset),
          fullH_(fullH),
          cosPhi_(static_cast<size_t>(std::max(cols, 0))),
          sinPhi_(cosPhi_.size()) {
        for (size_t j = 0; j < cosPhi_.size(); ++j) {
            const float phi =
                kFullTurn - static_cast<float>(colOffset + static_cast<int>(j)) * kFullTurn / static_cast<float>(fullW);
            cosPhi_[j] = std::cos(phi);
            sinPhi_[j] = std::sin(phi);
        }
    }
    // Sine and cosine of row i's polar angle.
    void row(int i, float& sinTheta, float& cosTheta) const {
        // Dividing by fullH - 1 puts the panorama's first and last rows exactly on the poles: with
        // 512 rows, row 511 has theta = pi.
        const float theta =
            static_cast<float>(static_cast<double>(rowOffset_ + i) * kPi / static_cast<double>(fullH_ - 1));
        sinTheta = std::sin(theta);
        cosTheta = std::cos(theta);
    }
    void at(int j, float sinTheta, float cosTheta, float& x, float& y, float& z) const {
        x = sinTheta * cosPhi_[static_cast<size_t>(j)];
        y = sinTheta * sinPhi_[static_cast<size_t>(j)];
        z = cosTheta;
    }

private:
    int rowOffset_, fullH_;
    // cosPhi_ must stay declared before sinPhi_, whose initialiser takes its size; members are
    // initialised in order of declaration.
    std::vector<float> cosPhi_, sinPhi_;
};

}  // namespace

// Fills dst, which the caller allocates with the source's type. radiusTable holds the lens
// polynomial at multiples of tableStep degrees and replaces its evaluation for each pixel.
void BandSampler::sampleBand(const cv::Mat& src, cv::Mat& dst, int lens, const std::vector<float>& radiusTable,
                             float tableStep) {
    Lens l;
    Window w;
    const bool known = readLens(lens, l);
    const bool inside = window(dst.cols, w);
    // Cleared ahead of the checks, so each early return leaves a black band, as do pixels the lens
    // doesn't reach.
    dst.setTo(cv::Scalar::all(0));
    const int type = src.type();
    if (type != CV_8UC1 && type != CV_8UC3) {
        LLOG(WARNING) << "BandSampler::sampleBand: source is not 8-bit with 1 or 3 channels, band left at 0";
        return;
    }
    if (dst.type() != type || src.empty() || !known || !inside) return;

    const float limit = l.halfFov + 10.0f;
    const bool mirror = lens == 0 && l.code == 5;
    const size_t tableSize = radiusTable.size();
    const BandDirections directions(dst.cols, w.colOffset, w.fullW, w.rowOffset, w.fullH);
    const auto worker = [&](auto channels, int first, int last) {
        // The channel count travels in the argument's type, which makes it a compile-time constant
        // for the sampler.
        constexpr int N = decltype(channels)::value;
        for (int i = first; i < last; ++i) {
            auto* out = dst.ptr<cv::Vec<uint8_t, N>>(i);
            float sinTheta, cosTheta;
            directions.row(i, sinTheta, cosTheta);
            for (int j = 0; j < dst.cols; ++j) {
                float x, y, z;
                directions.at(j, sinTheta, cosTheta, x, y, z);
                rotateAndNormalise(x, y, z);
                const float alpha = std::acos(z) / kDegree;
                if (!(alpha < limit)) continue;
                // Adding 0.5 before truncation picks the nearest entry: with a step of 0.1, an
                // angle of 45.23 gives 452.8 and so entry 452.
                const float entry = alpha / tableStep + 0.5f;
                if (!(entry >= 0 && entry < static_cast<float>(tableSize))) continue;  // past the table
                const size_t index = static_cast<size_t>(entry);
                // A large table size can round up when converted to float and let an index equal
                // to the size through, so the integers are compared as well.
                if (index >= tableSize) continue;
                const float rho = radiusTable[index] * l.pixelScale;
                const float q = std::sqrt(x * x + y * y);
                float u, v;
                // Near the axis x / q and y / q would divide by almost 0, while atan2 gives a
                // defined angle even for (0, 0). Elsewhere the quotients are the cosine and sine
                // of psi without the trigonometric calls.
                if (static_cast<double>(q) < 1e-6) {
                    const float psi = std::atan2(y, x);
                    u = (rho * std::cos(psi) + l.cx) / static_cast<float>(l.width);
                    v = (rho * std::sin(psi) + l.cy) / static_cast<float>(l.height);
                } else {
                    u = (rho * x / q + l.cx) / static_cast<float>(l.width);
                    v = (rho * y / q + l.cy) / static_cast<float>(l.height);
                }
                if (mirror) u = 1 - u;
                if (u > 0 && u < 1 && v > 0 && v < 1)
                    detail::sampleBilinear<uint8_t, N, false, false, true>(src, cv::Vec2f(u, v), out[j], N);
            }
        }
    };
    if (type == CV_8UC1)
        detail::runRowBands(dst.rows, threadCount_, detail::BandRounding::Up,
                            [&](int a, int b) { worker(std::integral_constant<int, 1>(), a, b); });
    else
        detail::runRowBands(dst.rows, threadCount_, detail::BandRounding::Up,
                            [&](int a, int b) { worker(std::integral_constant<int, 3>(), a, b); });
}

// Uses the same grid as sampleBand, but evaluates the polynomial directly and stores coordinates
// divided by the lens image's size. The map must arrive allocated as CV_32FC2; another type is
// left untouched.
void BandSampler::buildBandMap(cv::Mat& map, int lens) {
    Lens l;
    Window w;
    if (map.type() != CV_32FC2) return;
    const bool inside = window(map.cols, w);
    map.setTo(cv::Scalar::all(0));
    if (!readLens(lens, l) || !inside) return;
    const BandDirections directions(map.cols, w.colOffset, w.fullW, w.rowOffset, w.fullH);
    detail::runRowBands(map.rows, threadCount_, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            auto* out = map.ptr<cv::Vec2f>(i);
            float sinTheta, cosTheta;
            directions.row(i, sinTheta, cosTheta);
            for (int j = 0; j < map.cols; ++j) {
                float x, y, z;
                directions.at(j, sinTheta, cosTheta, x, y, z);
                mapDirection(l, x, y, z, out[j]);
            }
        }
    });
}

// Here the distance from the map's centre is the angle off the axis and the direction round the
// centre is psi. The centre is taken from the column count for both axes, so the disc is centred
// only in a square map.
void BandSampler::buildPolarMap(cv::Mat& map, int lens) {
    Lens l;
    if (map.type() != CV_32FC2) return;
    map.setTo(cv::Scalar::all(0));
    if (!readLens(lens, l)) return;
    // The latitude range counts across the whole disc, so its half is the angle at the rim: 180
    // gives 90 degrees. A maximum of 0 falls back to the lens's own half field of view.
    float maxA = latitudeMax_ * 0.5f;
    if (maxA == 0) maxA = l.halfFov;
    const float minA = latitudeMin_ * 0.5f;
    const float centre = static_cast<float>(map.cols - 1) * 0.5f;
    const float halfWidth = static_cast<float>(map.cols) * 0.5f;
    detail::runRowBands(map.rows, threadCount_, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            auto* out = map.ptr<cv::Vec2f>(i);
            for (int j = 0; j < map.cols; ++j) {
                const float dx = static_cast<float>(j) - centre;
                const float dy = static_cast<float>(i) - centre;
                // For 512 columns the centre is 255.5 and halfWidth 256, so with maxA 90 the last
                // column of a middle row lies at about 89.8 degrees.
                const float a = std::sqrt(dx * dx + dy * dy) * maxA / halfWidth;
                // The rim itself is excluded, and the corners beyond it and the hole inside minA
                // stay 0.
                if (!(a >= minA && a < maxA)) continue;
                const float theta = a * kDegree;
                const float psi = std::atan2(dy, dx);
                float x = std::sin(theta) * std::cos(psi);
                float y = std::sin(theta) * std::sin(psi);
                float z = std::cos(theta);
                mapDirection(l, x, y, z, out[j]);  // both lenses accept the whole image width
            }
        }
    });
}

}  // namespace vel
