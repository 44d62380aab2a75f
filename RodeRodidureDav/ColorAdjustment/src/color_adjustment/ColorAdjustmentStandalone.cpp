// Stand-alone colour adjustment of a dual-fisheye frame: seam strips and vignette weights built
// from the offset text, then lightness and blue/red balance matched between the lenses.
#include <cmath>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "color_adjustment/ColorAdjustment.h"
#include "llog/llog.h"
#include "row_bands/RowBands.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = 6.2831855f;

// The equirectangular position of direction e (panorama of W x H) in the strip maps' convention.
cv::Vec2f stripPanoramaPosition(const float e[3], int W, int H) {
    const float n = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // Longitude runs against atan2: direction (0, 1, 0), at π/2, lands on 3/4 · (W − 1) and (0,
    // −1, 0) on 1/4 · (W − 1). The fmod folds the sum back into one turn.
    const float x = std::fmod(kTwoPiF - std::atan2(e[1] / n, e[0] / n) + 2 * kTwoPiF, kTwoPiF) *
                    static_cast<float>(W - 1) / kTwoPiF;
    // The clamp keeps acos defined when rounding pushes e[2] / n just past ±1. +Z maps to row 0
    // and −Z to row H − 1.
    const float y = static_cast<float>(std::acos(std::max(-1.0f, std::min(1.0f, e[2] / n))) * (H - 1)) / kPi;
    return cv::Vec2f(x, static_cast<float>(y));
}
}  // namespace

// Fills the lens fields straight from the text without checking them; setup first runs it on a
// scratch object and tests the result there.
void ColorAdjustment::init(const std::string& offsetText) {
    LensOffset offset;
    offset.setOffset(offsetText);
    offset.getLensTypes(lensTypes);
    offset.getOffsetCode(offsetCode);
    offset.getLensRotations(lensRotationX, lensRotationY, lensRotationZ);
    offset.getScaledLensCircles(circleCentreX, circleCentreY, circleRadius);
    // Has to follow getScaledLensCircles, since it changes the centres that call has just filled
    // in. The radii are not passed.
    toPixelIndices(circleCentreX, circleCentreY);
    offset.getImageSizes(imageWidths, imageHeights);
    offset.getLensCount(lensCount);
}

// Checks the input, commits the lens fields, then builds the vignette weights and the seam maps
// that adjust needs. On rejection the object keeps whatever it held before, including maps from an
// earlier setup.
void ColorAdjustment::setup(const std::string& offsetText, int sourceWidth, int sourceHeight) {
    // Parsing into a scratch object first means a bad offset text cannot leave this object half
    // overwritten.
    ColorAdjustment parsed;
    parsed.init(offsetText);
    // Both maps read lens 0 and lens 1.
    const size_t two = 2;
    // The limits also protect later divisions: a stripLength of 1 would make fillStrip divide by
    // length − 1 = 0.
    if (parsed.lensCount < 2 || parsed.lensTypes.size() < two || parsed.circleRadius.size() < two ||
        parsed.lensRotationX.size() < two || parsed.imageWidths.size() < two || parsed.imageHeights.size() < two ||
        sourceWidth < 2 || sourceHeight < 2 || stripLength < 2 || panoWidth < 2 || panoHeight < 2) {
        LLOG(ERROR) << "vel::ColorAdjustment::setup: needs an offset of two lenses and a source of at least 2 x 2, "
                    << parsed.lensCount << " lenses and " << sourceWidth << " x " << sourceHeight << " given; "
                    << "nothing built";
        return;
    }
    init(offsetText);
    imageWidth = sourceWidth;
    imageHeight = sourceHeight;
    // The two threads can run together because one writes only vignetteWeights and the other only
    // the strip and fisheye maps. Both read the lens fields and image size, so those must be set
    // before this point, and both are joined before the members are used.
    std::thread vignette([this] {
        if (vignetteWeights.dims != 2 || vignetteWeights.rows != imageHeight || vignetteWeights.cols != imageWidth ||
            vignetteWeights.type() != CV_32FC1)
            vignetteWeights.create(imageHeight, imageWidth, CV_32FC1);
        buildVignetteWeights(vignetteWeights, 6);
    });
    std::thread seams([this] { buildSeamMaps(); });
    vignette.join();
    seams.join();
}

void ColorAdjustment::buildVignetteWeights(cv::Mat& weights, int bands) const {
    const float sx = static_cast<float>(imageWidths[0]) / static_cast<float>(imageWidth);
    const float sy = static_cast<float>(imageHeights[0]) / static_cast<float>(imageHeight);
    const int half = imageWidth / 2;
    detail::runRowBands(imageHeight, bands, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            float* w = weights.ptr<float>(i);
            for (int j = 0; j < imageWidth; ++j) {
                // The frame is split as in adjust: with an odd width the extra column goes to lens
                // 1, so width 5 gives columns 0–1 to lens 0 and 2–4 to lens 1.
                const int lens = j < half ? 0 : 1;
                const float dx = static_cast<float>(j) / sx - circleCentreX[lens];
                const float dy = static_cast<float>(i) / sy - circleCentreY[lens];
                const float r = std::sqrt(dx * dx + dy * dy) / circleRadius[lens];
                // The weight is 1 up to 0.7 of the lens radius and grows without a jump beyond it:
                // at r = 1 it is 2^0.3, about 1.23.
                w[j] = r >= 0.7f ? std::pow(2.0f, (r - 0.7f) * 1.0f) : 1.0f;
            }
        }
    });
}

void ColorAdjustment::mirrorMapX(cv::Mat& map, int bands) {
    detail::runRowBands(map.rows, bands, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            cv::Vec2f* row = map.ptr<cv::Vec2f>(i);
            for (int j = 0; j < map.cols; ++j) row[j][0] = 0.5f - row[j][0];
        }
    });
}

namespace {

// One lens's strip: row i at angle (i · step + start) along the seam circle, column j at t =
// side · (j − c) / k across it, turned by T; `side` is −1 for lens 0 and +1 for lens 1.
void fillStrip(cv::Mat& strip, const float t[9], float side, float startAngle, float endAngle, int panoWidth,
               int panoHeight, int bands) {
    const int length = strip.rows, width = strip.cols;
    // Dividing by length − 1 puts the first row on startAngle and the last on endAngle.
    const float step = (endAngle - startAngle) / static_cast<float>(length - 1);
    // Strip pixels per radian, so that a column step across the seam equals a row step along it: a
    // step of 1 degree gives k ≈ 57.3, and one column is 1 / 57.3 rad.
    const float k = 360.0f / step / kTwoPiF;
    // The centre column, where t is 0. An even width has none: width 4 gives c = 1.5, and the seam
    // runs between columns 1 and 2.
    const float c = static_cast<float>(width - 1) * 0.5f;
    detail::runRowBands(length, bands, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const float theta = static_cast<float>((i * step + startAngle) * kPi / 180.0);
            const float s = std::sin(theta), co = std::cos(theta);
            cv::Vec2f* out = strip.ptr<cv::Vec2f>(i);
            for (int j = 0; j < width; ++j) {
                // A point on the unit circle in the YZ plane, shifted along X by t. Its length is
                // √(1 + t²) rather than 1, which stripPanoramaPosition divides out. `side` flips X
                // and Y together, which equals a half turn about Z.
                const float v[3] = {side * (static_cast<float>(j) - c) / k, side * s, co};
                const float e[3] = {t[0] * v[0] + t[1] * v[1] + t[2] * v[2], t[3] * v[0] + t[4] * v[1] + t[5] * v[2],
                                    t[6] * v[0] + t[7] * v[1] + t[8] * v[2]};
                out[j] = stripPanoramaPosition(e, panoWidth, panoHeight);
            }
        }
    });
}

}  // namespace

// With two lenses perLens is 180, so the angle for lens 0 is 0 and the strip keeps the directions
// that side = −1 gives.
void ColorAdjustment::buildStripMap0(cv::Mat& strip, int lens, int bands) const {
    const float perLens = 360.0f / static_cast<float>(lensCount);
    float t[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatZ(-((180.0f - perLens) * 0.5f + static_cast<float>(lens) * perLens), t);
    fillStrip(strip, t, -1.0f, stripStartAngle, stripEndAngle, panoWidth, panoHeight, bands);
}

// With two lenses the angle for lens 1 is −180, a half turn that cancels the opposite `side`. Both
// strips then hold the same direction at the same row and column, which the pixel-by-pixel
// comparison in pairedStripMeans relies on.
void ColorAdjustment::buildStripMap1(cv::Mat& strip, int lens, int bands) const {
    const float perLens = 360.0f / static_cast<float>(lensCount);
    float t[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatZd(-(static_cast<float>(lens) * perLens - (180.0f - perLens) * 0.5f), t);
    fillStrip(strip, t, 1.0f, stripStartAngle, stripEndAngle, panoWidth, panoHeight, bands);
}

// For each lens, builds the map from panorama to fisheye frame, then reads it at the strip's
// panorama positions. The resulting strip maps point directly into the frame, so adjust never has
// to render a panorama.
void ColorAdjustment::buildSeamMaps() {
    // The maps are allocated before the threads start; afterwards each thread touches only the
    // pair belonging to its lens.
    stripMap0 = cv::Mat::zeros(stripLength, stripWidth, CV_32FC2);
    stripMap1 = cv::Mat::zeros(stripLength, stripWidth, CV_32FC2);
    fisheyeMap0 = cv::Mat::zeros(panoHeight, panoWidth, CV_32FC2);
    fisheyeMap1 = cv::Mat::zeros(panoHeight, panoWidth, CV_32FC2);
    const auto lensThread = [this](int lens) {
        float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // The order of these turns matters, since rotations about different axes do not commute.
        // Lens 0 gets a further half turn at the end.
        rotateMatYd(lensRotationY[lens] + 90.0f, r);
        rotateMatZd(lensRotationZ[lens], r);
        rotateMatXd(lensRotationX[lens], r);
        if (lens == 0) rotateMatZd(-180.0f, r);
        cv::Mat& fisheye = lens == 0 ? fisheyeMap0 : fisheyeMap1;
        buildSphereToFisheyeMap(fisheye.ptr<float>(), circleCentreX[lens], circleCentreY[lens], circleRadius[lens],
                                imageWidths[lens], imageHeights[lens], imageWidth, imageHeight, panoWidth, panoHeight,
                                lensTypes[lens], r, 0, 0, 0, 0, 0.0f, 0.0f, 1);
        // Mirrored before the composition below, so that the strip map of lens 0 inherits the
        // flip.
        if (lens == 0 && offsetCode == 5) mirrorMapX(fisheye, 4);
        cv::Mat s = cv::Mat::zeros(stripLength, stripWidth, CV_32FC2);
        if (lens == 0)
            buildStripMap0(s, 0, 6);
        else
            buildStripMap1(s, 1, 6);
        cv::Mat& strip = lens == 0 ? stripMap0 : stripMap1;
        composeMapWrap(s.ptr<float>(), fisheye.ptr<float>(), strip.ptr<float>(), stripWidth, stripLength, panoWidth,
                       panoHeight);
        // The fisheye maps hold x / (W − 1), while the strips are sampled at X · W: stored as
        // fractions of the frame's size, both lenses' strips land on their own pixels.
        const float fx = static_cast<float>(imageWidth - 1) / static_cast<float>(imageWidth);
        const float fy = static_cast<float>(imageHeight - 1) / static_cast<float>(imageHeight);
        strip.forEach<cv::Vec2f>([fx, fy](cv::Vec2f& v, const int*) { v = cv::Vec2f(v[0] * fx, v[1] * fy); });
    };
    std::thread b0(lensThread, 0);
    std::thread b1(lensThread, 1);
    b0.join();
    b1.join();
}

void ColorAdjustment::pairedStripMeans(const cv::Mat& a, const cv::Mat& b, double meansA[4], double meansB[4],
                                       int threshold) {
    // The mask lets the whole strip through, so a pair is left out only when its channel
    // difference reaches the threshold.
    const cv::Mat everywhere(a.size(), CV_8UC1, cv::Scalar(255));
    detail::pairedMeansInWindow(a, b, everywhere, 0, a.cols, threshold, 0, a.rows, meansA, meansB);
}

// Lifts dark pixels more than bright ones. With w = 1.2, L = 100 gets the factor 0.833 · 0.2 + 1 =
// 1.167 and becomes 117, while L = 240 gets 1.12 and saturates at 255. A weight of 1 changes
// nothing. The weights must cover the plane.
void ColorAdjustment::applyLuminanceWeights(cv::Mat& plane, const cv::Mat& weights, int bands) {
    detail::runRowBands(plane.rows, bands, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            uint8_t* p = plane.ptr<uint8_t>(i);
            const float* w = weights.ptr<float>(i);
            for (int j = 0; j < plane.cols; ++j) {
                const float L = p[j];
                p[j] = cv::saturate_cast<uint8_t>(L * ((1.0f - L / 600.0f) * (w[j] - 1.0f) + 1.0f));
            }
        }
    });
}

// Works in place row by row, so it also accepts a column range of a larger image, as adjust passes
// it. Products above 255 saturate.
void ColorAdjustment::applyChannelGains(cv::Mat& image, float g0, float g1, float g2, int bands) {
    const float g[3] = {g0, g1, g2};
    detail::runRowBands(image.rows, bands, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            cv::Vec3b* p = image.ptr<cv::Vec3b>(i);
            for (int j = 0; j < image.cols; ++j)
                for (int c = 0; c < 3; ++c) p[j][c] = cv::saturate_cast<uint8_t>(p[j][c] * g[c]);
        }
    });
}

// Corrects the frame in place in two passes: lightness in Lab first, then blue and red against
// green, measured on the frame that the first pass has already changed.
void ColorAdjustment::adjust(cv::Mat& frame) const {
    const int64 start = cv::getTickCount();
    if (stripMap0.empty() || stripMap1.empty() || vignetteWeights.empty()) {
        LLOG(ERROR) << "vel::ColorAdjustment::adjust: not set up, frame left as it was";
        return;
    }
    // Continuity is required because the sampler receives a bare pointer with width and height,
    // and no row stride.
    if (frame.type() != CV_8UC3 || !frame.isContinuous() || frame.cols != imageWidth || frame.rows != imageHeight) {
        LLOG(ERROR) << "vel::ColorAdjustment::adjust: needs a continuous 8-bit BGR frame of " << imageWidth << " x "
                    << imageHeight << ", frame left as it was";
        return;
    }
    const int W = frame.cols;
    cv::Mat lab;
    cv::cvtColor(frame, lab, cv::COLOR_BGR2Lab);
    std::vector<cv::Mat> planes;
    cv::split(lab, planes);
    cv::Mat& L = planes[0];
    // Only the type of lens 0 is consulted. The lift comes before the strips are sampled, so the
    // lightness ratio is measured on the lifted plane.
    if (!lensTypes.empty() && (lensTypes[0] == 15 || lensTypes[0] == 23)) applyLuminanceWeights(L, vignetteWeights, 6);

    const auto fillStrips = [this](const cv::Mat& source, int channels, cv::Mat strips[2]) {
        const cv::Mat* maps[2] = {&stripMap0, &stripMap1};
        std::thread lens[2];
        for (int k = 0; k < 2; ++k) {
            // Fresh strips on each call, since the second call needs three channels where the
            // first had one.
            strips[k] = cv::Mat::zeros(stripLength, stripWidth, CV_8UC(channels));
            // k is captured by value because the loop changes it while the thread runs. The other
            // captures are references, valid because both threads are joined before the lambda
            // returns.
            lens[k] = std::thread([&, k] {
                processInEightBands(source.ptr<uint8_t>(), strips[k].ptr<uint8_t>(), maps[k]->ptr<float>(), imageWidth,
                                    imageHeight, stripWidth, stripLength, channels, 1);
            });
        }
        lens[0].join();
        lens[1].join();
    };
    cv::Mat strips[2];
    fillStrips(L, 1, strips);
    double mu0[4], mu1[4];
    pairedStripMeans(strips[0], strips[1], mu0, mu1, 255);
    // The first pass admits almost any pair and only serves to find the threshold. With means of
    // 90 and 110 the second pass uses 20 + 30 = 50, so a pair that differs by 60 no longer counts.
    pairedStripMeans(strips[0], strips[1], mu0, mu1, static_cast<int>(std::abs(mu1[0] - mu0[0]) + 30));
    const double o = mu0[0], m = mu1[0];
    const int half = W / 2;
    // A lens that shows the strip black (or no strip pixel counted) gives no ratio.
    const double divisor = m > o ? o : m;
    if (divisor > 0) {
        // The darker half is raised to the brighter one and nothing is darkened. With o = 100 and
        // m = 125 the left half is multiplied by 1.25. The ranges are views into L, so the merge
        // below picks up the change.
        const float ratio = static_cast<float>(m > o ? m / o : o / m);
        cv::Mat side = m > o ? L.colRange(0, half) : L.colRange(half, W);
        side.forEach<uint8_t>([ratio](uint8_t& v, const int*) { v = cv::saturate_cast<uint8_t>(v * ratio); });
    }
    cv::merge(planes, lab);
    cv::cvtColor(lab, frame, cv::COLOR_Lab2BGR);

    fillStrips(frame, 3, strips);
    double nu0[4], nu1[4];
    pairedStripMeans(strips[0], strips[1], nu0, nu1, 30);
    // These four means are the divisors below. When no pair was counted they are all 0 and the
    // colour step is skipped.
    if (nu0[1] > 0 && nu1[0] > 0 && nu1[1] > 0 && nu1[2] > 0) {
        // Matches the blue-to-green ratio of lens 1 to that of lens 0: 80 / 100 against 100 / 100
        // gives a gain of 0.8. Green keeps a gain of 1, and only the right half changes.
        const float gB = static_cast<float>((nu0[0] / nu0[1]) / (nu1[0] / nu1[1]));
        const float gR = static_cast<float>((nu0[2] / nu0[1]) / (nu1[2] / nu1[1]));
        cv::Mat right = frame.colRange(half, W);
        applyChannelGains(right, gB, 1.0f, gR, 8);
    }
    LLOG(INFO) << "adjustment time:" << static_cast<double>(cv::getTickCount() - start) / cv::getTickFrequency();
}

}  // namespace vel
