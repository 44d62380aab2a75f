/*
 * Derives per-lens colour maps from a panorama's direction map and from one measured frame.
 * compute turns each direction into an angle from the lens axis, feeds the angles through two
 * curves into weight and housing gain maps, and lays strip maps along the seam. computeStripGains
 * reads a frame through those strips and stores a colour ratio, which getGainMaps blends into
 * copies of the weights. The offset, direction map and lens maps therefore have to be set before
 * compute, and compute has to run before a frame is measured.
 */
#include "color_adjustment/ColorAdjust.h"

#include <algorithm>
#include <cmath>

#include "llog/llog.h"
#include "remap/ParallelRemap.h"
#include "remap/PixelSampler.h"

namespace vel {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = 6.2831855f;

bool caseLens(int type) { return type == 27 || type == 17; }
}  // namespace

// Flat at 1 up to t = 0.8, then 1 + 2(t − 0.8)²: on the seam, t = 1 gives 1.08. The negated test
// also sends a NaN angle to gain 1.
float ColorAdjust::housingGain(float t) {
    if (!(t > 0.8f)) return 1.0f;
    const float d = t - 0.8f;
    return (d + d) * d + 1.0f;
}

float ColorAdjust::lensWeight(float t) {
    const float a = std::min(1.0f, std::max(0.0f, (t - 0.5f) * 2.5f));
    const double e = 1.2f;
    const double s = a <= 0.5f ? 0.5 * std::pow(2.0 * a, e) : 1.0 - 0.5 * std::pow(2.0 * (1.0 - a), e);
    return static_cast<float>(s);
}

void ColorAdjust::setOffset(std::string offset) {
    lensOffset.setOffset(offset);
    lensOffset.getLensType(lensType, 0);
}

void ColorAdjust::setSpherePoints(const cv::Mat& map) {
    // Shares the caller's pixels rather than copying them, so the map has to stay unchanged until
    // compute has read it.
    sphereMap = map;
    panoWidth = map.cols;
    panoHeight = map.rows;
}

void ColorAdjust::setAlphas(const std::vector<cv::Mat>&) {}

void ColorAdjust::setMaps(const std::vector<cv::Mat>& maps) {
    for (const cv::Mat& m : maps) lensMaps.push_back(m.clone());
}

void ColorAdjust::compute() {
    // Two rows are the minimum because buildSeamStrips divides by panoHeight − 1.
    if (sphereMap.type() != CV_32FC3 || sphereMap.rows < 2) {
        LLOG(ERROR) << "vel::ColorAdjust::compute: no direction map, nothing built";
        return;
    }
    lensWeights.assign(2, cv::Mat());
    for (cv::Mat& w : lensWeights) w = cv::Mat(panoHeight, panoWidth, CV_32FC3, cv::Scalar::all(1.0));
    // Has to come first: the weight and housing gain builders both read axisAngles.
    buildAxisAngles();
    buildLensWeights();
    if (caseLens(lensType)) buildHousingGains();
    buildSeamStrips();
}

// Stores the angle from the −X axis in units of 90°: 0 at x = −1, 1 on the seam at x = 0 and 2 at
// x = 1. The clamp keeps a component that rounding pushed past ±1 from turning into NaN in acos.
void ColorAdjust::buildAxisAngles() {
    axisAngles = cv::Mat::zeros(panoHeight, panoWidth, CV_32FC1);
    for (int i = 0; i < panoHeight; ++i) {
        const cv::Vec3f* d = sphereMap.ptr<cv::Vec3f>(i);
        float* t = axisAngles.ptr<float>(i);
        for (int j = 0; j < panoWidth; ++j)
            t[j] = static_cast<float>(2.0f * std::acos(std::clamp(-d[j][0], -1.0f, 1.0f)) / kPi);
    }
}

void ColorAdjust::buildLensWeights() {
    for (int i = 0; i < panoHeight; ++i) {
        const float* t = axisAngles.ptr<float>(i);
        cv::Vec3f* w0 = lensWeights[0].ptr<cv::Vec3f>(i);
        cv::Vec3f* w1 = lensWeights[1].ptr<cv::Vec3f>(i);
        for (int j = 0; j < panoWidth; ++j) {
            // The lens axes are opposite, so the two angles add up to 2. At t = 0.5 lens 0 sees
            // 1.5 and gets weight 1, while lens 1 gets 0; on the seam both get 1.
            w0[j] = cv::Vec3f::all(lensWeight(2.0f - t[j]));
            w1[j] = cv::Vec3f::all(lensWeight(t[j]));
        }
    }
}

void ColorAdjust::buildHousingGains() {
    housingGains.assign(2, cv::Mat());
    for (cv::Mat& g : housingGains) g = cv::Mat(panoHeight, panoWidth, CV_32FC3, cv::Scalar::all(1.0));
    for (int i = 0; i < panoHeight; ++i) {
        const float* t = axisAngles.ptr<float>(i);
        cv::Vec3f* g0 = housingGains[0].ptr<cv::Vec3f>(i);
        cv::Vec3f* g1 = housingGains[1].ptr<cv::Vec3f>(i);
        for (int j = 0; j < panoWidth; ++j) {
            g0[j] = cv::Vec3f::all(housingGain(2.0f - t[j]));
            g1[j] = cv::Vec3f::all(housingGain(t[j]));
        }
    }
}

void ColorAdjust::buildSeamStrips() {
    stripWidth = panoWidth;
    // A 1024 × 512 panorama gets 28 strip rows, and o = 242 centres them on the middle of the
    // grid. Below 36 columns the height is 0, which computeStripGains refuses.
    stripHeight = panoWidth / 36;
    stripMaps.clear();
    // The strips sample both lens maps; without them there is nothing to sample.
    if (lensMaps.size() < 2) return;
    stripMaps.assign(2, cv::Mat());
    for (cv::Mat& m : stripMaps) m = cv::Mat::zeros(stripHeight, stripWidth, CV_32FC2);
    const float o = static_cast<float>(panoHeight - stripHeight) * 0.5f;
    for (int i = 0; i < stripHeight; ++i) {
        const float theta = static_cast<float>((static_cast<float>(i) + o) * kPi / (panoHeight - 1));
        // Together with u and v below, this turns the grid by a quarter about Y: the direction is
        // (−cos θ, sin φ · sin θ, cos φ · sin θ). Near θ = 90° its x is close to 0, so the strip
        // follows the seam.
        const float st = std::sin(theta), ct = -std::cos(theta);
        for (int j = 0; j < stripWidth; ++j) {
            const float phi = kTwoPiF - static_cast<float>(j) * kTwoPiF / static_cast<float>(panoWidth);
            // atan2 yields −π … π, so u runs from −0.5 to 0.5 and relies on the sampler to wrap it
            // across the panorama's width.
            const float u = static_cast<float>(std::atan2(std::sin(phi) * st, ct) * 0.5f / kPi);
            const float v = static_cast<float>(std::acos(std::clamp(std::cos(phi) * st, -1.0f, 1.0f)) / kPi);
            for (int k = 0; k < 2; ++k)
                sampleMapWrapXNorm(lensMaps[k], cv::Vec2f(u, v), stripMaps[k].ptr<cv::Vec2f>(i)[j], 2);
        }
    }
}

void ColorAdjust::getColorAdjustMap(cv::Mat& out) const {
    if (housingGains.size() < 2) {
        out.release();
        return;
    }
    cv::vconcat(housingGains[0], housingGains[1], out);
}

void ColorAdjust::computeStripGains(const cv::Mat& frame) {
    if (frame.type() != CV_8UC3 || stripMaps.size() < 2 || stripHeight < 1) {
        LLOG(ERROR)
            << "vel::ColorAdjust::computeStripGains: needs an 8-bit BGR frame and seam strips, nothing measured";
        return;
    }
    cv::Scalar means[2];
    for (int k = 0; k < 2; ++k) {
        cv::Mat strip = cv::Mat::zeros(stripHeight, stripWidth, CV_8UC3);
        // The strip maps hold x / width, as the blend reads them: read at x / width · width.
        cv::Mat at;
        cv::multiply(stripMaps[k], cv::Scalar(frame.cols, frame.rows), at);
        remapParallel8UC3(frame, strip, at, 1, 0, 8);
        cv::Mat scaled;
        strip.convertTo(scaled, CV_32FC3, 1.0f / 255.0f, 0);
        // Averages the whole strip, black pixels included. With means of 0.4 for lens 0 and 0.5
        // for lens 1, lens 0's gain becomes 1.25.
        means[k] = cv::mean(scaled);
    }
    for (int c = 0; c < 3; ++c) {
        // A channel that lens 0 shows black in the strip gives no ratio; it keeps gain 1.
        measuredGain0[c] = means[0][c] > 0 ? static_cast<float>(means[1][c] / means[0][c]) : 1.0f;
        measuredGain1[c] = 1.0f;
    }
}

// The weight fades the gain in: 0 yields 1, 1 yields the full gain, and 0.5 with gain 1.25 yields
// 1.125. The map is overwritten, so a second pass would treat gains as weights.
void ColorAdjust::applyGain(cv::Mat& map, const float gain[3]) {
    for (int i = 0; i < map.rows; ++i) {
        cv::Vec3f* p = map.ptr<cv::Vec3f>(i);
        for (int j = 0; j < map.cols; ++j)
            for (int c = 0; c < 3; ++c) p[j][c] = p[j][c] * gain[c] + (1.0f - p[j][c]);
    }
}

void ColorAdjust::getGainMaps(std::vector<cv::Mat>& out) const {
    if (out.size() != 2) out.resize(2);
    if (lensWeights.size() < 2) return;
    // Cloned because applyGain works in place; lensWeights has to survive for the next
    // measurement.
    out[0] = lensWeights[0].clone();
    out[1] = lensWeights[1].clone();
    applyGain(out[0], measuredGain0);
    applyGain(out[1], measuredGain1);
}

void ColorAdjust::getGainMap(cv::Mat& out) const {
    std::vector<cv::Mat> maps;
    getGainMaps(maps);
    // Empty when compute has built no weights, since getGainMaps then leaves the new vector's
    // matrices untouched.
    if (maps[0].empty()) {
        out.release();
        return;
    }
    cv::vconcat(maps[0], maps[1], out);
}

}  // namespace vel
