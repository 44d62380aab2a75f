// Set-up of the colour adjustment: the rotated grid, the lens masks and their overlap, the gain
// map storage and the edge weights.
#include "color_adjustment/ColorAdjustment.h"

#include <cmath>

#include "color_adjustment/RotatedGrid.h"
#include "llog/llog.h"
#include "row_bands/RowBands.h"
#include "remap/ParallelRemap.h"

namespace vel {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = 6.2831855f;

// (Re)allocates a panorama-size two-float map unless it already is one.
void ensureMap(cv::Mat& map, int rows, int cols) {
    // A matching buffer is kept as it is and a new one is not cleared, so the caller has to fill
    // every element.
    if (map.dims != 2 || map.rows != rows || map.cols != cols || map.type() != CV_32FC2)
        map.create(rows, cols, CV_32FC2);
}
}  // namespace

// Has to run before setLensFlag, which measures distances from these circles in pixels of these
// image sizes.
void ColorAdjustment::setLensGeometry(const LensOffset& offset) {
    offset.getScaledLensCircles(circleCentreX, circleCentreY, circleRadius);
    toPixelIndices(circleCentreX, circleCentreY);
    offset.getImageSizes(imageWidths, imageHeights);
}

// Everything else in the set-up hangs on this call: setAlphas and setMaps refuse to work until
// rotateMapPlus90 exists. Both rotation maps are computed from sphereMap, so it is assigned before
// they are built. The direction map's pixels are shared with the caller.
void ColorAdjustment::setSpherePoints(const cv::Mat& directions) {
    if (directions.type() != CV_32FC3 || directions.rows < 2 || directions.cols < 1) {
        LLOG(ERROR) << "vel::ColorAdjustment::setSpherePoints: not a direction map of three floats, nothing changed";
        return;
    }
    panoWidth = directions.cols;
    panoHeight = directions.rows;
    sphereMap = directions;
    ensureMap(rotateMapPlus90, panoHeight, panoWidth);
    buildRotationMap(rotateMapPlus90, rotationAboutY(90.0f), 8);
    ensureMap(rotateMapMinus90, panoHeight, panoWidth);
    buildRotationMap(rotateMapMinus90, rotationAboutY(-90.0f), 8);
}

void ColorAdjustment::buildRotationMap(cv::Mat& map, const cv::Mat& rotation, int bands) const {
    fillRotationMap(map, sphereMap, rotation, bands);
}

void ColorAdjustment::maskFromAlpha(const cv::Mat& src, cv::Mat& dst, int bands) {
    // A destination of the right size is written in place, which setAlphas relies on to fill its
    // slice of the mask stack. It has to be one-channel 8-bit already, as only the size is
    // compared.
    if (dst.size() != src.size()) dst = cv::Mat::zeros(src.size(), CV_8UC1);
    detail::runRowBands(src.rows, bands, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const float* a = src.ptr<float>(i);
            uint8_t* m = dst.ptr<uint8_t>(i);
            // However small, a positive alpha counts as covered: 0.001 gives 255, while 0 and NaN
            // give 0.
            for (int j = 0; j < src.cols; ++j) m[j] = a[j] > 0 ? 255 : 0;
        }
    });
}

void ColorAdjustment::setAlphas(const std::vector<cv::Mat>& alphas) {
    if (alphas.empty() || rotateMapPlus90.empty()) {
        LLOG(ERROR) << "vel::ColorAdjustment::setAlphas: " << alphas.size()
                    << " alphas before a direction map, nothing changed";
        return;
    }
    const cv::Size size = alphas[0].size();
    // All alphas are checked before the first member is touched, so a refusal keeps the earlier
    // set-up whole.
    for (const cv::Mat& a : alphas) {
        if (a.type() != CV_32FC1 || a.size() != size) {
            LLOG(ERROR) << "vel::ColorAdjustment::setAlphas: alphas must be one-channel float of one size, nothing "
                           "changed";
            return;
        }
    }
    const int n = static_cast<int>(alphas.size());
    const int H = size.height, W = size.width;
    // Sized before the threads start: each thread then assigns only its own element and its own
    // rows of the stacks, and no vector reallocates meanwhile.
    rotatedAlphas.assign(n, cv::Mat());
    rotatedMasks.assign(n, cv::Mat());
    gainMaps.assign(n, cv::Mat());
    cv::Mat maskStack = cv::Mat::zeros(n * H, W, CV_8UC1);
    gainMapStack = cv::Mat::zeros(n * H, W, CV_32FC3);
    detail::runOnePerThread(n, [&](int a) {
        rotatedAlphas[a] = cv::Mat::zeros(size, CV_32FC1);
        remapParallel32FC1(alphas[a], rotatedAlphas[a], rotateMapPlus90, 2, 0, 8);
        cv::Mat view = maskStack.rowRange(a * H, a * H + H);
        maskFromAlpha(rotatedAlphas[a], view, 8);
        // The mask is a view into maskStack; OpenCV's reference count keeps that memory alive
        // after the local variable is gone.
        rotatedMasks[a] = view;
        // Also a view, so a gain written through gainMaps[a] appears in gainMapStack, at rows a ·
        // H onward, and the other way round.
        gainMaps[a] = gainMapStack.rowRange(a * H, a * H + H);
    });
    if (n == 2) {
        // The 8-bit product saturates: 255 · 255 becomes 255, and anything times 0 stays 0, so the
        // result is again a 0/255 mask.
        overlapMask = rotatedMasks[0].mul(rotatedMasks[1], 1.0);
        // The rows the per-frame statistics need to visit.
        overlapFirstRow = H;
        // The range is half-open: set bytes in rows 250 to 261 give 250 and 262. Starting from H
        // and 0 leaves an empty range when the lenses do not overlap.
        overlapEndRow = 0;
        for (int i = 0; i < H; ++i) {
            if (cv::countNonZero(overlapMask.row(i)) == 0) continue;
            overlapFirstRow = std::min(overlapFirstRow, i);
            overlapEndRow = i + 1;
        }
    }
}

void ColorAdjustment::setMaps(const std::vector<cv::Mat>& maps) {
    if (rotateMapPlus90.empty()) {
        LLOG(ERROR) << "vel::ColorAdjustment::setMaps: lens maps before a direction map, nothing changed";
        return;
    }
    for (const cv::Mat& m : maps) {
        if (m.type() != CV_32FC2) {
            LLOG(ERROR) << "vel::ColorAdjustment::setMaps: lens maps must hold two floats, nothing changed";
            return;
        }
    }
    // The unrotated maps are kept as well, sharing the caller's pixels, because setLensFlag works
    // in the panorama grid and not in the rotated one.
    lensMaps = maps;
    rotatedLensMaps.assign(maps.size(), cv::Mat());
    detail::runOnePerThread(static_cast<int>(maps.size()), [&](int i) {
        cv::Mat rotated = cv::Mat::zeros(maps[i].size(), CV_32FC2);
        remapParallel32FC2(maps[i], rotated, rotateMapPlus90, 2, 0, 8);
        rotatedLensMaps[i] = rotated;
    });
}

// Builds a weight per panorama pixel from how far out in its lens circle the pixel is sampled. It
// needs setLensGeometry, setSpherePoints and setMaps first. Switching off leaves existing weights
// in place, and a refused switch-on empties them while radialWeighting stays true.
void ColorAdjustment::setLensFlag(bool on) {
    radialWeighting = on;
    if (!on) return;
    if (lensMaps.size() < 2 || circleRadius.size() < 2 || circleCentreX.size() < 2 || circleCentreY.size() < 2 ||
        imageWidths.empty() || imageHeights.empty() || lensMaps[0].size() != cv::Size(panoWidth, panoHeight) ||
        lensMaps[1].size() != lensMaps[0].size()) {
        LLOG(ERROR) << "vel::ColorAdjustment::setLensFlag: needs two lens maps and two lens circles, no edge "
                       "weights built";
        radialWeights.release();
        return;
    }
    // One matrix serves both lenses: lens 0 fills the upper panoHeight rows and lens 1 the lower
    // ones.
    radialWeights = cv::Mat::ones(2 * panoHeight, panoWidth, CV_32FC1);
    const float w0 = static_cast<float>(imageWidths[0]), h0 = static_cast<float>(imageHeights[0]);
    for (int lens = 0; lens < 2; ++lens) {
        const float cx = circleCentreX[lens], cy = circleCentreY[lens], r = circleRadius[lens];
        for (int i = 0; i < panoHeight; ++i) {
            const cv::Vec2f* m = lensMaps[lens].ptr<cv::Vec2f>(i);
            float* w = radialWeights.ptr<float>(lens * panoHeight + i);
            for (int j = 0; j < panoWidth; ++j) {
                // The map holds positions as fractions of the picture, so they are scaled to
                // pixels before the centre is subtracted. The first image's size serves both
                // lenses.
                const float dx = m[j][0] * w0 - cx, dy = m[j][1] * h0 - cy;
                const float ratio = std::sqrt(dx * dx + dy * dy) / r;
                // The weight is 1 up to 0.9 of the radius and rises from there without a jump: the
                // rim itself gets 1.1, and a position at 1.5 radii gets 1.6, as nothing caps it.
                if (ratio > 0.9f) w[j] += ratio - 0.9f;
            }
        }
    }
}

// Fills the unit directions of a panorama whose first row is +Z and last row is −Z. Dividing by H
// − 1 and W − 1 needs at least two rows and two columns.
void ColorAdjustment::buildSphereMap(cv::Mat& out, int bands) const {
    const int W = panoWidth, H = panoHeight;
    if (out.rows != H || out.cols != W || out.type() != CV_32FC3) out.create(H, W, CV_32FC3);
    detail::runRowBands(H, bands, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const float theta = static_cast<float>(i * kPi / (H - 1));
            const float st = std::sin(theta), ct = std::cos(theta);
            cv::Vec3f* row = out.ptr<cv::Vec3f>(i);
            for (int j = 0; j < W; ++j) {
                // φ falls from 2π in the first column to 0 in the last, so both edge columns hold
                // the same direction up to rounding. The strips in ColorAdjust divide by the full
                // width instead and do not repeat a column.
                const float phi = kTwoPiF - static_cast<float>(j) * kTwoPiF / static_cast<float>(W - 1);
                row[j] = cv::Vec3f(std::cos(phi) * st, std::sin(phi) * st, ct);
            }
        }
    });
}

}  // namespace vel
